/*
 * Error reports go to a replaceable reporter or, when none is set, to a modal critical message
 * box. Either way, the details are written to standard error first.
 */
#include "forms/messagebox.h"

#include <QMessageBox>

#include <cstdio>

namespace forms {

namespace {

ErrorReporter& installedReporter() {
    static ErrorReporter reporter;
    return reporter;
}

} // namespace

void showErrorReport(const QString& title, const QString& text, const QString& details) {
    if (!details.isEmpty()) {
        const QByteArray line = (details + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        // The line is flushed before anything modal opens, so it is already on the terminal while
        // the box waits.
        std::fflush(stderr);
    }
    if (const ErrorReporter& reporter = installedReporter()) {
        reporter(title, text, details);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("errorReport"));
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(details);
    box.exec();
}

ErrorReporter setErrorReporter(ErrorReporter reporter) {
    return std::exchange(installedReporter(), std::move(reporter));
}

} // namespace forms
