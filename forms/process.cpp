/*
 * Splits a command line into a program and its arguments, and resolves the program against a
 * folder or PATH. The program is then started detached in the current folder, returning its
 * process id or a reason.
 */
#include "process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace forms {

Command splitCommandLine(const QString& commandLine) {
    // Quotes group words, so `./setup --quiet "a b"` gives the program `./setup` and the arguments
    // `--quiet` and `a b`. A blank line gives no words.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return {};
    Command command{words.takeFirst(), {}};
    command.arguments = std::move(words);
    return command;
}

QString findProgram(const QString& program, const QString& folder) {
    if (program.isEmpty())
        return {};
    const QDir dir(folder);
    if (program.contains(QLatin1Char('/'))) {
        // A path with a slash is taken relative to the folder, and it only has to exist.
        const QFileInfo file(dir.absoluteFilePath(program));
        return file.exists() ? file.absoluteFilePath() : QString();
    }
    // Qt looks a bare name up on PATH only, but menus name the installers that lie beside them.
    const QFileInfo beside(dir.absoluteFilePath(program));
    if (beside.isFile())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

ProcessStart startCommandLine(const QString& commandLine) {
    const Command command = splitCommandLine(commandLine);
    if (command.program.isEmpty())
        return {false, -1, QStringLiteral("empty command line")};
    const QString folder = QDir::currentPath();
    const QString program = findProgram(command.program, folder);
    if (program.isEmpty())
        return {false, -1, QStringLiteral("%1: no such program").arg(command.program)};

    ProcessStart result;
    result.started = QProcess::startDetached(program, command.arguments, folder, &result.pid);
    if (!result.started)
        result.error = QStringLiteral("%1: cannot be started").arg(program);
    return result;
}

} // namespace forms
