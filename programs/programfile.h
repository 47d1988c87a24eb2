#pragma once

#include <QString>
#include <QStringList>

namespace programs {

// How a program file is started, worked out from its permissions and its first bytes the way
// the kernel works it out.
//
// A file with execute permission is executed as it is: the kernel reads its `#!` line or its
// ELF header itself. A regular file without it (everything on a FAT stick or a disc) is started
// as the kernel would start it with the permission: a script through the interpreter of its
// `#!` line (with that line's optional argument, and without the CR of a Windows line end), a
// program of this machine through the dynamic loader that its own ELF header names. Nothing
// else can be started, and no shell ever is.
struct ProgramStart {
    QString program;       // what is executed: the file, its interpreter or the dynamic loader
    QStringList arguments; // what comes before the command line's own arguments
    // Why the file cannot start or cannot run, as a phrase after its name ("is a Windows
    // program, which cannot run here"); empty when nothing stands in the way.
    QString problem;
    bool executable = false;     // the file has execute permission: the kernel decides
    bool startsAndFails = false; // the kernel starts it all the same, and it fails at once
    // For a program of this machine: the first display library (X, Wayland, GTK, Qt, SDL, GL,
    // Tk...) that it links directly, as its file names it; empty when it links none.
    QString displayLibrary;
    // For a script: the interpreter that its #! line names, the one `env` is asked for where
    // the line runs it through env ("/bin/sh", "python3").
    QString interpreter;
    bool isScript = false;
    // A file that is none of the programs above (no ELF, no #! line, no Windows program) and
    // has no execute permission: its author meant it to be read, and it is opened, not run.
    // Its problem still says why it cannot run.
    bool isDocument = false;

    bool ok() const { return problem.isEmpty(); }
};

// Whether the file's execute permission is taken as the file system gives it, or as missing:
// a file system may allow exec in the file's mode and access() and refuse it in exec itself
// (a FUSE file system that answers access() itself, a security module), and the file then
// starts as one without the permission would.
enum class ExecutePermission { AsGiven, Refused };

// path names the program as findProgram() found it.
ProgramStart planProgramStart(const QString& path,
                              ExecutePermission permission = ExecutePermission::AsGiven);

} // namespace programs
