#pragma once

#include "menufilereader.h"

#include <QList>
#include <QString>

#include <optional>

namespace check {

// A note tells what works but might surprise; it does not change the exit status.
enum class Severity { Note, Warning, Error };

// One finding. Line and column are 1-based and point at the field it is about; line 0 means
// the file as a whole (it cannot be opened, or holds no programs).
struct Diagnostic {
    Severity severity = Severity::Warning;
    int line = 0;
    int column = 0;
    QString message;
};

// An entry whose four fields were all read, numbered from 1 in file order.
struct Entry {
    int number = 0;
    menu::MenuField name;
    menu::MenuField picture;
    menu::MenuField command;
    menu::MenuField description;
};

struct CheckResult {
    std::optional<menu::MenuField> defaultPicture; // empty when the file holds no field
    QList<Entry> entries;
    QList<Diagnostic> diagnostics; // in file order

    int errorCount() const;
    int warningCount() const;
    // 0 clean, 1 warnings only, 2 errors.
    int exitStatus() const;
};

// "entry 3 \"Name\"", or "entry 3" for an entry without a name: how messages name an entry.
QString entryLabel(int number, const QString& name);

// The menu file that a command-line argument names: a folder means the arun.txt in it, no
// argument the arun.txt in the current directory. The result is spelt the way the user wrote
// it, so that diagnostics name the file as given.
QString menuFileFor(const QString& argument);

// Reads the menu file at path with the menu's own reader, walking the loader's steps in the
// loader's order: it has errors exactly when the menu would report one at start-up, and
// otherwise its entries are the ones the menu shows. Relative picture paths and programs are
// taken from the menu file's folder, where the menu runs.
CheckResult checkMenu(const QString& path);

} // namespace check
