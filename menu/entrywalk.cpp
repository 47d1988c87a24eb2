#include "menu/entrywalk.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace menu {

namespace {

QString quote(const QString& text) {
    return u'"' + text + u'"';
}

// Whether a character would act on a terminal instead of showing: the control characters, the
// line and paragraph separators, and the bidirectional overrides, which reorder what follows.
bool actsOnTerminal(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString visible(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (!actsOnTerminal(c)) {
            shown += QString::fromUcs4(&c, 1);
        } else if (c == u'\t') {
            shown += u"\\t"_s;
        } else if (c == u'\n') {
            shown += u"\\n"_s;
        } else if (c == u'\r') {
            shown += u"\\r"_s;
        } else if (c < 0x80) {
            shown += u"\\x%1"_s.arg(uint(c), 2, 16, QChar(u'0'));
        } else {
            shown += u"\\u%1"_s.arg(uint(c), 4, 16, QChar(u'0'));
        }
    }
    return shown;
}

QString Entry::label() const {
    return entryLabel(number, name.tooLong ? QString() : name.value);
}

QString entryLabel(int number, const QString& name) {
    const QString label = u"entry %1"_s.arg(number);
    return name.isEmpty() ? label : label + u' ' + quote(name);
}

Problem cannotOpen(const QString& reason) {
    return {Problem::Kind::CannotOpen, 0, 0, u"cannot open the menu file: %1"_s.arg(reason),
            reason};
}

QString placeIn(const QString& file, int line, int column) {
    // One pass of arg(): a "%1" in the file's name stays as it is.
    return line > 0 ? u"%1:%2:%3"_s.arg(file, QString::number(line), QString::number(column))
                    : file;
}

QString errorLine(const QString& file, const Problem& problem) {
    return visible(placeIn(file, problem.line, problem.column) + u": error: "_s + problem.message);
}

EntryWalk::EntryWalk(MenuFileReader& reader)
    : m_reader(reader) {}

// Blank lines after the last entry end the file, as editors leave them; anywhere else an empty
// line is a field.
bool EntryWalk::atEnd() {
    return !m_ahead && m_reader.atBlankEnd();
}

const MenuField* EntryWalk::peek() {
    if (!m_ahead) {
        MenuField field;
        if (!m_reader.readField(field))
            return nullptr;
        m_ahead = std::move(field);
    }
    return &*m_ahead;
}

bool EntryWalk::take(MenuField& field) {
    if (m_ahead) {
        field = std::move(*m_ahead);
        m_ahead.reset();
    } else if (!m_reader.readField(field)) {
        return false;
    }
    ++m_fields;
    m_atLineStart = !field.endedAtComma;
    if (onField)
        onField(field);
    return true;
}

bool EntryWalk::readDefaultPicture(MenuField& field) {
    // A default picture too long to read is skipped, as one that cannot be loaded: it is no
    // problem at which the menu stops.
    return take(field);
}

bool EntryWalk::readHead(Entry& entry) {
    if (atEnd())
        return false;
    if (m_entries == kMaxEntries) {
        const MenuField* next = peek();
        if (!next) {
            readingStopped();
            return false;
        }
        record(Problem::Kind::TooManyEntries, *next,
               u"%1 is one too many: the menu holds %2 entries at the most"_s.arg(
                   entryLabel(m_entries + 1, next->tooLong ? QString() : next->value),
                   QString::number(kMaxEntries)));
        return false;
    }
    entry = Entry();
    entry.number = ++m_entries;
    const bool atLineStart = m_atLineStart;
    if (!take(entry.name)) {
        readingStopped();
        return false;
    }
    const MenuField& name = entry.name;
    entry.nameIsEmptyLine =
        atLineStart && !name.endedAtComma && !name.quoted && name.value.isEmpty();
    if (!take(entry.picture)) {
        if (!readingStopped())
            endsInside(entry, u"its picture, command line and description are missing"_s);
        return false;
    }
    checkLength(entry, entry.picture, u"picture"_s);
    return true;
}

bool EntryWalk::readTail(Entry& entry) {
    if (!take(entry.command)) {
        if (!readingStopped())
            endsInside(entry, u"its command line and description are missing"_s);
        return false;
    }
    checkLength(entry, entry.command, u"command line"_s);
    if (!take(entry.description)) {
        // The file ended after the command line, which was read whole: the menu keeps it unless
        // it is too long.
        if (!readingStopped()) {
            endsInside(entry, entry.command.tooLong
                                  ? u"its description is missing"_s
                                  : u"its description is missing; its command line was read "
                                    u"whole, so INSTALL can still start it"_s);
        }
        return false;
    }
    return true;
}

const Problem& EntryWalk::pictureFailed(const Entry& entry, const QString& reason) {
    Problem& problem = record(Problem::Kind::Picture, entry.picture,
                              u"picture %1 of %2 cannot be loaded: %3"_s.arg(
                                  quote(entry.picture.value), entry.label(), reason));
    problem.reason = reason;
    return problem;
}

// A picture path or command line that is too long cannot be read: cut short, it would name
// something else than the one written. The reader still keeps the fields after it in step.
void EntryWalk::checkLength(const Entry& entry, const MenuField& field, const QString& what) {
    if (!field.tooLong)
        return;
    record(Problem::Kind::TooLong, field,
           u"the %1 of entry %2 is longer than %3 bytes, more than the menu reads"_s.arg(what)
               .arg(entry.number)
               .arg(kMaxFieldBytes));
}

void EntryWalk::endsInside(const Entry& entry, const QString& missing) {
    record(Problem::Kind::EndsInside, entry.name,
           u"the file ends inside %1: %2"_s.arg(entry.label(), missing));
}

// The reading stops for good where a read fails or the file grows past the bytes that the menu
// reads; the menu reports the entry it was in. Returns whether that has happened (and records it
// once).
bool EntryWalk::readingStopped() {
    if (!m_reader.failed())
        return false;
    if (!std::exchange(m_readingStopped, true)) {
        MenuField at;
        at.line = m_reader.line();
        at.column = m_reader.column();
        record(Problem::Kind::ReadFailed, at,
               u"the menu file cannot be read on from here: %1"_s.arg(m_reader.failure()));
    }
    return true;
}

Problem& EntryWalk::record(Problem::Kind kind, const MenuField& at, const QString& message) {
    m_problems.append({kind, at.line, at.column, message, {}});
    return m_problems.last();
}

} // namespace menu
