#include "programs/inheritedenvironment.h"

#include <QRegularExpression>

namespace services {

QProcessEnvironment inheritedEnvironment(const QProcessEnvironment& own) {
    static const QString restore = QStringLiteral("TAVELIN_RESTORE");
    static const QString saved = QStringLiteral("TAVELIN_SAVED_");
    QProcessEnvironment environment = own;
    // Only names that a shell could have set are taken, so that the list cannot reach others.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QStringList names =
        own.value(restore).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& variable : names) {
        if (!name.match(variable).hasMatch() || variable == restore || variable.startsWith(saved))
            continue;
        if (own.contains(saved + variable))
            environment.insert(variable, own.value(saved + variable));
        else
            environment.remove(variable);
    }
    environment.remove(restore);
    for (const QString& key : own.keys()) {
        if (key.startsWith(saved))
            environment.remove(key);
    }
    return environment;
}

} // namespace services
