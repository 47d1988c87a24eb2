#include "files/findfile.h"

#include <QFileInfo>

namespace files {

namespace {

bool exists(const QString& path) {
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

} // namespace

// Windows' own file systems ignore letter case, so only the separators of a menu written for
// either system are to be read both ways.
QString findFile(const QString& path) {
    if (path.isEmpty() || exists(path))
        return path;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return exists(slashed) ? slashed : path;
}

QStringList namesAlike(const QString&) {
    return {};
}

QString openFailure(const QString&, const QString& reason) {
    return reason;
}

} // namespace files
