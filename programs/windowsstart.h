#pragma once

#include "programs/opening.h"

#include <QString>

#include <optional>

namespace programs {

// How the Windows menu starts a command line, worked out in plain code from the files in the
// menu's folder, so that it can be judged on any system: tavelin.exe hands the line to
// CreateProcess as windowsCommandLine() spells it, and tavelin-check asks planWindowsStart()
// what Windows will make of that.

// Where CreateProcess's own reading of a command line ends the program's name: at the closing
// quote of a quoted name, else at the first blank.
qsizetype windowsProgramEnd(const QString& commandLine);

// The command line as CreateProcess is given it: the menu's own, with the program's name spelt
// with `\`, and a Windows Installer package (`.msi`) handed to msiexec, the system's own, whose
// full path is given.
QString windowsCommandLine(const QString& commandLine, const QString& msiexec);

// What a file's first bytes make it for CreateProcess, which starts a Windows program by what it
// is whatever its name, and refuses everything else.
struct WindowsImage {
    bool program = false; // a Windows program that CreateProcess starts
    bool console = false; // a console program: Windows gives it a console window of its own
    // The kind of computer it is for, where that is not a PC ("ARM (64-bit)"); empty for x86 and
    // x86-64, which every Windows PC runs.
    QString otherMachine;
    // Why Windows cannot start it, as a phrase after its name ("is a Linux program (ELF), which
    // Windows cannot start"); empty for a program.
    QString problem;
};
WindowsImage readWindowsImage(const QString& path);

// What Explorer opens on a double click rather than runs, and tavelin.exe with it: a web or
// mail address, a folder, or a file that is no program by its name (an extension other than
// .exe, .com, .bat, .cmd or .msi) nor by its content (a Windows program, an ELF, a #! script). program is the command line's program as written, without
// quotes; relative paths are read from folder. The target is the absolute path with the system's
// separators, or the address as written. None when CreateProcess is to start the line.
std::optional<Opening> windowsOpening(const QString& program, const QString& folder);

struct WindowsStart {
    enum class Runner { Program, CommandInterpreter, Msiexec };

    // What is opened instead of started (windowsOpening()); the rest of the plan is then empty.
    std::optional<Opening> opening;

    // The program's name as CreateProcess reads it from the line: up to the first blank where
    // that names a file, else across the blanks up to the first that does, or as quoted.
    QString program;
    QString sought; // what Windows looks for: the name, with ".exe" added where it has no extension
    // The file found, spelt from the folder given; empty where it was not found there.
    QString found;
    Runner runner = Runner::Program;
    WindowsImage image; // what the file is, for a program
    // Where the name lies beyond what this system can look at: nowhere; among the folders that
    // Windows searches on for a bare name that is not in the menu's folder (the folder of
    // tavelin.exe, the system folders, PATH); or on a drive or a server.
    enum class Unseen { Nowhere, SearchedFolders, OtherPlace };
    Unseen unseen = Unseen::Nowhere;
    // For a name without an extension that is not found with ".exe": the file's name that the
    // author more likely meant, the name as written ("setup") or with another extension
    // ("install.bat" for "install").
    QString meant;
    // Why INSTALL cannot start it on Windows, as a phrase after its name, or for a package why
    // msiexec, which starts, cannot open it; empty when it starts (or where it is unseen).
    QString problem;

    bool ok() const { return problem.isEmpty(); }
};

// The plan for commandLine, whose relative paths are read from folder (the menu's folder, "."
// where the menu runs), as tavelin.exe would start it there: CreateProcess looks for a name
// without a folder part in the folder of tavelin.exe, the current folder (the menu's), the
// system folders and PATH, adds ".exe" to a name without an extension, tries each blank of an
// unquoted line in turn until a name is found, starts a `.bat` or `.cmd` file through the
// command interpreter and anything else only if it is a Windows program; an `.msi` package goes
// to msiexec. Letter case and `\` or `/` do not matter. Only the menu's folder is looked in
// here: a stick made for both systems has tavelin.exe there too.
WindowsStart planWindowsStart(const QString& commandLine, const QString& folder);

} // namespace programs
