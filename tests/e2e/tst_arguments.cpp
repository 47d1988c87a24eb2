// The real tavelin's command line, one row an invocation: its exit status and output, and the
// window that it shows or does not. Invocations that must answer without a window run with no
// display at all, so that opening one would end the program with Qt's own error instead.

#include "../installerprobe.h"
#include "tests/e2e/mainwindow.h"
#include "tests/e2e/xsession.h"
#include "tests/writefile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Bounds each wait in this file: the start, the exit, a window, the focus and the install run; a
// wait that runs out fails the row instead of hanging the suite.
constexpr int kTimeoutMs = 10000;

// Where an invocation starts, and the folder that it names.
enum class Place { Menu, Elsewhere, Parent };

} // namespace

// Runs the real tavelin binary with QProcess from one of three folders under a fresh temporary
// root, and either reads its exit code and output or watches its windows on a private X server
// through XSession. QtTest calls init before each test function and each data row, and cleanup
// after, so no row sees another's files, server or process.
class TestArguments : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersWithoutAWindow_data();
    void answersWithoutAWindow();
    void opensTheMenuOfTheFolder_data();
    void opensTheMenuOfTheFolder();
    void folderArgumentStartsInstallersInTheFolder();
    void findMenuWithoutMediaOffersAFolderChooser();

private:
    // A menu of one entry in a folder named with a blank and non-ASCII letters.
    void writeMenu();
    // Parent is the root itself, so from there "Démo stick" names the menu folder relatively and
    // "gone" names nothing.
    QString folder(Place place) const;
    void start(const QStringList& arguments, Place place, const QProcessEnvironment& environment);

    // Made only by tests that need a display; it stays null through answersWithoutAWindow.
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_tavelin;
};

void TestArguments::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(folder(Place::Menu)));
    QVERIFY(QDir().mkpath(folder(Place::Elsewhere)));
}

void TestArguments::cleanup() {
    endXTest(m_x, m_tavelin);
    // Deletes the whole temporary tree, menu and records included.
    m_root.reset();
}

QString TestArguments::folder(Place place) const {
    switch (place) {
    case Place::Menu:
        return m_root->filePath(u"Démo stick"_s);
    case Place::Elsewhere:
        return m_root->filePath(u"elsewhere"_s);
    case Place::Parent:
        return m_root->path();
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

void TestArguments::writeMenu() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    QVERIFY(picture.save(folder(Place::Menu) + u"/icon.png"_s));
    // A picture line, then the four lines of one entry; its command line "./setup.sh paint" is why
    // the install test expects a single argument "paint".
    writeFile(folder(Place::Menu) + u"/arun.txt"_s,
              "icon.png\nPaint\nicon.png\n./setup.sh paint\n\"Paints\"\n");
}

void TestArguments::start(const QStringList& arguments, Place place,
                          const QProcessEnvironment& environment) {
    // Replaces any earlier process, so each test starts the program at most once through here.
    m_tavelin = std::make_unique<QProcess>();
    m_tavelin->setWorkingDirectory(folder(place));
    m_tavelin->setProcessEnvironment(environment);
    m_tavelin->start(QStringLiteral(TAVELIN_BINARY), arguments);
    QVERIFY2(m_tavelin->waitForStarted(kTimeoutMs), qPrintable(m_tavelin->errorString()));
}

void TestArguments::answersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString usage = u"Usage: tavelin [options] [DIR]\n"_s;
    // -h answers with usage even when a folder follows it.
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << usage << QString();
    QTest::newRow("-h and a folder") << QStringList{u"-h"_s, u"."_s} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << u"tavelin 1.0\n"_s
                               << QString();
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << QString()
                                    << u"tavelin: Unknown option '--bogus'.\n"_s + usage;
    // An option that Qt itself would take is refused like any unknown one.
    QTest::newRow("Qt's own option") << QStringList{u"-platform"_s, u"xcb"_s} << 2 << QString()
                                     << u"tavelin: Unknown option '-platform'.\n"_s + usage;
    QTest::newRow("two folders") << QStringList{u"."_s, u"."_s} << 2 << QString()
                                 << u"tavelin: more than one folder given\n"_s + usage;
    QTest::newRow("no such folder")
        << QStringList{u"gone"_s} << 2 << QString() << u"tavelin: there is no folder gone\n"_s;
    // Relative to the Parent folder, where writeMenu put this file.
    QTest::newRow("a file") << QStringList{u"Démo stick/arun.txt"_s} << 2 << QString()
                            << u"tavelin: Démo stick/arun.txt is not a folder\n"_s;
}

void TestArguments::answersWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Written even for rows that open nothing, so that the "a file" row finds arun.txt.
    writeMenu();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        environment.remove(name);
    // Pins the platform so that Qt cannot pick another one from the session; with no DISPLAY, a
    // window attempt can only fail.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start(arguments, Place::Parent, environment);
    QVERIFY(m_tavelin->waitForFinished(kTimeoutMs));
    const QString output = QString::fromUtf8(m_tavelin->readAllStandardOutput());
    const QString errors = QString::fromUtf8(m_tavelin->readAllStandardError());
    // A Qt failure to open the display would end the process abnormally, which shows here as
    // CrashExit rather than as one of the expected exit codes.
    QCOMPARE(m_tavelin->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tavelin->exitCode(), exitCode);
    if (out.isEmpty())
        QCOMPARE(output, QString());
    else
        QVERIFY2(output.startsWith(out), qPrintable(output));
    if (err.isEmpty())
        QCOMPARE(errors, QString());
    else
        QVERIFY2(errors.startsWith(err), qPrintable(errors));
}

void TestArguments::opensTheMenuOfTheFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    // Place goes through the table as an int and comes back with Place(place).
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("title");

    const QString menu = u"Démo stick"_s;
    QTest::newRow("nothing, in the menu's folder") << QStringList{} << int(Place::Menu) << kTitle;
    QTest::newRow("nothing, elsewhere") << QStringList{} << int(Place::Elsewhere) << u"Error 300"_s;
    QTest::newRow("relative folder") << QStringList{menu} << int(Place::Parent) << kTitle;
    // "<menu>" stands for the absolute menu path, filled in by the test function, because m_root
    // is made by init only after the data function has run.
    QTest::newRow("absolute folder") << QStringList{u"<menu>"_s} << int(Place::Elsewhere) << kTitle;
    QTest::newRow("folder without menu")
        << QStringList{u"../elsewhere"_s} << int(Place::Menu) << u"Error 300"_s;
    QTest::newRow("--find-menu and folder")
        << QStringList{u"--find-menu"_s, u"<menu>"_s} << int(Place::Elsewhere) << kTitle;
    QTest::newRow("folder after --") << QStringList{u"--"_s, menu} << int(Place::Parent) << kTitle;
}

void TestArguments::opensTheMenuOfTheFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(int, place);
    QFETCH(QString, title);
    writeMenu();
    arguments.replaceInStrings(u"<menu>"_s, folder(Place::Menu));

    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    start(arguments, Place(place), m_x->environment());
    QVERIFY2(m_x->waitForWindow(title, *m_tavelin, kTimeoutMs).isValid(),
             qPrintable(title + u" did not show"_s));
    // The window showing is not enough: the program must still be running once it has appeared.
    QCOMPARE(m_tavelin->state(), QProcess::Running);
    if (title == kTitle)
        QVERIFY(m_x->visibleWindows(u"Error 300"_s).isEmpty());
}

void TestArguments::folderArgumentStartsInstallersInTheFolder() {
    writeMenu();
    const InstallerProbe probe(m_root->filePath(u"records"_s));
    probe.install(folder(Place::Menu) + u"/setup.sh"_s);
    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    // Started from Elsewhere, so the installer's folder can only come from the argument, not from
    // the working directory.
    start({folder(Place::Menu)}, Place::Elsewhere, m_x->environment());
    const QRect window = m_x->waitForWindow(kTitle, *m_tavelin, kTimeoutMs);
    QVERIFY(window.isValid());

    // icon(0) is iconAtTwipTop(100): top round(100/15)=7, bottom round(700/15)=47, right
    // round(720/15)=48, giving QRect(10, 33, 40, 40), whose centre is (29, 52) from the window's
    // corner.
    QVERIFY(m_x->movePointer(window.topLeft() + icon(0).center()));
    const QRect install = kInstall.translated(window.topLeft());
    // Waits until the middle of the install button is no longer black, which happens once the
    // hovered entry is picked; a failed grab counts as not yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_x->grab(install).isNull() &&
            m_x->grab(install).pixel(install.width() / 2, install.height() / 2) != qRgb(0, 0, 0),
        kTimeoutMs);
    QVERIFY(m_x->movePointer(install.center()));
    QVERIFY(m_x->click());
    QTRY_COMPARE_WITH_TIMEOUT(probe.runCount(), 1, kTimeoutMs);
    // Compared in canonical form, with links resolved, since the temporary root may itself lie
    // behind a link.
    QCOMPARE(probe.runs().first().folder, QDir(folder(Place::Menu)).canonicalPath());
    QCOMPARE(probe.runs().first().arguments, QStringList{u"paint"_s});
}

void TestArguments::findMenuWithoutMediaOffersAFolderChooser() {
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // --find-menu would open such a menu instead of offering the chooser, so the test cannot
        // hold on this machine.
        if (QFileInfo(QDir(volume.rootPath()).filePath(u"arun.txt"_s)).isFile())
            QSKIP("a mounted file system has a menu at its root");
    }
    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    start({u"--find-menu"_s}, Place::Elsewhere, m_x->environment());
    const QString chooser = u"Tavelin: choose the menu's folder"_s;
    QVERIFY(m_x->waitForWindow(chooser, *m_tavelin, kTimeoutMs).isValid());
    QVERIFY(m_x->visibleWindows(kTitle).isEmpty());
    // Cancelling it ends the program without a menu; the key reaches it once it has the focus.
    QVERIFY(m_x->waitForFocus(chooser, kTimeoutMs));
    QVERIFY(m_x->pressKey(u"Escape"_s));
    QVERIFY(m_tavelin->waitForFinished(kTimeoutMs));
    // Cancelling counts as a normal end, with status 0.
    QCOMPARE(m_tavelin->exitCode(), 0);
}

int main(int argc, char* argv[]) {
    // A core application is enough here, because every window that is checked belongs to the
    // process under test.
    QCoreApplication app(argc, argv);
    // Without the X tools there is nothing to run on: tell ctest that the test was skipped.
    if (const QStringList missing = XSession::missingTools(); !missing.isEmpty()) {
        std::printf("Skipped: not installed: %s\n", qPrintable(missing.join(u", "_s)));
        return 77;
    }
    TestArguments test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_arguments.moc"
