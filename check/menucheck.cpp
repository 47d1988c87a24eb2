#include "menucheck.h"

#include "findfile.h"
#include "menustate.h"
#include "picture.h"
#include "process.h"
#include "programfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using menu::MenuField;

namespace check {

int CheckResult::errorCount() const {
    return int(std::count_if(diagnostics.cbegin(), diagnostics.cend(),
                             [](const Diagnostic& d) { return d.severity == Severity::Error; }));
}

int CheckResult::warningCount() const {
    return int(std::count_if(diagnostics.cbegin(), diagnostics.cend(),
                             [](const Diagnostic& d) { return d.severity == Severity::Warning; }));
}

int CheckResult::exitStatus() const {
    if (errorCount() > 0)
        return 2;
    return warningCount() > 0 ? 1 : 0;
}

QString entryLabel(int number, const QString& name) {
    const QString label = u"entry %1"_s.arg(number);
    return name.isEmpty() ? label : label + u" \""_s + name + u'"';
}

QString menuFileFor(const QString& argument) {
    // The menu reads ARUN.TXT when a disc made on Windows has no arun.txt.
    if (argument.isEmpty())
        return forms::findFile(u"arun.txt"_s);
    if (!QFileInfo(argument).isDir())
        return argument;
    return forms::findFile(argument.endsWith(u'/') ? argument + u"arun.txt"_s
                                                   : argument + u"/arun.txt"_s);
}

namespace {

QString quote(const QString& text) {
    return u'"' + text + u'"';
}

// Whether count fields on one line, the first of them field number first (1-based), make
// whole entries of four; the first line may carry the default picture in front of them.
bool wholeEntries(int first, int count) {
    return (first == 1 ? count - 1 : count) % 4 == 0;
}

struct Position {
    int line = 0;
    int column = 0;

    auto operator<=>(const Position&) const = default;
};

Position positionOf(const MenuField& field) {
    return {field.line, field.column};
}

// A name cut short by the reader is not worth repeating in every message about its entry.
QString labelOf(const Entry& entry) {
    return entryLabel(entry.number, entry.name.tooLong ? QString() : entry.name.value);
}

// Walks the menu file as the loader does: the first field and its picture, then entry after
// entry until the file ends. Each step that makes the loader report makes an error here; what
// the loader accepts but an author hardly meant makes a warning.
class MenuWalk {
public:
    // The folder is kept as spelt in path: made absolute, a folder whose name is not valid
    // UTF-8 would be turned into text and back, and name another folder.
    explicit MenuWalk(const QString& path)
        : m_path(path)
        , m_folder(QFileInfo(path).path()) {}

    CheckResult run();

private:
    bool atEnd();
    bool take(MenuField& field);
    const MenuField* peek();
    void checkField(const MenuField& field);
    void trackLine(const MenuField& field);

    void readDefaultPicture();
    void readEntries();
    bool checkLength(const Entry& entry, const MenuField& field, const QString& what);
    void checkCut(const Entry& entry, const MenuField& field, const QString& what);
    bool readingStopped();
    bool checkPicture(const Entry& entry);
    void checkCommand(const Entry& entry);
    void checkWrittenPath(const MenuField& field, const QString& path);
    void endsInside(const Entry& entry, const QString& missing);

    QString resolve(const QString& path) const;
    bool isPicture(const QString& path) const;
    void markShift(const MenuField& field);
    QStringList shiftHint(const MenuField& at) const;
    void note(const MenuField& at, const QString& message);
    void warn(const MenuField& at, const QString& message);
    void fail(const MenuField& at, QString message);

    QString m_path;
    QString m_folder;
    menu::MenuFileReader m_reader;
    std::optional<MenuField> m_ahead; // a field read ahead for a hint but not yet walked
    CheckResult m_result;
    int m_fields = 0;                   // fields walked so far
    bool m_atLineStart = true;          // the next field begins a line
    bool m_emptyLine = false;           // the field walked last was an empty (or blank) line
    int m_lineFirst = 0;                // number of the current line's first field
    int m_lineCount = 0;                // fields walked on the current line
    std::optional<MenuField> m_lineCut; // the current line's first unquoted field cut at a comma
    std::optional<Position> m_shift;    // the first place where the fields were shifted
    bool m_stopped = false;             // the error at which the menu stops has been reported
    bool m_readingStopped = false;      // the reader's failure has been reported
};

CheckResult MenuWalk::run() {
    QString reason;
    if (!m_reader.open(forms::findFile(m_path), &reason)) {
        m_result.diagnostics.append(
            {Severity::Error, 0, 0,
             u"cannot open the menu file: %1 (the menu reports Error 300)"_s.arg(reason)});
        return m_result;
    }
    readDefaultPicture();
    readEntries();
    if (m_result.entries.isEmpty() && m_result.errorCount() == 0) {
        m_result.diagnostics.append(
            {Severity::Warning, 0, 0,
             m_fields == 0 ? u"the menu file is empty"_s : u"the menu file lists no programs"_s});
    }
    std::stable_sort(m_result.diagnostics.begin(), m_result.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return Position{a.line, a.column} < Position{b.line, b.column};
                     });
    return m_result;
}

bool MenuWalk::atEnd() {
    return !m_ahead && m_reader.atEnd();
}

const MenuField* MenuWalk::peek() {
    if (!m_ahead) {
        MenuField field;
        if (!m_reader.readField(field))
            return nullptr;
        m_ahead = std::move(field);
    }
    return &*m_ahead;
}

bool MenuWalk::take(MenuField& field) {
    if (m_ahead) {
        field = std::move(*m_ahead);
        m_ahead.reset();
    } else if (!m_reader.readField(field)) {
        return false;
    }
    ++m_fields;
    m_emptyLine = m_atLineStart && !field.endedAtComma && !field.quoted && field.value.isEmpty();
    m_atLineStart = !field.endedAtComma;
    checkField(field);
    trackLine(field);
    return true;
}

void MenuWalk::checkField(const MenuField& field) {
    // A field cut short is reported where it is used: the menu cannot read it at all.
    if (field.tooLong)
        return;
    if (field.unterminatedQuote)
        warn(field, u"no closing double quote: the field ends at the end of the line"_s);
    if (field.trailingAfterQuote)
        warn(field, u"text after the closing double quote is dropped"_s);
    if (field.quoteDropped)
        warn(field, u"a double quote inside an unquoted field is dropped"_s);
    if (field.decodedAsWindows1252) {
        warn(field, u"bytes that are not valid UTF-8 were read as Windows-1252: %1"_s.arg(
                        quote(field.value)));
    }
}

// A comma is how fields are written side by side, so it is only suspect where it leaves a line
// holding something other than whole entries: in a file of one field a line, a name or a
// description with an unquoted comma; in a file of one entry a line, a fifth field.
void MenuWalk::trackLine(const MenuField& field) {
    if (m_lineCount == 0)
        m_lineFirst = m_fields;
    ++m_lineCount;
    if (field.endedAtComma && !field.quoted && !m_lineCut)
        m_lineCut = field;
    if (field.endedAtComma)
        return;
    if (m_lineCut && !wholeEntries(m_lineFirst, m_lineCount)) {
        warn(*m_lineCut, u"an unquoted comma cuts this line into %1 fields, which do not make "
                         u"whole entries of four, so every later field shifts: put a field "
                         u"that holds a comma in double quotes"_s.arg(m_lineCount));
        markShift(*m_lineCut);
    }
    m_lineCount = 0;
    m_lineCut.reset();
}

void MenuWalk::readDefaultPicture() {
    MenuField field;
    if (!take(field))
        return;
    m_result.defaultPicture = field;
    if (field.tooLong) {
        warn(field, u"the default picture field is longer than %1 bytes: the menu skips it and "
                    u"shows no preview"_s.arg(menu::kMaxFieldBytes));
        return;
    }
    checkWrittenPath(field, field.value);
    const forms::PictureLoad preview = forms::loadPicture(forms::findFile(resolve(field.value)));
    if (!preview.ok()) {
        warn(field, u"default picture %1 cannot be loaded: %2; the menu skips it and shows no "
                    u"preview"_s.arg(quote(field.value), preview.error));
    }
}

void MenuWalk::readEntries() {
    for (int slot = 0; !atEnd(); ++slot) {
        if (readingStopped())
            return;
        if (!MenuState::isSlot(slot)) {
            const MenuField* next = peek();
            if (!next) {
                readingStopped();
                return;
            }
            fail(*next, u"%1 is one too many: the menu holds %2 entries at the most"_s
                            .arg(entryLabel(slot + 1, next->tooLong ? QString() : next->value))
                            .arg(MenuState::kSlots));
            return;
        }
        Entry entry;
        entry.number = slot + 1;
        if (!take(entry.name) && readingStopped())
            return;
        const bool nameIsEmptyLine = m_emptyLine;
        checkCut(entry, entry.name, u"name"_s);
        if (!take(entry.picture)) {
            if (readingStopped()) {
                // Reported where the reading stopped.
            } else if (nameIsEmptyLine) {
                fail(entry.name,
                     u"empty line at the end of the file starts entry %1, which has "
                     u"no picture, command line or description: remove it"_s.arg(entry.number));
            } else {
                endsInside(entry, u"its picture, command line and description are missing"_s);
            }
            return;
        }
        if (nameIsEmptyLine) {
            warn(entry.name,
                 u"empty line read as the name of entry %1: it shifts every later field by one"_s
                     .arg(entry.number));
            markShift(entry.name);
        }
        if (checkLength(entry, entry.picture, u"picture"_s) && !checkPicture(entry))
            return;
        if (!take(entry.command)) {
            if (!readingStopped())
                endsInside(entry, u"its command line and description are missing"_s);
            return;
        }
        const bool commandRead = checkLength(entry, entry.command, u"command line"_s);
        if (!take(entry.description)) {
            if (!readingStopped())
                endsInside(entry, u"its description is missing"_s);
            return;
        }
        checkCut(entry, entry.description, u"description"_s);
        if (commandRead)
            checkCommand(entry);
        m_result.entries.append(entry);
    }
}

// The menu fails to read a field that is too long; the reader still keeps the fields after it in
// step, so the walk goes on. Returns whether the field could be read.
bool MenuWalk::checkLength(const Entry& entry, const MenuField& field, const QString& what) {
    if (!field.tooLong)
        return true;
    fail(field, u"the %1 of entry %2 is longer than %3 bytes, more than the menu reads"_s.arg(what)
                    .arg(entry.number)
                    .arg(menu::kMaxFieldBytes));
    return false;
}

// A name or a description that is too long is cut short and read on; the menu shows its start.
void MenuWalk::checkCut(const Entry& entry, const MenuField& field, const QString& what) {
    if (field.tooLong) {
        warn(field, u"the %1 of entry %2 is longer than %3 bytes: the menu shows its first %3 "
                    u"bytes"_s.arg(what)
                        .arg(entry.number)
                        .arg(menu::kMaxFieldBytes));
    }
}

// The reading stops for good where a read fails or the file grows past the bytes that the menu
// reads; the menu reports the entry it was in. Returns whether that has happened (and says so
// once).
bool MenuWalk::readingStopped() {
    if (!m_reader.failed())
        return false;
    if (!std::exchange(m_readingStopped, true)) {
        MenuField at;
        at.line = m_reader.line();
        at.column = m_reader.column();
        fail(at, u"the menu file cannot be read on from here: %1"_s.arg(m_reader.failure()));
    }
    return true;
}

// Returns false when the failure looks like shifted fields: every later entry would then fail
// the same way, so the walk stops instead of repeating it.
bool MenuWalk::checkPicture(const Entry& entry) {
    const MenuField& field = entry.picture;
    checkWrittenPath(field, field.value);
    const forms::PictureLoad load = forms::loadPicture(forms::findFile(resolve(field.value)));
    if (load.ok())
        return true;
    QStringList parts{u"picture %1 of %2 cannot be loaded: %3"_s.arg(quote(field.value),
                                                                     labelOf(entry), load.error)};
    if (isPicture(entry.name.value)) {
        parts << u"the name field %1 is a picture, so a field is missing before it"_s.arg(
            quote(entry.name.value));
    } else if (const MenuField* next = peek(); next && isPicture(next->value)) {
        parts << u"the next field %1 is a picture, so there is one field too many before it"_s.arg(
            quote(next->value));
    }
    parts << shiftHint(field);
    fail(field, parts.join(u"; "_s));
    return parts.size() == 1;
}

void MenuWalk::checkCommand(const Entry& entry) {
    const MenuField& field = entry.command;
    const QString label = labelOf(entry);
    const forms::Command command = forms::splitCommandLine(field.value);
    if (command.program.isEmpty()) {
        warn(field, u"%1 has an empty command line: INSTALL will report Error 900"_s.arg(label));
        return;
    }
    checkWrittenPath(field, command.program);
    // The menu starts installers in its own folder, so that is where the lookup runs.
    const QString found = forms::findProgram(command.program, m_folder);
    const forms::ProgramStart start =
        found.isEmpty() ? forms::ProgramStart() : forms::planProgramStart(found);
    if (!found.isEmpty() && start.ok()) {
        if (!start.executable) {
            // Everything on a FAT stick or a disc lacks the permission; the menu copes.
            note(field, u"program %1 of %2 has no execute permission: INSTALL starts it through "
                        u"%3"_s.arg(quote(command.program), label,
                                    QStringList(QStringList{start.program} +
                                                start.arguments.mid(0, start.arguments.size() - 1))
                                        .join(u' ')));
        }
        return;
    }
    QString problem;
    if (!found.isEmpty())
        problem = start.problem;
    else if (!command.program.contains(u'/') && !command.program.contains(u'\\'))
        problem = u"is not found in the menu's folder or on PATH"_s;
    else if (QDir::isRelativePath(command.program))
        problem = u"is not found in the menu's folder"_s;
    else
        problem = u"is not found"_s;
    QStringList parts{u"program %1 of %2 %3: %4"_s.arg(
        quote(command.program), label, problem,
        start.startsAndFails ? u"INSTALL starts it, and it fails at once"_s
                             : u"INSTALL will report Error 900"_s)};
    if (isPicture(field.value))
        parts << u"the command field is a picture, so the fields look shifted"_s;
    if (found.isEmpty())
        parts << shiftHint(field);
    warn(field, parts.join(u"; "_s));
}

// Paths written on Windows work in the menu, which reads them as Windows would; they are worth
// a note all the same, since other programs do not.
void MenuWalk::checkWrittenPath(const MenuField& field, const QString& path) {
    if (path.contains(u'\\')) {
        note(field, u"backslash in the path %1: the menu reads it as /, as Windows does; / works "
                    u"on both"_s.arg(quote(path)));
    }
    const QString written = resolve(path);
    const QString found = forms::findFile(written);
    QString slashed = written;
    slashed.replace(u'\\', u'/');
    if (found != written && found != slashed) {
        const QString folder = m_folder + u'/';
        const QString shown = QDir::isRelativePath(path) && found.startsWith(folder)
                                  ? found.mid(folder.size())
                                  : found;
        note(field,
             u"%1 is found as %2, whose letter case differs"_s.arg(quote(path), quote(shown)));
    }
}

void MenuWalk::endsInside(const Entry& entry, const QString& missing) {
    QStringList parts{u"the file ends inside %1: %2"_s.arg(labelOf(entry), missing)};
    parts << shiftHint(entry.name);
    fail(entry.name, parts.join(u"; "_s));
}

QString MenuWalk::resolve(const QString& path) const {
    // The menu takes paths as written from its own folder; the empty path is the empty picture.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return m_folder + u'/' + path;
}

bool MenuWalk::isPicture(const QString& path) const {
    return !path.isEmpty() && forms::loadPicture(forms::findFile(resolve(path))).ok();
}

void MenuWalk::markShift(const MenuField& field) {
    if (!m_shift || positionOf(field) < *m_shift)
        m_shift = positionOf(field);
}

QStringList MenuWalk::shiftHint(const MenuField& at) const {
    if (!m_shift || !(*m_shift < positionOf(at)))
        return {};
    return {u"the fields were shifted at %1:%2"_s.arg(m_shift->line).arg(m_shift->column)};
}

void MenuWalk::note(const MenuField& at, const QString& message) {
    m_result.diagnostics.append({Severity::Note, at.line, at.column, message});
}

void MenuWalk::warn(const MenuField& at, const QString& message) {
    m_result.diagnostics.append({Severity::Warning, at.line, at.column, message});
}

void MenuWalk::fail(const MenuField& at, QString message) {
    // Only the first error stops the menu; the walk goes on past a missing picture so that one
    // run names them all.
    if (!std::exchange(m_stopped, true))
        message += u" (the menu stops here: Error 500)"_s;
    m_result.diagnostics.append({Severity::Error, at.line, at.column, message});
}

} // namespace

CheckResult checkMenu(const QString& path) {
    return MenuWalk(path).run();
}

} // namespace check
