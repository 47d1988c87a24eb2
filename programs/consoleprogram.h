#pragma once

#include "programs/process.h"
#include "programs/programfile.h"

#include <QString>

#include <optional>

namespace programs {

// Whether an installer talks to its user through a terminal or opens a window of its own,
// decided from its files before it starts, first rule that applies:
// 1. a desktop entry beside the installer's file, named as the file without its extension
//    (`setup.desktop` beside `setup.sh`), says so in its `Terminal` key;
// 2. a script (a file that begins with `#!`) needs a terminal;
// 3. a program that links a display library (the X, Wayland, GTK, Qt, SDL, GL... client
//    libraries) opens its own window; any other program needs a terminal.
// The installer's file is the script that a leading interpreter is given (`sh ./setup.sh`), or
// else the command line's program.
// An installer found to need a terminal by rules 2 and 3 may only show dialogs (zenity,
// xmessage) and never write to it: its window opens when it first writes. The desktop entry's
// Terminal=true opens it as the installer starts.
struct ConsoleUse {
    bool terminal = false;
    bool atOnce = false; // the terminal's window opens as the installer starts
    QString reason;      // why, as a phrase: "it is a script", "it links libX11.so.6"
};

// found is findProgram() of command's program and start its planProgramStart(); relative paths
// are read from folder. Only the desktop entry is read here: what the program file is, its
// plan has read already.
ConsoleUse consoleUse(const Command& command, const ProgramStart& start, const QString& found,
                      const QString& folder);

// The script that a command line gives to an interpreter that it starts by name (`sh ./setup.sh`,
// `python3 -W ignore install.py`): the first word that is not an option or an option's word,
// read as that interpreter reads its options. None when an option gives the interpreter its
// code instead (`sh -c`, `bash -ec`, `python3 -mpip`), when the script comes from standard input,
// or when the program is not a known interpreter. An option that this reading does not know
// might take a word of its own, so the script found after one is not certain.
struct InterpreterScript {
    QString interpreter;  // its name: "sh", "python3"
    QString script;       // as written in the command line
    bool keepsCr = false; // a shell, which reads a CR at a line's end as part of the line
    bool certain = true;  // every option before it is known
};
std::optional<InterpreterScript> scriptOf(const Command& command);

} // namespace programs
