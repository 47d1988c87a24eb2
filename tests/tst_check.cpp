/*
 * Tests of the menu checker. Most tests build a menu folder with MenuFolder, fill it with furnish
 * or furnishWindows, write a menu, and compare what check::checkMenu finds, written as text by
 * describe, with expected lines. Others run the real checker program through expectChecker or
 * QProcess and compare its exit status, its listing or its JSON. The diagnostics table is shared:
 * installerTraps runs the same body on a table of its own, and agreesWithTheMenu loads every menu
 * of that table with Form_Load so that the check and the menu must agree on when loading stops.
 * Further tests cover where the menu file is found, which systems a file is judged for, control
 * characters in the output, folder names that are not UTF-8, and Windows command lines. An
 * expected error ending in kStops marks the place where the menu stops, and the exit status
 * follows the severities: 2 with any error, 1 with any warning, else 0.
 */
#include "check/checkreport.h"
#include "check/menucheck.h"
#include "load/loader.h"
#include "tests/elfbytes.h"
#include "tests/menufolder.h"
#include "tests/pebytes.h"
#include "tests/standinprograms.h"
#include "window/form1.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Everything the menus below name: pictures, installers that start and installers that
// cannot, and things that are neither.
void furnish(const MenuFolder& folder) {
    // default.png and icon.png are the pictures that entry() and entries() name by default, so a
    // menu built only from defaults finds both of its pictures.
    folder.picture("default.png", QColor(10, 120, 30));
    folder.picture("icon.png", QColor(200, 40, 40));
    // Only 21 bytes that begin like a GIF header: the reader knows the format but finds no image
    // data, so the expected reason is "Unable to read image data" and not "Unsupported image
    // format".
    folder.file("corrupt.gif", QByteArray("GIF89a\x10\x00\x10\x00 truncated", 21));
    folder.file("notes.txt", "Just some notes.\n");
    // Four small scripts cover each pairing of a #! line and the execute permission. Only setup.sh
    // and nohashbang.sh get the bit below. plain.sh shows that a script without the bit is still
    // started, and nohashbang-plain.sh is opened as a document.
    folder.file("setup.sh", "#!/bin/sh\nexit 0\n");
    folder.file("plain.sh", "#!/bin/sh\nexit 0\n");
    folder.file("nohashbang.sh", "exit 0\n");
    folder.file("nohashbang-plain.sh", "exit 0\n");
    // Read and execute for owner, group and others, and write for the owner alone: the mode given
    // to every file that must count as executable.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(folder.path("setup.sh"), executable));
    QVERIFY(QFile::setPermissions(folder.path("nohashbang.sh"), executable));
    // A folder that rows use as a picture, where loading fails with "is a directory", and as a
    // command, which the desktop's opener opens without a diagnostic.
    QVERIFY(QDir(folder.path(".")).mkdir("dir"));

    // Installers as they are found on sticks and discs.
    folder.file("crlf.sh", "#!/bin/sh\r\nexit 0\r\n");
    // crlf.sh stays without the bit and crlf-x.sh gets it below. Without it, INSTALL hands the
    // script to sh, which reads each CR as part of a line. With it, the kernel reads the #! line
    // and looks for an interpreter whose name ends in CR.
    folder.file("crlf-x.sh", "#!/bin/sh\r\nexit 0\r\n");
    // env.sh reaches sh through /usr/bin/env and passes without a diagnostic. env-crlf-x.sh does
    // the same with CR LF ends and the bit, so env gets an argument that ends in CR: it starts,
    // and the script fails at once.
    folder.file("env.sh", "#!/usr/bin/env sh\nexit 0\n");
    folder.file("crlf.py", "import sys\r\nsys.exit(0)\r\n");
    folder.file("env-crlf-x.sh", "#!/usr/bin/env sh\r\nexit 0\r\n");
    // Its #! line names an interpreter path that does not exist; with the bit set below the
    // expected outcome is Error 900.
    folder.file("nointerpreter.sh", "#!/nonexistent/sh\nexit 0\n");
    // 64 bytes that begin with the MZ header: on Linux the check reports it as a Windows program
    // that cannot run here.
    folder.file("setup.exe", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + QByteArray(56, 0));
    // The real sh of this machine, with symbolic links resolved so that its own bytes are read.
    // Every ELF file below is made from those bytes, so each matches this machine unless a byte is
    // changed on purpose.
    QFile shell(QFileInfo(QStandardPaths::findExecutable(u"sh"_s)).canonicalFilePath());
    QVERIFY(shell.open(QIODevice::ReadOnly));
    const QByteArray elf = shell.readAll();
    folder.file("program", elf);
    // The same ELF cut after 3000 bytes and after 100. With the bit, the 3000-byte file is started
    // and fails at once, while the 100-byte one, cut inside its header, is reported as Error 900.
    // truncated-plain holds the same 3000 bytes without the bit and also gets Error 900.
    folder.file("truncated", elf.left(3000));
    folder.file("header-only", elf.left(100));
    QByteArray foreign = elf;
    // Byte 18 is the low byte of e_machine, as nativeMachine reads it. It is toggled between 0xb7
    // and 0x3e, and the high byte is cleared, so the program is for the other of the two machines
    // named in the expected message.
    foreign[18] = foreign[18] == '\xb7' ? '\x3e' : '\xb7';
    foreign[19] = 0;
    folder.file("foreign", foreign);
    QByteArray x32 = elf;
    // Only the class byte changes, to 32 bits, so the machine stays the native one: the expected
    // message names this machine followed by ", 32-bit".
    x32[EI_CLASS] = ELFCLASS32;
    folder.file("x32", x32);
    folder.file("truncated-plain", elf.left(3000));
    // A script whose #! line names itself. The check follows interpreters and gives up after more
    // than 5 scripts in a row or on a loop, as the expected message says.
    folder.file("self.sh", "#!./self.sh\nexit 0\n");
    // By the expected messages, the first names the script ./setup.sh as its dynamic loader, and
    // the second has an empty loader name and counts as a damaged program.
    folder.file("script-loader", elfbytes::withLoader("./setup.sh"));
    folder.file("empty-loader", elfbytes::emptyLoaderThenAnother());
    // The execute bit goes to the files whose outcome depends on the kernel starting them;
    // program, foreign, x32 and truncated-plain keep none.
    for (const char* name :
         {"crlf-x.sh", "env-crlf-x.sh", "nointerpreter.sh", "truncated", "header-only", "self.sh"})
        QVERIFY(QFile::setPermissions(folder.path(name), executable));
    // A named pipe with owner execute permission, which the check must report as not a regular
    // file; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(folder.path("fifo")).constData(), 0700), 0);

    // As a menu disc made on Windows and copied to a case-sensitive file system holds them.
    QVERIFY(QDir(folder.path(".")).mkdir("Pics"));
    // Pics/Atlas.png lets paths written in another case, or with backslashes, be found. Twin.png
    // and TWIN.png are two case-insensitive matches for one name, so a path matching only in
    // another case finds neither.
    folder.picture("Pics/Atlas.png", QColor(20, 20, 200));
    folder.picture("Twin.png", QColor(20, 20, 20));
    folder.picture("TWIN.png", QColor(40, 40, 40));
    QVERIFY(QDir(folder.path(".")).mkdir("Setup"));
    folder.file("Setup/Install.SH", "#!/bin/sh\nexit 0\n");
}

// As a stick for Windows holds them: Windows programs, one in a folder, batch files and
// packages, and files that Windows cannot start.
void furnishWindows(const MenuFolder& folder) {
    // Windows menus here use icon.png as their default picture, so this folder holds no
    // default.png.
    folder.picture("icon.png", QColor(200, 40, 40));
    // setup.exe and UPDATE.EXE are the same 64-bit windowed program; the second lets a lower-case
    // command find an upper-case file.
    folder.file("setup.exe", pebytes::program());
    folder.file("UPDATE.EXE", pebytes::program());
    QVERIFY(QDir(folder.path(".")).mkdir("Tools"));
    // A 32-bit console program in a subfolder, reached by rows through a backslash, another letter
    // case and a name without .exe.
    folder.file("Tools/Console.EXE", pebytes::program(pebytes::X86, pebytes::Console));
    // A folder name with a blank, which Windows crosses by trying each blank as the end of the
    // program's name.
    QVERIFY(QDir(folder.path(".")).mkdir("Disk 1"));
    folder.file("Disk 1/setup.exe", pebytes::program());
    folder.file("install.bat", "@echo off\r\nexit /b 0\r\n");
    // pkg.msi begins as a compound file, and fake.msi is plain text with the same extension, which
    // the check must tell apart by content.
    folder.file("pkg.msi", pebytes::installerPackage());
    folder.file("fake.msi", "not a package\n");
    // Two ELF programs: linux.bin, and run without an extension, which Windows never starts
    // because it adds .exe and looks for run.exe.
    folder.file("linux.bin", elfbytes::shell());
    folder.file("run", elfbytes::shell());
    folder.file("linux.sh", "#!/bin/sh\nexit 0\n");
    folder.file("notes.txt", "Just some notes.\n");
    // A folder a command can name, which Windows opens as Explorer does.
    QVERIFY(QDir().mkpath(folder.path("Manuals")));
    // Programs whose headers Windows on a PC refuses: a library, and ARM and Itanium machines.
    // dos.exe has no PE header at all.
    folder.file("library.dll", pebytes::program(pebytes::X64, pebytes::Window, true));
    folder.file("arm.exe", pebytes::program(pebytes::Arm64));
    folder.file("itanium.exe", pebytes::program(pebytes::Itanium));
    folder.file("dos.exe", pebytes::dosProgram());
}

// One entry, one field a line.
QByteArray entry(const QByteArray& name, const QByteArray& picture = "icon.png",
                 const QByteArray& command = "./setup.sh",
                 const QByteArray& description = "Does things.") {
    // The defaults are files that furnish provides: icon.png exists and ./setup.sh is an
    // executable script, so a default entry draws no diagnostic.
    return entryText({name, picture, command, description});
}

QByteArray entries(int count) {
    QList<MenuEntryText> entries;
    for (int i = 0; i < count; ++i)
        entries.append(
            {"Program " + QByteArray::number(i), "icon.png", "./setup.sh", "Does things."});
    return menuText("default.png", entries);
}

// "line:column: severity: message", or "severity: message" for the file as a whole.
QStringList describe(const check::CheckResult& result) {
    QStringList lines;
    for (const check::Diagnostic& d : result.diagnostics) {
        const QString place = d.line > 0 ? u"%1:%2: "_s.arg(d.line).arg(d.column) : QString();
        // Any severity other than Error and Warning is written as note, and notes never change the
        // exit status.
        const QString severity = d.severity == check::Severity::Error     ? u"error"_s
                                 : d.severity == check::Severity::Warning ? u"warning"_s
                                                                          : u"note"_s;
        lines << place + severity + u": "_s + d.message;
    }
    return lines;
}

// Appended to exactly the one diagnostic at which the menu itself stops loading. agreesWithTheMenu
// finds that diagnostic by this ending and removes it before comparing with the menu's own report.
const QString kStops = u" (the menu stops here: Error 500)"_s;

// e_machine of this machine's programs.
quint16 nativeMachine() {
    // Without /proc/self/exe the result is 0, which matches neither machine named in the foreign
    // and x32 rows.
    QFile self(u"/proc/self/exe"_s);
    if (!self.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = self.read(20);
    // e_machine lies in bytes 18 and 19 and is joined here little-endian. The foreign and x32 rows
    // pick the machine they expect by comparing it with 183.
    return quint16(quint8(head.at(18)) | quint8(head.at(19)) << 8);
}

// Runs the real tavelin-check from outside the menu's folder with `arguments`, in which, as in
// `output`, "<folder>" and "<menu>" stand for the menu's folder and file, and compares its exit
// status and standard output. An empty `output` is a command line refused on standard error,
// where nothing is checked.
void expectChecker(const QString& menuPath, QStringList arguments, int status, QStringList output) {
    // Both the arguments and the expected lines may use <folder> and <menu>; expand rewrites each
    // QString in place.
    const QString folderPath = QFileInfo(menuPath).path();
    const auto expand = [&](QString& text) {
        text.replace(u"<folder>"_s, folderPath).replace(u"<menu>"_s, menuPath);
    };
    std::for_each(arguments.begin(), arguments.end(), expand);
    QProcess process;
    // Running from the temporary folder and not from the menu's makes the checker resolve pictures
    // and commands against the menu file's own folder.
    process.setWorkingDirectory(QDir::tempPath());
    process.start(QStringLiteral(TAVELIN_CHECK_BINARY), arguments);
    // A checker that hangs for 30 seconds fails here, and one that crashes fails the NormalExit
    // comparison before its exit code is compared.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    // A refused command line must print nothing on standard output and begin its standard error
    // with the program's name.
    if (output.isEmpty()) {
        QCOMPARE(standardOutput, QString());
        QVERIFY(process.readAllStandardError().startsWith("tavelin-check: "));
        return;
    }
    std::for_each(output.begin(), output.end(), expand);
    // Each expected line ends in a newline, the last one too, so a missing final newline fails the
    // comparison.
    QCOMPARE(standardOutput, output.join(u'\n') + u'\n');
}

} // namespace

// Each private slot is a test that QTest runs. A slot ending in _data fills the rows that the slot
// of the same name reads with QFETCH; installerTraps and agreesWithTheMenu borrow bodies or rows
// across that pairing.
class TestCheck : public QObject {
    Q_OBJECT

private slots:
    void diagnostics_data();
    void diagnostics();
    void openFailure_data();
    void openFailure();
    void entriesAndWhereTheyBegin();
    void menuFileFor_data();
    void menuFileFor();
    void installerTraps_data();
    void installerTraps();
    void agreesWithTheMenu_data();
    void agreesWithTheMenu();
    void menuFileInAnotherCase();
    void folderNamedInLatin1();
    void executable_data();
    void executable();
    void executableJson();
    void controlCharactersShowAsEscapes_data();
    void controlCharactersShowAsEscapes();
    void executableGivenALatin1Folder();
    void percentSignsStayAsWritten();
    void namesWhatIsOpened_data();
    void namesWhatIsOpened();
    void windowsCommands_data();
    void windowsCommands();
    void systemsByName_data();
    void systemsByName();
    void windowsExecutable_data();
    void windowsExecutable();
    void windowsJson();
};

// Rows of a menu's bytes and the describe() lines expected from it. diagnostics checks them;
// agreesWithTheMenu loads the same menus in the menu itself.
void TestCheck::diagnostics_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QStringList>("expected");

    // Every menu built here starts with this default picture line, whose file furnish provides.
    const QByteArray def = "default.png\r\n";
    // The ending of a not-found message for a bare name, which is looked up in the menu's folder
    // and on PATH.
    const QString shell = u"is not found in the menu's folder or on PATH"_s;

    // A clean entry, and 256 entries, the most the menu holds; 257 fails at the end of this table.
    QTest::newRow("clean") << def + entry("A") << QStringList();
    QTest::newRow("256 entries") << entries(256) << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList{"warning: the menu file is empty"};
    QTest::newRow("only the default picture")
        << def << QStringList{"warning: the menu file lists no programs"};
    // An empty default-picture line is accepted silently, unlike a default picture that names a
    // missing file.
    QTest::newRow("empty default picture") << "\r\n" + entry("A") << QStringList();
    // A missing default picture is only a warning: the menu skips it and still loads.
    QTest::newRow("missing default picture")
        << "nothing.png\r\n" + entry("A")
        << QStringList{"1:1: warning: default picture \"nothing.png\" cannot be loaded: No such "
                       "file or directory; the menu skips it and shows no preview"};

    // The file ends inside an entry.
    QTest::newRow("ends after the name")
        << def + "A\r\n"
        << QStringList{"2:1: error: the file ends inside entry 1 \"A\": its picture, command "
                       "line and description are missing" +
                       kStops};
    QTest::newRow("ends after the picture")
        << def + entry("A") + "B\r\nicon.png"
        << QStringList{"6:1: error: the file ends inside entry 2 \"B\": its command line and "
                       "description are missing" +
                       kStops};
    // The menu keeps a command line read whole, and INSTALL starts it: the check looks at it.
    QTest::newRow("ends after the command")
        << def + "A\r\nicon.png\r\n./setup.sh\r\n"
        << QStringList{"2:1: error: the file ends inside entry 1 \"A\": its description is "
                       "missing; its command line was read whole, so INSTALL can still start it" +
                       kStops};
    // The command line is read whole even though the description is missing, so the program is
    // still looked up and its absence reported as well.
    QTest::newRow("ends after a command that is not found")
        << def + "A\r\nicon.png\r\n./nothing.sh"
        << QStringList{"2:1: error: the file ends inside entry 1 \"A\": its description is "
                       "missing; its command line was read whole, so INSTALL can still start it" +
                           kStops,
                       "4:1: warning: program \"./nothing.sh\" of entry 1 \"A\" is not found in "
                       "the menu's folder: INSTALL will report Error 900"};
    // The over-long command line is what stops the menu: only the second diagnostic carries
    // kStops, and the first loses its "read whole" hint because the line was not read whole.
    QTest::newRow("ends after a command line too long")
        << def + "A\r\nicon.png\r\n./setup.sh " + QByteArray(9000, 'x') + "\r\n"
        << QStringList{"2:1: error: the file ends inside entry 1 \"A\": its description is "
                       "missing",
                       "4:1: error: the command line of entry 1 is longer than 8192 bytes, more "
                       "than the menu reads" +
                           kStops};

    // Blank lines after the last entry, as editors leave them, end the file.
    QTest::newRow("empty line at the end") << def + entry("A") + "\r\n" << QStringList();
    // After the last entry come a blank line, a line of a space and a tab, an LF line, a lone CR
    // line and trailing blanks: the CR LF, LF and lone CR ends all end lines, and blank lines end
    // the file.
    QTest::newRow("blank lines at the end")
        << def + entry("A") + "\r\n \t\r\n\n\r\r\n  " << QStringList();
    // Blank lines right after the default picture end the file too, leaving a menu with no
    // programs.
    QTest::newRow("blank lines after the default picture")
        << def + "\r\n\r\n"
        << QStringList{"warning: the menu file lists no programs"};

    // Pictures that the menu cannot load: it stops at the first, the check names them all.
    QTest::newRow("missing picture")
        << def + entry("A", "nothing.png")
        << QStringList{"3:1: error: picture \"nothing.png\" of entry 1 \"A\" cannot be loaded: "
                       "No such file or directory" +
                       kStops};
    QTest::newRow("two missing pictures")
        << def + entry("A", "one.png") + entry("B") + entry("C", "two.png")
        << QStringList{"3:1: error: picture \"one.png\" of entry 1 \"A\" cannot be loaded: No "
                       "such file or directory" +
                           kStops,
                       "11:1: error: picture \"two.png\" of entry 3 \"C\" cannot be loaded: No "
                       "such file or directory"};
    // A text file is no picture format the reader knows; a folder fails with "is a directory"; an
    // empty picture field is accepted silently.
    QTest::newRow("picture is text")
        << def + entry("A", "notes.txt")
        << QStringList{"3:1: error: picture \"notes.txt\" of entry 1 \"A\" cannot be loaded: "
                       "Unsupported image format" +
                       kStops};
    QTest::newRow("corrupt picture")
        << def + entry("A", "corrupt.gif")
        << QStringList{"3:1: error: picture \"corrupt.gif\" of entry 1 \"A\" cannot be loaded: "
                       "Unable to read image data" +
                       kStops};
    QTest::newRow("picture is a directory")
        << def + entry("A", "dir")
        << QStringList{"3:1: error: picture \"dir\" of entry 1 \"A\" cannot be loaded: is a "
                       "directory" +
                       kStops};
    QTest::newRow("empty picture field") << def + entry("A", "") << QStringList();
    // The backslash is only a note, since the menu reads it as /; the picture is still missing as
    // art/icon.png.
    QTest::newRow("backslash in a picture path")
        << def + entry("A", "art\\icon.png")
        << QStringList{"3:1: note: backslash in the path \"art\\icon.png\": the menu reads it "
                       "as /, as Windows does; / works on both",
                       "3:1: error: picture \"art\\icon.png\" of entry 1 \"A\" cannot be loaded: "
                       "No such file or directory" +
                           kStops};

    // Fields shifted by a blank line, an unquoted comma or a missing field.
    QTest::newRow("empty line between entries")
        << def + entry("A") + "\r\n" + entry("B")
        << QStringList{"6:1: warning: empty line read as the name of entry 2: it shifts every "
                       "later field by one",
                       "7:1: error: picture \"B\" of entry 2 cannot be loaded: No such file or "
                       "directory; the next field \"icon.png\" is a picture, so there is one "
                       "field too many before it; the fields were shifted at 6:1" +
                           kStops};
    // The comma splits "Paint, Shop" into Paint and Shop, and the blank after the comma is
    // skipped, so Shop begins at column 8 and becomes entry 1's picture. The next field, icon.png,
    // is a picture too, which is how the check knows a field is one too many.
    QTest::newRow("unquoted comma in a name")
        << def + entry("Paint, Shop")
        << QStringList{"2:1: warning: an unquoted comma cuts this line into 2 fields, which do "
                       "not make whole entries of four, so every later field shifts: put a "
                       "field that holds a comma in double quotes",
                       "2:8: error: picture \"Shop\" of entry 1 \"Paint\" cannot be loaded: No "
                       "such file or directory; the next field \"icon.png\" is a picture, so "
                       "there is one field too many before it; the fields were shifted at 2:1" +
                           kStops};
    QTest::newRow("unquoted comma in the last description")
        << def + entry("A", "icon.png", "./setup.sh", "Fast, small")
        << QStringList{"5:1: warning: an unquoted comma cuts this line into 2 fields, which do "
                       "not make whole entries of four, so every later field shifts: put a "
                       "field that holds a comma in double quotes",
                       "5:7: error: the file ends inside entry 2 \"small\": its picture, command "
                       "line and description are missing; the fields were shifted at 5:1" +
                           kStops};
    // Double quotes keep a comma inside one field, so no line splits.
    QTest::newRow("quoted commas")
        << def + entry("\"Paint, Shop\"", "icon.png", "./setup.sh", "\"Fast, small\"")
        << QStringList();
    // Four fields on one line make one whole entry. Blanks around unquoted fields are trimmed, and
    // setup.sh without ./ is found beside the menu.
    QTest::newRow("one entry a line")
        << def + "A,icon.png,./setup.sh,Desc\r\nB , icon.png , setup.sh , \"Desc, long\"\r\n"
        << QStringList();
    // Nine fields on one line: the default picture and two whole entries.
    QTest::newRow("whole menu on one line")
        << QByteArray("default.png,A,icon.png,./setup.sh,Desc,B,icon.png,./setup.sh,Desc")
        << QStringList();
    // Five fields on one line. Counting from column 1, A, icon.png, ./setup.sh and Fast end at
    // column 26, the comma is 27, the blank 28, so small begins at column 29.
    QTest::newRow("fifth field on an entry line")
        << def + "A,icon.png,./setup.sh,Fast, small\r\n"
        << QStringList{"2:1: warning: an unquoted comma cuts this line into 5 fields, which do "
                       "not make whole entries of four, so every later field shifts: put a "
                       "field that holds a comma in double quotes",
                       "2:29: error: the file ends inside entry 2 \"small\": its picture, command "
                       "line and description are missing; the fields were shifted at 2:1" +
                           kStops};
    QTest::newRow("a description missing")
        << def + "A\r\nicon.png\r\n./setup.sh\r\n" + entry("B")
        << QStringList{"7:1: error: picture \"./setup.sh\" of entry 2 \"icon.png\" cannot be "
                       "loaded: Unsupported image format; the name field \"icon.png\" is a "
                       "picture, so a field is missing before it" +
                       kStops};

    // Quotes and bytes that the reader takes differently from what the author likely meant.
    QTest::newRow("unterminated quote")
        << def + entry("A", "icon.png", "./setup.sh", "\"Never closed")
        << QStringList{"5:1: warning: no closing double quote: the field ends at the end of the "
                       "line"};
    // Text after a closing quote is dropped, a quote inside an unquoted field is dropped, and
    // bytes that are not UTF-8 are shown as read with Windows-1252; each is a warning only.
    QTest::newRow("text after the closing quote")
        << def + entry("\"Paint\" Shop")
        << QStringList{"2:1: warning: text after the closing double quote is dropped"};
    QTest::newRow("quote inside an unquoted field")
        << def + entry("A", "icon.png", "./setup.sh --dir \"My Programs\"")
        << QStringList{"4:1: warning: a double quote inside an unquoted field is dropped"};
    QTest::newRow("windows-1252")
        << def + entry("Caf\xe9 \x80")
        << QStringList{u"2:1: warning: bytes that are not valid UTF-8 were read as "
                       u"Windows-1252: \"Caf\u00e9 \u20ac\""_s};
    // Names and descriptions are cut where a character ends; paths and command lines fail.
    QTest::newRow("description too long")
        << def + entry("A", "icon.png", "./setup.sh", QByteArray(9000, 'x'))
        << QStringList{"5:1: warning: the description of entry 1 is longer than 8192 bytes: the "
                       "menu shows its first 8192 bytes"};
    // Text fields over 8192 bytes are cut and only warned about; picture paths and command lines
    // over the limit are errors that stop the menu.
    QTest::newRow("name too long")
        << def + entry(QByteArray(8193, 'n')) + entry("B")
        << QStringList{"2:1: warning: the name of entry 1 is longer than 8192 bytes: the menu "
                       "shows its first 8192 bytes"};
    QTest::newRow("picture path too long")
        << def + entry("A", QByteArray(8193, 'p'))
        << QStringList{"3:1: error: the picture of entry 1 is longer than 8192 bytes, more than "
                       "the menu reads" +
                       kStops};
    // "./setup.sh " is 11 bytes, so adding 8192 more makes 8203, over the 8192-byte limit.
    QTest::newRow("command line too long")
        << def + entry("A", "icon.png", "./setup.sh " + QByteArray(8192, 'c'))
        << QStringList{"4:1: error: the command line of entry 1 is longer than 8192 bytes, more "
                       "than the menu reads" +
                       kStops};
    // The menu reads no more than its limit: a file that goes on past it is cut there.
    const QByteArray whole = def + entry("A");
    QTest::newRow("menu file larger than the limit")
        << whole + QByteArray(menu::kMaxMenuBytes, '\0')
        << QStringList{u"6:%1: error: the menu file cannot be read on from here: the file is "
                       u"larger than 16777216 bytes"_s.arg(menu::kMaxMenuBytes - whole.size() + 1) +
                       kStops};

    // Command lines that the menu loads but INSTALL cannot start.
    QTest::newRow("bare name beside the menu")
        << def + entry("A", "icon.png", "setup.sh -q") << QStringList();
    // sh is found on PATH, which diagnostics keeps by building its StandInPrograms with the rest
    // of PATH.
    QTest::newRow("bare name on PATH")
        << def + entry("A", "icon.png", "sh -c true") << QStringList();
    // A bare name is looked for beside the menu and on PATH; a relative path only in the menu's
    // folder; an absolute path only where it points, so each message names different places.
    QTest::newRow("bare name nowhere")
        << def + entry("A", "icon.png", "no-such-installer --quiet")
        << QStringList{"4:1: warning: program \"no-such-installer\" of entry 1 \"A\" " + shell +
                       ": INSTALL will report Error 900"};
    QTest::newRow("relative path missing")
        << def + entry("A", "icon.png", "./nothing.sh")
        << QStringList{"4:1: warning: program \"./nothing.sh\" of entry 1 \"A\" is not found in "
                       "the menu's folder: INSTALL will report Error 900"};
    QTest::newRow("absolute path missing")
        << def + entry("A", "icon.png", "/nonexistent/setup")
        << QStringList{"4:1: warning: program \"/nonexistent/setup\" of entry 1 \"A\" is not "
                       "found: INSTALL will report Error 900"};
    // As on a stick, where nothing has the permission: the menu starts it through /bin/sh.
    QTest::newRow("not executable") << def + entry("A", "icon.png", "./plain.sh") << QStringList();
    // Without a #! line and with the bit, the script cannot be started and is reported as Error
    // 900; the same text without the bit is opened as a document further down.
    QTest::newRow("script without #!")
        << def + entry("A", "icon.png", "./nohashbang.sh")
        << QStringList{"4:1: warning: program \"./nohashbang.sh\" of entry 1 \"A\" is a text "
                       "file without a #! line: INSTALL will report Error 900"};
    // Documents, folders and web pages are opened by the desktop's opener.
    QTest::newRow("program is a folder, which INSTALL opens")
        << def + entry("A", "icon.png", "./dir") << QStringList();
    QTest::newRow("a text file without the bit, which INSTALL opens")
        << def + entry("A", "icon.png", "notes.txt") << QStringList();
    // An https address is opened without a word; http draws a warning, yet the menu still opens
    // it.
    QTest::newRow("a web page") << def + entry("A", "icon.png", "https://example.org/start")
                                << QStringList();
    QTest::newRow("a web page without encryption")
        << def + entry("A", "icon.png", "http://example.org/start")
        << QStringList{"4:1: warning: the web address \"http://example.org/start\" of entry 1 "
                       "\"A\" is not encrypted (http): anyone on the way can read or change the "
                       "page; write https:// where the site has it"};
    // Named like a shell script but neither runnable nor marked executable: INSTALL opens it, and
    // the warning says so.
    QTest::newRow("a script without #! line and without the bit")
        << def + entry("A", "icon.png", "./nohashbang-plain.sh")
        << QStringList{"4:1: warning: \"./nohashbang-plain.sh\" of entry 1 \"A\" is named as a "
                       "program (shell script), but it is a text file without a #! line and "
                       "has no execute permission: INSTALL opens it as a document instead of "
                       "running it (give a script a #! line)"};
    // A document takes no arguments, so words after it make Error 900.
    QTest::newRow("a document with words after it")
        << def + entry("A", "icon.png", "notes.txt --page 2")
        << QStringList{"4:1: warning: entry 1 \"A\": \"notes.txt\" is a document (plain text "
                       "document), which is opened, not run, and takes no arguments "
                       "(\"--page 2\"): INSTALL will report Error 900"};
    QTest::newRow("empty command line")
        << def + entry("A", "icon.png", "")
        << QStringList{"4:1: warning: entry 1 \"A\" has an empty command line: INSTALL will "
                       "report Error 900"};
    // A command field that names a picture is opened as a document, which hints that the fields
    // are shifted.
    QTest::newRow("command field is a picture")
        << def + entry("A", "icon.png", "icon.png")
        << QStringList{"4:1: warning: the command field of entry 1 \"A\" is the picture "
                       "\"icon.png\", which INSTALL opens as a document: the fields look "
                       "shifted"};
    QTest::newRow("backslash in a command")
        << def + entry("A", "icon.png", "bin\\setup.exe /q")
        << QStringList{"4:1: note: backslash in the path \"bin\\setup.exe\": the menu reads it "
                       "as /, as Windows does; / works on both",
                       "4:1: warning: program \"bin\\setup.exe\" of entry 1 \"A\" is not found "
                       "in the menu's folder: INSTALL will report Error 900"};

    // Installers that INSTALL starts without the execute permission, and ones it cannot start.
    const auto command = [&](const QByteArray& line) { return def + entry("A", "icon.png", line); };
    const auto program = [](const QString& name, const QString& outcome) {
        return u"program \"%1\" of entry 1 \"A\" %2"_s.arg(name, outcome);
    };
    const QString error900 = u": INSTALL will report Error 900"_s;
    // %1 is the script's name and %2 the program that reads it: sh when INSTALL hands the script
    // to sh, or the interpreter named in the command line.
    const QString crlf =
        u"4:1: warning: script \"%1\" of entry 1 \"A\" has lines that end in CR LF "
        u"(written on Windows), and %2 reads the CR as part of each line: save "
        u"it with LF line ends"_s;
    QTest::newRow("CRLF #! line without the bit")
        << command("./crlf.sh") << QStringList{crlf.arg(u"crlf.sh"_s, u"sh"_s)};
    // Nothing on a stick or a disc has the execute permission, and the menu copes: no news.
    QTest::newRow("#!/usr/bin/env sh without the bit")
        << command("./env.sh --quiet") << QStringList();
    // ELF without the bit, given -c true: started anyway, no diagnostic.
    QTest::newRow("ELF without the bit") << command("./program -c true") << QStringList();
    // With the bit, the kernel takes the #! line with its CR, so the interpreter "/bin/sh\r" is
    // not found and the outcome is Error 900.
    QTest::newRow("CRLF #! line with the bit")
        << command("./crlf-x.sh")
        << QStringList{"4:1: warning: " +
                       program("./crlf-x.sh", "has a #! line that ends in CR (written on "
                                              "Windows), so the kernel looks for the "
                                              "interpreter \"/bin/sh\\r\", which does not "
                                              "exist") +
                       error900};
    // Here env starts and gets "sh\r", so INSTALL does start it and no Error 900 follows; the
    // script fails at once.
    QTest::newRow("CRLF #!/usr/bin/env sh with the bit")
        << command("./env-crlf-x.sh")
        << QStringList{"4:1: warning: " + program("./env-crlf-x.sh",
                                                  "has a #! line that ends in CR (written on "
                                                  "Windows), so its interpreter gets the argument "
                                                  "\"sh\\r\": INSTALL starts it, and it fails "
                                                  "at once")};
    QTest::newRow("interpreter missing")
        << command("./nointerpreter.sh")
        << QStringList{"4:1: warning: " +
                       program("./nointerpreter.sh", "names the interpreter \"/nonexistent/sh\" "
                                                     "in its #! line, which does not exist") +
                       error900};
    // setup.exe from furnish, the 64-byte MZ file, reported on Linux as a Windows program.
    QTest::newRow("Windows program")
        << command("setup.exe /S")
        << QStringList{"4:1: warning: " +
                       program("setup.exe", "is a Windows program, which cannot run here") +
                       error900};
    QTest::newRow("ELF of another machine")
        << command("./foreign")
        << QStringList{
               "4:1: warning: " +
               program("./foreign", "is a program for another kind of computer (" +
                                        (nativeMachine() == 183 ? u"x86-64"_s : u"ARM (64-bit)"_s) +
                                        "), which cannot run here") +
               error900};
    // The FIFO has its execute bit, but only a regular file can be started.
    QTest::newRow("executable FIFO")
        << command("./fifo")
        << QStringList{"4:1: warning: " + program("./fifo", "is not a regular file") + error900};
    // With the bit and 3000 bytes, the header is whole, so INSTALL starts it and it fails at once.
    // The 100-byte file is cut inside its header and the outcome is Error 900.
    QTest::newRow("truncated ELF")
        << command("./truncated")
        << QStringList{"4:1: warning: " + program("./truncated",
                                                  "is cut short (the file ends after 3000 bytes, "
                                                  "before the program does): INSTALL starts it, "
                                                  "and it fails at once")};
    QTest::newRow("ELF cut inside its header")
        << command("./header-only")
        << QStringList{"4:1: warning: " +
                       program("./header-only", "is cut short (the file ends after 100 bytes, "
                                                "before the program does)") +
                       error900};

    // The same 3000 bytes without the bit end in Error 900, unlike the executable copy above.
    QTest::newRow("ELF cut short, without the bit")
        << command("./truncated-plain")
        << QStringList{"4:1: warning: " +
                       program("./truncated-plain", "is cut short (the file ends after 3000 "
                                                    "bytes, before the program does)") +
                       error900};
    QTest::newRow("ELF in 32 bits for this machine")
        << command("./x32")
        << QStringList{
               "4:1: warning: " +
               program("./x32", "is a program for another kind of computer (" +
                                    (nativeMachine() == 183 ? u"ARM (64-bit)"_s : u"x86-64"_s) +
                                    ", 32-bit), which cannot run here") +
               error900};
    // The interpreter chain of self.sh leads back to itself, which the check reports as too many
    // scripts in a row or a loop.
    QTest::newRow("executable script that is its own interpreter")
        << command("./self.sh")
        << QStringList{"4:1: warning: " +
                       program("./self.sh", "names the interpreter \"./self.sh\" in its #! line, "
                                            "which is a script whose interpreters run on for "
                                            "more than 5 scripts in a row (or round in a loop)") +
                       error900};
    QTest::newRow("ELF whose dynamic loader is a script")
        << command("./script-loader")
        << QStringList{"4:1: warning: " +
                       program("./script-loader", "names \"./setup.sh\" as its dynamic loader, "
                                                  "which is not a program of this computer") +
                       error900};
    QTest::newRow("ELF whose first loader is empty")
        << command("./empty-loader")
        << QStringList{"4:1: warning: " +
                       program("./empty-loader", "is a damaged program (the name of its dynamic "
                                                 "loader is empty)") +
                       error900};

    // Paths written on Windows: \ read as /, letter case matched where one entry matches.
    QTest::newRow("picture written on Windows")
        << def + entry("A", "pics\\atlas.png")
        << QStringList{"3:1: note: backslash in the path \"pics\\atlas.png\": the menu reads it "
                       "as /, as Windows does; / works on both",
                       "3:1: note: \"pics\\atlas.png\" is found as \"Pics/Atlas.png\", whose "
                       "letter case differs"};
    // A match in another case is only a note when exactly one file matches; the default picture
    // follows the same rule.
    QTest::newRow("picture in another case")
        << def + entry("A", "PICS/ATLAS.PNG")
        << QStringList{"3:1: note: \"PICS/ATLAS.PNG\" is found as \"Pics/Atlas.png\", whose "
                       "letter case differs"};
    QTest::newRow("default picture in another case")
        << "Default.PNG\r\n" + entry("A")
        << QStringList{"1:1: note: \"Default.PNG\" is found as \"default.png\", whose letter "
                       "case differs"};
    // twin.PNG matches both Twin.png and TWIN.png in another case, so nothing is chosen and the
    // picture is missing.
    QTest::newRow("two files match in another case")
        << def + entry("A", "twin.PNG")
        << QStringList{"3:1: error: picture \"twin.PNG\" of entry 1 \"A\" cannot be loaded: No "
                       "such file or directory" +
                       kStops};
    // A name that exists exactly as written is used, whatever other names match in another case.
    QTest::newRow("what exists as written wins") << def + entry("A", "Twin.png") << QStringList();
    // Both rules at once: backslashes read as /, then Setup/Install.SH matched in another case.
    QTest::newRow("program written on Windows")
        << command(".\\setup\\install.sh /q")
        << QStringList{"4:1: note: backslash in the path \".\\setup\\install.sh\": the menu "
                       "reads it as /, as Windows does; / works on both",
                       "4:1: note: \".\\setup\\install.sh\" is found as \"./Setup/Install.SH\", "
                       "whose letter case differs"};

    QTest::newRow("too many entries")
        << entries(257)
        << QStringList{"1026:1: error: entry 257 \"Program 256\" is one too many: the menu holds "
                       "256 entries at the most" +
                       kStops};
}

void TestCheck::diagnostics() {
    QFETCH(QByteArray, menu);
    QFETCH(QStringList, expected);
    // Whether the machine has an opener or not, the check finds one.
    const StandInPrograms opener;
    opener.add(u"xdg-open"_s, {});
    MenuFolder folder;
    furnish(folder);
    folder.menu(menu);

    // The menu file is given by its full path, so its folder is where pictures and commands are
    // looked up.
    const check::CheckResult result = check::checkMenu(folder.path("arun.txt"));

    QCOMPARE(describe(result), expected);
    // Every expected line names its severity, so the expected exit status follows from the text: 2
    // with any error, 1 with any warning, 0 with notes or nothing.
    const bool errors = expected.join(u'\n').contains(u"error: "_s);
    const bool warnings = expected.join(u'\n').contains(u"warning: "_s);
    QCOMPARE(result.exitStatus(), errors ? 2 : warnings ? 1 : 0);
}

void TestCheck::openFailure_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("directory") << "directory"
                               << "is a directory";
    // Two files whose names differ only in letter case both match arun.txt, so neither is opened.
    QTest::newRow("two names in another letter case")
        << "two names"
        << "\"ARUN.TXT\" and \"Arun.txt\" both match it in another letter case, and nothing "
           "chooses between them";
}

void TestCheck::openFailure() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    MenuFolder folder;
    // A folder where the menu file should be fails with "is a directory"; the row "missing"
    // creates nothing.
    if (kind == "directory")
        QVERIFY(QDir(folder.path(".")).mkdir("arun.txt"));
    if (kind == "two names") {
        folder.file("ARUN.TXT", "default.png\r\n");
        folder.file("Arun.txt", "default.png\r\n");
    }

    const check::CheckResult result = check::checkMenu(folder.path("arun.txt"));

    // Failing to open the file is the one diagnostic, without a place, and the menu's own Error
    // 300 is named.
    QCOMPARE(describe(result), QStringList{"error: cannot open the menu file: " + reason +
                                           " (the menu reports Error 300)"});
    QCOMPARE(result.exitStatus(), 2);
    // When the file cannot be opened, no default picture is found either.
    QVERIFY(!result.defaultPicture);
}

void TestCheck::entriesAndWhereTheyBegin() {
    MenuFolder folder;
    furnish(folder);
    // The lines end in LF, CR LF and a lone CR, and the last has no line end at all. The default
    // picture has two leading blanks and icon.png a leading tab, all trimmed.
    folder.menu("  default.png\n"
                "\"Alpha, the first\",icon.png,./setup.sh --yes,\"Alpha, does things\"\n"
                "Beta\n"
                "\ticon.png\r\n"
                "setup.sh\r"
                "Beta desc");

    const check::CheckResult result = check::checkMenu(folder.path("arun.txt"));

    QCOMPARE(describe(result), QStringList());
    QVERIFY(result.defaultPicture);
    QCOMPARE(result.defaultPicture->value, u"default.png"_s);
    // Columns count bytes from 1, and the two blanks put default.png at column 3.
    QCOMPARE(result.defaultPicture->column, 3);
    QCOMPARE(result.entries.size(), 2);
    const auto where = [](const menu::MenuField& f) {
        return u"%1 %2:%3"_s.arg(f.value).arg(f.line).arg(f.column);
    };
    const check::Entry& alpha = result.entries.at(0);
    QCOMPARE(alpha.number, 1);
    // A quoted field starts at its opening quote. "Alpha, the first" fills columns 1 to 18 and a
    // comma 19, so icon.png is at 20, the command at 29 and the quoted description at 46.
    QCOMPARE(QStringList({where(alpha.name), where(alpha.picture), where(alpha.command),
                          where(alpha.description)}),
             QStringList({"Alpha, the first 2:1", "icon.png 2:20", "./setup.sh --yes 2:29",
                          "Alpha, does things 2:46"}));
    const check::Entry& beta = result.entries.at(1);
    QCOMPARE(QStringList({where(beta.name), where(beta.picture), where(beta.command),
                          where(beta.description)}),
             QStringList({"Beta 3:1", "icon.png 4:2", "setup.sh 5:1", "Beta desc 6:1"}));

    // The listing names the file as the user gave it and puts everything in file order.
    const QStringList lines = check::reportLines(result, u"menu/arun.txt"_s);
    // The default picture, then a note for each entry naming every field's place and how INSTALL
    // starts it, then the summary. Every line begins with the file's name as it was given.
    QCOMPARE(lines,
             QStringList({"menu/arun.txt:1:3: note: default picture \"default.png\"",
                          "menu/arun.txt:2:1: note: entry 1 \"Alpha, the first\": picture "
                          "\"icon.png\" (2:20), command \"./setup.sh --yes\" (2:29), description "
                          "\"Alpha, does things\" (2:46); INSTALL starts it in a terminal window "
                          "(it is a script)",
                          "menu/arun.txt:3:1: note: entry 2 \"Beta\": picture \"icon.png\" (4:2), "
                          "command \"setup.sh\" (5:1), description \"Beta desc\" (6:1); INSTALL "
                          "starts it in a terminal window (it is a script)",
                          "2 entries, 0 errors, 0 warnings"}));
}

void TestCheck::menuFileFor_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    // An empty argument means arun.txt, a folder means the menu file in it, and a file or a
    // missing path is taken as given.
    QTest::newRow("nothing") << ""
                             << "arun.txt";
    QTest::newRow("folder") << "sub"
                            << "sub/arun.txt";
    QTest::newRow("folder with slash") << "sub/"
                                       << "sub/arun.txt";
    QTest::newRow("file") << "sub/menu.txt"
                          << "sub/menu.txt";
    QTest::newRow("missing") << "gone"
                             << "gone";
    // The file that the menu on Linux reads first.
    QTest::newRow("folder with the system's own menu file") << "own"
                                                            << "own/arun-linux.txt";
    QTest::newRow("folder with the other system's menu file") << "other"
                                                              << "other/arun.txt";
}

void TestCheck::menuFileFor() {
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    MenuFolder folder;
    // sub is made in the current folder, where menuFileFor resolves the relative arguments of the
    // rows.
    QVERIFY(QDir().mkdir("sub"));
    folder.file("sub/menu.txt", "default.png\n");
    for (const char* name :
         {"own/arun.txt", "own/arun-linux.txt", "other/arun.txt", "other/arun-windows.txt"}) {
        QVERIFY(QDir().mkpath(QFileInfo(QString::fromLatin1(name)).path()));
        folder.file(QString::fromLatin1(name), "default.png\n");
    }
    QCOMPARE(check::menuFileFor(argument), expected);
}

// What a shell or an interpreter would do with a command line, and INSTALL does not. A script
// given to an interpreter that is missing is an error although the menu loads: INSTALL cannot
// tell, and the interpreter starts and fails at once.
void TestCheck::installerTraps_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QStringList>("expected");

    const auto command = [](const QByteArray& line) {
        return "default.png\r\n" + entry("A", "icon.png", line);
    };
    const QString crlf =
        u"4:1: warning: script \"%1\" of entry 1 \"A\" has lines that end in CR LF "
        u"(written on Windows), and %2 reads the CR as part of each line: save "
        u"it with LF line ends"_s;
    // An interpreter named in the command line starts whatever script it is given.
    QTest::newRow("script given to sh is missing")
        << command("sh ./missing.sh")
        << QStringList{"4:1: error: script \"./missing.sh\" that the command line of entry 1 "
                       "\"A\" gives to sh is not found in the menu's folder: sh starts and fails "
                       "at once"};
    // The interpreter may be given by full path and with options before the script; the script is
    // still looked for in the menu's folder.
    QTest::newRow("script given to python3 is missing")
        << command("/usr/bin/python3 -u nothing.py")
        << QStringList{"4:1: error: script \"nothing.py\" that the command line of entry 1 "
                       "\"A\" gives to python3 is not found in the menu's folder: python3 starts "
                       "and fails at once"};
    // An existing script passes, and with -c the next word is code, not a script file, so
    // ./missing.sh is not looked for.
    QTest::newRow("script given to sh") << command("sh ./plain.sh --quiet") << QStringList();
    QTest::newRow("code given to sh") << command("sh -c ./missing.sh") << QStringList();
    // Options read as each interpreter reads them: the word an option takes is not the script.
    QTest::newRow("sh -o errexit") << command("sh -o errexit ./plain.sh") << QStringList();
    QTest::newRow("bash -e, with arguments")
        << command("bash -e ./plain.sh --quiet") << QStringList();
    QTest::newRow("bash -ec: code in a cluster")
        << command("bash -ec ./missing.sh") << QStringList();
    QTest::newRow("python3 -W ignore") << command("python3 -W ignore ./plain.sh") << QStringList();
    QTest::newRow("python3 -mpip: a module") << command("python3 -mpip install x") << QStringList();
    // -Wignore carries its word in the same argument, and -u takes none, so ./nothing.py is the
    // script and missing.
    QTest::newRow("python3 -Wignore, missing")
        << command("python3 -Wignore -u ./nothing.py")
        << QStringList{"4:1: error: script \"./nothing.py\" that the command line of entry 1 "
                       "\"A\" gives to python3 is not found in the menu's folder: python3 starts "
                       "and fails at once"};
    // After an option that the check does not know, the script may be that option's word.
    QTest::newRow("an unknown option, then a missing file")
        << command("perl --frobnicate ./nothing.pl")
        << QStringList{"4:1: warning: \"./nothing.pl\" may be the script that the command line "
                       "of entry 1 \"A\" gives to perl, and it is not found in the menu's "
                       "folder: if it is, perl starts and fails at once"};
    QTest::newRow("CRLF script given to bash")
        << command("bash crlf.sh") << QStringList{crlf.arg(u"crlf.sh"_s, u"bash"_s)};
    // bash gets the CR LF warning for crlf.sh, while python3 with crlf.py gets none.
    QTest::newRow("CRLF script given to python3") << command("python3 crlf.py") << QStringList();
    // No shell reads the command line: what one would expand is passed as typed.
    QTest::newRow("~ in an argument")
        << command("./setup.sh --prefix ~/x")
        << QStringList{"4:1: warning: the command line of entry 1 \"A\" passes \"~/x\" as typed: "
                       "no shell starts installers, so ~, $ and * are not expanded (write the "
                       "path out, or have a script do it)"};
    // Reported are $ at the start, ${...} after =, ~ after = and a *. a~b and a trailing $ draw
    // nothing, since they are not in the expected list.
    QTest::newRow("$HOME, ${VAR}, ~ after = and *")
        << command("./setup.sh $HOME/x --to=${VAR} --home=~ *.txt a~b 5$")
        << QStringList{"4:1: warning: the command line of entry 1 \"A\" passes \"$HOME/x\", "
                       "\"--to=${VAR}\", \"--home=~\", \"*.txt\" as typed: no shell starts "
                       "installers, so ~, $ and * are not expanded (write the path out, or have a "
                       "script do it)"};
}

void TestCheck::installerTraps() {
    // The same body as diagnostics: installerTraps_data declares the same two columns, so its
    // QFETCH reads the rows of this test.
    diagnostics();
}

// Every menu of the table, checked and loaded: the check has errors exactly when the menu
// reports, and a menu without errors loads the entries that the check lists.
void TestCheck::agreesWithTheMenu_data() {
    // The rows of diagnostics_data; this test fetches only the menu column.
    diagnostics_data();
}

void TestCheck::agreesWithTheMenu() {
    QFETCH(QByteArray, menu);
    MenuFolder folder;
    furnish(folder);
    folder.menu(menu);
    // Created before Form_Load so that the reports the menu makes while loading land in recorder.
    ReportRecorder recorder;

    const check::CheckResult result = check::checkMenu(folder.path("arun.txt"));
    Form1 form;
    // Loads the menu file of the current folder, as the menu does at start-up.
    Form_Load(form);

    // Without errors, the menu reports nothing and holds the same entries in the same order, field
    // by field.
    if (result.errorCount() == 0) {
        QCOMPARE(recorder.reports, QStringList());
        QCOMPARE(int(form.state.numprogs), int(result.entries.size()));
        for (const check::Entry& entry : result.entries) {
            // Entry numbers count from 1, the menu's arrays from 0.
            const auto slot = size_t(entry.number - 1);
            QCOMPARE(form.state.progname[slot], entry.name.value);
            QCOMPARE(form.state.progpic[slot], entry.picture.value);
            QCOMPARE(form.state.progcmd[slot], entry.command.value);
            QCOMPARE(form.state.progdesc[slot], entry.description.value);
        }
    } else {
        // With any error, the menu reports Error 500 and keeps no entries at all.
        QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
        QCOMPARE(int(form.state.numprogs), 0);
        // The menu reports the error at which the check says that it stops: at the same place,
        // in the same words, which the check may follow with hints.
        const auto stop =
            std::find_if(result.diagnostics.cbegin(), result.diagnostics.cend(),
                         [](const check::Diagnostic& d) { return d.message.endsWith(kStops); });
        // Some diagnostic must carry kStops whenever there is an error, or the check and the menu
        // disagree.
        QVERIFY(stop != result.diagnostics.cend());
        // Rebuilt in the form of the menu's report, with the place and message but without kStops,
        // so that the hints the check adds after the menu's words are allowed.
        const QString checked = u"arun.txt:%1:%2: error: %3"_s.arg(stop->line)
                                    .arg(stop->column)
                                    .arg(stop->message.chopped(kStops.size()));
        // Only the first line of the menu's first report details is compared; an empty list gives
        // an empty string, which any text starts with.
        const QString reported = recorder.details.value(0).section(u'\n', 0, 0);
        QVERIFY2(checked.startsWith(reported), qPrintable(checked + u" / "_s + reported));
    }
}

// A disc made on Windows names its menu ARUN.TXT: the checker finds it where the menu does.
void TestCheck::menuFileInAnotherCase() {
    MenuFolder folder;
    furnish(folder);
    // Only ARUN.TXT exists; no arun.txt is written.
    folder.file("ARUN.TXT", "default.png\r\n" + entry("A"));
    ReportRecorder recorder;

    // With an empty argument the result names the file that exists, ARUN.TXT, the same file the
    // menu opens.
    const QString path = check::menuFileFor(QString());
    const check::CheckResult result = check::checkMenu(path);
    Form1 form;
    Form_Load(form);

    QCOMPARE(path, u"ARUN.TXT"_s);
    QCOMPARE(describe(result), QStringList());
    QCOMPARE(result.entries.size(), 1);
    // Given a folder, the result keeps the folder as passed and adds the name found.
    QCOMPARE(check::menuFileFor(folder.path(".")), folder.path("./ARUN.TXT"));
    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), 1);
}

// A menu in a folder named in an older encoding (é as the one byte 0xE9), which is not valid
// UTF-8: its name must never become text and back, or every path in it names another folder.
void TestCheck::folderNamedInLatin1() {
    MenuFolder folder;
    const Latin1Folder latin1Folder;
    QVERIFY(!latin1Folder.path().isEmpty());
    // The working folder becomes the one named in bytes that are not UTF-8, so every name below
    // can stay relative.
    QCOMPARE(::chdir(latin1Folder.path().constData()), 0);
    // Relative names only: the folder's own name never passes through a QString.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(u"icon.png"_s));
    writeFile(u"setup.sh"_s, "#!/bin/sh\nexit 0\n");
    // setup.sh gets read and execute for its owner alone; plain.sh, used by entry B, gets no
    // execute bit.
    QVERIFY(QFile::setPermissions(u"setup.sh"_s, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    writeFile(u"plain.sh"_s, "#!/bin/sh\nexit 0\n");
    // The default picture here is icon.png, since no default.png is made in this folder.
    writeFile(u"arun.txt"_s, "icon.png\r\n" + entry("A") + entry("B", "icon.png", "plain.sh"));
    ReportRecorder recorder;

    // menuFileFor with an empty argument, checked from inside the folder, as the menu itself reads
    // it.
    const check::CheckResult result = check::checkMenu(check::menuFileFor(QString()));
    Form1 form;
    Form_Load(form);

    // Both programs are found there, the one without execute permission too.
    QCOMPARE(describe(result), QStringList());
    QCOMPARE(result.entries.size(), 2);
    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), 2);
}

void TestCheck::executable_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output"); // "<menu>" stands for the menu file's path

    const QByteArray def = "default.png\r\n";
    // Given the folder, the checker lists the file it found. setup.sh is a script, so the note
    // says INSTALL starts it in a terminal window.
    QTest::newRow("clean, folder given")
        << def + entry("A") << QStringList{"<folder>"} << 0
        << QStringList{"<menu>:1:1: note: default picture \"default.png\"",
                       "<menu>:2:1: note: entry 1 \"A\": picture \"icon.png\" (3:1), command "
                       "\"./setup.sh\" (4:1), description \"Does things.\" (5:1); INSTALL "
                       "starts it in a terminal window (it is a script)",
                       "1 entry, 0 errors, 0 warnings"};
    // Two warnings and no error give exit status 1. An entry whose program is missing gets no note
    // on how INSTALL starts it.
    QTest::newRow("warnings, file given")
        << "nothing.png\r\n" + entry("A", "icon.png", "./nothing.sh") << QStringList{"<menu>"} << 1
        << QStringList{"<menu>:1:1: note: default picture \"nothing.png\"",
                       "<menu>:1:1: warning: default picture \"nothing.png\" cannot be loaded: "
                       "No such file or directory; the menu skips it and shows no preview",
                       "<menu>:2:1: note: entry 1 \"A\": picture \"icon.png\" (3:1), command "
                       "\"./nothing.sh\" (4:1), description \"Does things.\" (5:1)",
                       "<menu>:4:1: warning: program \"./nothing.sh\" of entry 1 \"A\" is not "
                       "found in the menu's folder: INSTALL will report Error 900",
                       "1 entry, 0 errors, 2 warnings"};
    // A file that ends inside an entry lists no entry and exits with 2.
    QTest::newRow("errors")
        << def + "A\r\n"
        << QStringList{"<folder>"} << 2
        << QStringList{"<menu>:1:1: note: default picture \"default.png\"",
                       "<menu>:2:1: error: the file ends inside entry 1 \"A\": its picture, "
                       "command line and description are missing" +
                           kStops,
                       "0 entries, 1 error, 0 warnings"};
    // The path of a file that does not exist is echoed back as it was given, with no line and
    // column.
    QTest::newRow("no menu file")
        << QByteArray() << QStringList{"<folder>/missing.txt"} << 2
        << QStringList{"<folder>/missing.txt: error: cannot open the menu file: No such file or "
                       "directory (the menu reports Error 300)",
                       "0 entries, 1 error, 0 warnings"};
    // --version prints one line and exits with 0.
    QTest::newRow("version") << def << QStringList{"--version"} << 0
                             << QStringList{"tavelin-check 1.0"};
    // Two file arguments or an unknown option are refused: exit status 2, nothing on standard
    // output, a message on standard error.
    QTest::newRow("two files") << def << QStringList{"a", "b"} << 2 << QStringList();
    QTest::newRow("unknown option") << def << QStringList{"--strict"} << 2 << QStringList();
}

// The real program, started from outside the menu's folder: the menu's pictures and programs
// are still taken from its own folder.
void TestCheck::executable() {
    // Rows whose menu column is empty still write an empty arun.txt; the "no menu file" row names
    // another file.
    QFETCH(QByteArray, menu);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    MenuFolder folder;
    furnish(folder);
    folder.menu(menu);
    expectChecker(folder.path("arun.txt"), arguments, status, output);
}

void TestCheck::executableJson() {
    MenuFolder folder;
    furnish(folder);
    // A Windows program that cannot start on Linux gives one warning, and a missing picture for
    // entry 2 gives one error.
    folder.menu("default.png\r\n" + entry("A", "icon.png", "./setup.exe") + entry("B", "gone.png"));

    QProcess process;
    // No file argument, so the checker must find arun.txt in its working folder, the menu's.
    process.setWorkingDirectory(folder.path("."));
    process.start(QStringLiteral(TAVELIN_CHECK_BINARY), {u"--json"_s});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);

    QJsonParseError error;
    const QJsonObject report =
        QJsonDocument::fromJson(process.readAllStandardOutput(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The file is named as found, relative to the working folder.
    QCOMPARE(report.value("file").toString(), u"arun.txt"_s);
    QCOMPARE(report.value("defaultPicture").toObject(),
             QJsonObject({{"value", "default.png"}, {"line", 1}, {"column", 1}}));
    QCOMPARE(report.value("summary").toObject(),
             QJsonObject({{"entries", 2}, {"errors", 1}, {"warnings", 1}}));
    QCOMPARE(report.value("exitStatus").toInt(), 2);

    const QJsonArray entries = report.value("entries").toArray();
    QCOMPARE(entries.size(), 2);
    // How INSTALL starts each entry: the first it cannot start at all.
    QVERIFY(entries.at(0).toObject().value("starts").isNull());
    const QJsonObject second = entries.at(1).toObject();
    QCOMPARE(second.value("number").toInt(), 2);
    QCOMPARE(second.value("starts").toObject(),
             QJsonObject({{"in", "terminal"}, {"reason", "it is a script"}}));
    QCOMPARE(second.value("picture").toObject(),
             QJsonObject({{"value", "gone.png"}, {"line", 7}, {"column", 1}}));
    QCOMPARE(second.value("description").toObject().value("value").toString(), u"Does things."_s);

    const QJsonArray diagnostics = report.value("diagnostics").toArray();
    QCOMPARE(diagnostics.size(), 2);
    QCOMPARE(diagnostics.at(0).toObject().value("severity").toString(), u"warning"_s);
    QCOMPARE(diagnostics.at(0).toObject().value("line").toInt(), 4);
    const QJsonObject failure = diagnostics.at(1).toObject();
    QCOMPARE(failure.value("severity").toString(), u"error"_s);
    QCOMPARE(failure.value("line").toInt(), 7);
    QCOMPARE(failure.value("column").toInt(), 1);
    QCOMPARE(failure.value("message").toString(),
             u"picture \"gone.png\" of entry 2 \"B\" cannot be loaded: No such file or "
             "directory"_s +
                 kStops);
}

void TestCheck::controlCharactersShowAsEscapes_data() {
    QTest::addColumn<QByteArray>("character");
    QTest::addColumn<QString>("shown");

    // Each row puts raw bytes into both a name and a picture path, with the escaped text the
    // listing must show in their place.
    QTest::newRow("escape sequence that erases the line")
        << "\x1b[2K\x1b[1A"_ba << u"\\x1b[2K\\x1b[1A"_s;
    QTest::newRow("bell") << "\x07"_ba << u"\\x07"_s;
    QTest::newRow("backspace") << "\x08"_ba << u"\\x08"_s;
    QTest::newRow("tab") << "\t"_ba << u"\\t"_s;
    QTest::newRow("delete") << "\x7f"_ba << u"\\x7f"_s;
    QTest::newRow("C1 control sequence introducer") << "\xc2\x9b"_ba << u"\\u009b"_s;
    QTest::newRow("C1 control in Windows-1252") << "\x81"_ba << u"\\u0081"_s;
    QTest::newRow("line separator") << "\xe2\x80\xa8"_ba << u"\\u2028"_s;
    QTest::newRow("right-to-left override") << "\xe2\x80\xae"_ba << u"\\u202e"_s;
}

void TestCheck::controlCharactersShowAsEscapes() {
    // The text output goes to a terminal: what a menu holds must not act on it. A name and a
    // missing picture both end up in the lines.
    QFETCH(QByteArray, character);
    QFETCH(QString, shown);
    MenuFolder folder;
    furnish(folder);
    // The picture path with the character is missing, so the error quotes both the path and the
    // entry's name; entry Next keeps the menu from ending inside an entry.
    folder.menu("default.png\r\n" + entry("A" + character + "B", "x" + character + ".png") +
                entry("Next"));

    const check::CheckResult result = check::checkMenu(folder.path("arun.txt"));
    const QStringList lines = check::reportLines(result, u"arun.txt"_s);

    // The one error is the missing picture, since Next keeps the entry count whole.
    QVERIFY(result.errorCount() == 1);
    const QString error = lines.filter(u": error: "_s).value(0);
    QVERIFY2(error.contains(u"\"x"_s + shown + u".png\""_s), qPrintable(error));
    QVERIFY2(error.contains(u"\"A"_s + shown + u"B\""_s), qPrintable(error));
    // Every character of every line is checked, not just the error, so a raw control left anywhere
    // in the listing fails.
    for (const QString& line : lines) {
        for (const QChar c : line) {
            QVERIFY2(c.category() != QChar::Other_Control &&
                         c.category() != QChar::Separator_Line && c != u'\u202e',
                     qPrintable(line));
        }
    }
}

// The folder's name, é as the one byte 0xE9, reaches the checker as bytes that are not valid
// UTF-8; given as a folder or as the menu file in it, it is still the folder checked.
void TestCheck::executableGivenALatin1Folder() {
    // folder gives the parent in which the Latin-1 folder is made; after the menu is written the
    // process goes back up, so the folder is named by the argument below.
    MenuFolder folder;
    const Latin1Folder latin1Folder;
    QVERIFY(!latin1Folder.path().isEmpty());
    QCOMPARE(::chdir(latin1Folder.path().constData()), 0);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(u"icon.png"_s));
    QFile menu(u"arun.txt"_s);
    QVERIFY(menu.open(QIODevice::WriteOnly));
    // The entry runs sh -c true, found on PATH, so the only possible findings come from finding
    // the folder.
    menu.write("icon.png\r\n" + entry("A", "icon.png", "sh -c true"));
    menu.close();
    QCOMPARE(::chdir(".."), 0);

    // The folder itself, the folder with a trailing slash, and the menu file in it; printf in the
    // shell turns each backslash escape into a raw byte.
    for (const char* argument : {"caf\\351", "caf\\351/", "caf\\351/arun.txt"}) {
        QProcess process;
        process.setWorkingDirectory(folder.path(u"."_s));
        // Only a shell hands a program an argument that is not valid UTF-8: QProcess encodes
        // its arguments from text.
        process.start(u"/bin/sh"_s,
                      {u"-c"_s, u"exec \"$0\" \"$(printf '%1')\""_s.arg(QLatin1String(argument)),
                       QStringLiteral(TAVELIN_CHECK_BINARY)});
        QVERIFY(process.waitForFinished(30000));
        const QByteArray output = process.readAllStandardOutput();
        // The summary line proves that the menu was found and read, with its one entry.
        QVERIFY2(output.endsWith("\n1 entry, 0 errors, 0 warnings\n"), output.constData());
        QCOMPARE(process.exitCode(), 0);
    }
}

// Names and paths are text, never a format: a "%1" in them is shown as it is.
void TestCheck::percentSignsStayAsWritten() {
    MenuFolder folder;
    // A folder whose name holds %1, so that any use of paths as a QString::arg format would change
    // them.
    QVERIFY(QDir(folder.path(".")).mkdir("a%1b"));
    furnish(folder);
    // The icon copied into the folder is the one the menu names as default picture and entry
    // picture.
    QFile::copy(folder.path("icon.png"), folder.path("a%1b/icon.png"));
    QList<MenuEntryText> entries;
    // 257 entries, one more than the menu holds, so the listing has both an error about a name and
    // warnings about paths, each full of percent signs.
    for (int i = 0; i < 257; ++i)
        entries.append({"%1%2", "icon.png", "./gone%1", "Does things."});
    folder.file("a%1b/arun.txt", menuText("icon.png", entries));

    const check::CheckResult result = check::checkMenu(folder.path("a%1b/arun.txt"));
    const QStringList lines = check::reportLines(result, u"a%1b/arun.txt"_s);

    // More than two lines must be listed before the last one, the summary, is set aside.
    QVERIFY(lines.size() > 2);
    // Every line but the summary starts with the file as given; the summary names no file.
    for (const QString& line : lines.first(lines.size() - 1))
        QVERIFY2(line.startsWith(u"a%1b/arun.txt:"_s), qPrintable(line));
    QVERIFY2(lines.contains(u"a%1b/arun.txt:1026:1: error: entry 257 \"%1%2\" is one too many: "
                            "the menu holds 256 entries at the most (the menu stops here: Error "
                            "500)"_s),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.contains(u"a%1b/arun.txt:4:1: warning: program \"./gone%1\" of entry 1 "
                            "\"%1%2\" is not found in the menu's folder: INSTALL will report "
                            "Error 900"_s),
             qPrintable(lines.join(u'\n')));
}

// The listing and the JSON say of each entry whether INSTALL runs it or opens it, and what it
// opens: a document of its type, a folder, a web page; with no opener on the machine, that
// INSTALL will report Error 900.
void TestCheck::namesWhatIsOpened_data() {
    // note is how the entry's listing line ends, and starts is the JSON value expected for the
    // entry's "starts".
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("openerOnPath");
    QTest::addColumn<QString>("note"); // how the entry's note ends; empty: no start
    QTest::addColumn<QJsonValue>("starts");
    QTest::addColumn<QStringList>("expected"); // the diagnostics

    // An object for something the opener opens; type is added only when a document's kind is
    // known.
    const auto opens = [](const QString& kind, const QString& type = {}) {
        QJsonObject starts{
            {u"in"_s, u"opener"_s}, {u"opens"_s, kind}, {u"reason"_s, u"xdg-open opens it"_s}};
        if (!type.isEmpty())
            starts.insert(u"type"_s, type);
        return QJsonValue(starts);
    };
    QTest::newRow("a PDF") << QByteArray("manual.pdf") << true
                           << "INSTALL opens it with xdg-open: a document (PDF document)"
                           << opens(u"document"_s, u"PDF document"_s) << QStringList();
    QTest::newRow("a folder") << QByteArray("dir") << true
                              << "INSTALL opens it with xdg-open: a folder" << opens(u"folder"_s)
                              << QStringList();
    QTest::newRow("a web page") << QByteArray("https://example.org") << true
                                << "INSTALL opens it with xdg-open: a web page"
                                << opens(u"web page"_s) << QStringList();
    QTest::newRow("a mail address") << QByteArray("mailto:help@example.org") << true
                                    << "INSTALL opens it with xdg-open: a mail address"
                                    << opens(u"mail address"_s) << QStringList();
    // An ELF copy named .pdf is started as a program, since its content and not its extension
    // decides. Linking no display library is why it runs in a terminal.
    QTest::newRow("a program named as a document")
        << QByteArray("./program.pdf") << true
        << "INSTALL starts it in a terminal window (it links no display library)"
        << QJsonValue(QJsonObject{{u"in"_s, u"terminal"_s},
                                  {u"reason"_s, u"it links no display library"_s}})
        << QStringList();
    // With no opener on PATH, a document is only a note: no start, no JSON value, and exit status
    // 0.
    QTest::newRow("no opener") << QByteArray("manual.pdf") << false << QString() << QJsonValue()
                               << QStringList{"4:1: note: entry 1 \"A\": \"manual.pdf\" is a "
                                              "document (PDF document), and no program to open "
                                              "it was found (xdg-open): INSTALL reports Error 900 "
                                              "on this machine, and opens it where xdg-open is "
                                              "installed (xdg-utils)"};
}

void TestCheck::namesWhatIsOpened() {
    QFETCH(QByteArray, command);
    QFETCH(bool, openerOnPath);
    QFETCH(QString, note);
    QFETCH(QJsonValue, starts);
    QFETCH(QStringList, expected);

    MenuFolder folder;
    furnish(folder);
    // The stand-ins' folder alone: only the stand-in opener is found, when there is one.
    const StandInPrograms standIns(StandInPrograms::Rest::Dropped);
    if (openerOnPath)
        standIns.add(u"xdg-open"_s, {});
    // A small file that starts with the PDF signature, which the check must name a PDF document.
    folder.file("manual.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n%%EOF\n");
    // The copy of the ELF program that furnish wrote as "program", made executable for its owner.
    QVERIFY(QFile::copy(u"program"_s, u"program.pdf"_s));
    QVERIFY(
        QFile::setPermissions(u"program.pdf"_s, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    folder.menu("default.png\r\n" + entry("A", "icon.png", command));

    const check::CheckResult result = check::checkMenu(folder.path("arun.txt"));

    QCOMPARE(describe(result), expected);
    // A menu is not wrong for the machine that checks it.
    QCOMPARE(result.exitStatus(), 0);
    QCOMPARE(result.starts.size(), 1);
    QCOMPARE(result.starts.constFirst().has_value(), !note.isEmpty());
    // The listing's line at index 1 is entry 1's note, after the default picture's line.
    const QString listed = check::reportLines(result, u"arun.txt"_s).at(1);
    // With no start, the note must not mention INSTALL; otherwise it must end in "; " followed by
    // the expected words.
    QVERIFY2(note.isEmpty() ? !listed.contains(u"INSTALL"_s) : listed.endsWith(u"; "_s + note),
             qPrintable(listed));
    // The "starts" value of the first entry in the JSON report must equal the expected one, null
    // where nothing starts.
    const QJsonObject json = check::reportJson(result, u"arun.txt"_s).object();
    QCOMPARE(json.value(u"entries"_s).toArray().at(0).toObject().value(u"starts"_s), starts);
}

// A Windows menu's command lines, judged as the menu on Windows starts them: by its file's
// name, arun-windows.txt is checked for Windows alone.
void TestCheck::windowsCommands_data() {
    // start is written as "console: " or "window: " followed by the reason, built the way
    // windowsCommands renders the StartWay.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("start"); // how INSTALL starts it there; empty where it cannot

    const QString window = u"window: it is a Windows program"_s;
    const QString console = u"console: it is a console program"_s;
    // A warning for entry 1 whose program Windows cannot start, ending in Error 900.
    const auto cannot = [](const QString& name, const QString& outcome) {
        return u"4:1: warning: program \"%1\" of entry 1 \"A\" %2: INSTALL will report Error 900"_s
            .arg(name, outcome);
    };
    // A note, not a warning: Windows also searches places the check cannot see, so a program
    // missing beside the menu may still be found.
    const auto notHere = [](const QString& named) {
        return u"4:1: note: program %1 of entry 1 \"A\" is not found in the menu's folder: "
               u"Windows looks on in the folder of tavelin.exe, its system folders and PATH, "
               u"which cannot be checked here; if it is not there either, INSTALL will report "
               u"Error 900"_s.arg(named);
    };

    QTest::newRow("Windows program") << "setup.exe /S"_ba << QStringList() << window;
    QTest::newRow("in another letter case") << "SETUP.EXE /S"_ba << QStringList() << window;
    QTest::newRow("file in another letter case") << "update.exe"_ba << QStringList() << window;
    // Windows adds .exe to a name without an extension, so setup finds setup.exe.
    QTest::newRow(".exe added to a name without one") << "setup"_ba << QStringList() << window;
    QTest::newRow("console program, \\ and another letter case")
        << "tools\\console.exe --quiet"_ba << QStringList() << console;
    // ./TOOLS/CONSOLE finds Tools/Console.EXE through letter case and .exe together.
    QTest::newRow("/ and no extension") << "./TOOLS/CONSOLE"_ba << QStringList() << console;
    QTest::newRow("batch file") << "install.bat /q"_ba << QStringList()
                                << u"console: it is a batch file, which cmd.exe /c runs"_s;
    const QString package = u"window: it is a Windows Installer package, which msiexec /i opens"_s;
    QTest::newRow("package") << "pkg.msi /qn"_ba << QStringList() << package;
    QTest::newRow("package in another letter case") << "PKG.MSI"_ba << QStringList() << package;
    // The program's path holds a blank, "Disk 1\setup.exe"; Windows tries each blank in turn as
    // the end of the program's name and finds it, so only a note is given.
    QTest::newRow("blank in the program's path")
        << "Disk 1\\setup.exe /S"_ba
        << QStringList{"4:1: note: Windows finds the program of entry 1 \"A\" as \"Disk "
                       "1\\setup.exe\", across its blanks, since it tries each blank in turn "
                       "as "
                       "the program's end: Linux ends it at the first"}
        << window;

    // What Windows looks for where this check cannot: said, and no warning.
    QTest::newRow("not beside the menu")
        << "setup64.exe"_ba << QStringList{notHere(u"\"setup64.exe\""_s)} << QString();
    // notepad is not beside the menu; the note says which name Windows adds .exe to.
    QTest::newRow("a program of the system")
        << "notepad readme.txt"_ba
        << QStringList{notHere(u"\"notepad\" (Windows looks for \"notepad.exe\")"_s)} << QString();
    // A drive path lies outside the menu's folder, so the check only notes that it cannot look
    // there.
    QTest::newRow("on a drive")
        << "C:\\Tools\\setup.exe"_ba
        << QStringList{"4:1: note: program \"C:\\Tools\\setup.exe\" of entry 1 \"A\" lies "
                       "outside "
                       "the menu's folder, where this check cannot look"}
        << QString();

    // What Windows does not find or cannot start.
    QTest::newRow("missing in a folder")
        << "sub\\setup.exe"_ba
        << QStringList{cannot(u"sub\\setup.exe"_s, u"is not found in the menu's folder"_s)}
        << QString();
    // %1 appears twice: as the name written and with .exe added. Each row appends its own advice
    // after the semicolon.
    const QString notFound = u"4:1: warning: program \"%1\" (Windows looks for \"%1.exe\") of "
                             u"entry 1 \"A\" is not found in the menu's folder: INSTALL will "
                             u"report Error 900; "_s;
    // Windows adds only .exe, so install does not find install.bat.
    QTest::newRow("only a shell adds .bat")
        << "install"_ba
        << QStringList{notFound.arg(u"install"_s) +
                       u"Windows adds only .exe to a name without an extension: write "
                       u"\"install.bat\""_s}
        << QString();
    QTest::newRow("a file without an extension")
        << "run"_ba
        << QStringList{notFound.arg(u"run"_s) + u"Windows adds .exe to a name without an "
                                                u"extension, so it never starts the "
                                                u"file \"run\""_s}
        << QString();
    // 300 letters and ".exe" make 304 characters, over the 259 that Windows takes.
    const QString longName = QString(300, u'a') + u".exe"_s;
    QTest::newRow("name longer than Windows takes")
        << longName.toLatin1()
        << QStringList{cannot(longName, u"is longer than the 259 characters that Windows takes "
                                        u"for a program's name"_s)}
        << QString();
    QTest::newRow("Linux program")
        << "linux.bin"_ba
        << QStringList{cannot(u"linux.bin"_s,
                              u"is a Linux program (ELF), which Windows cannot start"_s)}
        << QString();
    QTest::newRow("#! script") << "./linux.sh --quiet"_ba
                               << QStringList{cannot(
                                      u"./linux.sh"_s,
                                      u"is a script with a #! line, which Windows cannot start"_s)}
                               << QString();
    // A document is opened as Explorer opens it, and a folder too.
    QTest::newRow("text file") << "notes.txt"_ba << QStringList()
                               << u"window: Explorer's way of opening it"_s;
    QTest::newRow("folder") << ".\\Manuals"_ba << QStringList()
                            << u"window: Explorer's way of opening it"_s;
    QTest::newRow("web page") << "https://example.org/start"_ba << QStringList()
                              << u"window: Explorer's way of opening it"_s;
    // A document followed by words cannot be opened with arguments, so the result is Error 900.
    QTest::newRow("document with words after it")
        << "notes.txt --print"_ba
        << QStringList{"4:1: warning: entry 1 \"A\" \"notes.txt\" is a document, which is "
                       "opened, not run, and takes no arguments (\"--print\"): INSTALL will "
                       "report Error 900"}
        << QString();
    QTest::newRow("library") << "library.dll"_ba
                             << QStringList{cannot(u"library.dll"_s,
                                                   u"is a Windows library (DLL), not a program, "
                                                   u"which Windows cannot start"_s)}
                             << QString();
    QTest::newRow("MS-DOS program")
        << "dos.exe"_ba
        << QStringList{cannot(u"dos.exe"_s, u"is an MS-DOS program without a Windows header, "
                                            u"which Windows cannot start"_s)}
        << QString();
    QTest::newRow("program for another kind of computer")
        << "itanium.exe"_ba
        << QStringList{cannot(u"itanium.exe"_s, u"is a Windows program for another kind of "
                                                u"computer (Itanium), which Windows on a PC "
                                                u"cannot start"_s)}
        << QString();
    // An ARM program still has a way to start, so start is window, but the warning says a PC
    // reports Error 900.
    QTest::newRow("program for ARM") << "arm.exe"_ba
                                     << QStringList{"4:1: warning: program \"arm.exe\" of "
                                                    "entry 1 \"A\" is a Windows program "
                                                    "for ARM (64-bit), which only Windows on "
                                                    "ARM starts: on a PC INSTALL will "
                                                    "report Error 900"}
                                     << window;
    // INSTALL starts msiexec for any .msi, so a missing or fake package is a warning about msiexec
    // failing to open it, not Error 900.
    QTest::newRow("missing package")
        << "missing.msi /qn"_ba
        << QStringList{"4:1: warning: package \"missing.msi\" of entry 1 \"A\" is not found in "
                       "the "
                       "menu's folder: INSTALL starts msiexec, which cannot open it"}
        << QString();
    QTest::newRow("not a package")
        << "fake.msi"_ba
        << QStringList{"4:1: warning: package \"fake.msi\" of entry 1 \"A\" is not a Windows "
                       "Installer package: INSTALL starts msiexec, which cannot open it"}
        << QString();
    QTest::newRow("empty command line")
        << ""_ba
        << QStringList{"4:1: warning: entry 1 \"A\" has an empty command line: INSTALL will "
                       "report Error 900"}
        << QString();
}

void TestCheck::windowsCommands() {
    QFETCH(QByteArray, command);
    QFETCH(QStringList, expected);
    QFETCH(QString, start);
    MenuFolder folder;
    furnishWindows(folder);
    // ARUN-Windows.txt, in mixed case, still marks the file as the Windows menu's own.
    folder.file("ARUN-Windows.txt", "icon.png\r\n" + entry("A", "icon.png", command));

    const check::CheckResult result = check::checkMenu(folder.path("ARUN-Windows.txt"));
    // The file is judged for Windows alone.
    QVERIFY(!result.systems.onLinux);
    QVERIFY(result.systems.onWindows);
    // The first diagnostic is always the file-level note that command lines are judged as on
    // Windows.
    QCOMPARE(describe(result),
             QStringList{"note: command lines are judged as the menu on Windows starts them"} +
                 expected);
    QCOMPARE(result.entries.size(), 1);
    // Only windowsStarts is filled; starts, the Linux list, stays empty.
    QVERIFY(result.starts.isEmpty());
    // value(0) gives an empty optional when the list has no entry; a filled one is written as
    // console or window with its reason, and an empty one as an empty string.
    const std::optional<check::StartWay> way = result.windowsStarts.value(0);
    QCOMPARE(way ? (way->terminal ? u"console: "_s : u"window: "_s) + way->reason : QString(),
             start);
}

// Which systems' menus read a file: by its name, and for arun.txt by what lies beside it.
void TestCheck::systemsByName_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<QString>("expected");

    // Windows' own name in any letter case is Windows only, whatever lies beside it;
    // arun-linux.txt and names other than arun.txt are Linux only.
    QTest::newRow("Windows' own") << "arun-windows.txt" << QStringList() << "windows";
    QTest::newRow("Windows' own, another letter case")
        << "Arun-Windows.TXT" << QStringList{"tavelin.exe"} << "windows";
    QTest::newRow("Linux's own") << "arun-linux.txt" << QStringList{"tavelin.exe"} << "linux";
    QTest::newRow("arun.txt") << "arun.txt" << QStringList() << "linux";
    QTest::newRow("any other name") << "menu.txt" << QStringList{"tavelin.exe"} << "linux";
    // arun.txt with tavelin.exe beside it, in any letter case, is read on both systems.
    QTest::newRow("stick made for both") << "arun.txt" << QStringList{"tavelin.exe"} << "both";
    QTest::newRow("stick made for both, written on Windows")
        << "ARUN.TXT" << QStringList{"Tavelin.EXE"} << "both";
    // When a system has its own file beside it, that system reads that file and not arun.txt, so
    // arun.txt is judged only for the other one.
    QTest::newRow("stick for both, Windows reads its own")
        << "arun.txt" << QStringList{"tavelin.exe", "arun-windows.txt"} << "linux";
    QTest::newRow("stick for both, Linux reads its own")
        << "arun.txt" << QStringList{"tavelin.exe", "ARUN-LINUX.TXT"} << "windows";
    QTest::newRow("stick for both, each reads its own")
        << "arun.txt" << QStringList{"tavelin.exe", "arun-linux.txt", "arun-windows.txt"}
        << "linux";
}

void TestCheck::systemsByName() {
    QFETCH(QString, menu);
    QFETCH(QStringList, beside);
    QFETCH(QString, expected);
    MenuFolder folder;
    // Every file, the menu too, holds only icon.png: systemsFor decides by names alone.
    for (const QString& name : beside + QStringList{menu})
        folder.file(name, "icon.png\n");

    const check::Systems systems = check::systemsFor(folder.path(menu));
    // both() is tested first; otherwise onWindows chooses windows, and everything else counts as
    // linux.
    QCOMPARE(systems.both() ? u"both"_s : systems.onWindows ? u"windows"_s : u"linux"_s, expected);
}

// The real program on Windows menus: a menu of good Windows installers passes, --system chooses
// over the name, and a stick made for both has each finding say for which system it is.
void TestCheck::windowsExecutable_data() {
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QStringList>("beside"); // more files: Windows programs
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output"); // "<menu>" stands for the menu file's path

    const QByteArray def = "icon.png\r\n";
    const QString windowsOnly = u"<menu>: note: command lines are judged as the menu on Windows "
                                u"starts them"_s;
    const auto listed = [](int line, const QString& name, const QString& command) {
        return u"<menu>:%1:1: note: entry %2 \"%3\": picture \"icon.png\" (%4:1), command "
               u"\"%5\" "
               u"(%6:1), description \"Does things.\" (%7:1)"_s.arg(line)
                   .arg((line + 2) / 4)
                   .arg(name)
                   .arg(line + 1)
                   .arg(command)
                   .arg(line + 2)
                   .arg(line + 3);
    };
    // Appended to the note of an entry that is a windowed Windows program.
    const QString exeStart = u"; INSTALL starts it without a console window (it is a Windows "
                             u"program)"_s;

    QTest::newRow("Windows menu of good installers")
        << "arun-windows.txt"
        << def + entry("Setup", "icon.png", "setup.exe /S") +
               entry("Batch", "icon.png", "install.bat") +
               entry("Package", "icon.png", "pkg.msi /qn")
        << QStringList() << QStringList{"<menu>"} << 0
        << QStringList{windowsOnly,
                       "<menu>:1:1: note: default picture \"icon.png\"",
                       listed(2, u"Setup"_s, u"setup.exe /S"_s) + exeStart,
                       listed(6, u"Batch"_s, u"install.bat"_s) +
                           u"; INSTALL starts it in a console window of its own (it is a batch "
                           u"file, which cmd.exe /c runs)"_s,
                       listed(10, u"Package"_s, u"pkg.msi /qn"_s) +
                           u"; INSTALL starts it without a console window (it is a Windows "
                           u"Installer package, which msiexec /i opens)"_s,
                       "3 entries, 0 errors, 0 warnings"};
    // .\setup64.exe names a path in the menu's folder, so a missing file is a warning with Error
    // 900, not a note about other places Windows looks.
    QTest::newRow("Windows menu whose setup.exe is missing")
        << "arun-windows.txt" << def + entry("Setup", "icon.png", ".\\setup64.exe /S")
        << QStringList() << QStringList{"<menu>"} << 1
        << QStringList{windowsOnly, "<menu>:1:1: note: default picture \"icon.png\"",
                       listed(2, u"Setup"_s, u".\\setup64.exe /S"_s),
                       "<menu>:4:1: warning: program \".\\setup64.exe\" of entry 1 \"Setup\" is "
                       "not found in the menu's folder: INSTALL will report Error 900",
                       "1 entry, 0 errors, 1 warning"};
    // --system linux judges a Windows-named file as on Linux, so the windowsOnly note goes and
    // setup.exe is reported as a Windows program.
    QTest::newRow("--system linux over the name")
        << "arun-windows.txt" << def + entry("Setup", "icon.png", "setup.exe /S") << QStringList()
        << QStringList{"--system", "linux", "<menu>"} << 1
        << QStringList{"<menu>:1:1: note: default picture \"icon.png\"",
                       listed(2, u"Setup"_s, u"setup.exe /S"_s),
                       "<menu>:4:1: warning: program \"setup.exe\" of entry 1 \"Setup\" is a "
                       "Windows program, which cannot run here: INSTALL will report Error 900",
                       "1 entry, 0 errors, 1 warning"};
    // The system's name is taken in any letter case: "Windows" works as well as "windows".
    QTest::newRow("--system windows over the name")
        << "arun.txt" << def + entry("Linux", "icon.png", "linux.bin") << QStringList()
        << QStringList{"--system", "Windows", "<menu>"} << 1
        << QStringList{windowsOnly, "<menu>:1:1: note: default picture \"icon.png\"",
                       listed(2, u"Linux"_s, u"linux.bin"_s),
                       "<menu>:4:1: warning: program \"linux.bin\" of entry 1 \"Linux\" is a "
                       "Linux program (ELF), which Windows cannot start: INSTALL will report "
                       "Error 900",
                       "1 entry, 0 errors, 1 warning"};
    // arun.txt beside it lists a Linux installer: it is not the file checked.
    QTest::newRow("--system windows reads Windows' own file in a folder")
        << "arun-windows.txt" << def + entry("Setup", "icon.png", "setup.exe /S")
        << QStringList{"arun.txt"} << QStringList{"--system", "windows", "<folder>"} << 0
        << QStringList{windowsOnly, "<menu>:1:1: note: default picture \"icon.png\"",
                       listed(2, u"Setup"_s, u"setup.exe /S"_s) + exeStart,
                       "1 entry, 0 errors, 0 warnings"};
    // Each entry's note says on which system INSTALL starts it, and each warning begins with the
    // system it concerns; the opening note names tavelin.exe as the reason for judging both.
    QTest::newRow("stick made for both")
        << "arun.txt"
        << def + entry("Windows", "icon.png", "setup.exe /S") +
               entry("Linux", "icon.png", "./linux.sh")
        << QStringList{"tavelin.exe"} << QStringList{"<folder>"} << 1
        << QStringList{"<menu>: note: command lines are judged as the menus on Linux and on "
                       "Windows start them: tavelin.exe beside the menu file reads it too",
                       "<menu>:1:1: note: default picture \"icon.png\"",
                       listed(2, u"Windows"_s, u"setup.exe /S"_s) +
                           u"; on Windows INSTALL starts it without a console window (it is a "
                           u"Windows program)"_s,
                       "<menu>:4:1: warning: on Linux: program \"setup.exe\" of entry 1 "
                       "\"Windows\" is a Windows program, which cannot run here: INSTALL will "
                       "report Error 900",
                       listed(6, u"Linux"_s, u"./linux.sh"_s) +
                           u"; on Linux INSTALL starts it in a terminal window (it is a script)"_s,
                       "<menu>:8:1: warning: on Windows: program \"./linux.sh\" of entry 2 "
                       "\"Linux\" is a script with a #! line, which Windows cannot start: INSTALL "
                       "will report Error 900",
                       "2 entries, 0 errors, 2 warnings"};
    // An unknown system, or --system with no value after it, is refused: exit status 2 and nothing
    // on standard output.
    QTest::newRow("unknown system")
        << "arun.txt" << def + entry("Setup") << QStringList()
        << QStringList{"--system", "macos", "<menu>"} << 2 << QStringList();
    QTest::newRow("--system without its value")
        << "arun.txt" << def + entry("Setup") << QStringList() << QStringList{"--system"} << 2
        << QStringList();
}

void TestCheck::windowsExecutable() {
    QFETCH(QString, menuName);
    QFETCH(QByteArray, menu);
    QFETCH(QStringList, beside);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    MenuFolder folder;
    furnishWindows(folder);
    folder.file(menuName, menu);
    // Names ending in .exe get a Windows program; any other name, such as arun.txt, gets a menu
    // whose entry is a Linux script.
    for (const QString& name : beside)
        folder.file(name, name.endsWith(u".exe"_s)
                              ? pebytes::program()
                              : "icon.png\r\n" + entry("L", "icon.png", "./linux.sh"));
    expectChecker(folder.path(menuName), arguments, status, output);
}

// For tools: which systems the file is checked for, and how INSTALL starts each entry on each.
void TestCheck::windowsJson() {
    MenuFolder folder;
    furnishWindows(folder);
    // tavelin.exe beside arun.txt marks the stick as made for both systems, unless Windows has a
    // file of its own.
    folder.file("tavelin.exe", pebytes::program());
    folder.menu("icon.png\r\n" + entry("Windows", "icon.png", "setup.exe") +
                entry("Linux", "icon.png", "./linux.sh"));
    // While arun-windows.txt exists, Windows reads it and not arun.txt.
    folder.file("arun-windows.txt", "icon.png\r\n" + entry("Console", "icon.png", "tools/console"));

    // Runs the checker in the menu's folder with --json; if it takes longer than 30 seconds the
    // result is an empty object, which fails every comparison after it.
    const auto report = [&](const QString& menu) {
        QProcess process;
        process.setWorkingDirectory(folder.path("."));
        process.start(QStringLiteral(TAVELIN_CHECK_BINARY), {u"--json"_s, menu});
        return process.waitForFinished(30000)
                   ? QJsonDocument::fromJson(process.readAllStandardOutput()).object()
                   : QJsonObject();
    };
    // arun.txt with tavelin.exe beside it, though Windows reads arun-windows.txt there: judged
    // for Linux alone.
    QCOMPARE(report(u"arun.txt"_s).value("systems").toArray(), QJsonArray{"linux"});

    // With Windows' own file gone, arun.txt is read on both systems.
    QVERIFY(QFile::remove(folder.path("arun-windows.txt")));
    const QJsonObject both = report(u"arun.txt"_s);
    QCOMPARE(both.value("systems").toArray(), QJsonArray({"linux", "windows"}));
    const QJsonArray entries = both.value("entries").toArray();
    QCOMPARE(entries.size(), 2);
    const QJsonObject windows = entries.at(0).toObject();
    // The Windows program has a null "starts" on Linux, where it cannot start, and a
    // "startsOnWindows" object.
    QVERIFY(windows.value("starts").isNull());
    QCOMPARE(windows.value("startsOnWindows").toObject(),
             QJsonObject({{"in", "window"}, {"reason", "it is a Windows program"}}));
    const QJsonObject linux = entries.at(1).toObject();
    QCOMPARE(linux.value("starts").toObject(),
             QJsonObject({{"in", "terminal"}, {"reason", "it is a script"}}));
    // The key is present with null, not absent: the entry was judged for Windows and cannot start
    // there.
    QVERIFY(linux.value("startsOnWindows").isNull());
    QVERIFY(linux.contains("startsOnWindows"));
    // Index 2 follows the file-level note and the Linux warning on setup.exe, the order the
    // listing also shows.
    QCOMPARE(both.value("diagnostics").toArray().at(2).toObject().value("message").toString(),
             u"on Windows: program \"./linux.sh\" of entry 2 \"Linux\" is a script with a #! "
             "line, which Windows cannot start: INSTALL will report Error 900"_s);

    // Windows' own file again, this time checked itself; tools/console finds Tools/Console.EXE.
    folder.file("arun-windows.txt", "icon.png\r\n" + entry("Console", "icon.png", "tools/console"));
    const QJsonObject windowsOnly = report(u"arun-windows.txt"_s);
    QCOMPARE(windowsOnly.value("systems").toArray(), QJsonArray{"windows"});
    const QJsonObject console = windowsOnly.value("entries").toArray().at(0).toObject();
    // Judged for Windows alone, the entry has no "starts" key at all, unlike the null of an entry
    // judged for Linux that cannot start.
    QVERIFY(!console.contains("starts"));
    QCOMPARE(console.value("startsOnWindows").toObject(),
             QJsonObject({{"in", "console"}, {"reason", "it is a console program"}}));
    // A file with nothing wrong for its one system exits with 0.
    QCOMPARE(windowsOnly.value("exitStatus").toInt(), 0);
}

// Builds main for this test class; the generated moc file is included because the class with
// Q_OBJECT is declared in this source.
QTEST_MAIN(TestCheck)
#include "tst_check.moc"
