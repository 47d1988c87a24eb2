#pragma once

#include "services/outcome.h"

#include <QString>
#include <QStringList>

namespace services {

// A command line split into the program and its arguments at blanks; no shell ever sees it. A
// menu field holds no double quote, so an argument read from a menu never holds a blank.
struct Command {
    QString program;
    QStringList arguments;
};
Command splitCommandLine(const QString& commandLine);

// Where a command line's program is found, relative to the folder it starts in:
// - a path with a folder part ("./setup.sh", "bin/install", "/opt/x/setup") stands as written,
//   a relative one taken from the folder;
// - a bare name is the file of that name in the folder when there is one, else the executable
//   of that name on PATH.
// Returns the absolute path, or an empty string when no such file exists.
QString findProgram(const QString& program, const QString& folder);

// Starts the command line as a process of its own in the current directory, with the menu's
// environment, and returns at once with its process id: nothing waits for it and it outlives the
// menu. Fails when the command line is empty, its program is not found or cannot be started.
Outcome<qint64> startCommandLine(const QString& commandLine);

} // namespace services
