#pragma once

// Tavelin's command line: `tavelin [--find-menu] [DIR]`. Without arguments the menu is read from
// the current directory; a DIR is read as if the menu had been started in it. --find-menu is the
// desktop entry's: started from the desktop's menu, Tavelin has no menu folder of its own, so it
// looks for one on the mounted media, and asks the user when that finds none or several.

#include "files/medium.h"
#include "files/outcome.h"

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

// The folders among `roots` that hold at their top a menu file that the menu reads (arun.txt,
// or a disc's ARUN.TXT), and that belong to `user` (files::isUsersMedium()). A folder
// that anyone may write to, such as /tmp, is not offered: another user could have put the menu
// there.
QStringList foldersWithMenu(const QStringList& roots, files::UserId user = files::currentUser());

// The menu folder that --find-menu opens: the only candidate; one the user picks when there are
// several; or, when there is none, a folder the user chooses. Empty when the user cancels.
QString chooseMenuFolder(const QStringList& candidates, QWidget* parent = nullptr);

// The bytes of the program's argument that reads as `argument`: a folder's name need not be
// valid UTF-8, and as text it would name another folder.
QByteArray givenBytes(int argc, char* argv[], const QString& argument);

// Whether `folder` names a folder, and why not.
files::Outcome<void> isFolder(const QByteArray& folder);

// Enters the menu folder, so that the menu reads its arun.txt and installers start there; fails
// with the reason when the folder cannot be entered.
files::Outcome<void> enterMenuFolder(const QByteArray& folder);

// The whole program: reads the command line, finds the menu folder, shows the menu and runs it.
// Returns the process's exit status.
int runTavelin(int argc, char* argv[]);
