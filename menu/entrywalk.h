#pragma once

#include "menu/menufilereader.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace menu {

// An entry of the menu file, numbered from 1 in file order, with each of its fields as read (a
// field not read has line 0).
struct Entry {
    int number = 0;
    MenuField name;
    MenuField picture;
    MenuField command;
    MenuField description;
    bool nameIsEmptyLine = false; // the name was an empty line of its own

    // How messages name the entry: "entry 3 \"Name\"", or "entry 3" when it has no name or a
    // name too long to repeat.
    QString label() const;
};

// "entry 3 \"Name\"", or "entry 3" for an entry without a name.
QString entryLabel(int number, const QString& name);

// Where the menu stops reading its file, and why: where the menu reports "Error 300" (the file
// cannot be opened) or "Error 500" (everything else).
struct Problem {
    enum class Kind {
        CannotOpen,     // the file as a whole (line 0)
        TooManyEntries, // at the first field past the last entry the menu holds
        EndsInside,     // at the name of the entry that the file ends inside
        TooLong,        // at a picture path or command line longer than the menu reads
        Picture,        // at a picture that cannot be loaded
        ReadFailed,     // where a read failed or the file grew past what the menu reads
    };
    Kind kind = Kind::CannotOpen;
    int line = 0; // 1-based; 0 for the file as a whole
    int column = 0;
    QString message;
    // For a file or a picture that could not be opened or loaded, the reason that the system or
    // the decoder gave ("No such file or directory"), which the message quotes.
    QString reason;
};

Problem cannotOpen(const QString& reason);

// "arun.txt:7:1", or "arun.txt" for the file as a whole: how editors and CI find a place.
QString placeIn(const QString& file, int line, int column);
// The problem as tavelin-check writes an error: "arun.txt:7:1: error: message", made visible.
QString errorLine(const QString& file, const Problem& problem);

// A menu file written to harm can hold escape sequences that would erase or rewrite the lines
// around them on a terminal: each character that would act on a terminal instead of showing (the
// control characters, the line and paragraph separators, the bidirectional overrides) is shown
// as an escape instead ("\x1b", "\u202e").
QString visible(const QString& text);

// Walks a menu file's entries in the menu's own steps, field by field: first the default
// picture, then entry after entry, each its name and picture, and then its command line and
// description. The loader, its look-ahead for pictures and tavelin-check all read menus with it
// and differ only in what they do with each entry.
//
// Every problem the menu would stop at is recorded where it is found, in file order; the first is
// where the menu stops. The walk goes on past a problem that leaves the fields in step (a path or
// command line too long, a picture that fails) for a reader that wants to name them all, and ends
// at one that does not (the file ends inside an entry, an entry too many, the reading stops). A
// name or a description that is too long is no problem: the menu shows its start.
class EntryWalk {
public:
    explicit EntryWalk(MenuFileReader& reader);

    // Called with each field as the walk takes it, in file order.
    std::function<void(const MenuField&)> onField;

    // Reads the first field, the default picture's path. False when the file holds no field.
    bool readDefaultPicture(MenuField& field);
    // Starts the next entry: reads its name and picture. False at the end of the file (or where
    // nothing but blank lines is left), at an entry too many, when the file ends after the name
    // and when the reading stops.
    bool readHead(Entry& entry);
    // Reads the entry's command line and description. False when the file ends or the reading
    // stops before them.
    bool readTail(Entry& entry);
    // Records that the entry's picture cannot be loaded, and why: a problem that the walk cannot
    // see itself, since it loads nothing.
    const Problem& pictureFailed(const Entry& entry, const QString& reason);

    bool failed() const { return !m_problems.isEmpty(); }
    const QList<Problem>& problems() const { return m_problems; }

    // The next field, read ahead but not yet taken; null at the end of the file.
    const MenuField* peek();
    // How many fields the walk has taken.
    int fieldCount() const { return m_fields; }

private:
    bool atEnd();
    bool take(MenuField& field);
    void checkLength(const Entry& entry, const MenuField& field, const QString& what);
    void endsInside(const Entry& entry, const QString& missing);
    bool readingStopped();
    Problem& record(Problem::Kind kind, const MenuField& at, const QString& message);

    MenuFileReader& m_reader;
    std::optional<MenuField> m_ahead;
    QList<Problem> m_problems;
    int m_fields = 0;
    int m_entries = 0;
    bool m_atLineStart = true;
    bool m_readingStopped = false; // the reader's failure has been recorded
};

} // namespace menu
