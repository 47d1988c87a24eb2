/*
 * Tests menu::MenuFileReader, which splits the bytes of a menu file into fields ended by commas
 * and line ends (CR, LF or CR LF). It trims blanks, handles double quotes, decodes each field as
 * UTF-8 or else as Windows-1252, and records each field's line, column and flags in a MenuField.
 * Reads take a QBuffer, a TrickleDevice that splits reads, or the FailingDevice defined here,
 * attached through setDevice or open. Each test then calls readField in a loop and checks atEnd,
 * atBlankEnd, failed and failure. The loops stop one field past the expected count, so a reader
 * that never ends fails a compare instead of hanging.
 */
#include "menu/menufilereader.h"
#include "tests/trickledevice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using menu::MenuField;
using menu::MenuFileReader;

namespace {

// Where a field began and how it was written, in one word per field: "line:column" and a
// letter for each flag that is set.
QString describe(const MenuField& field) {
    // Builds the flags in a fixed order, q u t c d w, and trims the result, so a field with no
    // flags reads as just "line:column".
    QString flags;
    if (field.quoted)
        flags += u'q';
    if (field.unterminatedQuote)
        flags += u'u';
    if (field.trailingAfterQuote)
        flags += u't';
    if (field.endedAtComma)
        flags += u'c';
    if (field.quoteDropped)
        flags += u'd';
    if (field.decodedAsWindows1252)
        flags += u'w';
    return u"%1:%2 %3"_s.arg(field.line).arg(field.column).arg(flags).trimmed();
}

// A device that hands out its bytes and then fails, as a read of a bad disc or of a file that
// would block does.
class FailingDevice : public QIODevice {
public:
    // Opened Unbuffered, so each read of the reader reaches readData directly.
    explicit FailingDevice(QByteArray bytes)
        : m_bytes(std::move(bytes)) {
        open(ReadOnly | Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    // Hands out the stored bytes and, once they are used up, returns -1 with an error string
    // instead of 0, so the device fails rather than reaching an end.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        if (count == 0) {
            setErrorString(u"Resource temporarily unavailable"_s);
            return -1;
        }
        std::copy_n(m_bytes.constData() + m_pos, count, data);
        m_pos += count;
        return count;
    }
    // The device is read-only; any write is refused.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

// The most a reader may consume: the size limit plus one byte, which shows that more follows.
qint64 limitPlusOne() {
    return menu::kMaxMenuBytes + 1;
}

} // namespace

class TestMenuFileReader : public QObject {
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void positionsAndFlags_data();
    void positionsAndFlags();
    void openFile_data();
    void openFile();
    void binaryGarbage();
    void tooLong_data();
    void tooLong();
    void cutWhereACharacterEnds_data();
    void cutWhereACharacterEnds();
    void longNamesMayBeCut();
    void readingStops_data();
    void readingStops();
    void blankEnd_data();
    void blankEnd();
    void blankEndStopsWithTheReading_data();
    void blankEndStopsWithTheReading();
};

// Each row gives the raw bytes and the field values they must read as, in order.
void TestMenuFileReader::fields_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty file") << ""_ba << QStringList{};
    QTest::newRow("field at end of file") << "abc"_ba << QStringList{u"abc"_s};
    QTest::newRow("CR LF") << "a\r\nb\r\n"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("LF") << "a\nb\n"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("CR") << "a\rb\r"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("mixed line ends")
        << "a\r\nb\nc\rd"_ba << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // CR ends "a", then CR LF together is one line end that closes an empty field.
    QTest::newRow("CR then CR LF") << "a\r\r\nb"_ba << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("LF CR is two line ends") << "a\n\rb"_ba << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("commas") << "a,b,c"_ba << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("empty field between commas") << "a,,b"_ba << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("leading comma") << ",a"_ba << QStringList{u""_s, u"a"_s};
    // A comma at the very end of the file adds no field, but a comma before a line end does, as
    // the next row shows.
    QTest::newRow("trailing comma") << "a,"_ba << QStringList{u"a"_s};
    QTest::newRow("comma then line end") << "a,\r\nb"_ba << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("empty line") << "a\r\n\r\nb"_ba << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("empty line at end") << "a\r\n\r\n"_ba << QStringList{u"a"_s, u""_s};
    // A line end closes a field, and the end of the file after a line end starts none.
    QTest::newRow("only line ends") << "\n\n"_ba << QStringList{u""_s, u""_s};
    QTest::newRow("blanks before") << " \ta\n\t b"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("blanks inside") << "a b\t c"_ba << QStringList{u"a b\t c"_s};
    QTest::newRow("blanks after") << "a \t,b  \r\nc\t"_ba << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("only blanks") << "  ,x"_ba << QStringList{u""_s, u"x"_s};
    // Blanks after the last comma do make an empty field, unlike the bare trailing comma above.
    QTest::newRow("blanks at end of file") << "a,  "_ba << QStringList{u"a"_s, u""_s};
    QTest::newRow("quoted commas") << "\"a, b\",c"_ba << QStringList{u"a, b"_s, u"c"_s};
    QTest::newRow("quoted blanks kept") << " \" a\t\" ,b"_ba << QStringList{u" a\t"_s, u"b"_s};
    QTest::newRow("quoted empty") << "\"\"\n\"\""_ba << QStringList{u""_s, u""_s};
    // Text after a closing quote is dropped up to the comma, including the quotes inside it.
    QTest::newRow("quoted trailing text dropped")
        << "\"a\"xy\"z, b"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("quoted trailing blanks at end of file") << "\"a\"  "_ba << QStringList{u"a"_s};
    // A quote left open ends at the line end, keeping the comma inside it.
    QTest::newRow("unterminated quote at CR LF")
        << "\"a,b\r\nc"_ba << QStringList{u"a,b"_s, u"c"_s};
    QTest::newRow("unterminated quote at CR") << "\"a\rb"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("unterminated quote at end of file")
        << "x\n\"a,b "_ba << QStringList{u"x"_s, u"a,b "_s};
    // Outside quotes, quote characters are dropped and the text around them is joined.
    QTest::newRow("quote inside unquoted") << "a\"b\"c,d\""_ba << QStringList{u"abc"_s, u"d"_s};
    QTest::newRow("blanks before dropped quote") << "a \" ,b"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("BOM") << "\xEF\xBB\xBF"
                            "a,b"_ba
                         << QStringList{u"a"_s, u"b"_s};
    // A file that holds only a byte-order mark reads as an empty file.
    QTest::newRow("BOM only") << "\xEF\xBB\xBF"_ba << QStringList{};
    QTest::newRow("BOM then empty line") << "\xEF\xBB\xBF\r\n"_ba << QStringList{u""_s};
    // Only a byte-order mark at the start of the file is skipped; later on it is kept as U+FEFF.
    QTest::newRow("BOM later is kept") << "a,\xEF\xBB\xBF"
                                          "b"_ba
                                       << QStringList{u"a"_s, u"\uFEFFb"_s};
    QTest::newRow("UTF-8") << "Caf\xC3\xA9,\xE2\x82\xAC 5,\xF0\x9F\x98\x80"_ba
                           << QStringList{u"Café"_s, u"€ 5"_s, u"😀"_s};
    // Bytes that are not valid UTF-8 make the field decode as Windows-1252.
    QTest::newRow("Windows-1252") << "\x80,\xE9t\xE9,\x93q\x94"_ba
                                  << QStringList{u"€"_s, u"été"_s, u"“q”"_s};
    // Bytes that Windows-1252 leaves undefined map to the code points of the same number.
    QTest::newRow("Windows-1252 undefined bytes")
        << "\x81\x8D\x8F\x90\x9D"_ba << QStringList{u"\u0081\u008D\u008F\u0090\u009D"_s};
    // One invalid byte makes the whole field Windows-1252, including the valid UTF-8 pair before
    // it.
    QTest::newRow("valid and invalid UTF-8 in one field")
        << "\xC3\xA9\xE9"_ba << QStringList{u"Ã©é"_s};
    // The choice of decoding is made per field, so two neighbouring fields may differ.
    QTest::newRow("each field decoded alone") << "\xE9,\xC3\xA9"_ba << QStringList{u"é"_s, u"é"_s};
    // Overlong forms, surrogates, values above U+10FFFF and truncated sequences all count as
    // invalid UTF-8.
    QTest::newRow("overlong UTF-8") << "\xC0\xAF"_ba << QStringList{u"À¯"_s};
    QTest::newRow("UTF-8 surrogate") << "\xED\xA0\x80"_ba << QStringList{u"í\u00A0€"_s};
    QTest::newRow("UTF-8 above U+10FFFF") << "\xF4\x90\x80\x80"_ba << QStringList{u"ô\u0090€€"_s};
    QTest::newRow("truncated UTF-8") << "\xE2\x82"_ba << QStringList{u"â‚"_s};
    // The _ba literal keeps the embedded NUL bytes, which must survive in the values.
    QTest::newRow("NUL bytes") << "a\0b,\0\n\0"_ba << QStringList{u"a\0b"_s, u"\0"_s, u"\0"_s};
    // Ten fields of the longest length kept: the later ones straddle the 64 KiB read blocks.
    QByteArray longFields;
    QStringList longValues;
    for (int i = 0; i < 5; ++i) {
        // Each pair is a quoted field of commas, which separate nothing inside quotes, and a plain
        // field, both exactly kMaxFieldBytes long, so neither counts as too long.
        longFields += "\"" + QByteArray(menu::kMaxFieldBytes, ',') + "\"\n" +
                      QByteArray(menu::kMaxFieldBytes, 'x') + "\r\n";
        longValues << QString(menu::kMaxFieldBytes, u',') << QString(menu::kMaxFieldBytes, u'x');
    }
    QTest::newRow("longest fields across blocks") << longFields << longValues;
}

// Reads each row twice: once checking atEnd before each field, and once relying on the return of
// readField alone.
void TestMenuFileReader::fields() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);

    // Driven by atEnd, as the loader reads its entries.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MenuFileReader reader;
    reader.setDevice(&buffer);
    QStringList values;
    // The bound stops a reader whose atEnd never turns true, one field past the expected count.
    while (!reader.atEnd() && values.size() <= expected.size()) {
        QString value;
        QVERIFY(reader.readField(value));
        values << value;
    }
    QCOMPARE(values, expected);
    QString untouched = u"untouched"_s;
    // Past the end, readField returns false and leaves its argument as it was.
    QVERIFY(!reader.readField(untouched));
    QCOMPARE(untouched, u"untouched"_s);

    // Driven by readField alone, from a device that splits every read.
    TrickleDevice trickle(bytes);
    // The same reader is reused, so setDevice must start the reading over on the new device.
    reader.setDevice(&trickle);
    values.clear();
    QString value;
    while (values.size() <= expected.size() && reader.readField(value))
        values << value;
    QCOMPARE(values, expected);
    // Once readField has returned false at the end of the file, atEnd reports true.
    QVERIFY(reader.atEnd());
}

// Each expected word gives the 1-based line and byte column where the field begins, after any
// skipped blanks, and its flags.
void TestMenuFileReader::positionsAndFlags_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // Flag c marks a field ended by a comma rather than by a line end or the end of the file.
    QTest::newRow("unquoted") << "ab,cd\r\nef"_ba << QStringList{u"1:1 c"_s, u"1:4"_s, u"2:1"_s};
    QTest::newRow("after skipped blanks") << "  a,\t b"_ba << QStringList{u"1:3 c"_s, u"1:7"_s};
    QTest::newRow("empty fields") << ",\n,"_ba << QStringList{u"1:1 c"_s, u"1:2"_s, u"2:1 c"_s};
    QTest::newRow("every kind of line end")
        << "a\r\nb\nc\rd\r\r\ne"_ba
        << QStringList{u"1:1"_s, u"2:1"_s, u"3:1"_s, u"4:1"_s, u"5:1"_s, u"6:1"_s};
    // A quoted field begins at its opening quote: after x, the comma and two blanks, that is
    // column 5.
    QTest::newRow("quoted") << "x,  \"a,b\" ,y"_ba
                            << QStringList{u"1:1 c"_s, u"1:5 qc"_s, u"1:12"_s};
    // Flag t is set only when text other than blanks follows the closing quote; the trailing blank
    // and tab after "d" do not set it.
    QTest::newRow("text after quote")
        << "\"a\"b c\n\"d\" \t"_ba << QStringList{u"1:1 qt"_s, u"2:1 q"_s};
    QTest::newRow("text after quote then comma")
        << "\"a\"x,b"_ba << QStringList{u"1:1 qtc"_s, u"1:6"_s};
    QTest::newRow("unterminated at line end")
        << "\"ab\r\nc"_ba << QStringList{u"1:1 qu"_s, u"2:1"_s};
    QTest::newRow("unterminated at end of file")
        << "x\n \"ab"_ba << QStringList{u"1:1"_s, u"2:2 qu"_s};
    QTest::newRow("quote dropped") << "a\"b,c"_ba << QStringList{u"1:1 cd"_s, u"1:5"_s};
    // Flag w marks the field decoded as Windows-1252.
    QTest::newRow("Windows-1252") << "\xE9,\xC3\xA9"_ba << QStringList{u"1:1 cw"_s, u"1:3"_s};
    // Columns count bytes: the two-byte é puts b in column 4.
    QTest::newRow("columns count bytes") << "\xC3\xA9,b"_ba << QStringList{u"1:1 c"_s, u"1:4"_s};
    // Columns start after the byte-order mark, so ab is at 1:1 and c at 1:4.
    QTest::newRow("columns after BOM") << "\xEF\xBB\xBF"
                                          "ab,c\n d"_ba
                                       << QStringList{u"1:1 c"_s, u"1:4"_s, u"2:2"_s};
    // Column counting carries across read blocks: the comma is byte 70001, so y is at 70002.
    QTest::newRow("column in a later block")
        << QByteArray(70000, 'x') + ",y\n  z" << QStringList{u"1:1 c"_s, u"1:70002"_s, u"2:3"_s};
}

void TestMenuFileReader::positionsAndFlags() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MenuFileReader reader;
    reader.setDevice(&buffer);
    QStringList fields;
    MenuField field;
    while (fields.size() <= expected.size() && reader.readField(field))
        fields << describe(field);
    QCOMPARE(fields, expected);
}

void TestMenuFileReader::openFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");

    // Only a regular file may open; a missing file, a directory or a FIFO must all fail.
    QTest::newRow("missing file") << u"missing"_s << false;
    QTest::newRow("directory") << u"directory"_s << false;
    QTest::newRow("FIFO") << u"fifo"_s << false;
    QTest::newRow("regular file") << u"file"_s << true;
}

void TestMenuFileReader::openFile() {
    QFETCH(QString, kind);
    QFETCH(bool, opens);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"arun.txt"_s);
    if (kind == u"directory") {
        QVERIFY(QDir(dir.path()).mkdir(u"arun.txt"_s));
    } else if (kind == u"fifo") {
        // With no writer, an open that waited for one would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The menu written is "a, b" followed by CR LF, 6 bytes, which reads as the fields a and
        // b.
        QCOMPARE(file.write("a, b\r\n"), 6);
    }

    MenuFileReader reader;
    // What is left of an earlier source must not show through a failed open.
    QByteArray stale = "stale"_ba;
    QBuffer earlier(&stale);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // A buffer attached before the open, for the failed open to replace.
    reader.setDevice(&earlier);

    // The Outcome carries an empty reason exactly when the open succeeded.
    const files::Outcome<void> opened = reader.open(path);
    QCOMPARE(opened.ok(), opens);
    QCOMPARE(opened.reason().isEmpty(), opens);
    QStringList values;
    QString value;
    while (!reader.atEnd() && values.size() < 3) {
        QVERIFY(reader.readField(value));
        values << value;
    }
    // After a failed open, no field is read at all, and nothing of "stale" comes through.
    const QStringList expected = opens ? QStringList{u"a"_s, u"b"_s} : QStringList{};
    QCOMPARE(values, expected);
    QVERIFY(!reader.readField(value));
}

void TestMenuFileReader::binaryGarbage() {
    // Random bytes, NULs and stray quotes among them, read to the end: every field consumes a
    // delimiter or the end of the file, and no value holds a quote or a line break.
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    // A fixed seed makes every run read the same bytes.
    QRandomGenerator random(20240601);
    for (char& c : bytes)
        c = char(random.bounded(256));
    // Each field ends at one delimiter or at the end of the file, so there can be at most one
    // field more than delimiters; a CR LF counts twice here, which only loosens the bound.
    const qsizetype delimiters = bytes.count(',') + bytes.count('\r') + bytes.count('\n');

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MenuFileReader reader;
    reader.setDevice(&buffer);
    qsizetype fields = 0;
    MenuField field;
    // The bound also stops a reader that never reaches the end.
    while (fields <= delimiters && reader.readField(field)) {
        ++fields;
        QVERIFY(!field.value.contains(u'"'));
        QVERIFY(!field.value.contains(u'\r'));
        QVERIFY(!field.value.contains(u'\n'));
    }
    QVERIFY(fields > 0);
    QVERIFY(fields <= delimiters + 1);
    QVERIFY(reader.atEnd());
}

// Each row is a single field past kMaxFieldBytes, written in a different way.
void TestMenuFileReader::tooLong_data() {
    QTest::addColumn<QByteArray>("field");

    const QByteArray over(menu::kMaxFieldBytes + 1, 'x');
    QTest::newRow("one byte over") << over;
    QTest::newRow("quoted") << "\"" + over + "\"";
    QTest::newRow("quoted, no closing quote") << "\"" + over;
    // Each run is 5000 bytes and only their sum of 10000 passes the limit, so the length is
    // counted across dropped quotes.
    QTest::newRow("over the limit only with every run between dropped quotes")
        << QByteArray(5000, 'x') + "\"" + QByteArray(5000, 'x');
    QTest::newRow("many blocks long") << QByteArray(3 * 1024 * 1024, 'y');
}

void TestMenuFileReader::tooLong() {
    // A field past the limit is consumed whole but kept only up to the limit, and the fields
    // around it are read as usual.
    QFETCH(QByteArray, field);
    QByteArray bytes = "before\r\n" + field + "\r\nafter";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MenuFileReader reader;
    reader.setDevice(&buffer);

    MenuField first, longField, last;
    QVERIFY(reader.readField(first));
    QVERIFY(reader.readField(longField));
    QVERIFY(reader.readField(last));
    QVERIFY(reader.atEnd());
    QVERIFY(!first.tooLong);
    QVERIFY(longField.tooLong);
    // The field is all ASCII, so the kept characters equal the kept bytes.
    QCOMPARE(longField.value.size(), menu::kMaxFieldBytes);
    QCOMPARE(last.value, u"after"_s);
    QCOMPARE(last.line, 3);

    // Read as a plain value, the long field fails, and reading goes on after it.
    QVERIFY(buffer.seek(0));
    reader.setDevice(&buffer);
    QString value;
    QVERIFY(reader.readField(value));
    QString untouched = u"untouched"_s;
    // With the default mode the long field fails, leaving the string untouched, yet it is
    // consumed, so the next call reads "after".
    QVERIFY(!reader.readField(untouched));
    QCOMPARE(untouched, u"untouched"_s);
    QVERIFY(reader.readField(value));
    QCOMPARE(value, u"after"_s);
}

// When a field is cut at the limit, a UTF-8 character that would cross it is dropped whole.
void TestMenuFileReader::cutWhereACharacterEnds_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("windows1252");

    const qsizetype limit = menu::kMaxFieldBytes;
    const QByteArray e = "\xC3\xA9";            // é, two bytes
    const QByteArray euro = "\xE2\x82\xAC";     // €, three bytes
    const QByteArray face = "\xF0\x9F\x98\x80"; // U+1F600, four bytes
    const QString a(limit, u'a');
    QTest::newRow("UTF-8, a character that ends at the limit")
        << QByteArray(limit - 2, 'a') + e + e << a.left(limit - 2) + u'\u00e9' << false;
    // limit - 1 a's put the first é on bytes limit and limit + 1, one byte over, so it is dropped
    // and limit - 1 characters remain.
    QTest::newRow("UTF-8, two bytes over the limit by one")
        << QByteArray(limit - 1, 'a') + e + e << a.left(limit - 1) << false;
    QTest::newRow("UTF-8, three bytes over the limit by one")
        << QByteArray(limit - 2, 'a') + euro << a.left(limit - 2) << false;
    QTest::newRow("UTF-8, three bytes over the limit by two")
        << QByteArray(limit - 1, 'a') + euro << a.left(limit - 1) << false;
    QTest::newRow("UTF-8, four bytes over the limit by three")
        << QByteArray(limit - 1, 'a') + face << a.left(limit - 1) << false;
    // The four-byte character takes bytes limit - 2 to limit + 1, one over, so it goes and limit -
    // 3 a's remain.
    QTest::newRow("UTF-8, four bytes over the limit by one")
        << QByteArray(limit - 3, 'a') + face + "b" << a.left(limit - 3) << false;
    // In Windows-1252 every byte is a character: the cut keeps all of the limit.
    QTest::newRow("Windows-1252 past the limit")
        << QByteArray(limit - 1, 'a') + "\xE9\xE9\xE9\xE9" << a.left(limit - 1) + u'\u00e9' << true;
    // The byte after the limit shows that the lead byte starts no valid UTF-8 character, so the
    // field decodes as Windows-1252 and keeps all of the limit.
    QTest::newRow("Windows-1252 only past the limit")
        << QByteArray(limit - 1, 'a') + e.left(1) + "z" << a.left(limit - 1) + u'\u00c3' << true;
}

void TestMenuFileReader::cutWhereACharacterEnds() {
    QFETCH(QByteArray, field);
    QFETCH(QString, value);
    QFETCH(bool, windows1252);
    QByteArray bytes = field + "\r\nafter";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MenuFileReader reader;
    reader.setDevice(&buffer);

    MenuField cut, after;
    QVERIFY(reader.readField(cut));
    QVERIFY(reader.readField(after));
    QVERIFY(cut.tooLong);
    QCOMPARE(cut.decodedAsWindows1252, windows1252);
    // Comparing the sizes first gives a short message when the cut falls in the wrong place.
    QCOMPARE(cut.value.size(), value.size());
    QCOMPARE(cut.value, value);
    QCOMPARE(after.value, u"after"_s);
}

void TestMenuFileReader::longNamesMayBeCut() {
    // A name or a description is taken cut short; a path or a command line fails.
    QByteArray bytes = QByteArray(menu::kMaxFieldBytes + 100, 'n') + "\r\n" +
                       QByteArray(menu::kMaxFieldBytes + 1, 'c') + "\r\nlast";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MenuFileReader reader;
    reader.setDevice(&buffer);

    QString name, command = u"untouched"_s, last;
    // IsCut returns the first kMaxFieldBytes of the field and succeeds.
    QVERIFY(reader.readField(name, menu::LongField::IsCut));
    QCOMPARE(name, QString(menu::kMaxFieldBytes, u'n'));
    // Fails returns false and leaves the string untouched, but the field is still consumed, so
    // "last" follows.
    QVERIFY(!reader.readField(command, menu::LongField::Fails));
    QCOMPARE(command, u"untouched"_s);
    QVERIFY(reader.readField(last, menu::LongField::IsCut));
    QCOMPARE(last, u"last"_s);
    QVERIFY(reader.atEnd());
}

// Each row gives the bytes, whether the device fails once they are used up, the fields read before
// reading stops, and the failure text expected.
void TestMenuFileReader::readingStops_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("failsAfterBytes"); // the device fails once its bytes are read
    QTest::addColumn<QStringList>("fields");   // the fields read before the reading stops
    QTest::addColumn<QString>("failure");      // empty: the file ends as usual

    const qint64 limit = menu::kMaxMenuBytes;
    const QString tooLarge = u"the file is larger than %1 bytes"_s.arg(limit);
    const QByteArray head = "pic.png\r\nName\r\n";
    // A file of exactly kMaxMenuBytes reads to its end without a failure.
    QTest::newRow("exactly the limit") << head + QByteArray(limit - head.size(), ' ') << false
                                       << QStringList{"pic.png", "Name"} << QString();
    QTest::newRow("one byte over the limit") << head + QByteArray(limit - head.size() + 1, ' ')
                                             << false << QStringList{"pic.png", "Name"} << tooLarge;
    // A field cut off by the size limit is not returned, only the fields before it.
    QTest::newRow("a field that runs past the limit")
        << head + QByteArray(limit, '\0') + "\r\n"
        << false << QStringList{"pic.png", "Name"} << tooLarge;
    QTest::newRow("a read fails between fields")
        << head << true << QStringList{"pic.png", "Name"} << u"Resource temporarily unavailable"_s;
    // A field cut off by a failing read is not returned either.
    QTest::newRow("a read fails inside a field")
        << head + "./setup.sh --keep" << true << QStringList{"pic.png", "Name"}
        << u"Resource temporarily unavailable"_s;
    QTest::newRow("a read fails at once")
        << QByteArray() << true << QStringList() << u"Resource temporarily unavailable"_s;
}

void TestMenuFileReader::readingStops() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, failsAfterBytes);
    QFETCH(QStringList, fields);
    QFETCH(QString, failure);

    QBuffer buffer(&bytes);
    // The failing device is built in every row but used only when failsAfterBytes is set.
    FailingDevice failing(bytes);
    QIODevice* device = &failing;
    if (!failsAfterBytes) {
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        device = &buffer;
    }
    MenuFileReader reader;
    reader.setDevice(device);

    // A field of blanks is empty; the table lists the others.
    QStringList read;
    QString value;
    // IsCut keeps the field length limit from stopping the reading, so the file size limit or the
    // device failure is what ends it.
    while (read.size() <= fields.size() && reader.readField(value, menu::LongField::IsCut)) {
        if (!value.isEmpty())
            read << value;
    }
    QCOMPARE(read, fields);
    // The failure text is empty when the file ended as usual; otherwise it gives the reason.
    QCOMPARE(reader.failure(), failure);
    QCOMPARE(reader.failed(), !failure.isEmpty());
    // After a failure, atEnd stays false, so a stopped reading is never taken for a file read to
    // its end.
    QCOMPARE(reader.atEnd(), failure.isEmpty());
    // Nothing is read past the limit (but the one byte that tells there is more).
    if (!failsAfterBytes)
        QVERIFY(buffer.pos() <= limitPlusOne());
}

// Each row gives the bytes, how many fields to read first, what atBlankEnd must answer, and each
// field read after it as "line:column flags=value".
void TestMenuFileReader::blankEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("before");        // fields read before the question
    QTest::addColumn<bool>("blankEnd");     // only blank space is left
    QTest::addColumn<QStringList>("after"); // each field read afterwards, "line:column flags=value"

    QTest::newRow("the end of the file") << "a"_ba << 1 << true << QStringList();
    QTest::newRow("an empty file") << ""_ba << 0 << true << QStringList();
    QTest::newRow("one line end left") << "a\r\n"_ba << 1 << true << QStringList();
    // An empty line still reads as a field after atBlankEnd says that only blank space is left.
    QTest::newRow("an empty line") << "a\r\n\r\n"_ba << 1 << true << QStringList{u"2:1="_s};
    QTest::newRow("lines of blanks and tabs, LF, CR")
        << "a\n \t\n\r  "_ba << 1 << true << QStringList{u"2:3="_s, u"3:1="_s, u"4:3="_s};
    // A byte-order mark followed by line ends counts as blank space.
    QTest::newRow("only a byte-order mark and line ends")
        << "\xEF\xBB\xBF\r\n\r\n"_ba << 0 << true << QStringList{u"1:1="_s, u"2:1="_s};
    QTest::newRow("a field after an empty line")
        << "a\r\n\r\n  b\r\n"_ba << 1 << false << QStringList{u"2:1="_s, u"3:3=b"_s};
    QTest::newRow("a field at once") << "a\r\nb"_ba << 1 << false << QStringList{u"2:1=b"_s};
    // A comma is not blank space, so it makes the end not blank, and it splits the line into two
    // empty fields.
    QTest::newRow("a comma ends an empty field")
        << "a\r\n ,\r\n"_ba << 1 << false << QStringList{u"2:2 c="_s, u"2:3="_s};
    QTest::newRow("a quoted empty field")
        << "a\n\"\"\n"_ba << 1 << false << QStringList{u"2:1 q="_s};
    // Only blanks, tabs and line ends count as blank space; a form feed or a NUL is a field's
    // content.
    QTest::newRow("a form feed is no blank")
        << "a\n\f\n"_ba << 1 << false << QStringList{u"2:1=\f"_s};
    QTest::newRow("a NUL byte is no blank") << "a\n\0"_ba << 1 << false << QStringList{u"2:1=\0"_s};
    // Blank space longer than a read block is kept whole while the reader looks past it.
    const QByteArray blanks(200 * 1024, ' ');
    // 200 KiB is 204800 blanks, so each field after them starts at column 204801.
    QTest::newRow("blank space over blocks, then a field")
        << "a\r\n" + blanks + "\r\n" + blanks + "b" << 1 << false
        << QStringList{u"2:204801="_s, u"3:204801=b"_s};
    QTest::newRow("blank space over blocks to the end")
        << "a\r\n" + blanks + "\r\n" + blanks << 1 << true
        << QStringList{u"2:204801="_s, u"3:204801="_s};
}

// Runs each row on a whole buffer and on a trickling device, with a fresh reader for each.
void TestMenuFileReader::blankEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, before);
    QFETCH(bool, blankEnd);
    QFETCH(QStringList, after);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    TrickleDevice trickle(bytes);
    for (QIODevice* device :
         {static_cast<QIODevice*>(&buffer), static_cast<QIODevice*>(&trickle)}) {
        MenuFileReader reader;
        reader.setDevice(device);
        MenuField field;
        for (int i = 0; i < before; ++i)
            QVERIFY(reader.readField(field));

        // Asks after reading the first fields, at the point where the loader would decide whether
        // the file has ended.
        QCOMPARE(reader.atBlankEnd(), blankEnd);
        // It only looks: the blank space is still there to read as fields.
        QCOMPARE(reader.atBlankEnd(), blankEnd);
        QStringList read;
        while (read.size() <= after.size() && reader.readField(field))
            read << describe(field) + u'=' + field.value;
        QCOMPARE(read, after);
        // The blank fields read to the end of the file without any failure.
        QVERIFY(reader.atEnd());
        QVERIFY(!reader.failed());
    }
}

// Rows where the look-ahead of atBlankEnd meets the size limit or a failing read.
void TestMenuFileReader::blankEndStopsWithTheReading_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("failsAfterBytes");
    QTest::addColumn<QString>("failure");

    const qint64 limit = menu::kMaxMenuBytes;
    // Three bytes plus limit line ends comes to limit + 3 bytes, so the look-ahead passes the size
    // limit.
    QTest::newRow("blank space past the limit") << "a\r\n" + QByteArray(limit, '\n') << false
                                                << u"the file is larger than %1 bytes"_s.arg(limit);
    QTest::newRow("a read fails in blank space")
        << "a\r\n\r\n  "_ba << true << u"Resource temporarily unavailable"_s;
}

// Where the reading stops before the blank space ends, it is not known to end the file.
void TestMenuFileReader::blankEndStopsWithTheReading() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, failsAfterBytes);
    QFETCH(QString, failure);

    QBuffer buffer(&bytes);
    FailingDevice failing(bytes);
    QIODevice* device = &failing;
    if (!failsAfterBytes) {
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        device = &buffer;
    }
    MenuFileReader reader;
    reader.setDevice(device);
    QString value;
    // Reads the field "a" first, which leaves only line ends or blanks behind it.
    QVERIFY(reader.readField(value));

    // The look-ahead itself sets the failure, and it answers false.
    QVERIFY(!reader.atBlankEnd());
    QCOMPARE(reader.failure(), failure);
    // Once the reading has failed, no more fields are returned.
    QVERIFY(!reader.readField(value));
    if (!failsAfterBytes)
        QVERIFY(buffer.pos() <= limitPlusOne());
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application, as the reader needs no widgets.
QTEST_GUILESS_MAIN(TestMenuFileReader)
#include "tst_menufilereader.moc"
