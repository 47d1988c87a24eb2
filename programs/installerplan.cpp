#include "programs/installerplan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <sys/stat.h>

namespace programs {

namespace {

Command startedAs(const ProgramStart& start, const Command& command) {
    return {start.program, start.arguments + command.arguments};
}

// The path as the opener is given it: absolute, since the opener may hand it to an application
// that already runs in another folder. Where the current folder's name is not valid text, the
// absolute path that text can spell names another file; the path then stays relative, which the
// opener, started in the current folder, reads right.
QString absoluteTarget(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat given {};
    struct stat spelt {};
    const bool same = ::stat(QFile::encodeName(path).constData(), &given) == 0 &&
                      ::stat(QFile::encodeName(absolute).constData(), &spelt) == 0 &&
                      given.st_dev == spelt.st_dev && given.st_ino == spelt.st_ino;
    return same ? absolute : path;
}

// The plan that opens what the command line names with the desktop's opener.
void planOpening(InstallerPlan& plan, Opening opening) {
    const QString what =
        QStringLiteral("\"%1\" is %2").arg(plan.command.program, openingPhrase(opening));
    plan.opening = std::move(opening);
    plan.console = {false, false, QStringLiteral("%1 opens it").arg(kOpener)};
    plan.start = {};
    // The opener takes one file or address; words after it would be another.
    if (!plan.command.arguments.isEmpty()) {
        plan.problem = QStringLiteral("%1, which is opened, not run, and takes no arguments "
                                      "(\"%2\")")
                           .arg(what, plan.command.arguments.join(QLatin1Char(' ')));
        return;
    }
    plan.start.program = QStandardPaths::findExecutable(kOpener);
    if (plan.start.program.isEmpty()) {
        plan.openerMissing = true;
        plan.problem =
            QStringLiteral("%1, and no program to open it was found (%2)").arg(what, kOpener);
        return;
    }
    plan.start.arguments = {plan.opening->target};
}

} // namespace

InstallerPlan planInstaller(const QString& commandLine, const QString& folder) {
    InstallerPlan plan;
    plan.command = splitCommandLine(commandLine);
    if (plan.command.program.isEmpty()) {
        plan.problem = QStringLiteral("the command line is empty");
        return plan;
    }
    if (const std::optional<Opening::Kind> address = addressKind(plan.command.program)) {
        planOpening(plan, {*address, plan.command.program, {}});
        return plan;
    }
    plan.found = findProgram(plan.command.program, folder);
    if (plan.found.isEmpty()) {
        plan.problem = QStringLiteral("program \"%1\" is not found").arg(plan.command.program);
        return plan;
    }
    if (QFileInfo(plan.found).isDir()) {
        planOpening(plan, {Opening::Kind::Folder, absoluteTarget(plan.found), {}});
        return plan;
    }
    plan.start = planProgramStart(plan.found);
    if (plan.start.isDocument) {
        planOpening(plan, {Opening::Kind::Document, absoluteTarget(plan.found),
                           QMimeDatabase().mimeTypeForFile(plan.found).comment()});
        return plan;
    }
    // With or without the execute permission, what the kernel refuses is refused before
    // anything starts: a terminal would only show the refusal, and a shell between (the
    // terminal's own) would run a text file without #! line as its commands.
    if (!plan.start.ok() && !plan.start.startsAndFails) {
        plan.problem = QStringLiteral("program \"%1\" %2").arg(plan.found, plan.start.problem);
        return plan;
    }
    if (plan.start.executable && plan.start.ok()) {
        ProgramStart refused = planProgramStart(plan.found, ExecutePermission::Refused);
        if (refused.ok())
            plan.whenRefused = std::move(refused);
    }
    plan.script = scriptOf(plan.command);
    plan.console = consoleUse(plan.command, plan.start, plan.found, folder);
    return plan;
}

Command InstallerPlan::started() const {
    return startedAs(start, command);
}

QList<Command> InstallerPlan::tries() const {
    QList<Command> tries{started()};
    if (whenRefused)
        tries << startedAs(*whenRefused, command);
    return tries;
}

} // namespace programs
