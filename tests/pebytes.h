#pragma once

// Windows programs made here, no larger than what Windows reads of them before it starts one:
// an MS-DOS header that points at the PE header, the PE signature, the file header (the machine
// and whether it is a library) and the optional header (whether it is a console program).

#include <QByteArray>
#include <QtEndian>

namespace pebytes {

enum Machine : quint16 { X86 = 0x014c, X64 = 0x8664, Arm64 = 0xaa64, Itanium = 0x0200 };
enum Subsystem : quint16 { Window = 2, Console = 3 };

inline QByteArray program(Machine machine = X64, Subsystem subsystem = Window,
                          bool library = false) {
    constexpr qsizetype header = 0x40; // where the MS-DOS header says the PE header is
    constexpr quint16 optionalSize = 240;
    QByteArray bytes(header + 24 + optionalSize, '\0');
    char* at = bytes.data();
    at[0] = 'M';
    at[1] = 'Z';
    qToLittleEndian<quint32>(header, at + 0x3C);
    at += header;
    at[0] = 'P';
    at[1] = 'E';
    qToLittleEndian<quint16>(machine, at + 4);
    qToLittleEndian<quint16>(optionalSize, at + 20);
    // An executable image (0x0002) of large addresses (0x0020), a library with 0x2000.
    qToLittleEndian<quint16>(library ? 0x2022 : 0x0022, at + 22);
    qToLittleEndian<quint16>(machine == X86 ? 0x10b : 0x20b, at + 24);
    qToLittleEndian<quint16>(subsystem, at + 24 + 68);
    return bytes;
}

// An MS-DOS program: the "MZ" header alone, which Windows on 64 bits no longer starts.
inline QByteArray dosProgram() {
    return QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + QByteArray(120, '\0');
}

// The first bytes of a Windows Installer package, an OLE compound file.
inline QByteArray installerPackage() {
    return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
}

} // namespace pebytes
