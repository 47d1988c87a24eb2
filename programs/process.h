#pragma once

#include "files/outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace programs {

// A command line split into the program and its arguments at blanks (spaces and tabs), and
// nothing else: a no-break space or a form feed is part of a word, as it is part of a file's
// name. A double quote groups blanks into a word, though no field of a menu file can hold one.
// No shell ever sees the line.
struct Command {
    QString program;
    QStringList arguments;
};
Command splitCommandLine(const QString& commandLine);

// Where a command line's program is found, relative to the folder it starts in:
// - a path with a folder part ("./setup.sh", "bin/install", "/opt/x/setup", or written on
//   Windows: ".\setup.exe") is the file that path names, found as files::findFile() finds it, a
//   relative one taken from the folder;
// - a bare name is the file of that name in the folder when there is one, else the executable
//   of that name on PATH, else the file of that name in another letter case in the folder, or a
//   folder of that name in the folder.
// Returns the file's path, or an empty string when no such file exists. The path is spelt from
// the folder as given: from "." it stays relative to the current directory, whose name is
// never turned into text and back (it need not be valid in any encoding).
QString findProgram(const QString& program, const QString& folder);

struct QuickFailure;

// Starts the command line as a process of its own in the current directory, with the menu's
// environment (on Linux as inheritedEnvironment() gives it back), and returns at once with its
// process id: nothing waits for it and it outlives the menu. Fails when the command line is empty,
// its program is not found or cannot be started. Neither system hands the program any open file
// of the menu's.
// On Linux it starts as its planInstaller() says: whatever the plan refuses is refused, with
// or without a terminal, and a program without execute permission starts through its
// interpreter or loader, as does one whose exec is refused for permission all the same. An
// installer that needs a terminal gets the desktop's terminal emulator (findTerminal()) when
// there is one, with the same program and arguments: at once where its desktop entry says
// Terminal=true (inTerminal()), else when it first uses its terminal (startOnConsole()).
// onQuickFailure hears of a process that fails at once (startWatched()), and that it had no
// terminal where it needed one. A document, a folder or an address is opened by the desktop's
// opener, whose failure onQuickFailure hears of too (QuickFailure::opener).
// On Windows the line goes to CreateProcess as it is, whose own rules find the program (in the
// menu's folder among other places) and start a .bat or .cmd file through the command
// interpreter; a Windows Installer package (.msi) is opened by msiexec as Explorer opens it; a
// document (a file that is no program by its name or its content), a folder or an address is
// opened as Explorer opens it, by ShellExecuteEx. A program that CreateProcess refuses for
// needing administrator rights is started as Explorer starts it, through ShellExecuteEx after the
// system's consent prompt: the call then returns at once with process id 0, and onQuickFailure
// hears if it failed to start for another reason than the user's No (QuickFailure::notStarted).
files::Outcome<qint64>
startCommandLine(const QString& commandLine,
                 std::function<void(const QuickFailure&)> onQuickFailure = {});

} // namespace programs
