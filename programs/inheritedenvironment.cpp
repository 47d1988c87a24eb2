/*
 * Works in three passes over the same entries. The first gathers the names listed in
 * TAVELIN_RESTORE. The second copies each entry except the bookkeeping ones and the listed names.
 * The third appends each listed name with the value taken from its saved twin.
 */
#include "programs/inheritedenvironment.h"

#include <algorithm>

namespace programs {

namespace {

// A name that a shell could have set: letters, digits and underscores, not starting with a digit.
bool isShellName(const QByteArray& word) {
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (word.isEmpty() || !letter(word.front()))
        return false;
    return std::all_of(word.begin(), word.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// An entry without '=' is matched whole as its name.
QByteArray nameOf(const QByteArray& entry) {
    const qsizetype equals = entry.indexOf('=');
    return equals < 0 ? entry : entry.left(equals);
}

} // namespace

QList<QByteArray> inheritedEnvironment(const QList<QByteArray>& own) {
    static const QByteArray restore = QByteArrayLiteral("TAVELIN_RESTORE");
    static const QByteArray saved = QByteArrayLiteral("TAVELIN_SAVED_");

    QList<QByteArray> names;
    for (const QByteArray& entry : own) {
        if (nameOf(entry) == restore) {
            // mid() skips the name and its '='. Where several TAVELIN_RESTORE entries exist, their
            // lists are merged.
            const QByteArray list = entry.mid(restore.size() + 1);
            // Only names that a shell could have set are taken, so that the list cannot reach
            // others.
            for (const QByteArray& word : list.simplified().split(' ')) {
                // Duplicates are dropped so each name is appended once. The bookkeeping names are
                // refused so they are never restored as variables.
                if (isShellName(word) && word != restore && !word.startsWith(saved) &&
                    !names.contains(word))
                    names << word;
            }
        }
    }
    QList<QByteArray> environment;
    for (const QByteArray& entry : own) {
        const QByteArray name = nameOf(entry);
        if (name == restore || name.startsWith(saved) || names.contains(name))
            continue;
        environment << entry;
    }
    // A listed name with no saved twin stays removed: names {LANG} with no TAVELIN_SAVED_LANG
    // drops LANG=C.
    for (const QByteArray& name : names) {
        const QByteArray savedName = saved + name;
        for (const QByteArray& entry : own) {
            if (nameOf(entry) == savedName) {
                environment << name + '=' + entry.mid(savedName.size() + 1);
                // Among duplicate saved entries, the first one found wins.
                break;
            }
        }
    }
    return environment;
}

} // namespace programs
