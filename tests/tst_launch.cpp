/*
 * Drives the launcher's window through its INSTALL button and checks what each click starts or
 * reports. Each test writes a menu into a MenuFolder and installs InstallerProbe scripts that
 * record their program, arguments, working folder and tag. It then opens the window with
 * startTavelin, picks an entry by moving the pointer onto its icon, and clicks. Results are read
 * back from the probe's runs, from the ReportRecorder's reports and details, and from captured
 * standard error. Selection snapshots what the window shows before a click, so a test can assert
 * that the click changed none of it.
 */
#include "app/startup.h"
#include "tests/installerprobe.h"
#include "tests/menufolder.h"
#include "tests/pointer.h"
#include "tests/scopedenvironment.h"
#include "tests/standarderror.h"
#include "tests/standinprograms.h"

#include <QAccessible>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every picture the tests draw uses this one colour; the tests that write their own menu bytes
// draw icon.png with it too, so the entries they list have a picture to load.
const QColor kIconColour(200, 40, 40);

// A menu with one entry per command line, each named "Program <i>" and described "About <i>".
// "{menu}" in a command stands for the menu's folder.
void writeMenu(const MenuFolder& folder, const QStringList& commands) {
    // All entries name the same icon.png, so one picture file covers every entry.
    folder.picture("icon.png", kIconColour);
    QList<MenuEntryText> entries;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        QString command = commands[i];
        // The replacement uses the current path, so it names the menu's folder only while
        // MenuFolder keeps that folder current; the QDir::current() checks in the tests rely on
        // the same thing.
        command.replace(QLatin1String("{menu}"), QDir::currentPath());
        // Names count from 0 ("Program 0"), while the reports number entries from 1, so entry 0
        // here is reported as entry 1 "Program 0".
        entries.append({"Program " + QByteArray::number(i), "icon.png", command.toUtf8(),
                        "About " + QByteArray::number(i)});
    }
    folder.menu(menuText({}, entries));
}

// Selects an entry the way a user does: the pointer moves onto its icon.
[[nodiscard]] bool hover(Form1& form, int index) {
    // Only a move is sent, no click; the result requires both that INSTALL appeared and that
    // selprog followed the pointer, so a failed pick is caught before the test clicks.
    QTest::mouseMove(form.Image1->element(index), QPoint(10, 12));
    return form.Command1->isVisible() && form.state.selprog == index;
}

void clickInstall(Form1& form) {
    // Command1 is the INSTALL button; the click returns without waiting for any process it starts,
    // which is why the tests poll the probe with QTRY_*.
    QTest::mouseClick(form.Command1, Qt::LeftButton);
}

// The selection as the window shows it; a click on INSTALL must leave all of it as it was.
struct Selection {
    // Index of the picked entry as the launcher's state holds it.
    int selprog;
    // Whether Command1, the INSTALL button, is visible.
    bool installShown;
    // Whether Label3 is visible.
    bool noticeShown;
    // Label1 holds the picked entry's name; its boldness is kept as well.
    QString name;
    bool bold;
    QString description;
    // Cache key of Image2's picture: an unchanged key means the preview picture was not replaced,
    // with no pixel comparison needed.
    qint64 preview;
    // Each icon's size in twips, in element order, so a click that resized, added or removed icons
    // breaks equality.
    QList<QSizeF> icons;

    explicit Selection(const Form1& form)
        : selprog(form.state.selprog)
        , installShown(form.Command1->isVisible())
        , noticeShown(form.Label3->isVisible())
        , name(form.Label1->text())
        , bold(form.Label1->isBold())
        , description(form.Label2->text())
        , preview(form.Image2->picture().cacheKey()) {
        // Reads every element Image1 holds, not only the picked one.
        for (int i = 0; i < form.Image1->count(); ++i) {
            const forms::ImageView* icon = form.Image1->element(i);
            icons << QSizeF(icon->twipWidth(), icon->twipHeight());
        }
    }

    // The defaulted comparison compares every field in declaration order, including every icon
    // size.
    bool operator==(const Selection&) const = default;
};

// Resolves symbolic links in the current path, so it can be compared with ProbeRun::folder, which
// the tests expect in resolved form.
QString canonicalCurrentFolder() {
    return QFileInfo(QDir::currentPath()).canonicalFilePath();
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table that its
// namesake reads with QFETCH, and the test runs once per row.
class TestLaunch : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row, so parkPointer runs before
    // each of them.
    void init() { parkPointer(); }
    void startsTheSelectedEntry_data();
    void startsTheSelectedEntry();
    void quotesGroupArguments();
    void bareNameBesideTheMenuComesFirst();
    void bareNameOnPath();
    void twoClicksStartTwoProcesses();
    void failureIsReported_data();
    void failureIsReported();
    void menuWithoutEntries_data();
    void menuWithoutEntries();
    void failureNamesTheMenuFileAsRead();
    void onlyCommandLinesReadWholeStart_data();
    void onlyCommandLinesReadWholeStart();
    void installBeforeAnyPick_data();
    void installBeforeAnyPick();
    void quickFailureIsReported_data();
    void quickFailureIsReported();
    void startIsAnnouncedAndShown();
    void opensWhatIsNoProgram_data();
    void opensWhatIsNoProgram();
    void openingFailureIsReported_data();
    void openingFailureIsReported();
};

// Each row gives a command line and the arguments the probe must receive; the launcher splits the
// line at blanks and drops the program name.
void TestLaunch::startsTheSelectedEntry_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("relative path") << "./record.sh" << QStringList();
    QTest::newRow("relative path with arguments")
        << "./record.sh --quiet two words" << QStringList{"--quiet", "two", "words"};
    QTest::newRow("sub folder") << "bin/record.sh y" << QStringList{"y"};
    // writeMenu turns {menu} into the current folder's absolute path.
    QTest::newRow("absolute path") << "{menu}/bin/record.sh z" << QStringList{"z"};
    QTest::newRow("bare name beside the menu") << "record.sh x" << QStringList{"x"};
    // As on a FAT stick or a disc: the script is started through its interpreter.
    QTest::newRow("no execute permission") << "./unexecutable.sh v" << QStringList{"v"};
    // Backslashes and a different letter case must still find bin/record.sh.
    QTest::newRow("written on Windows") << ".\\BIN\\Record.SH w" << QStringList{"w"};
    // The quotes enclose the whole menu field so that its comma does not end it; the command
    // inside is then split at blanks into "a," and "b".
    QTest::newRow("quoted field with a comma") << "\"./record.sh a, b\"" << QStringList{"a,", "b"};
    // Each shell character arrives as a plain word, so no pipe, redirection, substitution or glob
    // is acted on.
    QTest::newRow("shell characters reach the program as they are")
        << "./record.sh ; touch one | touch two && touch $(touch three) `touch four` > five * ~"
        << QStringList{";",       "touch",  "one",    "|",     "touch", "two",  "&&", "touch",
                       "$(touch", "three)", "`touch", "four`", ">",     "five", "*",  "~"};
}

void TestLaunch::startsTheSelectedEntry() {
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);

    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    QVERIFY(QDir().mkpath(folder.path("bin")));
    probe.install(folder.path("bin/record.sh"));
    // The false leaves this copy without execute permission, which the "no execute permission" row
    // needs.
    probe.install(folder.path("unexecutable.sh"), false);
    // The chosen command is slot 1 between two entries naming elsewhere.sh, which is never
    // installed, so starting the wrong slot would not produce the expected run.
    writeMenu(folder, {"./elsewhere.sh", command, "./elsewhere.sh"});
    // Listed before start-up so that the last check can tell whether touch or > from the
    // shell-characters row made a file.
    const QStringList filesBefore = QDir::current().entryList(QDir::Files);
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(hover(*form, 1));
    // Taken after the pick and before the click, so the comparison below isolates what the click
    // alone changed.
    const Selection before(*form);
    clickInstall(*form);

    // QTRY_COMPARE waits until the probe has recorded a run, since that happens after the click
    // has returned.
    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    QCOMPARE(run.arguments, arguments);
    // The program runs in the menu's folder, which is the current folder here.
    QCOMPARE(run.folder, canonicalCurrentFolder());
    QCOMPARE(recorder.reports, QStringList());
    QVERIFY(Selection(*form) == before);
    QVERIFY(form->isVisible());
    // No shell ran the rest of the line: the installer made no file in the menu's folder.
    QCOMPARE(QDir::current().entryList(QDir::Files), filesBefore);
}

void TestLaunch::quotesGroupArguments() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    writeMenu(folder, {"./record.sh"});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    // A menu field cannot hold a double quote, so the command line is put in place directly.
    form->state.progcmd[0] = QStringLiteral("./record.sh \"My Programs\" -q \"two  blanks\"");
    QVERIFY(hover(*form, 0));
    clickInstall(*form);

    QTRY_COMPARE(probe.runCount(), 1);
    // Double quotes group words and are removed, and the two blanks inside the second pair are
    // kept.
    QCOMPARE(probe.runs().constFirst().arguments,
             (QStringList{"My Programs", "-q", "two  blanks"}));
    QCOMPARE(recorder.reports, QStringList());
}

void TestLaunch::bareNameBesideTheMenuComesFirst() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    // Named like a program that is on PATH everywhere.
    probe.install(folder.path("touch"));
    // If PATH were searched before the menu's folder, the real touch would make made-by-touch in
    // that folder, which the check below rules out.
    writeMenu(folder, {"touch made-by-touch"});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(hover(*form, 0));
    clickInstall(*form);

    QTRY_COMPARE(probe.runCount(), 1);
    QCOMPARE(probe.runs().constFirst().arguments, QStringList{"made-by-touch"});
    QVERIFY(!QFile::exists(folder.path("made-by-touch")));
    QCOMPARE(recorder.reports, QStringList());
}

// Complements the test before: with nothing of that name beside the menu, a bare name is looked up
// on PATH.
void TestLaunch::bareNameOnPath() {
    QTemporaryDir pathDir;
    QVERIFY(pathDir.isValid());
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(pathDir.filePath("tavelin-probe-on-path"));
    ScopedEnvironment environment;
    // pathDir goes first on PATH so the probe is found there, while the old PATH behind it still
    // supplies touch.
    environment.set("PATH", QFile::encodeName(pathDir.path()) + ':' + qgetenv("PATH"));
    // The probe records this variable as its tag, showing that the started program inherits the
    // launcher's environment.
    environment.set("TAVELIN_PROBE_TAG", "inherited");
    // Entry 0 has no touch beside the menu, so it resolves through PATH and really creates the
    // file, which the test waits for.
    writeMenu(folder, {"touch made-by-touch", "tavelin-probe-on-path --from-path"});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(hover(*form, 0));
    clickInstall(*form);
    QVERIFY(hover(*form, 1));
    clickInstall(*form);

    QTRY_VERIFY(QFile::exists(folder.path("made-by-touch")));
    // Only one probe run is expected, because the touch of entry 0 is the real program and records
    // nothing.
    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    QCOMPARE(run.arguments, QStringList{"--from-path"});
    QCOMPARE(run.folder, canonicalCurrentFolder());
    QCOMPARE(run.tag, QStringLiteral("inherited"));
    QCOMPARE(recorder.reports, QStringList());
}

void TestLaunch::twoClicksStartTwoProcesses() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    writeMenu(folder, {"./record.sh again"});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(hover(*form, 0));
    clickInstall(*form);
    // The second click comes straight after the first, before any run is recorded; both must start
    // a process.
    clickInstall(*form);

    QTRY_COMPARE(probe.runCount(), 2);
    for (const ProbeRun& run : probe.runs())
        QCOMPARE(run.arguments, QStringList{"again"});
    QCOMPARE(recorder.reports, QStringList());
    // INSTALL stays shown after the launches.
    QVERIFY(form->Command1->isVisible());
}

void TestLaunch::failureIsReported_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("slot"); // what selprog is made before the click; -1000: left as hovered
    QTest::addColumn<QString>("why"); // the report's details

    const QString at = QStringLiteral("arun.txt:4:1: error: entry 1 \"Program 0\" cannot be "
                                      "installed: ");
    // An empty command field is reported before any program is looked for.
    QTest::newRow("empty command") << "" << -1000 << at + "the command line is empty";
    QTest::newRow("missing program")
        << "./nothing.sh --quiet" << -1000 << at + "program \"./nothing.sh\" is not found";
    QTest::newRow("missing bare name") << "tavelin-probe-nowhere" << -1000
                                       << at + "program \"tavelin-probe-nowhere\" is not found";
    QTest::newRow("Windows program")
        << "./setup.exe" << -1000
        << at + "program \"./setup.exe\" is a Windows program, which cannot run here";
    // A folder is opened rather than run, so any words after it are reported and quoted back.
    QTest::newRow("folder with words after it")
        << "./bin --all" << -1000
        << at + "\"./bin\" is a folder, which is opened, not run, and takes no arguments "
                "(\"--all\")";
    QTest::newRow("text without #! line")
        << "./no-interpreter" << -1000
        << at + "program \"./no-interpreter\" is a text file without a #! line";
    // A selprog outside 0 to 255 counts as no selection, and that report carries no file position.
    QTest::newRow("slot below 0") << "./record.sh" << -1 << "no entry is selected";
    QTest::newRow("slot above 255") << "./record.sh" << 256 << "no entry is selected";
}

void TestLaunch::failureIsReported() {
    QFETCH(QString, command);
    QFETCH(int, slot);
    QFETCH(QString, why);

    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    // setup.exe holds only the few bytes that the "Windows program" row expects to be recognised
    // as such a program.
    folder.file("setup.exe", "MZ\x90");
    // bin is an empty folder, used by the "folder with words after it" row.
    QVERIFY(QDir().mkpath(folder.path("bin")));
    // A text file with no #! line; its text would start record.sh if a shell ran it, which the
    // zero run count at the end rules out.
    folder.file("no-interpreter", "./record.sh from-a-shell\n");
    // Read and execute permission for the owner only, so the file is executable and its refusal
    // comes from its content.
    QVERIFY(QFile::setPermissions(folder.path("no-interpreter"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    writeMenu(folder, {command});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(hover(*form, 0));
    if (slot != -1000)
        form->state.selprog = qint16(slot);
    const Selection before(*form);
    // The capture starts just before the click, so the standard error compared below holds only
    // what the click wrote.
    StandardErrorCapture standardError;
    clickInstall(*form);

    // Every one of these reasons gives the same Error 900 box text; only the details differ.
    QCOMPARE(recorder.reports, QStringList{"Error 900 / Installer not found"});
    // The reason is in the box's details, and on standard error for a terminal.
    QCOMPARE(recorder.details, QStringList{why});
    QCOMPARE(standardError.text(), why + u'\n');
    QVERIFY(Selection(*form) == before);
    QVERIFY(form->isVisible());
    // Nothing changed, so a second click gives the same report.
    clickInstall(*form);
    QCOMPARE(recorder.reports.size(), 2);
    QCOMPARE(recorder.reports.last(), QStringLiteral("Error 900 / Installer not found"));
    QCOMPARE(recorder.details.last(), why);
    // Neither click started anything, the second included.
    QCOMPARE(probe.runCount(), 0);
}

void TestLaunch::menuWithoutEntries_data() {
    QTest::addColumn<QString>("file"); // the menu file's name; empty: there is none
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QStringList>("reports"); // before the click
    QTest::addColumn<QString>("why");

    const QString none = u": error: there is nothing to install: the menu file lists no programs"_s;
    QTest::newRow("a default picture")
        << u"arun.txt"_s << QByteArray("default.png\r\n") << QStringList() << "arun.txt:2:1" + none;
    QTest::newRow("no line end") << u"arun.txt"_s << QByteArray("default.png") << QStringList()
                                 << "arun.txt:1:12" + none;
    QTest::newRow("empty file") << u"arun.txt"_s << QByteArray() << QStringList()
                                << "arun.txt:1:1" + none;
    // An upper-case file name is read, and the report names it as written.
    QTest::newRow("ARUN.TXT") << u"ARUN.TXT"_s << QByteArray("default.png\r\n") << QStringList()
                              << "ARUN.TXT:2:1" + none;
    // With no file at all, start-up already shows Error 300, and the details carry no line
    // position.
    QTest::newRow("no menu file")
        << QString() << QByteArray() << QStringList{u"Error 300 / File Open Error"_s}
        << u"arun.txt: error: there is nothing to install: the menu file cannot be opened "
           "(Error 300)"_s;
}

void TestLaunch::menuWithoutEntries() {
    QFETCH(QString, file);
    QFETCH(QByteArray, menu);
    QFETCH(QStringList, reports);
    QFETCH(QString, why);

    MenuFolder folder;
    // An empty name leaves the folder without any menu file.
    if (!file.isEmpty())
        folder.file(file, menu);
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // No entries were read in any row, yet the check below shows INSTALL can still be shown and
    // clicked.
    QCOMPARE(int(form->state.numprogs), 0);
    QCOMPARE(recorder.reports, reports);

    // The layout's own icon selects slot 0, whose command line is empty.
    QVERIFY(hover(*form, 0));
    clickInstall(*form);

    QCOMPARE(recorder.reports, reports + QStringList{"Error 900 / Installer not found"});
    QCOMPARE(recorder.details.last(), why);
    // INSTALL stays shown after the failure.
    QVERIFY(form->Command1->isVisible());
}

// A disc made on Windows names its menu ARUN.TXT, and the reports name the file so.
void TestLaunch::failureNamesTheMenuFileAsRead() {
    MenuFolder folder;
    writeMenu(folder, {u"./nothing.sh"_s});
    // Renamed after writing, so the content is the same as any writeMenu menu, with only the name
    // differing.
    QVERIFY(QFile::rename(folder.path("arun.txt"), folder.path("ARUN.TXT")));
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The upper-case menu was read, giving one entry.
    QCOMPARE(int(form->state.numprogs), 1);

    QVERIFY(hover(*form, 0));
    clickInstall(*form);

    QCOMPARE(recorder.reports, QStringList{"Error 900 / Installer not found"});
    QCOMPARE(recorder.details,
             QStringList{u"ARUN.TXT:4:1: error: entry 1 \"Program 0\" cannot be installed: "
                         "program \"./nothing.sh\" is not found"_s});
}

void TestLaunch::onlyCommandLinesReadWholeStart_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<int>("hovered");
    QTest::addColumn<QStringList>("arguments"); // of the run; empty: Error 900, nothing runs
    QTest::addColumn<QString>("why");           // the Error 900's details

    const QByteArray first = "\r\nFirst\r\nicon.png\r\n./record.sh --first\r\nAbout it\r\n";
    const QString second = u"arun.txt:6:1: error: entry 2 \"Second\" cannot be installed: the "
                           "menu stopped reading it here (Error 500)"_s;
    // The file ends inside the second entry: Error 500 at start-up, but both icons are there.
    // A command line that the file ends with is whole, as the last field of any file is.
    QTest::newRow("ends after the command line, that entry")
        << first + "Second\r\nicon.png\r\n./record.sh --keep" << 1 << QStringList{"--keep"}
        << QString();
    QTest::newRow("ends after the command line, the entry before")
        << first + "Second\r\nicon.png\r\n./record.sh --keep" << 0 << QStringList{"--first"}
        << QString();
    // The file ends after the command's CRLF and before the description, so the command line is
    // whole and runs.
    QTest::newRow("ends before the description, that entry")
        << first + "Second\r\nicon.png\r\n./record.sh --keep-data\r\n"
        << 1 << QStringList{"--keep-data"} << QString();
    // The command line was never read, so entry 2 cannot run even though its icon is shown.
    QTest::newRow("ends before the command line, that entry") << first + "Second\r\nicon.png\r\n"
                                                              << 1 << QStringList() << second;
    QTest::newRow("the first entry ends after its command line")
        << QByteArray("\r\nFirst\r\nicon.png\r\n./record.sh --keep") << 0 << QStringList{"--keep"}
        << QString();
    QTest::newRow("the first entry ends before its command line")
        << QByteArray("\r\nFirst\r\nicon.png") << 0 << QStringList()
        << u"arun.txt:2:1: error: entry 1 \"First\" cannot be installed: the menu stopped "
           "reading it here (Error 500)"_s;
    QTest::newRow("command line too long")
        << first + "Second\r\nicon.png\r\n./record.sh " + QByteArray(9000, 'x') + "\r\nAbout\r\n"
        << 1 << QStringList()
        << u"arun.txt:8:1: error: entry 2 \"Second\" cannot be installed: the menu stopped "
           "reading it here (Error 500)"_s;
    QTest::newRow("the first picture fails")
        << QByteArray("\r\nFirst\r\nmissing.png\r\n./record.sh\r\nAbout\r\n") << 0 << QStringList()
        << u"arun.txt:3:1: error: entry 1 \"First\" cannot be installed: the menu stopped "
           "reading it here (Error 500)"_s;
    // A later picture that fails still leaves the complete first entry runnable.
    QTest::newRow("a later picture fails, the entry before")
        << first + "Second\r\nmissing.png\r\n./record.sh\r\nAbout\r\n"
        << 0 << QStringList{"--first"} << QString();
}

void TestLaunch::onlyCommandLinesReadWholeStart() {
    QFETCH(QByteArray, menu);
    QFETCH(int, hovered);
    QFETCH(QStringList, arguments);
    QFETCH(QString, why);

    MenuFolder folder;
    folder.picture("icon.png", kIconColour);
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    folder.menu(menu);
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Every row's menu stops reading at start-up, so Error 500 comes first and numprogs stays 0,
    // even where some entries can still be run.
    QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
    QCOMPARE(int(form->state.numprogs), 0);

    QVERIFY(hover(*form, hovered));
    clickInstall(*form);

    // An empty expected argument list selects the failure branch, in which the click adds one
    // Error 900 and nothing runs.
    if (arguments.isEmpty()) {
        QCOMPARE(recorder.reports.size(), 2);
        QCOMPARE(recorder.reports.last(), QStringLiteral("Error 900 / Installer not found"));
        QCOMPARE(recorder.details.last(), why);
        QCOMPARE(probe.runCount(), 0);
    } else {
        QTRY_COMPARE(probe.runCount(), 1);
        QCOMPARE(probe.runs().constFirst().arguments, arguments);
        // A successful run adds no report to the start-up one.
        QCOMPARE(recorder.reports.size(), 1);
    }
}

// An installer that starts and fails at once is reported when it ends, with its exit status and
// what it last wrote to standard error; the menu is left as it was.
void TestLaunch::installBeforeAnyPick_data() {
    QTest::addColumn<QByteArray>("menu"); // empty: no menu file
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("why"); // the Error 900's details

    QTest::newRow("no menu file")
        << QByteArray() << u"Error 300"_s
        << u"arun.txt: error: there is nothing to install: the menu file cannot be opened "
           "(Error 300)"_s;
    const QString unpicked = u"error: there is nothing to install: no program is picked, and the "
                             "menu stopped reading here (Error 500)"_s;
    // 7:1 is the missing.png line of the second entry, where reading stopped.
    QTest::newRow("a picture fails after an entry read whole")
        << QByteArray("\r\nFirst\r\nicon.png\r\n./record.sh\r\nAbout\r\nSecond\r\nmissing.png\r\n"
                      "./record.sh\r\nAbout\r\n")
        << u"Error 500"_s << u"arun.txt:7:1: "_s + unpicked;
    // The file ends before First's description, so the position is First's opening line, 2:1.
    QTest::newRow("ends after the command line")
        << QByteArray("\r\nFirst\r\nicon.png\r\n./record.sh\r\n") << u"Error 500"_s
        << u"arun.txt:2:1: "_s + unpicked;
}

// After a read that stopped, INSTALL shows from the start, but starts nothing the user did not
// pick: it says why.
void TestLaunch::installBeforeAnyPick() {
    QFETCH(QByteArray, menu);
    QFETCH(QString, report);
    QFETCH(QString, why);

    MenuFolder folder;
    folder.picture("icon.png", kIconColour);
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    if (!menu.isEmpty())
        folder.menu(menu);
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(recorder.reports, QStringList{report + u" / File Open Error"_s});
    // INSTALL is shown although no entry was ever hovered.
    QVERIFY(form->Command1->isVisible());

    // Clicked without any pick, so the launcher must refuse rather than start slot 0.
    clickInstall(*form);

    QCOMPARE(recorder.reports.size(), 2);
    QCOMPARE(recorder.reports.last(), u"Error 900 / Installer not found"_s);
    QCOMPARE(recorder.details.last(), why);
    QCOMPARE(probe.runCount(), 0);
    QVERIFY(form->Command1->isVisible());
    // The refusal leaves selprog at 0.
    QCOMPARE(int(form->state.selprog), 0);
}

void TestLaunch::quickFailureIsReported_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("console"); // false: a desktop entry beside it says it shows dialogs
    QTest::addColumn<QString>("why");

    const QString at = QStringLiteral("arun.txt:4:1: error: entry 1 \"Program 0\" has an installer "
                                      "that ");
    // No terminal emulator is found here (no display), which a script's report says.
    const QString noTerminal = QStringLiteral("; it needed a terminal window (it is a script), "
                                              "and no terminal emulator was found");
    // Both lines written to standard error are kept in order, each indented by two blanks.
    QTest::newRow("exit status and standard error")
        << QByteArray("echo 'setup: no room left' >&2\necho 'setup: giving up' >&2\nexit 3\n")
        << true
        << at + "stopped at once with exit status 3" + noTerminal +
               "; the last it wrote to standard error:\n  setup: no room left\n  setup: giving up";
    // Without any output, the report ends after the terminal part.
    QTest::newRow("silent, a program not found")
        << QByteArray("exit 127\n") << true
        << at + "stopped at once with exit status 127" + noTerminal;
    // $$ is the shell's own process, so the script kills itself with signal 9.
    QTest::newRow("a signal") << QByteArray("kill -KILL $$\n") << true
                              << at + "was ended at once by signal 9 (Killed)" + noTerminal;
    // What it wrote cannot rewrite the terminal that the menu's standard error goes to.
    QTest::newRow("escape sequences")
        << QByteArray("printf '\\033[2Jgone\\n' >&2\nexit 5\n") << true
        << at + "stopped at once with exit status 5" + noTerminal +
               "; the last it wrote to standard error:\n  \\x1b[2Jgone";
    // Terminal=false in the desktop entry beside the script leaves out the terminal part of the
    // report.
    QTest::newRow("a script of dialogs, which needs no terminal")
        << QByteArray("echo 'setup: no room left' >&2\nexit 3\n") << false
        << at + "stopped at once with exit status 3; the last it wrote to standard error:\n"
                "  setup: no room left";
}

void TestLaunch::quickFailureIsReported() {
    QFETCH(QByteArray, script);
    QFETCH(bool, console);
    QFETCH(QString, why);

    // No terminal emulator can be found without a display for it.
    ScopedEnvironment environment;
    // Both display variables are set to empty values for this test only, as ScopedEnvironment
    // scopes them.
    environment.set("DISPLAY", {});
    environment.set("WAYLAND_DISPLAY", {});
    MenuFolder folder;
    // The #!/bin/sh line goes before each row's script body.
    folder.file("fails.sh", "#!/bin/sh\n" + script);
    if (!console)
        folder.file("fails.desktop", "[Desktop Entry]\nTerminal=false\n");
    // Started through sh, so the script needs no execute permission.
    writeMenu(folder, {"sh ./fails.sh"});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(hover(*form, 0));
    const Selection before(*form);

    clickInstall(*form);

    // Error 910 comes only once the installer has ended, so the report is awaited with
    // QTRY_COMPARE.
    QTRY_COMPARE(recorder.reports, QStringList{"Error 910 / Installer failed"});
    QCOMPARE(recorder.details, QStringList{why});
    QVERIFY(Selection(*form) == before);
    // The pointer is back to the arrow after the failure.
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
}

// The pointer is busy while the installer comes up, and assistive tools are told, as a
// notification that a screen reader speaks, which program is being installed.
void TestLaunch::startIsAnnouncedAndShown() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("record.sh"));
    writeMenu(folder, {"./record.sh", "./record.sh"});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The arrow before the click, so the busy shape below is the click's doing.
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(hover(*form, 1));
    const Selection before(*form);

    clickInstall(*form);

    // Checked at once after the click, without waiting, so the click itself must set the busy
    // pointer.
    QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
    // The announcement is found by its object name among the form's children.
    auto* announcement = form->findChild<QWidget*>(QStringLiteral("Announcement"));
    QVERIFY(announcement);
    QVERIFY(announcement->isVisible());
    // Visible yet of empty size: it takes no room on screen but is still exposed to assistive
    // tools.
    QVERIFY(announcement->size().isEmpty());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(announcement);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Notification);
    // The name is that of slot 1, "Program 1", the entry hovered.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Installing Program 1"));
    QVERIFY(Selection(*form) == before);
    QTRY_COMPARE(probe.runCount(), 1);
    // The busy pointer is reset after the run, which is awaited rather than checked at once.
    QTRY_COMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(recorder.reports, QStringList());
}

// Menus list documents, folders and web pages beside their installers: INSTALL hands them to the
// desktop's opener, here a stand-in that records what it was given and where it ran; a document
// that is in fact a program is run.
void TestLaunch::opensWhatIsNoProgram_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");       // what ran: "{opener}" for the opener
    QTest::addColumn<QStringList>("arguments"); // "{menu}" for the menu's folder

    QTest::newRow("a PDF beside the menu") << "manual.pdf"
                                           << "{opener}" << QStringList{"{menu}/manual.pdf"};
    QTest::newRow("a folder beside the menu") << "docs"
                                              << "{opener}" << QStringList{"{menu}/docs"};
    QTest::newRow("a web page") << "https://example.org/start"
                                << "{opener}" << QStringList{"https://example.org/start"};
    // A file named like a document that is placed in program/ as a probe without execute
    // permission; it is still run, with --read as its argument.
    QTest::newRow("a manual.pdf that is a program")
        << "program/manual.pdf --read"
        << "program/manual.pdf" << QStringList{"--read"};
}

void TestLaunch::opensWhatIsNoProgram() {
    QFETCH(QString, command);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    MenuFolder folder;
    const StandInPrograms opener;
    const InstallerProbe probe(folder.path("records"));
    // The probe is installed under the name xdg-open, so whatever the opener is given is recorded
    // like a run.
    probe.install(opener.path(u"xdg-open"_s));
    // manual.pdf beside the menu is a document, not a program, so it goes to the opener.
    folder.file("manual.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n%%EOF\n");
    QVERIFY(QDir().mkpath(folder.path("docs")));
    QVERIFY(QDir().mkpath(folder.path("program")));
    // The false leaves this copy without execute permission.
    probe.install(folder.path("program/manual.pdf"), false);
    writeMenu(folder, {command});
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(hover(*form, 0));
    clickInstall(*form);

    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    // The replacement changes only the fetched copy, turning "{opener}" into the opener's full
    // path.
    QCOMPARE(run.program, program.replace(u"{opener}"_s, opener.path(u"xdg-open"_s)));
    // Paths beside the menu reach the opener as absolute paths in the current folder.
    arguments.replaceInStrings(u"{menu}"_s, QDir::currentPath());
    QCOMPARE(run.arguments, arguments);
    QCOMPARE(run.folder, canonicalCurrentFolder());
    QCOMPARE(recorder.reports, QStringList());
}

// What cannot be opened says why: no opener on the machine before anything starts, and an
// opener that finds no application for the file, or whose application fails, when it ends.
void TestLaunch::openingFailureIsReported_data() {
    QTest::addColumn<QByteArray>("opener"); // the stand-in's script; empty: there is none
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("why");

    const QString at = u"arun.txt:4:1: error: entry 1 \"Program 0\" "_s;
    // With no opener, the failure is known before anything starts, so it is Error 900.
    QTest::newRow("no opener")
        << QByteArray() << u"Error 900 / Installer not found"_s
        << at + "cannot be installed: \"manual.pdf\" is a document (PDF document), and no "
                "program to open it was found (xdg-open)";
    // An opener that exits at once gives Error 910 once it ends; exit status 3 is reported as no
    // application found.
    QTest::newRow("no application, silent")
        << QByteArray("exit 3\n") << u"Error 910 / Installer failed"_s
        << at + "cannot be opened: xdg-open stopped at once with exit status 3 (no application "
                "to open it was found)";
    // Exit status 4 is reported as an opening that failed, followed by the opener's last standard
    // error line.
    QTest::newRow("the application failed, said")
        << QByteArray("echo 'gio: Failed to open' >&2\nexit 4\n")
        << u"Error 910 / Installer failed"_s
        << at + "cannot be opened: xdg-open stopped at once with exit status 4 (opening it "
                "failed); the last it wrote to standard error:\n  gio: Failed to open";
}

void TestLaunch::openingFailureIsReported() {
    QFETCH(QByteArray, opener);
    QFETCH(QString, report);
    QFETCH(QString, why);

    MenuFolder folder;
    // Only the stand-ins' folder: no opener of the machine's is found.
    const StandInPrograms standIns(StandInPrograms::Rest::Dropped);
    // An empty script means no xdg-open is added, the "no opener" row.
    if (!opener.isEmpty())
        standIns.add(u"xdg-open"_s, opener);
    folder.file("manual.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n%%EOF\n");
    writeMenu(folder, {u"manual.pdf"_s});
    ReportRecorder recorder;
    StandardErrorCapture standardError;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(hover(*form, 0));
    const Selection before(*form);

    clickInstall(*form);

    // Both Error 900 and Error 910 are awaited the same way, since 910 arrives only when the
    // opener ends.
    QTRY_COMPARE(recorder.reports, QStringList{report});
    QCOMPARE(recorder.details, QStringList{why});
    QVERIFY(Selection(*form) == before);
}

// QTEST_MAIN builds a main function that creates the application object widgets need and runs each
// test slot of TestLaunch.
QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
