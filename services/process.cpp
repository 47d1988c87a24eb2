#include "services/process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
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
        const QFileInfo file(dir.absoluteFilePath(program));
        return file.exists() ? file.absoluteFilePath() : QString();
    }
    // Qt looks a bare name up on PATH only, but menus name the installers that lie beside them.
    const QFileInfo beside(dir.absoluteFilePath(program));
    if (beside.isFile())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

Outcome<qint64> startCommandLine(const QString& commandLine) {
    const Command command = splitCommandLine(commandLine);
    if (command.program.isEmpty())
        return Failure{QStringLiteral("the command line is empty")};
    const QString folder = QDir::currentPath();
    const QString program = findProgram(command.program, folder);
    if (program.isEmpty())
        return Failure{QStringLiteral("program \"%1\" is not found").arg(command.program)};

    keepDescriptorsFromChildren();
    QProcess process;
    process.setProgram(program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(folder);
    qint64 pid = -1;
    if (!process.startDetached(&pid)) {
        return Failure{QStringLiteral("program \"%1\" cannot be started: %2")
                           .arg(program, process.errorString())};
    }
    return pid;
}

} // namespace services
