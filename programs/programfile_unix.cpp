#include "files/regularfile.h"
#include "programs/programfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace programs {

namespace {

// The kernel reads this much of a file to decide how to start it; a `#!` line longer than this
// is cut there.
constexpr qint64 kHeadBytes = 256;

QString quoted(const QByteArray& name) {
    // A CR is what a Windows line end leaves in a name; shown, it explains the failure.
    QString text = QFile::decodeName(name);
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The kernel takes an interpreter's or a loader's name without a slash from the current
// directory, where QProcess would look for it on PATH.
QString executedName(const QByteArray& name) {
    const QString text = QFile::decodeName(name);
    return name.contains('/') ? text : QStringLiteral("./") + text;
}

// Whether the kernel would execute the regular file: it asks for an execute bit in the mode
// whatever access() says, and a FUSE file system may answer access() itself (fuseiso allows a
// file of mode 0644, whose exec then fails with "Permission denied").
bool mayExecute(const QByteArray& path, const struct stat& st) {
    return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 &&
           ::access(path.constData(), X_OK) == 0;
}

bool isExecutableFile(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && mayExecute(path, st);
}

// The first bytes of a file the kernel is to run, or nothing when they cannot be read (the
// kernel can run a program that may be executed but not read).
QByteArray headOf(const QByteArray& path) {
    const files::Outcome<std::unique_ptr<QFile>> opened =
        files::openRegularFile(QFile::decodeName(path));
    return opened.ok() ? opened.value()->read(kHeadBytes) : QByteArray();
}

// The interpreter that a #! line names, the way the kernel cuts it out of the line: after the
// blanks that follow "#!", up to the next blank, NUL or line end.
QByteArray interpreterIn(const QByteArray& head) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype at = 2;
    while (at < head.size() && isBlank(head.at(at)))
        ++at;
    qsizetype end = at;
    while (end < head.size() && !isBlank(head.at(end)) && head.at(end) != '\0' &&
           head.at(end) != '\n')
        ++end;
    return head.mid(at, end - at);
}

struct ElfIdentity {
    unsigned char elfClass = 0;
    unsigned char data = 0;
    quint16 type = 0;
    quint16 machine = 0;

    bool sameKind(const ElfIdentity& other) const {
        return elfClass == other.elfClass && data == other.data && machine == other.machine;
    }
};

ElfIdentity identityOf(const QByteArray& head) {
    if (head.size() < EI_NIDENT + 4)
        return {};
    const auto byte = [&](qsizetype at) { return quint16(quint8(head.at(at))); };
    const auto half = [&](qsizetype at) {
        return head.at(EI_DATA) == ELFDATA2MSB ? quint16(byte(at) << 8 | byte(at + 1))
                                               : quint16(byte(at + 1) << 8 | byte(at));
    };
    return {quint8(head.at(EI_CLASS)), quint8(head.at(EI_DATA)), half(16), half(18)};
}

// This machine's kind of program: the kind the menu itself was built as.
const ElfIdentity& nativeIdentity() {
    static const ElfIdentity identity = [] {
        QFile self(QStringLiteral("/proc/self/exe"));
        return self.open(QIODevice::ReadOnly) ? identityOf(self.read(64)) : ElfIdentity{};
    }();
    return identity;
}

// A program that the kernel's own ELF loader takes, as it takes the dynamic loader of another.
bool isNativeProgram(const QByteArray& head) {
    const ElfIdentity identity = identityOf(head);
    return head.startsWith(ELFMAG) && identity.sameKind(nativeIdentity()) &&
           (identity.type == ET_EXEC || identity.type == ET_DYN);
}

// The kernel runs a script's interpreter as it runs any program, so an interpreter may be a
// script in turn, but only so many in a row: past the fifth it gives up (ELOOP).
constexpr int kMaxInterpreters = 5;

// Why the kernel could not run interpreter, or an empty string when it could. A script with
// execute permission (`executable`) is one more level of interpreters for the kernel; one
// without it has its interpreter started directly.
QString interpreterProblem(const QByteArray& interpreter, bool executable) {
    QByteArray next = interpreter;
    for (int depth = executable ? 1 : 0;; ++depth) {
        const bool named = next == interpreter;
        struct stat st {};
        if (::stat(next.constData(), &st) != 0) {
            if (named && executable && next.endsWith('\r')) {
                return QStringLiteral("has a #! line that ends in CR (written on Windows), so "
                                      "the kernel looks for the interpreter %1, which does not "
                                      "exist")
                    .arg(quoted(next));
            }
            return named ? QStringLiteral("names the interpreter %1 in its #! line, which does "
                                          "not exist")
                               .arg(quoted(next))
                         : QStringLiteral("names the interpreter %1 in its #! line, whose own "
                                          "interpreter %2 does not exist")
                               .arg(quoted(interpreter), quoted(next));
        }
        if (!isExecutableFile(next)) {
            return named ? QStringLiteral("names the interpreter %1 in its #! line, which is not "
                                          "an executable file")
                               .arg(quoted(next))
                         : QStringLiteral("names the interpreter %1 in its #! line, whose own "
                                          "interpreter %2 is not an executable file")
                               .arg(quoted(interpreter), quoted(next));
        }
        // Anything but a script is left to the kernel, which may know more kinds of program
        // than its own (binfmt_misc).
        const QByteArray head = headOf(next);
        if (!head.startsWith("#!") || interpreterIn(head).isEmpty())
            return {};
        if (depth == kMaxInterpreters) {
            return QStringLiteral("names the interpreter %1 in its #! line, which is a script "
                                  "whose interpreters run on for more than %2 scripts in a row "
                                  "(or round in a loop)")
                .arg(quoted(interpreter), QString::number(kMaxInterpreters));
        }
        next = interpreterIn(head);
    }
}

// The #! line as the kernel splits it: the interpreter up to the first blank, then everything
// after the blanks that follow it, trailing blanks dropped, as one argument. Without the
// execute permission the menu also drops the CR that a Windows line end leaves.
void planScript(ProgramStart& start, const QByteArray& head, bool wholeFile) {
    start.isScript = true;
    const qsizetype end = head.indexOf('\n');
    QByteArray line = head.mid(2, end < 0 ? -1 : end - 2);
    const bool cut = end < 0 && !wholeFile;
    if (!start.executable && !cut && line.endsWith('\r'))
        line.chop(1);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype at = 0;
    while (at < line.size() && isBlank(line.at(at)))
        ++at;
    qsizetype nameEnd = at;
    while (nameEnd < line.size() && !isBlank(line.at(nameEnd)) && line.at(nameEnd) != '\0')
        ++nameEnd;
    const QByteArray interpreter = line.mid(at, nameEnd - at);
    if (interpreter.isEmpty()) {
        start.problem = QStringLiteral("has a #! line that names no interpreter");
        return;
    }
    if (cut && nameEnd == line.size()) {
        start.problem = QStringLiteral("has a #! line longer than %1 bytes").arg(kHeadBytes);
        return;
    }
    QByteArray argument = line.mid(nameEnd);
    argument.truncate(argument.indexOf('\0') < 0 ? argument.size() : argument.indexOf('\0'));
    while (!argument.isEmpty() && isBlank(argument.front()))
        argument.remove(0, 1);
    while (!argument.isEmpty() && isBlank(argument.back()))
        argument.chop(1);
    start.interpreter = QFile::decodeName(interpreter);
    if (interpreter.endsWith("/env")) {
        // `env` runs the first word of its arguments that is not an option (`env -S bash -e`).
        for (const QByteArray& word : argument.simplified().split(' ')) {
            if (!word.isEmpty() && !word.startsWith('-') && !word.contains('=')) {
                start.interpreter = QFile::decodeName(word);
                break;
            }
        }
    }

    start.problem = interpreterProblem(interpreter, start.executable);
    if (start.ok() && start.executable && argument.endsWith('\r')) {
        // The interpreter exists and starts, and then fails on an option or a name with a CR.
        start.problem = QStringLiteral("has a #! line that ends in CR (written on Windows), so "
                                       "its interpreter gets the argument %1")
                            .arg(quoted(argument));
        start.startsAndFails = true;
    }
    if (start.executable || !start.ok())
        return;
    QStringList arguments;
    if (!argument.isEmpty())
        arguments << QFile::decodeName(argument);
    arguments << start.program;
    start.program = executedName(interpreter);
    start.arguments = arguments;
}

QString machineName(quint16 machine) {
    switch (machine) {
    case EM_386:
        return QStringLiteral("x86 (32-bit)");
    case EM_X86_64:
        return QStringLiteral("x86-64");
    case EM_ARM:
        return QStringLiteral("ARM (32-bit)");
    case EM_AARCH64:
        return QStringLiteral("ARM (64-bit)");
    case EM_RISCV:
        return QStringLiteral("RISC-V");
    case EM_PPC:
    case EM_PPC64:
        return QStringLiteral("PowerPC");
    case EM_S390:
        return QStringLiteral("IBM Z");
    case EM_MIPS:
        return QStringLiteral("MIPS");
    default:
        return QStringLiteral("machine %1").arg(machine);
    }
}

// The machine, and where this machine's programs differ in it, the word size and byte order:
// an x86-64 program in 32 bits (x32) is for another kind of computer too.
QString kindName(const ElfIdentity& identity) {
    const ElfIdentity& here = nativeIdentity();
    QString name = machineName(identity.machine);
    if (identity.machine != here.machine)
        return name;
    if (identity.elfClass != here.elfClass)
        name += identity.elfClass == ELFCLASS32 ? QStringLiteral(", 32-bit")
                                                : QStringLiteral(", 64-bit");
    if (identity.data != here.data)
        name += identity.data == ELFDATA2MSB ? QStringLiteral(", big-endian")
                                             : QStringLiteral(", little-endian");
    return name;
}

// The libraries that a program opens its windows with. A program that needs one of them directly
// draws on the screen; every other one is taken to write to a terminal.
bool isDisplayLibrary(const char* name, qsizetype size) {
    static const char* const prefixes[] = {
        "libX",      "libxcb", "libwayland-client", "libgtk-", "libgdk-", "libQt5Gui", "libQt6Gui",
        "libQtGui",  "libSDL", "libglfw",           "libGL.",  "libGLX",  "libEGL",    "libfltk",
        "libwx_gtk", "libtk",  "libsfml-window",
    };
    const QByteArrayView text(name, size);
    for (const char* prefix : prefixes) {
        if (text.startsWith(QByteArrayView(prefix)))
            return true;
    }
    return false;
}

// Bounds of the dynamic section's reading: a real program names a few dozen libraries in a
// section of a few kilobytes; a crafted one may name tens of thousands.
constexpr quint64 kMaxDynamicBytes = 64 * 1024;
constexpr quint64 kMaxStringBytes = 1024 * 1024;
constexpr qsizetype kMaxLibraryName = 256;

// The first display library that a program of this machine names (DT_NEEDED), read through its
// program headers, which every program has, stripped or not; empty when it names none. Each name
// is compared where it lies in the string table, so the cost is bounded by the two reads.
QString displayLibraryOf(QFile& file, const ElfW(Ehdr) & header, const QByteArray& table) {
    using Segment = ElfW(Phdr);
    using Dynamic = ElfW(Dyn);
    QList<Segment> segments(header.e_phnum);
    std::memcpy(segments.data(), table.constData(), size_t(table.size()));
    // Addresses in the dynamic section are where the program is loaded; the loadable segments
    // say where in the file that is.
    const auto fileOffset = [&segments](quint64 address) -> qint64 {
        for (const Segment& s : segments) {
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
                return qint64(address - s.p_vaddr + s.p_offset);
        }
        return -1;
    };
    for (const Segment& s : segments) {
        if (s.p_type != PT_DYNAMIC)
            continue;
        if (!file.seek(qint64(s.p_offset)))
            return {};
        const QByteArray section =
            file.read(qint64(std::min<quint64>(s.p_filesz, kMaxDynamicBytes)));
        QList<quint64> names;
        quint64 strings = 0;
        quint64 stringsSize = 0;
        for (qsizetype at = 0; at + qsizetype(sizeof(Dynamic)) <= section.size();
             at += sizeof(Dynamic)) {
            Dynamic entry{};
            std::memcpy(&entry, section.constData() + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_NEEDED)
                names << quint64(entry.d_un.d_val);
            else if (entry.d_tag == DT_STRTAB)
                strings = quint64(entry.d_un.d_ptr);
            else if (entry.d_tag == DT_STRSZ)
                stringsSize = quint64(entry.d_un.d_val);
        }
        const qint64 at = fileOffset(strings);
        if (names.isEmpty() || at < 0 || !file.seek(at))
            return {};
        const QByteArray text = file.read(qint64(std::min(stringsSize, kMaxStringBytes)));
        for (const quint64 name : names) {
            if (name >= quint64(text.size()))
                continue;
            const char* start = text.constData() + name;
            const qsizetype room =
                std::min<qsizetype>(text.size() - qsizetype(name), kMaxLibraryName);
            const auto* end = static_cast<const char*>(std::memchr(start, '\0', size_t(room)));
            const qsizetype length = end ? end - start : room;
            if (isDisplayLibrary(start, length))
                return QString::fromUtf8(start, length);
        }
        return {};
    }
    return {};
}

QString cutShort(qint64 size) {
    return QStringLiteral("is cut short (the file ends after %1 bytes, before the program does)")
        .arg(size);
}

// A program of this machine: checked as far as the kernel and the dynamic loader check it
// before it runs, and started through the dynamic loader that it names when it has no execute
// permission.
void planElf(ProgramStart& start, QFile& file) {
    using Header = ElfW(Ehdr);
    using Segment = ElfW(Phdr);
    const qint64 size = file.size();
    Header header{};
    if (!file.seek(0) ||
        file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header)) {
        start.problem = cutShort(size);
        return;
    }
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN) {
        start.problem = QStringLiteral("is an ELF file but not a program");
        return;
    }
    if (header.e_phentsize != sizeof(Segment) || header.e_phnum == 0 ||
        header.e_phnum > 65536 / sizeof(Segment)) {
        start.problem = QStringLiteral("is a damaged program (its ELF header is wrong)");
        return;
    }
    QByteArray table(qsizetype(header.e_phnum) * qsizetype(sizeof(Segment)), Qt::Uninitialized);
    if (!file.seek(qint64(header.e_phoff)) ||
        file.read(table.data(), table.size()) != table.size()) {
        start.problem = cutShort(size);
        return;
    }
    QByteArray loader;
    bool namesLoader = false;
    for (qsizetype i = 0; i < header.e_phnum; ++i) {
        Segment segment{};
        std::memcpy(&segment, table.constData() + i * qsizetype(sizeof segment), sizeof segment);
        const bool inFile = segment.p_offset <= quint64(size) &&
                            segment.p_filesz <= quint64(size) - segment.p_offset;
        // The kernel takes the first PT_INTERP only, and only a name of 2 to PATH_MAX bytes
        // whose last byte ends it: it reads no more than that, nor does the menu.
        if (segment.p_type == PT_INTERP && !namesLoader) {
            namesLoader = true;
            if (segment.p_filesz < 2) {
                start.problem = QStringLiteral("is a damaged program (the name of its dynamic "
                                               "loader is empty)");
                return;
            }
            if (segment.p_filesz > PATH_MAX) {
                start.problem = QStringLiteral("is a damaged program (the name of its dynamic "
                                               "loader is longer than the system takes: %1 "
                                               "bytes, at most %2)")
                                    .arg(segment.p_filesz)
                                    .arg(PATH_MAX);
                return;
            }
            if (!inFile) {
                start.problem = cutShort(size);
                return;
            }
            file.seek(qint64(segment.p_offset));
            loader = file.read(qint64(segment.p_filesz));
            if (loader.size() != qsizetype(segment.p_filesz) || !loader.endsWith('\0')) {
                start.problem = QStringLiteral("is a damaged program (the name of its dynamic "
                                               "loader does not end where its ELF header says)");
                return;
            }
            loader.truncate(loader.indexOf('\0'));
        }
        if (segment.p_type == PT_LOAD && !inFile) {
            start.problem = cutShort(size);
            // Only the segments are missing: the kernel maps what is there, starts it, and it
            // fails at once. Without the permission the menu starts nothing.
            start.startsAndFails = start.executable;
            return;
        }
    }
    if (namesLoader && !isExecutableFile(loader)) {
        start.problem = QStringLiteral("needs the dynamic loader %1, which this system does not "
                                       "have")
                            .arg(quoted(loader));
        return;
    }
    if (namesLoader && !isNativeProgram(headOf(loader))) {
        start.problem = QStringLiteral("names %1 as its dynamic loader, which is not a program of "
                                       "this computer")
                            .arg(quoted(loader));
        return;
    }
    start.displayLibrary = displayLibraryOf(file, header, table);
    if (start.executable)
        return;
    if (!namesLoader) {
        start.problem = QStringLiteral("has no execute permission and, being a static program, "
                                       "no dynamic loader to start it through");
        return;
    }
    start.arguments = {start.program};
    start.program = executedName(loader);
}

} // namespace

ProgramStart planProgramStart(const QString& path, ExecutePermission permission) {
    ProgramStart start;
    // The file's name goes to an interpreter or the dynamic loader as an argument, where a
    // leading dash would read as an option.
    start.program = path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        start.problem = QString::fromLocal8Bit(std::strerror(errno));
        return start;
    }
    if (S_ISDIR(st.st_mode)) {
        start.problem = QStringLiteral("is a directory");
        return start;
    }
    if (!S_ISREG(st.st_mode)) {
        start.problem = QStringLiteral("is not a regular file");
        return start;
    }
    start.executable = permission == ExecutePermission::AsGiven && mayExecute(native, st);

    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(path);
    if (!opened.ok()) {
        // The kernel can run a program that may be executed but not read.
        if (!start.executable)
            start.problem = QStringLiteral("cannot be read: %1").arg(opened.reason());
        return start;
    }
    QFile* file = opened.value().get();
    const QByteArray head = file->read(kHeadBytes);
    start.isDocument = !start.executable && !head.startsWith("#!") && !head.startsWith(ELFMAG) &&
                       !head.startsWith("MZ");
    if (head.isEmpty()) {
        start.problem = QStringLiteral("is an empty file");
    } else if (head.startsWith("#!")) {
        planScript(start, head, file->atEnd());
    } else if (head.startsWith(ELFMAG) && head.size() < EI_NIDENT + 4) {
        start.problem = cutShort(head.size());
    } else if (head.startsWith(ELFMAG)) {
        const ElfIdentity identity = identityOf(head);
        if (!identity.sameKind(nativeIdentity())) {
            start.problem = QStringLiteral("is a program for another kind of computer (%1), "
                                           "which cannot run here")
                                .arg(kindName(identity));
        } else {
            planElf(start, *file);
        }
    } else if (head.startsWith("MZ")) {
        start.problem = QStringLiteral("is a Windows program, which cannot run here");
    } else if (!head.contains('\0')) {
        start.problem = QStringLiteral("is a text file without a #! line");
    } else {
        start.problem =
            QStringLiteral("is neither a program of this computer nor a script with a #! line");
    }
    return start;
}

} // namespace programs
