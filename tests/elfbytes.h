#pragma once

// Programs of this machine with their program headers rewritten, as a hostile stick may hold
// them: copies of the shell (a 64-bit little-endian ELF that names the dynamic loader) whose
// PT_INTERP names something else, or names it in a way the kernel refuses.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <elf.h>

namespace elfbytes {

inline QByteArray shell() {
    QFile file(QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).canonicalFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Segment {
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

inline qsizetype headerAt(const QByteArray& elf, int index) {
    const quint64 table = qFromLittleEndian<quint64>(elf.constData() + 32);
    return qsizetype(table) + index * qsizetype(sizeof(Elf64_Phdr));
}

inline int segmentCount(const QByteArray& elf) {
    return qFromLittleEndian<quint16>(elf.constData() + 56);
}

inline Segment segment(const QByteArray& elf, int index) {
    const char* at = elf.constData() + headerAt(elf, index);
    return {qFromLittleEndian<quint32>(at), qFromLittleEndian<quint64>(at + 8),
            qFromLittleEndian<quint64>(at + 32)};
}

inline void setSegment(QByteArray& elf, int index, const Segment& segment) {
    char* at = elf.data() + headerAt(elf, index);
    qToLittleEndian(segment.type, at);
    qToLittleEndian(segment.offset, at + 8);
    qToLittleEndian(segment.size, at + 32);
}

// The index of the first segment of this type after `after`, or -1.
inline int find(const QByteArray& elf, quint32 type, int after = -1) {
    for (int i = after + 1; i < segmentCount(elf); ++i) {
        if (segment(elf, i).type == type)
            return i;
    }
    return -1;
}

// The shell, naming `loader` (an absolute path) as its dynamic loader, written at its end.
inline QByteArray withLoader(const QByteArray& loader) {
    QByteArray elf = shell();
    const int interp = find(elf, PT_INTERP);
    setSegment(elf, interp, {PT_INTERP, quint64(elf.size()), quint64(loader.size() + 1)});
    return elf + loader + '\0';
}

// The shell, with the name of its dynamic loader one byte shorter: without its closing NUL.
inline QByteArray loaderWithoutEnd() {
    QByteArray elf = shell();
    const int interp = find(elf, PT_INTERP);
    Segment named = segment(elf, interp);
    named.size -= 1;
    setSegment(elf, interp, named);
    return elf;
}

// The shell, whose first PT_INTERP is a lone NUL and whose PT_NOTE becomes a second PT_INTERP
// that names the real loader.
inline QByteArray emptyLoaderThenAnother() {
    QByteArray elf = shell();
    const int interp = find(elf, PT_INTERP);
    const Segment named = segment(elf, interp);
    setSegment(elf, interp, {PT_INTERP, named.offset + named.size - 1, 1});
    setSegment(elf, find(elf, PT_NOTE, interp), named);
    return elf;
}

// The shell, claiming a name of `size` bytes for its dynamic loader.
inline QByteArray loaderOfSize(quint64 size) {
    QByteArray elf = shell();
    const int interp = find(elf, PT_INTERP);
    Segment named = segment(elf, interp);
    named.size = size;
    setSegment(elf, interp, named);
    return elf;
}

// The shell with a dynamic section of `count` DT_NEEDED entries, each naming the start of a
// string table of `tableSize` bytes that holds no NUL: a hostile program that costs a reader
// which copies each name its whole table, every time. A PT_NOTE becomes the PT_LOAD that maps
// the table, so that its address leads into the file.
inline QByteArray manyNeededNames(int count, qsizetype tableSize) {
    QByteArray elf = shell();
    const quint64 tableAt = quint64(elf.size());
    const quint64 tableAddress = 0x7000000000ULL + tableAt;
    elf += QByteArray(tableSize, 'a');
    char* load = elf.data() + headerAt(elf, find(elf, PT_NOTE));
    qToLittleEndian<quint32>(PT_LOAD, load);
    qToLittleEndian<quint64>(tableAt, load + 8);
    qToLittleEndian<quint64>(tableAddress, load + 16);
    qToLittleEndian<quint64>(tableAddress, load + 24);
    qToLittleEndian<quint64>(quint64(tableSize), load + 32);
    qToLittleEndian<quint64>(quint64(tableSize), load + 40);

    QByteArray dynamic;
    const auto entry = [&dynamic](qint64 tag, quint64 value) {
        char bytes[16];
        qToLittleEndian<qint64>(tag, bytes);
        qToLittleEndian<quint64>(value, bytes + 8);
        dynamic.append(bytes, 16);
    };
    entry(DT_STRTAB, tableAddress);
    entry(DT_STRSZ, quint64(tableSize));
    for (int i = 0; i < count; ++i)
        entry(DT_NEEDED, 0);
    entry(DT_NULL, 0);
    const int section = find(elf, PT_DYNAMIC);
    setSegment(elf, section, {PT_DYNAMIC, quint64(elf.size()), quint64(dynamic.size())});
    return elf + dynamic;
}

} // namespace elfbytes
