// Reads every field of arbitrary bytes twice, once from a buffer and once from a device that
// hands out one byte per read, and checks what must hold for any file: the two reads agree
// (block and line boundaries change nothing), every field consumes at least one byte, no value
// holds a quote or a line break, and no value is longer than the reader keeps.

#include "menu/menufilereader.h"
#include "tests/trickledevice.h"

#include <QBuffer>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_menufilereader: %s\n", what);
    std::abort();
}

bool sameField(const menu::MenuField& a, const menu::MenuField& b) {
    return a.value == b.value && a.line == b.line && a.column == b.column && a.quoted == b.quoted &&
           a.unterminatedQuote == b.unterminatedQuote &&
           a.trailingAfterQuote == b.trailingAfterQuote && a.endedAtComma == b.endedAtComma &&
           a.quoteDropped == b.quoteDropped && a.decodedAsWindows1252 == b.decodedAsWindows1252 &&
           a.tooLong == b.tooLong;
}

QList<menu::MenuField> readAll(QIODevice& device, qsizetype size) {
    menu::MenuFileReader reader;
    reader.setDevice(&device);
    QList<menu::MenuField> fields;
    menu::MenuField field;
    while (reader.readField(field)) {
        if (fields.size() >= size)
            fail("more fields than bytes");
        if (field.line < 1 || field.column < 1)
            fail("a field without a position");
        if (field.value.contains(u'"') || field.value.contains(u'\r') ||
            field.value.contains(u'\n'))
            fail("a quote or a line break in a value");
        if (!field.quoted && field.value.contains(u','))
            fail("a comma in an unquoted value");
        if (field.value.size() > menu::kMaxFieldBytes)
            fail("a value longer than the limit");
        fields << field;
    }
    if (!reader.atEnd())
        fail("reading stopped before the end");
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QList<menu::MenuField> whole = readAll(buffer, bytes.size());

    TrickleDevice trickle(bytes);
    const QList<menu::MenuField> trickled = readAll(trickle, bytes.size());

    if (whole.size() != trickled.size())
        fail("the number of fields depends on how the bytes arrive");
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (!sameField(whole[i], trickled[i]))
            fail("a field depends on how the bytes arrive");
    }
    return 0;
}
