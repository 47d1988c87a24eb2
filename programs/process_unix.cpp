#include "programs/process.h"

#include "programs/consolerelay.h"
#include "programs/inheritedenvironment.h"
#include "programs/installerplan.h"
#include "programs/terminal.h"
#include "programs/watchedprocess.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace programs {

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

// The menu's environment as the system gave it: QProcessEnvironment's text would turn a value
// that is not valid in the locale's encoding into something else.
QList<QByteArray> ownEnvironment() {
    QList<QByteArray> entries;
    for (char** entry = environ; *entry; ++entry)
        entries << QByteArray(*entry);
    return entries;
}

} // namespace

files::Outcome<qint64> startCommandLine(const QString& commandLine,
                                        std::function<void(const QuickFailure&)> onQuickFailure) {
    // No working directory is given to the installer: it inherits the menu's own, as the very
    // folder it is, and relative paths are read from there.
    const InstallerPlan plan = planInstaller(commandLine, QStringLiteral("."));
    if (!plan.ok())
        return files::Failure{plan.problem};

    keepDescriptorsFromChildren();
    const QList<QByteArray> environment = inheritedEnvironment(ownEnvironment());
    const std::optional<Terminal> terminal =
        plan.console.terminal ? findTerminal() : std::optional<Terminal>();
    const files::Outcome<qint64> pid = [&]() -> files::Outcome<qint64> {
        if (terminal && plan.console.atOnce) {
            return startWatched(QList<Command>{inTerminal(*terminal, plan.started())}, environment,
                                std::move(onQuickFailure));
        }
        if (terminal) {
            return startWatched(
                [&](int errors) {
                    return startOnConsole(plan.tries(), *terminal, environment, errors);
                },
                std::move(onQuickFailure));
        }
        if (plan.console.terminal && onQuickFailure) {
            // It starts all the same, with nothing to talk to: if it fails at once, that is why.
            onQuickFailure = [report = std::move(onQuickFailure),
                              why = plan.console.reason](QuickFailure failure) {
                failure.noTerminal = why;
                report(failure);
            };
        }
        if (plan.opening && onQuickFailure) {
            onQuickFailure = [report = std::move(onQuickFailure)](QuickFailure failure) {
                failure.opener = kOpener;
                report(failure);
            };
        }
        return startWatched(plan.tries(), environment, std::move(onQuickFailure),
                            plan.opening.has_value());
    }();
    if (!pid.ok()) {
        return files::Failure{
            plan.start.ok()
                ? QStringLiteral("program \"%1\" cannot be started: %2")
                      .arg(plan.opening ? plan.start.program : plan.found, pid.reason())
                : QStringLiteral("program \"%1\" %2").arg(plan.found, plan.start.problem)};
    }
    return pid;
}

} // namespace programs
