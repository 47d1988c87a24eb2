#include "services/process.h"

#include "services/consoleprogram.h"
#include "services/findfile.h"
#include "services/inheritedenvironment.h"
#include "services/programfile.h"
#include "services/terminal.h"
#include "services/watchedprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace services {

namespace {

// Qt 6.4 hands a detached process every descriptor of ours that lacks close-on-exec (ones the
// menu inherited from whatever started it, or that a library opened) and has no hook to close
// them in the child. The menu itself never starts a program that needs them, so from here on
// none of them is passed on.
void keepDescriptorsFromChildren() {
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11 know no CLOSE_RANGE_CLOEXEC.
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QString& name : open.entryList(QDir::AllEntries | QDir::System)) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        if (isNumber && fd > STDERR_FILENO)
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
}

} // namespace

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
    const QString matched = findFile(written);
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
    return file.isFile() ? spelt() : QString();
}

Outcome<qint64> startCommandLine(const QString& commandLine,
                                 std::function<void(const QuickFailure&)> onQuickFailure) {
    const Command command = splitCommandLine(commandLine);
    if (command.program.isEmpty())
        return Failure{QStringLiteral("the command line is empty")};
    const QString program = findProgram(command.program, QStringLiteral("."));
    if (program.isEmpty())
        return Failure{QStringLiteral("program \"%1\" is not found").arg(command.program)};
    // An executable file starts as the kernel decides; what stands in the way of one without
    // execute permission is known before anything starts.
    const ProgramStart plan = planProgramStart(program);
    if (!plan.executable && !plan.ok())
        return Failure{QStringLiteral("program \"%1\" %2").arg(program, plan.problem)};

    keepDescriptorsFromChildren();
    // No working directory is given: the installer inherits the menu's own, as the very folder
    // it is, and relative paths are read from there.
    Command started{plan.program, plan.arguments + command.arguments};
    if (const std::optional<Terminal> terminal = findTerminal();
        terminal && consoleUse(command, program, QStringLiteral(".")).terminal)
        started = inTerminal(*terminal, started);
    const Outcome<qint64> pid =
        startWatched(started, inheritedEnvironment(QProcessEnvironment::systemEnvironment()),
                     std::move(onQuickFailure));
    if (!pid.ok()) {
        return Failure{
            plan.ok()
                ? QStringLiteral("program \"%1\" cannot be started: %2").arg(program, pid.reason())
                : QStringLiteral("program \"%1\" %2").arg(program, plan.problem)};
    }
    return pid;
}

} // namespace services
