#include "programs/process.h"

#include "programs/consoleprogram.h"
#include "programs/inheritedenvironment.h"
#include "programs/programfile.h"
#include "programs/terminal.h"
#include "programs/watchedprocess.h"

#include <QDir>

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
