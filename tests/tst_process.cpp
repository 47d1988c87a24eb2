/*
 * Tests how a menu entry's command line becomes a started installer: splitting the line into
 * words, finding files and programs by Windows-style names, rebuilding the environment a starter
 * saved, and starting programs detached. Each test makes its files through a MenuFolder, whose
 * relative paths land in the current folder. The starting tests install an InstallerProbe script
 * that records each run (program name, arguments, folder, tag variable) under an absolute records
 * path. Those runs are read back with QTRY_COMPARE because the start returns before the program
 * has run. initTestCase puts a private folder at the front of PATH for the whole run, so bare-name
 * lookups see kOnPath, both and a file without execute permission there.
 */
#include "files/findfile.h"
#include "programs/inheritedenvironment.h"
#include "programs/process.h"
#include "tests/elfbytes.h"
#include "tests/installerprobe.h"
#include "tests/menufolder.h"
#include "tests/scopedenvironment.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the PATH folder of initTestCase holds this name, so a bare-name lookup can find it nowhere
// else.
const QString kOnPath = QStringLiteral("tavelin-probe-on-path");

// A copy of a real program of this machine (the shell, an ELF), without execute permission.
void copyShell(const QString& path) {
    // Resolves sh through PATH and then through any links, so the copy gets the program's own
    // bytes rather than a link.
    const QString shell =
        QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).canonicalFilePath();
    QVERIFY(QFile::copy(shell, path));
    // Owner read and write only, so anything that starts the copy must do it without the execute
    // bit.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// The shell, claiming in its ELF header to be for another kind of computer.
void makeForeignProgram(const QString& path) {
    copyShell(path);
    // This test's own executable, built for the machine running it, so its header holds the native
    // value to differ from.
    QFile self(QStringLiteral("/proc/self/exe"));
    QVERIFY(self.open(QIODevice::ReadOnly));
    // Reads 20 bytes and drops the first 18, keeping bytes 18 and 19 of the header.
    const QByteArray native = self.read(20).mid(18);
    // If the native bytes equal the first constant, the second is written; otherwise the first is.
    // Either way the copy's two bytes differ from the running machine's.
    const QByteArray other =
        native == QByteArray("\xb7\x00", 2) ? QByteArray("\x3e\x00", 2) : QByteArray("\xb7\x00", 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Only these two bytes change; the rest of the copied shell is left as it was.
    QVERIFY(file.seek(18));
    QCOMPARE(file.write(other), 2);
}

// The current folder as raw bytes with no decoding, so names that are not UTF-8 compare exactly;
// if getcwd fails it returns null and the array is empty.
QByteArray currentFolderBytes() {
    char buffer[4096];
    return QByteArray(::getcwd(buffer, sizeof buffer));
}

} // namespace

// Qt Test runs these private slots in declaration order, initTestCase first, and feeds each slot
// the rows of its _data slot one at a time.
class TestProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void splitCommandLine_data();
    void splitCommandLine();
    void findFile_data();
    void findFile();
    void findProgram_data();
    void findProgram();
    void startsDetachedWithArguments();
    void givesBackWhatTheStarterChanged_data();
    void givesBackWhatTheStarterChanged();
    void installersGetTheStartersValues_data();
    void installersGetTheStartersValues();
    void startFailure_data();
    void startFailure();
    void startsAsTheKernelWould_data();
    void startsAsTheKernelWould();
    void startsInAFolderNamedInLatin1();

private:
    // A folder of its own put in front of PATH for the whole test.
    QTemporaryDir m_pathDir;
    // Holds the PATH change of initTestCase for every later test. The start tests use their own
    // ScopedEnvironment inside a lambda for values meant only for one start.
    ScopedEnvironment m_environment;
};

void TestProcess::initTestCase() {
    QVERIFY(m_pathDir.isValid());
    // A script with just a #! line and the execute bit, so PATH lookups accept it.
    writeFile(m_pathDir.filePath(kOnPath), "#!/bin/sh\n", FileMode::Executable);
    // findProgram also puts a "both" beside the menu, to show that the menu's copy comes before
    // this one.
    writeFile(m_pathDir.filePath(QStringLiteral("both")), "#!/bin/sh\n", FileMode::Executable);
    // Opening for writing creates the file empty and without execute permission, so PATH lookups
    // must pass over it.
    QFile notExecutable(m_pathDir.filePath(QStringLiteral("tavelin-probe-not-executable")));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    // The private folder goes first, so its names come before system programs. The old PATH
    // follows, so sh, sed and cat stay findable.
    m_environment.set("PATH", QFile::encodeName(m_pathDir.path()) + ':' + qgetenv("PATH"));
}

// Blanks are only space and tab. Double quotes group words and may sit inside a word. Shell
// characters are plain text.
void TestProcess::splitCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("program alone") << "setup"
                                   << "setup" << QStringList();
    QTest::newRow("arguments") << "./setup.sh -q --dir x"
                               << "./setup.sh" << QStringList{"-q", "--dir", "x"};
    QTest::newRow("blanks and tabs around and between") << "  ./setup.sh \t -q   x  "
                                                        << "./setup.sh" << QStringList{"-q", "x"};
    QTest::newRow("double quotes group") << "./setup.sh \"My Programs\" -q"
                                         << "./setup.sh" << QStringList{"My Programs", "-q"};
    QTest::newRow("quoted program") << "\"./my setup.sh\" -q"
                                    << "./my setup.sh" << QStringList{"-q"};
    // The quotes vanish and their contents join the letters on either side, giving the single word
    // "xy zw".
    QTest::newRow("quotes inside a word") << "a x\"y z\"w"
                                          << "a" << QStringList{"xy zw"};
    // A lone pair of quotes yields no empty argument, so only b follows a.
    QTest::newRow("empty quotes give no argument") << "a \"\" b"
                                                   << "a" << QStringList{"b"};
    // Three quotes in a row leave one literal quote as the argument.
    QTest::newRow("three quotes give a quote") << "a \"\"\""
                                               << "a" << QStringList{"\""};
    QTest::newRow("shell characters are plain words")
        << "run ; rm * | tee $(x) && `y` > z ~"
        << "run" << QStringList{";", "rm", "*", "|", "tee", "$(x)", "&&", "`y`", ">", "z", "~"};
    // An empty or blank-only line gives an empty program and no arguments; startFailure expects
    // such lines to be refused.
    QTest::newRow("empty") << ""
                           << "" << QStringList();
    QTest::newRow("blanks only") << " \t "
                                 << "" << QStringList();
    // Only spaces and tabs are blanks; every other kind of space is part of a name.
    QTest::newRow("no-break space") << "./x\u00a0y a\u00a0b"
                                    << "./x\u00a0y" << QStringList{"a\u00a0b"};
    QTest::newRow("vertical tab") << "./x\vy a"
                                  << "./x\vy" << QStringList{"a"};
    QTest::newRow("form feed") << "./x\fy a"
                               << "./x\fy" << QStringList{"a"};
    QTest::newRow("line separator") << "./x\u2028y"
                                    << "./x\u2028y" << QStringList();
    QTest::newRow("ideographic space") << "a\u3000b c"
                                       << "a\u3000b" << QStringList{"c"};
}

// Checks both fields of the Command that the split returns.
void TestProcess::splitCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const programs::Command command = programs::splitCommandLine(commandLine);
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
}

// path is a Windows-style name relative to the current folder. found is the real name when exactly
// one file matches; otherwise the path comes back unchanged (missing, ambiguous, or matched only
// by folding Windows does not use).
void TestProcess::findFile_data() {
    QTest::addColumn<QStringList>("files"); // made empty, with their folders; "x -> y": a link
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found");

    QTest::newRow("as written") << QStringList{"a/b.txt"} << "a/b.txt"
                                << "a/b.txt";
    QTest::newRow("backslashes") << QStringList{"a/b/c.txt"} << "a\\b\\c.txt"
                                 << "a/b/c.txt";
    QTest::newRow("letter case") << QStringList{"Pics/Atlas.JPG"} << "pics/atlas.jpg"
                                 << "Pics/Atlas.JPG";
    QTest::newRow("dot, backslash and letter case") << QStringList{"setup.exe"} << ".\\SETUP.EXE"
                                                    << "./setup.exe";
    // The ".." is kept as written and steps back out of sub; the last two parts are corrected to
    // the real case.
    QTest::newRow("up a folder") << QStringList{"Art/x.png", "sub/"} << "sub\\..\\art\\X.PNG"
                                 << "sub/../Art/x.png";
    // Both a file literally named "a\b.txt" and "a/b.txt" exist; the name as written wins over
    // reading the backslash as a separator.
    QTest::newRow("a name with a backslash, as written")
        << QStringList{"a\\b.txt", "a/b.txt"} << "a\\b.txt"
        << "a\\b.txt";
    QTest::newRow("a name as written, before another case")
        << QStringList{"x.txt", "X.txt"} << "x.txt"
        << "x.txt";
    // Two files differ only in case and neither is spelt X.TXT, so there is no single match and
    // the path is returned unchanged.
    QTest::newRow("two names in another case") << QStringList{"x.txt", "X.txt"} << "X.TXT"
                                               << "X.TXT";
    QTest::newRow("two folders in another case")
        << QStringList{"Pics/a.png", "PICS/a.png"} << "pics\\a.png"
        << "pics\\a.png";
    // a is a file, so nothing can lie under A; the path comes back as given.
    QTest::newRow("a file where a folder belongs") << QStringList{"a"} << "A/b"
                                                   << "A/b";
    QTest::newRow("missing") << QStringList{"a/b.txt"} << "a\\c.txt"
                             << "a\\c.txt";
    // The link's target does not exist, yet the link's own name matches as written and is
    // returned.
    QTest::newRow("a link that leads nowhere, as written")
        << QStringList{"link -> nowhere"} << "link"
        << "link";
    // Case matching covers letters beyond ASCII such as É and Ç; backslashes are still read as
    // separators.
    QTest::newRow("letter case outside ASCII") << QStringList{"Été/Ça.png"} << "ÉTÉ\\ça.PNG"
                                               << "Été/Ça.png";
    // Unicode's case folding takes these for ASCII letters; Windows does not.
    QTest::newRow("long s is no s") << QStringList{"\u017fetup.png"} << "setup.png"
                                    << "setup.png";
    QTest::newRow("s is no long s") << QStringList{"setup.png"} << "\u017fetup.png"
                                    << "\u017fetup.png";
    QTest::newRow("Kelvin sign is no k") << QStringList{"\u212aey.png"} << "key.png"
                                         << "key.png";
    QTest::newRow("dotless i is no i") << QStringList{"\u0131con.png"} << "ICON.PNG"
                                       << "ICON.PNG";
    // An empty path gives an empty result, and the absolute-path check below is skipped for it.
    QTest::newRow("empty") << QStringList() << ""
                           << "";
}

// Builds the row's files in the current folder, then checks the relative lookup and the same
// lookup spelt absolutely.
void TestProcess::findFile() {
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(QString, found);

    MenuFolder folder;
    for (const QString& file : files) {
        // "x -> y" becomes a symbolic link: link[0] is the link's name and link[1] its target.
        if (file.contains(QLatin1String(" -> "))) {
            const QStringList link = file.split(QLatin1String(" -> "));
            QVERIFY(QFile::link(link[1], link[0]));
        } else if (file.endsWith(QLatin1Char('/'))) {
            // A trailing slash makes only a folder, with no file in it.
            QVERIFY(QDir().mkpath(file));
        } else {
            // Parent folders first, then an empty file written through the MenuFolder.
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            folder.file(file, {});
        }
    }
    QCOMPARE(files::findFile(path), found);
    // Spelt as an absolute path, the same file is found.
    if (!path.isEmpty())
        QCOMPARE(files::findFile(folder.path(path)), folder.path(found));
}

// found is a full path, or empty when nothing may be found. Names with a slash resolve only
// against the menu folder. Bare names try the menu folder, then PATH, where only executable files
// count.
void TestProcess::findProgram_data() {
    // "{menu}" stands for the menu's folder and "{path}" for the folder put on PATH.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("found");

    QTest::newRow("relative path") << "./setup.sh"
                                   << "{menu}/setup.sh";
    QTest::newRow("relative path into a sub folder") << "bin/tavelin-installer"
                                                     << "{menu}/bin/tavelin-installer";
    QTest::newRow("absolute path") << "{menu}/bin/tavelin-installer"
                                   << "{menu}/bin/tavelin-installer";
    QTest::newRow("bare name beside the menu") << "setup.sh"
                                               << "{menu}/setup.sh";
    QTest::newRow("bare name beside the menu, also on PATH") << "both"
                                                             << "{menu}/both";
    // Not beside the menu, so the copy in the PATH folder of initTestCase is found.
    QTest::newRow("bare name on PATH") << kOnPath << "{path}/" + kOnPath;
    // A folder is opened, not run: found beside the menu, but never before a program on PATH.
    QTest::newRow("bare name of a folder beside the menu") << "folder"
                                                           << "{menu}/folder";
    // cat is a folder beside the menu and a program on PATH; the program wins, and {cat} expands
    // to wherever PATH finds it.
    QTest::newRow("bare name on PATH, and a folder beside the menu") << "cat"
                                                                     << "{cat}";
    // The PATH copy lacks execute permission and no other folder holds the name, so nothing is
    // found.
    QTest::newRow("bare name on PATH without execute permission") << "tavelin-probe-not-executable"
                                                                  << "";
    QTest::newRow("bare name nowhere") << "tavelin-probe-nowhere"
                                       << "";
    QTest::newRow("relative path to nothing") << "./nothing.sh"
                                              << "";
    QTest::newRow("absolute path to nothing") << "{menu}/nothing.sh"
                                              << "";
    // The name lies only in bin under the menu; bare names are not looked for in sub folders.
    QTest::newRow("bare name only in a sub folder") << "tavelin-installer"
                                                    << "";
    QTest::newRow("empty") << ""
                           << "";
    // A name matched only in another letter case never beats one found as written.
    QTest::newRow("bare name beside the menu in another case") << "SETUP.SH"
                                                               << "{menu}/setup.sh";
    // The menu holds SH in capitals, a match only in case, so sh on PATH is chosen.
    QTest::newRow("bare name on PATH, and beside the menu in capitals") << "sh"
                                                                        << "{sh}";
    QTest::newRow("bare name on PATH, and beside the menu with a long s") << "sed"
                                                                          << "{sed}";
    // ſetup.sh matches neither setup.sh beside the menu nor anything on PATH, so the result is
    // empty.
    QTest::newRow("bare name with a long s, not beside the menu") << "\u017fetup.sh"
                                                                  << "";
}

// Makes the menu contents the rows rely on, expands placeholders in both columns, and compares.
void TestProcess::findProgram() {
    QFETCH(QString, program);
    QFETCH(QString, found);

    MenuFolder folder;
    writeFile(folder.path("setup.sh"), "#!/bin/sh\n", FileMode::Executable);
    writeFile(folder.path("both"), "#!/bin/sh\n", FileMode::Executable);
    QVERIFY(QDir().mkpath(folder.path("bin")));
    QVERIFY(QDir().mkpath(folder.path("folder")));
    QVERIFY(QDir().mkpath(folder.path("cat")));
    writeFile(folder.path("bin/tavelin-installer"), "#!/bin/sh\n", FileMode::Executable);
    // SH and ſed exist beside the menu only to lose against sh and sed on PATH.
    writeFile(folder.path("SH"), "#!/bin/sh\n", FileMode::Executable);
    writeFile(folder.path("\u017fed"), "#!/bin/sh\n", FileMode::Executable);

    // The menu is the current folder, where the MenuFolder's relative paths were made.
    const QString menu = QDir::currentPath();
    // {sh}, {sed} and {cat} come from QStandardPaths, so they follow the same PATH, private folder
    // first, that findProgram searches.
    const auto expand = [&](QString text) {
        return text.replace(QLatin1String("{menu}"), menu)
            .replace(QLatin1String("{path}"), m_pathDir.path())
            .replace(QLatin1String("{sh}"), QStandardPaths::findExecutable(QStringLiteral("sh")))
            .replace(QLatin1String("{sed}"), QStandardPaths::findExecutable(QStringLiteral("sed")))
            .replace(QLatin1String("{cat}"), QStandardPaths::findExecutable(QStringLiteral("cat")));
    };
    // An empty found column stays empty after expansion, so "nothing found" rows compare with an
    // empty string.
    QCOMPARE(programs::findProgram(expand(program), menu), expand(found));
}

void TestProcess::startsDetachedWithArguments() {
    MenuFolder folder;
    // The probe writes its records under the menu folder; probe.sh is installed with the defaults,
    // which here give it the execute bit.
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("probe.sh"));
    // The menu's environment while the installer starts.
    const files::Outcome<qint64> start = [] {
        ScopedEnvironment environment;
        environment.set("TAVELIN_PROBE_TAG", "from the menu's environment");
        // The double blank collapses and the quoted pair becomes one argument: one, "two words",
        // three.
        return programs::startCommandLine(QStringLiteral("./probe.sh one \"two words\"  three"));
    }();

    QVERIFY2(start.ok(), qPrintable(start.reason()));
    // A successful outcome carries a positive value and an empty reason.
    QVERIFY(start.value() > 0);
    QVERIFY(start.reason().isEmpty());
    // QTRY_COMPARE polls until the detached probe has written its record, or times out.
    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    // Compared with the canonical form of the current folder, so links in the temporary path do
    // not break the comparison.
    QCOMPARE(run.folder, QFileInfo(QDir::currentPath()).canonicalFilePath());
    QCOMPARE(run.tag, QStringLiteral("from the menu's environment"));
    QCOMPARE(run.arguments, (QStringList{"one", "two words", "three"}));
}

// A starter (a stick's autorun.sh) changed some variables for the menu alone, naming them in
// TAVELIN_RESTORE and keeping their old values in TAVELIN_SAVED_<name>.
void TestProcess::givesBackWhatTheStarterChanged_data() {
    // own is the menu's environment as NAME=value entries; expected is what inheritedEnvironment
    // should return, in any order.
    QTest::addColumn<QByteArrayList>("own");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("nothing to give back") << QByteArrayList{"A=1", "QT_QPA_PLATFORM=xcb"}
                                          << QByteArrayList{"A=1", "QT_QPA_PLATFORM=xcb"};
    // Listed but with no saved value, so the variable is removed, and the bookkeeping entry goes
    // too.
    QTest::newRow("set for the menu, unset before")
        << QByteArrayList{"TAVELIN_RESTORE=QT_QPA_PLATFORM", "QT_QPA_PLATFORM=xcb", "A=1"}
        << QByteArrayList{"A=1"};
    // Names may be separated by space or tab. A saved value comes back byte for byte, "=" and ";"
    // included. An empty saved value gives an empty variable rather than none.
    QTest::newRow("changed, cleared, kept empty")
        << QByteArrayList{"TAVELIN_RESTORE=QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME\tQT_STYLE_OVERRIDE",
                          "QT_QPA_PLATFORM=xcb", "TAVELIN_SAVED_QT_QPA_PLATFORM=wayland;xcb",
                          "TAVELIN_SAVED_QT_QPA_PLATFORMTHEME=gtk3 = yes",
                          "TAVELIN_SAVED_QT_STYLE_OVERRIDE="}
        << QByteArrayList{"QT_QPA_PLATFORM=wayland;xcb", "QT_QPA_PLATFORMTHEME=gtk3 = yes",
                          "QT_STYLE_OVERRIDE="};
    // Listed entries that are not names (A=1, 9C) or are the bookkeeping variables themselves are
    // ignored. Only B is restored; A and 9C keep their menu values.
    QTest::newRow("not a name, or the bookkeeping itself")
        << QByteArrayList{"TAVELIN_RESTORE=A=1 TAVELIN_RESTORE TAVELIN_SAVED_B B 9C", "B=menu",
                          "TAVELIN_SAVED_B=user", "A=1", "9C=x"}
        << QByteArrayList{"9C=x", "A=1", "B=user"};
    // A saved value counts only when its name is listed, so C keeps the menu's value while the
    // saved entry is dropped.
    QTest::newRow("saved without being listed")
        << QByteArrayList{"TAVELIN_SAVED_C=3", "C=menu"} << QByteArrayList{"C=menu"};
    // Values are the system's bytes, whatever their encoding, kept and given back as they are.
    QTest::newRow("values that are not UTF-8")
        << QByteArrayList{"TAVELIN_RESTORE=LANGUAGE", "LANGUAGE=C",
                          "TAVELIN_SAVED_LANGUAGE=caf\xe9", "NAME=caf\xe9 \xff\xfe"}
        << QByteArrayList{"LANGUAGE=caf\xe9", "NAME=caf\xe9 \xff\xfe"};
}

void TestProcess::givesBackWhatTheStarterChanged() {
    QFETCH(QByteArrayList, own);
    QFETCH(QByteArrayList, expected);
    QByteArrayList given = programs::inheritedEnvironment(own);
    // Both lists are sorted, so only the set of entries matters, not their order.
    std::sort(given.begin(), given.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(given, expected);
}

// Through a real installer: the probe reports the value of one variable in its environment.
void TestProcess::installersGetTheStartersValues_data() {
    QTest::addColumn<QByteArray>("saved"); // empty: the starter had none
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("the starter's value")
        << QByteArray("from the desktop") << QByteArray("from the desktop");
    // With no saved value, the probe is expected to report an empty tag.
    QTest::newRow("none") << QByteArray() << QByteArray();
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << QByteArray("caf\xe9");
}

// Sets the tag for the menu alone, lists it for restoring, saves the row's value, and checks what
// the real installer sees.
void TestProcess::installersGetTheStartersValues() {
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, expected);
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("probe.sh"));
    // The menu's environment while the installer starts.
    const files::Outcome<qint64> start = [&saved] {
        ScopedEnvironment environment;
        environment.set("TAVELIN_PROBE_TAG", "set for the menu alone");
        environment.set("TAVELIN_RESTORE", "TAVELIN_PROBE_TAG");
        // An empty saved column still sets the saved variable, with an empty value.
        environment.set("TAVELIN_SAVED_TAVELIN_PROBE_TAG", saved.isEmpty() ? QByteArray() : saved);
        return programs::startCommandLine(QStringLiteral("./probe.sh"));
    }();

    QVERIFY2(start.ok(), qPrintable(start.reason()));
    QTRY_COMPARE(probe.runCount(), 1);
    // Compared as bytes, so a value that is not UTF-8 must reach the installer unchanged.
    QCOMPARE(probe.runs().constFirst().tagBytes, expected);
}

// Each row must fail with a reason and start nothing.
void TestProcess::startFailure_data() {
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("missing relative path") << "./nothing.sh -q";
    QTest::newRow("missing bare name") << "tavelin-probe-nowhere";
    // A folder is opened, and the opener takes nothing after it.
    QTest::newRow("folder with words after it") << "./folder --all";
    // An executable text file with no #! line; had a shell run it, started.txt would appear.
    QTest::newRow("text without #! line") << "./no-interpreter";
}

void TestProcess::startFailure() {
    QFETCH(QString, commandLine);

    MenuFolder folder;
    // The probe is not installed here; only its record count is used, and it must stay at zero.
    const InstallerProbe probe(folder.path("records"));
    QVERIFY(QDir().mkpath(folder.path("folder")));
    // If any shell ran this file it would write started.txt beside it, which is checked below.
    writeFile(folder.path("no-interpreter"), "echo started > started.txt\n", FileMode::Executable);

    const files::Outcome<qint64> start = programs::startCommandLine(commandLine);
    QVERIFY(!start.ok());
    QVERIFY(!start.reason().isEmpty());
    // Nothing ran: no shell took the text file over, and no script wrote a record.
    QVERIFY(!QFile::exists(folder.path("started.txt")));
    QCOMPARE(probe.runCount(), 0);
}

// Each command line names a file made below, with or without execute permission, and either
// starts (the probe records what ran, with which arguments, in which folder) or fails with
// the reason; nothing ever starts a shell over the line.
void TestProcess::startsAsTheKernelWould_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("ran"); // the name the probe was started by; empty: nothing starts
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // part of the reason when nothing starts

    // Rows before the blank line start the probe: scripts with or without the bit, a bare name
    // beside the menu, an ELF run directly, and names holding unusual blanks.
    QTest::newRow("script with the bit") << "./probe.sh a b"
                                         << "./probe.sh" << QStringList{"a", "b"} << "";
    QTest::newRow("script without the bit") << "./plain.sh a b"
                                            << "./plain.sh" << QStringList{"a", "b"} << "";
    // The bare name resolves beside the menu, and the probe reports being run as ./plain.sh.
    QTest::newRow("bare name without the bit") << "plain.sh a"
                                               << "./plain.sh" << QStringList{"a"} << "";
    QTest::newRow("CRLF #! line without the bit") << "./crlf.sh x"
                                                  << "./crlf.sh" << QStringList{"x"} << "";
    QTest::newRow("#!/usr/bin/env sh without the bit") << "./env.sh x"
                                                       << "./env.sh" << QStringList{"x"} << "";
    QTest::newRow("#! with an argument, without the bit")
        << "./option.sh x"
        << "./option.sh" << QStringList{"x"} << "";
    // ./shell is the copied shell without the bit; it runs plain.sh with c, so the probe sees
    // plain.sh as its program.
    QTest::newRow("ELF without the bit") << "./shell ./plain.sh c"
                                         << "./plain.sh" << QStringList{"c"} << "";
    QTest::newRow("sub folder, without the bit") << "bin/plain.sh d"
                                                 << "bin/plain.sh" << QStringList{"d"} << "";
    QTest::newRow("no-break space in the name") << "./x\u00a0y e"
                                                << "./x\u00a0y" << QStringList{"e"} << "";
    // A vertical tab is not a blank, so the whole text names the program and there are no
    // arguments.
    QTest::newRow("vertical tab in the name") << "./x\vy"
                                              << "./x\vy" << QStringList() << "";
    QTest::newRow("form feed in an argument") << "./probe.sh f\fg"
                                              << "./probe.sh" << QStringList{"f\fg"} << "";

    // With the bit, a #! line ending in CR is refused with this reason; crlf.sh, the same line
    // without the bit, still starts.
    QTest::newRow("CRLF #! line with the bit") << "./crlf-x.sh"
                                               << "" << QStringList() << "#! line that ends in CR";
    QTest::newRow("interpreter missing")
        << "./nointerpreter.sh"
        << "" << QStringList() << "names the interpreter \"/nonexistent/sh\"";
    // setup.exe and setup-x.exe start with the same eight bytes; only setup-x.exe has the execute
    // bit, and both are refused alike.
    QTest::newRow("Windows program") << "./setup.exe"
                                     << "" << QStringList() << "is a Windows program";
    QTest::newRow("Windows program with the bit") << "./setup-x.exe"
                                                  << "" << QStringList() << "is a Windows program";
    // The copied shell with its two header bytes changed by makeForeignProgram.
    QTest::newRow("ELF of another machine") << "./foreign"
                                            << "" << QStringList() << "another kind of computer";
    // elf-start holds just six bytes, so the file ends inside its identification.
    QTest::newRow("ELF cut inside its identification") << "./elf-start"
                                                       << "" << QStringList() << "is cut short";
    // truncated is the first 3000 bytes of the copied shell.
    QTest::newRow("truncated ELF") << "./truncated"
                                   << "" << QStringList() << "is cut short";
    // Made below with mode 0700, so it carries the execute bit yet is not a regular file.
    QTest::newRow("FIFO with the bit") << "./fifo"
                                       << "" << QStringList() << "is not a regular file";
    // Marked as programs, these are refused; without the mark they are documents, which the
    // desktop's opener opens (tst_installerstart).
    QTest::newRow("text without #! line, with the bit")
        << "./notes.txt"
        << "" << QStringList() << "without a #! line";
    QTest::newRow("empty file with the bit") << "./empty"
                                             << "" << QStringList() << "is an empty file";
    // The kernel refuses each of these, with the execute permission or without.
    QTest::newRow("ELF whose dynamic loader is a script")
        << "./script-loader"
        << "" << QStringList() << "which is not a program of this computer";
    QTest::newRow("ELF whose loader's name has no end")
        << "./loader-without-end"
        << "" << QStringList() << "is a damaged program";
    QTest::newRow("ELF whose first loader is empty, and a second one")
        << "./empty-loader"
        << "" << QStringList() << "is a damaged program";
    QTest::newRow("ELF whose first loader is empty, with the bit")
        << "./empty-loader-x"
        << "" << QStringList() << "is a damaged program";
}

// Builds every file the rows name, each row starting just one of them, then checks either the
// refusal or the probe's record.
void TestProcess::startsAsTheKernelWould() {
    QFETCH(QString, commandLine);
    QFETCH(QString, ran);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("probe.sh"));
    // false installs without the execute bit; a third argument gives the first line in place of
    // the default one.
    probe.install(folder.path("plain.sh"), false);
    QVERIFY(QDir().mkpath(folder.path("bin")));
    probe.install(folder.path("bin/plain.sh"), false);
    probe.install(folder.path("crlf.sh"), false, "#!/bin/sh\r\n");
    probe.install(folder.path("crlf-x.sh"), true, "#!/bin/sh\r\n");
    probe.install(folder.path("env.sh"), false, "#!/usr/bin/env sh\n");
    // A blank after #!, an argument, and a trailing blank.
    probe.install(folder.path("option.sh"), false, "#! /bin/sh -eu \n");
    probe.install(folder.path("nointerpreter.sh"), false, "#!/nonexistent/sh\n");
    // Were the no-break space or vertical tab taken as a blank, ./x would run instead, and the
    // program name compared below would differ.
    probe.install(folder.path("x"));
    probe.install(folder.path("x\u00a0y"));
    probe.install(folder.path("x\vy"));
    copyShell(folder.path("shell"));
    makeForeignProgram(folder.path("foreign"));
    {
        QFile shell(folder.path("shell"));
        QVERIFY(shell.open(QIODevice::ReadOnly));
        // Only the first 3000 bytes of the shell; the scope closes the shell file afterwards.
        folder.file("truncated", shell.read(3000));
    }
    folder.file("elf-start", "\x7f"
                             "ELF\x02\x01");
    // Padded with 120 zero bytes to 128; setup-x.exe below keeps only the eight bytes.
    folder.file("setup.exe", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + QByteArray(120, 0));
    folder.file("setup-x.exe", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8));
    QVERIFY(QFile::setPermissions(folder.path("setup-x.exe"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    folder.file("notes.txt", "echo started > started.txt\n");
    folder.file("empty", {});
    // Owner read and execute only, so both count as marked programs.
    for (const char* name : {"notes.txt", "empty"}) {
        QVERIFY(QFile::setPermissions(folder.path(name),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Relative name, so the FIFO is made in the current folder beside the other files; 0700 gives
    // it the execute bit.
    QCOMPARE(::mkfifo("fifo", 0700), 0);
    // Were the probe taken for the dynamic loader, it would record a run.
    folder.file("script-loader", elfbytes::withLoader(QFile::encodeName(folder.path("probe.sh"))));
    folder.file("loader-without-end", elfbytes::loaderWithoutEnd());
    folder.file("empty-loader", elfbytes::emptyLoaderThenAnother());
    folder.file("empty-loader-x", elfbytes::emptyLoaderThenAnother());
    QVERIFY(QFile::setPermissions(folder.path("empty-loader-x"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const files::Outcome<qint64> start = programs::startCommandLine(commandLine);
    // On failure the reason must contain the row's text, no record may exist, and no shell may
    // have written started.txt.
    if (ran.isEmpty()) {
        QVERIFY(!start.ok());
        QVERIFY2(start.reason().contains(error), qPrintable(start.reason()));
        QCOMPARE(probe.runCount(), 0);
        QVERIFY(!QFile::exists(folder.path("started.txt")));
        return;
    }
    QVERIFY2(start.ok(), qPrintable(start.reason()));
    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    QCOMPARE(run.program, ran);
    QCOMPARE(run.arguments, arguments);
    // The probe's folder as raw bytes must equal getcwd's, with no text conversion between them.
    QCOMPARE(run.folderBytes, currentFolderBytes());
}

// The menu's folder is named in an older encoding (é as the one byte 0xE9): not valid UTF-8,
// so its name cannot become text and back. Installers still start in it, as the folder it is.
void TestProcess::startsInAFolderNamedInLatin1() {
    MenuFolder folder;
    // The records path is taken from the menu folder before the folder changes, so it stays valid
    // after chdir.
    const InstallerProbe probe(folder.path("records"));
    const Latin1Folder latin1Folder;
    QVERIFY(!latin1Folder.path().isEmpty());
    // Changes folder by raw bytes, bypassing QString entirely.
    QCOMPARE(::chdir(latin1Folder.path().constData()), 0);
    const QByteArray latin1 = currentFolderBytes();
    // getcwd must give back the very bytes used, so the folder name survives unchanged.
    QCOMPARE(latin1, latin1Folder.path());
    // Relative names: the folder's own name never passes through a QString.
    probe.install(QStringLiteral("probe.sh"));
    probe.install(QStringLiteral("plain.sh"), false);

    // One script with the bit started by path, one without the bit started by bare name.
    for (const QString& commandLine :
         {QStringLiteral("./probe.sh one"), QStringLiteral("plain.sh two")}) {
        const files::Outcome<qint64> start = programs::startCommandLine(commandLine);
        QVERIFY2(start.ok(), qPrintable(start.reason()));
    }
    // Both starts are detached, so the order of the two records is not assumed; arguments are
    // sorted before comparing.
    QTRY_COMPARE(probe.runCount(), 2);
    QStringList arguments;
    for (const ProbeRun& run : probe.runs()) {
        QCOMPARE(run.folderBytes, latin1);
        arguments += run.arguments;
    }
    arguments.sort();
    QCOMPARE(arguments, (QStringList{"one", "two"}));
}

// Builds main with a QCoreApplication and no GUI; the moc include is needed because the Q_OBJECT
// class is defined in this file.
QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
