/*
 * Resolves a menu's path to an entry that exists: first as written, then with `\` read as `/`,
 * then part by part, each part kept as written where it exists or replaced by its folder's one
 * match in another letter case. The result starts where the given path starts.
 */
#include "services/findfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace services {

namespace {

// A link that leads nowhere is still an entry as written.
bool exists(const QString& path) {
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// The one entry of folder whose name is name in another letter case, or an empty string.
QString matchIgnoringCase(const QString& folder, const QString& name) {
    // An empty folder means the current one, for the first part of a relative path.
    const QStringList entries =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString found;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A second match makes the part ambiguous, so nothing is returned.
        if (!found.isEmpty())
            return {};
        found = entry;
    }
    return found;
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString matchByParts(const QString& path) {
    // An absolute path keeps its leading slash, which the split below drops.
    QString found = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString asWritten = join(found, part);
        if (exists(asWritten)) {
            found = asWritten;
            continue;
        }
        const QString entry = matchIgnoringCase(found, part);
        if (entry.isEmpty())
            return {};
        found = join(found, entry);
    }
    return found;
}

} // namespace

QString findFile(const QString& path) {
    if (path.isEmpty() || exists(path))
        return path;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tried only when there were backslashes; otherwise it is the path already checked.
    if (slashed != path && exists(slashed))
        return slashed;
    const QString matched = matchByParts(slashed);
    return matched.isEmpty() ? path : matched;
}

} // namespace services
