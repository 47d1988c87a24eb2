#pragma once

// Tavelin's command line: `tavelin [--find-menu] [DIR]`. Without arguments the menu is read from
// the current directory; a DIR is read as if the menu had been started in it. --find-menu is the
// desktop entry's: started from the desktop's menu, Tavelin has no menu folder of its own, so it
// looks for one on the mounted media, and asks the user when that finds none or several.

#include "services/outcome.h"

#include <QString>
#include <QStringList>

class QWidget;

struct CommandLine {
    enum class Action { Start, Help, Version, Wrong };
    Action action = Action::Start;
    // The menu folder given; empty for the current directory.
    QString folder;
    bool findMenu = false;
    // What to print: the help or the version on standard output, or what is wrong and the
    // usage on standard error.
    QString text;
};

// Reads the program's arguments, the program's name first.
CommandLine parseCommandLine(const QStringList& arguments);

// The root folders of the mounted file systems that are ready to be read.
QStringList mountedRoots();

// The folders among `roots` that hold a menu file, arun.txt, at their top.
QStringList foldersWithMenu(const QStringList& roots);

// The menu folder that --find-menu opens: the only candidate; one the user picks when there are
// several; or, when there is none, a folder the user chooses. Empty when the user cancels.
QString chooseMenuFolder(const QStringList& candidates, QWidget* parent = nullptr);

// Whether `folder` names a folder, and why not.
services::Outcome<void> isFolder(const QString& folder);

// Enters the menu folder, so that the menu reads its arun.txt and installers start there; fails
// with the reason when the folder cannot be entered.
services::Outcome<void> enterMenuFolder(const QString& folder);

// The whole program: reads the command line, finds the menu folder, shows the menu and runs it.
// Returns the process's exit status.
int runTavelin(int argc, char* argv[]);
