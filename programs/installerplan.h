#pragma once

#include "programs/consoleprogram.h"
#include "programs/opening.h"
#include "programs/process.h"
#include "programs/programfile.h"

#include <QString>

#include <optional>

namespace programs {

// How INSTALL starts one command line, worked out once from the files that it names: the
// program's file, how the kernel would start it or why it cannot, the script that an interpreter
// named in the line is given, and whether the installer talks through a terminal. Starting it,
// starting it in a terminal and tavelin-check all take this one plan, so what the check promises
// is what INSTALL does. A document, a folder or a web or mail address is opened instead: the
// plan then starts the desktop's opener with it, as an installer is started.
struct InstallerPlan {
    Command command; // the command line split into words
    QString found;   // the program's file as findProgram() found it; empty when it was not
    ProgramStart start;
    // For a file that may be executed: how it starts should exec refuse it for permission all
    // the same, as a file without the permission starts.
    std::optional<ProgramStart> whenRefused;
    std::optional<InterpreterScript> script;
    ConsoleUse console;
    // What the opener (start.program) opens, when INSTALL opens rather than runs.
    std::optional<Opening> opening;
    bool openerMissing = false; // this machine has no opener: the problem says so
    // Why INSTALL cannot start it, as Error 900 says it ("program \"./setup.exe\" is a Windows
    // program, which cannot run here"); empty when it starts. A file that the kernel starts and
    // that fails at once (start.startsAndFails) is started: the failure is its own to show.
    QString problem;

    bool ok() const { return problem.isEmpty(); }
    // What is executed: the program, its interpreter, its loader or the opener, and all the
    // words after it.
    Command started() const;
    // started(), then whenRefused's start where there is one: the next is tried when exec
    // refuses the one before for permission.
    QList<Command> tries() const;
};

// The desktop's opener: xdg-open, from freedesktop.org's xdg-utils, which opens a file, folder or
// address in the application that the user chose for its type, whichever the desktop.
inline constexpr QLatin1StringView kOpener("xdg-open");

// The plan for commandLine, whose relative paths are read from folder (the menu's folder, "."
// where the menu runs).
InstallerPlan planInstaller(const QString& commandLine, const QString& folder);

} // namespace programs
