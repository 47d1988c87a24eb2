#pragma once

#include "menu/entrywalk.h"
#include "menu/menufilereader.h"
#include "programs/opening.h"

#include <QList>
#include <QString>

#include <optional>

namespace check {

// A note tells what works but might surprise; it does not change the exit status.
enum class Severity { Note, Warning, Error };

// The systems whose menu a file is checked for: their menus read it alike and show the same
// entries, but start the command lines each by its own rules.
enum class System { Linux, Windows };

struct Systems {
    bool onLinux = true;
    bool onWindows = false;

    bool both() const { return onLinux && onWindows; }
};

// The systems whose menu reads the file at path: arun-windows.txt is Windows' own and
// arun-linux.txt Linux's (in any letter case); arun.txt is read by both on a stick made for both,
// one with tavelin.exe beside the menu, by each that has no menu file of its own there; any other
// file is Linux's.
Systems systemsFor(const QString& path);

// One finding. Line and column are 1-based and point at the field it is about; line 0 means
// the file as a whole (it cannot be opened, or holds no programs).
struct Diagnostic {
    Severity severity = Severity::Warning;
    int line = 0;
    int column = 0;
    QString message;
};

// An entry whose four fields were all read, numbered from 1 in file order.
using menu::Entry;

// How INSTALL starts an entry's installer: in a terminal window (on Windows a console window of
// its own) or directly, and why; or what it opens with the desktop's opener instead.
struct StartWay {
    bool terminal = false;
    QString reason; // "it is a script", "it links libX11.so.6", "xdg-open opens it"
    std::optional<programs::Opening> opens; // none when INSTALL runs it
};

struct CheckResult {
    Systems systems;
    std::optional<menu::MenuField> defaultPicture; // empty when the file holds no field
    QList<Entry> entries;
    // For each entry, how INSTALL starts it on Linux, and on Windows, where the file is checked
    // for that system; none where it cannot start it.
    QList<std::optional<StartWay>> starts;
    QList<std::optional<StartWay>> windowsStarts;
    QList<Diagnostic> diagnostics; // in file order

    int errorCount() const;
    int warningCount() const;
    // 0 clean, 1 warnings only, 2 errors.
    int exitStatus() const;
};

using menu::entryLabel;

// The menu file that a command-line argument names: a folder means the menu file that the
// system's menu reads in it (Linux's unless Windows is named), no argument the one in the
// current directory. The result is spelt the way the user wrote it, so that diagnostics name the
// file as given.
QString menuFileFor(const QString& argument, std::optional<System> system = {});

// Reads the menu file at path with the menu's own reader and entry walk, the ones the loader
// reads it with: it has errors exactly when the menu would report one at start-up, the first of
// them the one the menu reports, and otherwise its entries are the ones the menu shows. Relative
// picture paths and programs are taken from the menu file's folder, where the menu runs. The
// command lines are judged as INSTALL starts them on each of the systems, by default those that
// systemsFor() gives.
CheckResult checkMenu(const QString& path, Systems systems);
CheckResult checkMenu(const QString& path);

} // namespace check
