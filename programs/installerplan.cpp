#include "programs/installerplan.h"

namespace programs {

namespace {

Command startedAs(const ProgramStart& start, const Command& command) {
    return {start.program, start.arguments + command.arguments};
}

} // namespace

InstallerPlan planInstaller(const QString& commandLine, const QString& folder) {
    InstallerPlan plan;
    plan.command = splitCommandLine(commandLine);
    if (plan.command.program.isEmpty()) {
        plan.problem = QStringLiteral("the command line is empty");
        return plan;
    }
    plan.found = findProgram(plan.command.program, folder);
    if (plan.found.isEmpty()) {
        plan.problem = QStringLiteral("program \"%1\" is not found").arg(plan.command.program);
        return plan;
    }
    plan.start = planProgramStart(plan.found);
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
