#pragma once

#include "files/outcome.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace menu {

// The most bytes of one field that the reader keeps. Real names, paths, command lines and
// descriptions are far shorter; the limit keeps a hostile file from making the reader hold
// gigabytes for one field.
constexpr qsizetype kMaxFieldBytes = 8 * 1024;

// The most entries that a menu holds; the menu stops reading at the one after the last.
constexpr int kMaxEntries = 256;
// The most bytes of a menu file that the reader reads. The largest menu that makes sense, 256
// entries of four full fields each, is about 8 MiB; a file larger than twice that is not a
// menu, and this keeps one that never ends (/proc/self/pagemap, a sparse file of gigabytes)
// from holding up the start for minutes.
constexpr qint64 kMaxMenuBytes = 16 * 1024 * 1024;

// One field as the reader found it. Besides the value it says where the field began and how
// it was written, so that a checker can tell an author what the menu made of each line.
struct MenuField {
    QString value;
    int line = 0;   // 1-based line of the field's first character (after skipped blanks)
    int column = 0; // 1-based byte column of that character
    bool quoted = false;
    bool unterminatedQuote = false;    // a quoted field that a line end or the file's end closed
    bool trailingAfterQuote = false;   // non-blanks between the closing quote and the delimiter
    bool endedAtComma = false;         // the delimiter was a comma (not a line end or end of file)
    bool quoteDropped = false;         // an unquoted field held a double quote, which was dropped
    bool decodedAsWindows1252 = false; // its bytes were not valid UTF-8
    // More than kMaxFieldBytes bytes: value holds only the first of them, cut where a
    // character ends.
    bool tooLong = false;
};

// What a field longer than kMaxFieldBytes becomes: a name or a description cut short still
// says what it said, but a path or a command line cut short would name something else.
enum class LongField { Fails, IsCut };

// Reads a menu file one field at a time, streaming: it never holds more than the field being
// read (at most kMaxFieldBytes of it) and one 64 KiB block read ahead, or, while it looks for
// the end of the file past blank space, that blank space whole. Fields end at a comma or
// a line end (CR LF, LF or CR); blanks (spaces, tabs) before a field are skipped and after an
// unquoted one dropped; a field that opens with a double quote runs to the next double quote or
// the end of its line. A read that fails, and a file larger than kMaxMenuBytes, stop the
// reading for good: the field under way is not returned, since only part of it was read.
class MenuFileReader {
public:
    MenuFileReader();
    ~MenuFileReader();
    MenuFileReader(const MenuFileReader&) = delete;
    MenuFileReader& operator=(const MenuFileReader&) = delete;

    // Opens a regular file for reading. Fails for a missing file, a directory, or anything
    // that is not a regular file (a FIFO or a device could block or never end).
    files::Outcome<void> open(const QString& path);
    // Reads from a device that is already open; the reader does not own it. A read that
    // returns no bytes is taken as the end of the file.
    void setDevice(QIODevice* device);

    // True once every character has been consumed; false after a failed read.
    bool atEnd();
    // True when nothing but blank space, blanks and line ends, is left: the blank lines that
    // editors leave at the end of a file. Consumes nothing; false when a read fails on the way.
    bool atBlankEnd();
    // Reads the next field. Returns false, leaving field untouched, when no character is left
    // or the reading failed. A field that is too long is read to its delimiter, so the fields
    // after it stay in step.
    bool readField(MenuField& field);
    // As above; a field that is too long fails the read too (and is consumed) unless it may be
    // cut.
    bool readField(QString& value, LongField longField = LongField::Fails);

    // Whether the reading stopped at a failed read or at kMaxMenuBytes, and why; and the line
    // and column (1-based, in bytes) where it stopped.
    bool failed() const { return !m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    int line() const { return m_line; }
    int column() const { return currentColumn(); }

private:
    void start(QIODevice* device);
    qint64 readDevice(char* data, qint64 maxSize);
    bool refill();
    bool readMore();
    int peek();
    void skipBom();
    int collect(QByteArray& bytes, bool quoted, bool& tooLong);
    bool skipToDelimiter();
    void takeDelimiter(MenuField& field);
    int currentColumn() const;

    std::unique_ptr<QIODevice> m_owned;
    QIODevice* m_device = nullptr;
    QByteArray m_buffer;      // the bytes read ahead of the field, up to one block
    qsizetype m_pos = 0;      // next unread byte in m_buffer
    qsizetype m_len = 0;      // bytes held in m_buffer
    qint64 m_bufferStart = 0; // file offset of m_buffer[0]
    qint64 m_lineStart = 0;   // file offset of the current line's first byte
    qint64 m_consumed = 0;    // bytes taken from the device
    QString m_failure;        // why the reading stopped early; empty while it goes on
    int m_line = 1;
    bool m_bomChecked = false;
};

// Decodes a field's bytes: UTF-8 where they are valid UTF-8, otherwise Windows-1252.
QString decodeFieldBytes(const QByteArray& bytes, bool* usedWindows1252 = nullptr);

} // namespace menu
