#include "menu/menufilereader.h"

#include "files/regularfile.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cstring>

namespace menu {

namespace {

// Reading in blocks of our own keeps the per-byte work to a few compares: QIODevice::getChar
// costs a call per byte, far too slow for a large file of short fields.
constexpr qsizetype BlockSize = 64 * 1024;

constexpr char Bom[] = {'\xEF', '\xBB', '\xBF'};

// Windows-1252 for 0x80 to 0x9F; elsewhere it agrees with Latin-1. The five bytes that 1252
// leaves undefined keep their Latin-1 control characters, so no byte is ever lost.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}

// A field that is too long keeps this many bytes past the limit: enough to finish any UTF-8
// character that the limit cuts, so that the cut can tell UTF-8 from Windows-1252.
constexpr qsizetype CutLookahead = 3;

// How many bytes at the end of bytes begin a UTF-8 character without finishing it.
qsizetype unfinishedCharacter(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Cuts the bytes of a field that is too long to kMaxFieldBytes, where a character ends: in
// UTF-8 before the character that the limit goes through, in Windows-1252 at the limit itself.
void cutToLimit(QByteArray& bytes) {
    if (bytes.size() <= kMaxFieldBytes)
        return;
    qsizetype end = kMaxFieldBytes;
    if (bytes.left(bytes.size() - unfinishedCharacter(bytes)).isValidUtf8()) {
        while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end;
    }
    bytes.truncate(end);
}

} // namespace

MenuFileReader::MenuFileReader() = default;
MenuFileReader::~MenuFileReader() = default;

files::Outcome<void> MenuFileReader::open(const QString& path) {
    files::Outcome<std::unique_ptr<QFile>> file = files::openRegularFile(path);
    // A failed open leaves nothing to read rather than the rest of an earlier file.
    m_owned = std::move(file.value());
    start(m_owned.get());
    if (!file.ok())
        return files::Failure{file.reason()};
    return {};
}

void MenuFileReader::setDevice(QIODevice* device) {
    start(device);
    m_owned.reset();
}

void MenuFileReader::start(QIODevice* device) {
    m_device = device;
    if (m_buffer.size() != BlockSize)
        m_buffer.resize(BlockSize);
    m_pos = 0;
    m_len = 0;
    m_bufferStart = 0;
    m_lineStart = 0;
    m_consumed = 0;
    m_failure.clear();
    m_line = 1;
    m_bomChecked = false;
}

qint64 MenuFileReader::readDevice(char* data, qint64 maxSize) {
    if (!m_device || failed())
        return 0;
    const qint64 left = kMaxMenuBytes - m_consumed;
    // At the limit one byte more is asked for, to tell a file that ends there from one that
    // goes on.
    char probe = 0;
    const qint64 count =
        left > 0 ? m_device->read(data, std::min(maxSize, left)) : m_device->read(&probe, 1);
    if (count < 0) {
        m_failure = m_device->errorString();
        return 0;
    }
    if (left <= 0 && count > 0) {
        m_failure = QStringLiteral("the file is larger than %1 bytes").arg(kMaxMenuBytes);
        return 0;
    }
    m_consumed += count;
    return count;
}

bool MenuFileReader::refill() {
    m_bufferStart += m_len;
    m_pos = 0;
    // A buffer that grew to hold a run of blank space goes back to one block once it is read.
    if (m_buffer.size() > BlockSize) {
        m_buffer.resize(BlockSize);
        m_buffer.squeeze();
    }
    m_len = readDevice(m_buffer.data(), BlockSize);
    return m_len > 0;
}

// Reads a further block after the bytes not yet consumed, which stay: moved to the front of the
// buffer, which grows when they fill it. False at the end of the file or when the read fails.
bool MenuFileReader::readMore() {
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(m_len - m_pos));
        m_bufferStart += m_pos;
        m_len -= m_pos;
        m_pos = 0;
    }
    if (m_buffer.size() - m_len < BlockSize)
        m_buffer.resize(std::max(2 * m_buffer.size(), m_len + BlockSize));
    const qint64 count = readDevice(m_buffer.data() + m_len, BlockSize);
    m_len += count;
    return count > 0;
}

int MenuFileReader::peek() {
    if (m_pos == m_len && !refill())
        return -1;
    return static_cast<unsigned char>(m_buffer.constData()[m_pos]);
}

void MenuFileReader::skipBom() {
    m_bomChecked = true;
    if (!m_device)
        return;
    // A device may hand out fewer bytes than asked for; gather the whole mark before judging.
    while (m_len < qsizetype(sizeof Bom)) {
        const qint64 count = readDevice(m_buffer.data() + m_len, BlockSize - m_len);
        if (count <= 0)
            break;
        m_len += count;
    }
    if (m_len >= qsizetype(sizeof Bom) && std::memcmp(m_buffer.constData(), Bom, sizeof Bom) == 0) {
        m_pos = sizeof Bom;
        // Columns count from the first byte after the mark, as an editor shows the line.
        m_lineStart = sizeof Bom;
    }
}

bool MenuFileReader::atEnd() {
    if (!m_bomChecked)
        skipBom();
    return m_pos == m_len && !refill() && !failed();
}

bool MenuFileReader::atBlankEnd() {
    if (!m_bomChecked)
        skipBom();
    // Blank space is rarely more than a few line ends; the run is kept until something follows
    // it, since then it is read as fields after all.
    qsizetype at = m_pos;
    for (;;) {
        for (; at < m_len; ++at) {
            const char c = m_buffer.constData()[at];
            if (!isBlank(c) && c != '\r' && c != '\n')
                return false;
        }
        const qsizetype scanned = at - m_pos;
        if (!readMore())
            return !failed();
        at = m_pos + scanned;
    }
}

int MenuFileReader::currentColumn() const {
    return int(std::min<qint64>(m_bufferStart + m_pos - m_lineStart + 1, INT_MAX));
}

int MenuFileReader::collect(QByteArray& bytes, bool quoted, bool& tooLong) {
    for (;;) {
        if (m_pos == m_len && !refill())
            return -1;
        const char* data = m_buffer.constData();
        qsizetype end = m_pos;
        while (end < m_len) {
            const char c = data[end];
            if (c == '"' || c == '\r' || c == '\n' || (c == ',' && !quoted))
                break;
            ++end;
        }
        // Past the limit the bytes are only skipped, so memory stays bounded however long the
        // field runs.
        if (bytes.size() + (end - m_pos) > kMaxFieldBytes)
            tooLong = true;
        const qsizetype keep = std::min(end - m_pos, kMaxFieldBytes + CutLookahead - bytes.size());
        if (keep > 0)
            bytes.append(data + m_pos, keep);
        m_pos = end;
        if (end < m_len)
            return static_cast<unsigned char>(data[end]);
    }
}

bool MenuFileReader::skipToDelimiter() {
    bool droppedText = false;
    for (int c = peek(); c != -1 && c != ',' && c != '\r' && c != '\n'; c = peek()) {
        droppedText = droppedText || !isBlank(c);
        ++m_pos;
    }
    return droppedText;
}

void MenuFileReader::takeDelimiter(MenuField& field) {
    switch (peek()) {
    case ',':
        ++m_pos;
        field.endedAtComma = true;
        return;
    case '\r':
        ++m_pos;
        if (peek() == '\n')
            ++m_pos;
        break;
    case '\n':
        ++m_pos;
        break;
    default: // the end of the file
        return;
    }
    if (m_line < INT_MAX)
        ++m_line;
    m_lineStart = m_bufferStart + m_pos;
}

bool MenuFileReader::readField(MenuField& field) {
    if (atEnd() || failed())
        return false;
    MenuField result;
    int c = peek();
    while (isBlank(c)) {
        ++m_pos;
        c = peek();
    }
    result.line = m_line;
    result.column = currentColumn();

    QByteArray bytes;
    if (c == '"') {
        result.quoted = true;
        ++m_pos;
        if (collect(bytes, true, result.tooLong) == '"') {
            ++m_pos;
            result.trailingAfterQuote = skipToDelimiter();
        } else {
            // Closing the field at its line end keeps one missing quote from taking the rest
            // of the file with it.
            result.unterminatedQuote = true;
        }
    } else {
        while (collect(bytes, false, result.tooLong) == '"') {
            ++m_pos;
            result.quoteDropped = true;
        }
        qsizetype size = bytes.size();
        while (size > 0 && isBlank(bytes.at(size - 1)))
            --size;
        if (size < bytes.size())
            bytes.truncate(size);
    }
    takeDelimiter(result);
    if (failed())
        return false;
    cutToLimit(bytes);
    result.value = decodeFieldBytes(bytes, &result.decodedAsWindows1252);
    field = std::move(result);
    return true;
}

bool MenuFileReader::readField(QString& value, LongField longField) {
    MenuField field;
    if (!readField(field) || (field.tooLong && longField == LongField::Fails))
        return false;
    value = std::move(field.value);
    return true;
}

QString decodeFieldBytes(const QByteArray& bytes, bool* usedWindows1252) {
    // Decided per field: a file written in 1252 is rarely valid UTF-8 beyond plain ASCII, and
    // one stray byte then spoils only its own field.
    const bool utf8 = bytes.isEmpty() || bytes.isValidUtf8();
    if (usedWindows1252)
        *usedWindows1252 = !utf8;
    // Empty fields are common (a comma-separated line, an empty line): no decoder for them.
    if (bytes.isEmpty())
        return QString();
    if (utf8) {
        // QString::fromUtf8 would drop a byte-order mark at the field's start; only the one
        // that opens the file is not text.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(Windows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

} // namespace menu
