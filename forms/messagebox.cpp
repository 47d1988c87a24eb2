#include "forms/messagebox.h"

#include <QMessageBox>

namespace forms {

namespace {

ErrorReporter& installedReporter() {
    static ErrorReporter reporter;
    return reporter;
}

} // namespace

void showErrorReport(const QString& title, const QString& text) {
    if (const ErrorReporter& reporter = installedReporter()) {
        reporter(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("errorReport"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ErrorReporter setErrorReporter(ErrorReporter reporter) {
    return std::exchange(installedReporter(), std::move(reporter));
}

} // namespace forms
