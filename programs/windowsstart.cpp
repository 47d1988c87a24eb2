#include "programs/windowsstart.h"

#include "files/findfile.h"
#include "files/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace programs {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool hasSuffix(const QString& name, QStringView suffix) {
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

// The name's last part, after the last `\` or `/`.
QString lastPart(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    return name.mid(slash + 1);
}

bool hasFolderPart(const QString& name) {
    return name.contains(u'\\') || name.contains(u'/');
}

// A path that does not start from the current folder: from a drive ("C:\x", "D:x"), the root of
// the current drive ("\x") or a server ("\\host\share\x").
bool startsElsewhere(const QString& name) {
    return name.startsWith(u'\\') || name.startsWith(u'/') ||
           (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter());
}

// CreateProcess looks for the program as SearchPath does, which adds the extension only to a
// name whose last part has none.
QString withExe(const QString& name) {
    return lastPart(name).contains(u'.') ? name : name + QStringLiteral(".exe");
}

quint16 half(const QByteArray& bytes, qsizetype at) {
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

quint32 word(const QByteArray& bytes, qsizetype at) {
    return quint32(half(bytes, at)) | quint32(half(bytes, at + 2)) << 16;
}

// The PE header's fields that decide whether and how Windows starts the program. Offsets are the
// PE format's: the header's place at 0x3C of the MS-DOS header; after the "PE\0\0" signature
// the machine, the characteristics and the optional header's size; the subsystem at 68 of the
// optional header, in 32 and 64-bit programs alike.
constexpr qsizetype kHeaderPlace = 0x3C;
constexpr qsizetype kMachine = 4;
constexpr qsizetype kOptionalSize = 20;
constexpr qsizetype kCharacteristics = 22;
constexpr qsizetype kOptionalHeader = 24;
constexpr qsizetype kSubsystem = kOptionalHeader + 68;
constexpr quint16 kDll = 0x2000;
constexpr quint16 kConsoleSubsystem = 3;
constexpr quint16 kX86 = 0x014c;
constexpr quint16 kX64 = 0x8664;
constexpr quint16 kArm64 = 0xaa64;

QString machineName(quint16 machine) {
    switch (machine) {
    case kArm64:
        return QStringLiteral("ARM (64-bit)");
    case 0x01c0:
    case 0x01c4:
        return QStringLiteral("ARM (32-bit)");
    case 0x0200:
        return QStringLiteral("Itanium");
    default:
        return QStringLiteral("machine 0x%1").arg(machine, 4, 16, QLatin1Char('0'));
    }
}

void readPe(WindowsImage& image, QFile& file, const QByteArray& head) {
    const QString dos = QStringLiteral("is an MS-DOS program without a Windows header, which "
                                       "Windows cannot start");
    if (head.size() < kHeaderPlace + 4) {
        image.problem = dos;
        return;
    }
    const quint32 place = word(head, kHeaderPlace);
    QByteArray header;
    if (place < quint64(file.size()) && file.seek(qint64(place)))
        header = file.read(kSubsystem + 2);
    if (header.size() < kOptionalHeader || !header.startsWith(QByteArrayView("PE\0\0", 4))) {
        image.problem = dos;
        return;
    }
    if (half(header, kCharacteristics) & kDll) {
        image.problem = QStringLiteral("is a Windows library (DLL), not a program, which "
                                       "Windows cannot start");
        return;
    }
    const quint16 machine = half(header, kMachine);
    if (machine != kX86 && machine != kX64 && machine != kArm64) {
        image.problem = QStringLiteral("is a Windows program for another kind of computer (%1), "
                                       "which Windows on a PC cannot start")
                            .arg(machineName(machine));
        return;
    }
    if (machine == kArm64)
        image.otherMachine = machineName(machine);
    image.program = true;
    image.console = half(header, kOptionalSize) >= kSubsystem - kOptionalHeader + 2 &&
                    header.size() >= kSubsystem + 2 &&
                    half(header, kSubsystem) == kConsoleSubsystem;
}

// The first bytes of a Windows Installer package: it is an OLE compound file.
constexpr char kPackageSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

QString packageProblem(const QString& path) {
    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(path);
    if (!opened.ok())
        return QStringLiteral("cannot be read: %1").arg(opened.reason());
    if (opened.value()->read(8) != QByteArrayView(kPackageSignature, 8))
        return QStringLiteral("is not a Windows Installer package");
    return {};
}

// CreateProcess takes a program's name of fewer characters than this (MAX_PATH) only.
constexpr qsizetype kMaxPath = 260;

// The names that CreateProcess tries in turn for an unquoted line: up to each blank, then the
// whole line, as long as a name can be.
QStringList candidates(const QString& line) {
    if (line.startsWith(u'"')) {
        QString name = line.left(windowsProgramEnd(line));
        name.remove(u'"');
        return name.size() < kMaxPath ? QStringList{name} : QStringList();
    }
    QStringList names;
    for (qsizetype at = 1; at < line.size() && at < kMaxPath; ++at) {
        if (isBlank(line.at(at)) && !isBlank(line.at(at - 1)))
            names << line.left(at);
    }
    QString whole = line;
    while (!whole.isEmpty() && isBlank(whole.back()))
        whole.chop(1);
    if ((names.isEmpty() || names.back() != whole) && whole.size() < kMaxPath)
        names << whole;
    return names;
}

QString inFolder(const QString& folder, const QString& name) {
    return files::findFile(folder.isEmpty() ? name : folder + u'/' + name);
}

void planPackage(WindowsStart& plan, const QString& folder) {
    plan.runner = WindowsStart::Runner::Msiexec;
    plan.sought = plan.program;
    if (startsElsewhere(plan.program)) {
        plan.unseen = WindowsStart::Unseen::OtherPlace;
        return;
    }
    // msiexec opens the package from the current folder, the menu's; it looks nowhere else.
    const QString path = inFolder(folder, plan.program);
    if (!QFileInfo(path).isFile()) {
        plan.problem = QStringLiteral("is not found in the menu's folder");
        return;
    }
    plan.found = path;
    plan.problem = packageProblem(path);
}

// For a name without an extension that Windows does not find as name.exe: the file of that
// name as written, or with another extension that only a shell would have added.
QString meantFile(const QString& name, const QString& folder) {
    if (lastPart(name).contains(u'.'))
        return {};
    for (const char* extension : {"", ".bat", ".cmd", ".com", ".msi"}) {
        const QString path = inFolder(folder, name + QLatin1String(extension));
        if (QFileInfo(path).isFile())
            return QFileInfo(path).fileName();
    }
    return {};
}

} // namespace

qsizetype windowsProgramEnd(const QString& commandLine) {
    if (commandLine.startsWith(u'"')) {
        const qsizetype quote = commandLine.indexOf(u'"', 1);
        return quote < 0 ? commandLine.size() : quote + 1;
    }
    qsizetype end = 0;
    while (end < commandLine.size() && !isBlank(commandLine.at(end)))
        ++end;
    return end;
}

QString windowsCommandLine(const QString& commandLine, const QString& msiexec) {
    QString line = commandLine;
    const qsizetype end = windowsProgramEnd(line);
    // A menu that works on both systems writes `/`. Windows takes it in paths, but CreateProcess's
    // search for the program is documented for `\` only, and an installer may read its own name
    // to find the files beside it: the name is spelt the Windows way. Its arguments are left as
    // they are.
    QString program = line.left(end);
    program.replace(u'/', u'\\');
    line.replace(0, end, program);
    QString name = program;
    name.remove(u'"');
    if (hasSuffix(name, u".msi"))
        return u'"' + msiexec + QStringLiteral("\" /i ") + line;
    return line;
}

WindowsImage readWindowsImage(const QString& path) {
    WindowsImage image;
    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(path);
    if (!opened.ok()) {
        image.problem = QStringLiteral("cannot be read: %1").arg(opened.reason());
        return image;
    }
    QFile& file = *opened.value();
    const QByteArray head = file.read(256);
    if (head.isEmpty())
        image.problem = QStringLiteral("is an empty file");
    else if (head.startsWith("MZ"))
        readPe(image, file, head);
    else if (head.startsWith("\x7f"
                             "ELF"))
        image.problem = QStringLiteral("is a Linux program (ELF), which Windows cannot start");
    else if (head.startsWith("#!"))
        image.problem = QStringLiteral("is a script with a #! line, which Windows cannot start");
    else if (!head.contains('\0'))
        image.problem = QStringLiteral("is a text file, which Windows cannot start as a program");
    else
        image.problem = QStringLiteral("is not a Windows program, and Windows cannot start it");
    return image;
}

std::optional<Opening> windowsOpening(const QString& program, const QString& folder) {
    if (program.isEmpty())
        return std::nullopt;
    if (const std::optional<Opening::Kind> address = addressKind(program))
        return Opening{*address, program, {}};
    QString path = program;
    path.replace(u'\\', u'/');
    // Found as Windows finds it, in any letter case.
    const QString found = files::findFile(
        QDir::isAbsolutePath(path) || folder.isEmpty() ? path : folder + u'/' + path);
    if (found.isEmpty())
        return std::nullopt;
    const QFileInfo file(found);
    const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(file.absoluteFilePath()));
    if (file.isDir())
        return Opening{Opening::Kind::Folder, absolute, {}};
    static const QStringList programSuffixes{QStringLiteral("exe"), QStringLiteral("com"),
                                             QStringLiteral("bat"), QStringLiteral("cmd"),
                                             QStringLiteral("msi")};
    // A name without an extension is a program's to CreateProcess, which adds ".exe"; and a
    // program, of Windows or of another system (an ELF, a #! script), was meant to run: it is
    // started, and refused where Windows cannot start it, rather than handed to whatever
    // application its name suggests.
    if (!file.isFile() || file.suffix().isEmpty() ||
        programSuffixes.contains(file.suffix(), Qt::CaseInsensitive))
        return std::nullopt;
    QFile content(file.filePath());
    const QByteArray head = content.open(QIODevice::ReadOnly) ? content.read(4) : QByteArray();
    if (head.startsWith("MZ") ||
        head.startsWith("\x7f"
                        "ELF") ||
        head.startsWith("#!"))
        return std::nullopt;
    return Opening{Opening::Kind::Document, absolute, {}};
}

WindowsStart planWindowsStart(const QString& commandLine, const QString& folder) {
    WindowsStart plan;
    qsizetype start = 0;
    while (start < commandLine.size() && isBlank(commandLine.at(start)))
        ++start;
    const QString line = commandLine.mid(start);
    if (line.isEmpty()) {
        plan.problem = QStringLiteral("the command line is empty");
        return plan;
    }
    // The menu decides by the first word alone, as it builds the line, that msiexec opens it.
    const qsizetype firstEnd = windowsProgramEnd(line);
    QString first = line.left(firstEnd);
    first.remove(u'"');
    if (std::optional<Opening> opening = windowsOpening(first, folder)) {
        plan.program = first;
        plan.opening = std::move(opening);
        // A document, a folder or an address takes no arguments, as on Linux.
        if (const QString rest = line.mid(firstEnd).trimmed(); !rest.isEmpty()) {
            plan.problem = QStringLiteral("is %1, which is opened, not run, and takes no "
                                          "arguments (\"%2\")")
                               .arg(openingPhrase(*plan.opening), rest);
        }
        return plan;
    }
    if (hasSuffix(first, u".msi")) {
        plan.program = first;
        planPackage(plan, folder);
        return plan;
    }
    const QStringList names = candidates(line);
    if (names.isEmpty()) {
        plan.program = first;
        plan.sought = first;
        plan.problem = QStringLiteral("is longer than the %1 characters that Windows takes for a "
                                      "program's name")
                           .arg(kMaxPath - 1);
        return plan;
    }
    plan.program = names.front();
    for (const QString& name : names) {
        const QString sought = withExe(name);
        if (startsElsewhere(sought)) {
            plan.program = name;
            plan.sought = sought;
            plan.unseen = WindowsStart::Unseen::OtherPlace;
            return plan;
        }
        const QString path = inFolder(folder, sought);
        if (!QFileInfo(path).isFile())
            continue;
        plan.program = name;
        plan.sought = sought;
        plan.found = path;
        if (hasSuffix(sought, u".bat") || hasSuffix(sought, u".cmd")) {
            plan.runner = WindowsStart::Runner::CommandInterpreter;
            return plan;
        }
        plan.image = readWindowsImage(path);
        plan.problem = plan.image.problem;
        return plan;
    }
    plan.sought = withExe(plan.program);
    plan.meant = meantFile(plan.program, folder);
    if (hasFolderPart(plan.program) || !plan.meant.isEmpty())
        plan.problem = QStringLiteral("is not found in the menu's folder");
    else
        plan.unseen = WindowsStart::Unseen::SearchedFolders;
    return plan;
}

} // namespace programs
