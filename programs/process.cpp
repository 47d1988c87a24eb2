#include "programs/process.h"

#include "files/findfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace programs {

Command splitCommandLine(const QString& commandLine) {
    // QProcess::splitCommand() splits at every character that QChar::isSpace() takes for a
    // space, a no-break space among them, so "./x<NBSP>y" would start "./x". Its quoting is
    // kept: a double quote groups, and three in a row give one.
    QStringList words;
    QString word;
    bool inQuote = false;
    int quotes = 0;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            if (++quotes == 3) {
                quotes = 0;
                word += c;
            }
            continue;
        }
        if (quotes == 1)
            inQuote = !inQuote;
        quotes = 0;
        if (!inQuote && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    if (words.isEmpty())
        return {};
    Command command{words.takeFirst(), {}};
    command.arguments = std::move(words);
    return command;
}

QString findProgram(const QString& program, const QString& folder) {
    if (program.isEmpty())
        return {};
    const QString written = QDir::isAbsolutePath(program) || folder.isEmpty()
                                ? program
                                : folder + QLatin1Char('/') + program;
    const QString matched = files::findFile(written);
    const QFileInfo file(matched);
    // Spelt with a folder part, so that neither Qt nor an interpreter looks it up on PATH.
    const auto spelt = [&file] {
        const QString path = QDir::cleanPath(file.filePath());
        return path.contains(QLatin1Char('/')) ? path : QStringLiteral("./") + path;
    };
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        return file.exists() ? spelt() : QString();
    // Qt looks a bare name up on PATH only, but menus name the installers that lie beside them.
    // A name found only in another letter case never wins over one found as written: "sh" is
    // /bin/sh, not a file "SH" beside the menu.
    if (file.isFile() && matched == written)
        return spelt();
    if (const QString onPath = QStandardPaths::findExecutable(program); !onPath.isEmpty())
        return onPath;
    // A folder too ("docs", "."), which INSTALL opens; after PATH, so that a folder named as a
    // program never hides the program.
    return file.exists() ? spelt() : QString();
}

} // namespace programs
