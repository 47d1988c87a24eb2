// The Windows build, tavelin.exe, under Wine on an X server of its own: every test writes a menu
// folder as a Windows author would (CR LF line ends, `\` in paths, names in another letter
// case), starts the program there as Explorer would, works it with the pointer and the keyboard
// through XTest, and judges what a user could see (window titles, the colours on the screen)
// and what the started installers record. scripts/check-windows.sh builds what it needs and
// runs it:
//   TAVELIN_WINDOWS_EXE        the tavelin.exe under test
//   TAVELIN_WINDOWS_INSTALLER  a stand-in installer (tests/wine/installer.c) built for Windows
//   TAVELIN_WINDOWS_ADMINISTRATOR_INSTALLER  the same with a manifest that asks for
//                              administrator rights (tests/wine/administrator.manifest)
//   TAVELIN_WINDOWS_MSI        a Windows Installer package that installs record.txt in PROBEDIR
//   TAVELIN_BUNDLE_TOOL        the tavelin-bundle of the Linux build, with its tavelin beside it
//   WINEPREFIX                 the Wine prefix to run in, made beforehand

#include "tests/e2e/mainwindow.h"
#include "tests/e2e/xsession.h"
#include "tests/menutext.h"
#include "tests/writefile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Wine starts slowly, all the more on a loaded machine.
constexpr int kTimeoutMs = 60000;

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kDefaultPicture = qRgb(120, 110, 100);

QRect boundsOf(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& wanted) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.valid(x, y) && wanted(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// JPEG pictures come out within a few steps of their colour.
QRect boundsOf(const QImage& image, QRgb color, const QRect& area) {
    return boundsOf(image, area, [color](QRgb pixel) {
        return qAbs(qRed(pixel) - qRed(color)) <= 6 && qAbs(qGreen(pixel) - qGreen(color)) <= 6 &&
               qAbs(qBlue(pixel) - qBlue(color)) <= 6;
    });
}

// Where the text in `area` is drawn: its dark pixels.
QRect textIn(const QImage& image, const QRect& area) {
    return boundsOf(image, area, [](QRgb pixel) { return qGray(pixel) < 96; });
}

bool previewShows(const QImage& client, QRgb color) {
    return boundsOf(client, color, kPreviewPanel) == kPreview;
}

bool installShown(const QImage& client) {
    return !client.isNull() && boundsOf(client, kBlack, kInstall) != kInstall;
}

// A record that the stand-in installer wrote: the folder it ran in, its name as started, its
// arguments.
struct Run {
    QString folder;
    QString program;
    QStringList arguments;
};

// A Windows path for a path of this machine: Wine's drive Z: is the root of the file system.
QString windowsPath(const QString& path) {
    return QStringLiteral("Z:") + QString(path).replace(u'/', u'\\');
}

} // namespace

class TestWine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuWrittenOnWindowsOpensCentred();
    void hoverShowsThePictureAndTheName();
    void installStartsTheEntrysInstaller_data();
    void installStartsTheEntrysInstaller();
    void installerPackageOpensWithMsiexec();
    void elevatedStartThatDoesNotHappen_data();
    void elevatedStartThatDoesNotHappen();
    void documentsAndFoldersOpenAsExplorerOpensThem_data();
    void documentsAndFoldersOpenAsExplorerOpensThem();
    void missingMenuFileIsReportedBeforeTheWindow();
    void badPictureIsReportedBeforeTheWindow();
    void missingInstallerIsReportedOnInstall();
    void keysSelectAndInstall();
    void stickMadeByTheBundleOpensAndInstalls();

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }
    void writePicture(const QString& name, QRgb color, const char* format = "PNG");
    void copyInstaller(const QString& name);
    // A menu as Windows authors write them: CR LF line ends, pictures in a folder named with
    // `\` and in another letter case than the files.
    void writeWindowsMenu(const QList<QByteArray>& commands,
                          const QByteArray& name = QByteArray("Program"));

    void startTavelin(const QString& program = QString());
    bool waitForMainWindow();
    // Waits for the report titled `title`, closes it with the keyboard and waits until it is gone.
    // Without a window manager nothing hands a new window the X keyboard focus, and Wine never
    // takes it itself, so the session gives it to the box first, as a window manager would.
    bool closeReport(const QString& title) const;
    QImage clientShot() const { return m_x->grab(m_client); }
    QPoint onScreen(QPoint clientPosition) const { return m_client.topLeft() + clientPosition; }
    bool hover(int index) const { return m_x->movePointer(onScreen(icon(index).center())); }
    // Picks the entry with the pointer and clicks INSTALL.
    bool install(int index) const;
    QList<Run> runs() const;
    void endWine();

    QString m_exe;
    QString m_installer;
    QString m_administratorInstaller;
    QProcessEnvironment m_wine;
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_records;
    std::unique_ptr<QProcess> m_tavelin;
    QRect m_client;
};

void TestWine::initTestCase() {
    const QStringList missing = XSession::missingTools();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    m_exe = qEnvironmentVariable("TAVELIN_WINDOWS_EXE");
    m_installer = qEnvironmentVariable("TAVELIN_WINDOWS_INSTALLER");
    m_administratorInstaller = qEnvironmentVariable("TAVELIN_WINDOWS_ADMINISTRATOR_INSTALLER");
    QVERIFY2(QFile::exists(m_exe), "TAVELIN_WINDOWS_EXE names no file");
    QVERIFY2(QFile::exists(m_installer), "TAVELIN_WINDOWS_INSTALLER names no file");
    QVERIFY2(QFile::exists(m_administratorInstaller),
             "TAVELIN_WINDOWS_ADMINISTRATOR_INSTALLER names no file");
    QVERIFY2(QFileInfo(qEnvironmentVariable("WINEPREFIX")).isDir(), "WINEPREFIX is no folder");
}

void TestWine::init() {
    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    m_folder = std::make_unique<QTemporaryDir>();
    m_records = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid() && m_records->isValid());
    m_wine = m_x->environment();
    m_wine.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    m_wine.insert(QStringLiteral("TAVELIN_PROBE_RECORDS"), windowsPath(m_records->path()));
    m_wine.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_client = {};
}

void TestWine::cleanup() {
    if (m_x)
        m_x->saveScreenOnFailure();
    endWine();
    m_x.reset();
    m_folder.reset();
    m_records.reset();
}

// Ends every program of the prefix, the menu and what it started, before their X server goes.
void TestWine::endWine() {
    QProcess server;
    server.setProcessEnvironment(m_wine);
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    server.waitForFinished(kTimeoutMs);
    if (m_tavelin) {
        if (!m_tavelin->waitForFinished(kTimeoutMs))
            m_tavelin->kill();
        m_tavelin->waitForFinished(kTimeoutMs);
        m_tavelin.reset();
    }
}

void TestWine::writePicture(const QString& name, QRgb color, const char* format) {
    QDir().mkpath(QFileInfo(path(name)).path());
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(color);
    QVERIFY(picture.save(path(name), format));
}

void TestWine::copyInstaller(const QString& name) {
    QDir().mkpath(QFileInfo(path(name)).path());
    QVERIFY(QFile::copy(m_installer, path(name)));
}

void TestWine::writeWindowsMenu(const QList<QByteArray>& commands, const QByteArray& name) {
    writePicture(QStringLiteral("Pictures/Welcome.png"), kDefaultPicture);
    QList<MenuEntryText> entries;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QByteArray number = QByteArray::number(i);
        // One of each format that the Windows build reads.
        const char* format = i % 3 == 0 ? "PNG" : i % 3 == 1 ? "JPEG" : "BMP";
        const QByteArray picture = "Icon" + number + (i % 3 == 1 ? ".JPG" : ".bmp");
        writePicture(QStringLiteral("Pictures/") + QString::fromLatin1(picture), entryColor(int(i)),
                     format);
        entries.append({name + ' ' + number, "pictures\\" + picture.toLower(), commands[i],
                        "\"What program " + number + " does, in a few words\""});
    }
    writeFile(path(QStringLiteral("arun.txt")), menuText("PICTURES\\welcome.png", entries));
}

void TestWine::startTavelin(const QString& program) {
    m_tavelin = std::make_unique<QProcess>();
    m_tavelin->setWorkingDirectory(m_folder->path());
    m_tavelin->setProcessEnvironment(m_wine);
    m_tavelin->setProcessChannelMode(QProcess::ForwardedChannels);
    m_tavelin->start(QStringLiteral("wine"), {program.isEmpty() ? m_exe : program});
    QVERIFY2(m_tavelin->waitForStarted(kTimeoutMs), qPrintable(m_tavelin->errorString()));
}

// Finds the main window and, inside it, the client area: the default picture fills the preview,
// which lies at a known place in the client area, whether Wine draws a frame or not.
bool TestWine::waitForMainWindow() {
    return QTest::qWaitFor(
        [this] {
            const QList<quint64> windows = m_x->visibleWindows(kTitle);
            if (windows.size() != 1)
                return false;
            const QRect frame = m_x->geometry(windows.first());
            const QRect preview =
                boundsOf(m_x->grab(frame), kDefaultPicture, QRect({}, frame.size()));
            if (preview.size() != kPreview.size())
                return false;
            m_client = QRect(frame.topLeft() + preview.topLeft() - kPreview.topLeft(), kClientSize);
            return frame.contains(m_client);
        },
        kTimeoutMs);
}

bool TestWine::closeReport(const QString& title) const {
    QList<quint64> boxes;
    if (!QTest::qWaitFor([&] { return (boxes = m_x->visibleWindows(title)).size() == 1; },
                         kTimeoutMs))
        return false;
    return m_x->focus(boxes.first()) && m_x->waitForFocus(title, kTimeoutMs) &&
           m_x->pressKey(QStringLiteral("Return")) &&
           QTest::qWaitFor([&] { return m_x->visibleWindows(title).isEmpty(); }, kTimeoutMs);
}

bool TestWine::install(int index) const {
    return hover(index) &&
           QTest::qWaitFor([this] { return installShown(clientShot()); }, kTimeoutMs) &&
           m_x->movePointer(onScreen(kInstall.center())) && m_x->click();
}

QList<Run> TestWine::runs() const {
    QList<Run> runs;
    const QDir dir(m_records->path());
    for (const QString& name : dir.entryList({QStringLiteral("run.*")}, QDir::Files)) {
        if (name.endsWith(QStringLiteral(".part")))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        lines.removeLast();
        if (lines.size() < 3)
            continue;
        Run run;
        run.folder = lines.takeFirst();
        lines.removeFirst(); // TAVELIN_PROBE_TAG, unused here
        run.program = lines.takeFirst();
        run.arguments = lines;
        runs << run;
    }
    return runs;
}

void TestWine::menuWrittenOnWindowsOpensCentred() {
    writeWindowsMenu({"setup.exe", "setup.exe", "setup.exe"});
    startTavelin();

    QVERIFY(waitForMainWindow());
    for (int i = 0; i < 3; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(boundsOf(clientShot(), entryColor(i), kStrip), icon(i),
                                  kTimeoutMs);
    const QImage shot = clientShot();
    QVERIFY(previewShows(shot, kDefaultPicture));
    QVERIFY(!installShown(shot));
    // Centred on the screen with its frame, which Wine leaves to a window manager to draw: the
    // client area stands lower by the height of the title bar.
    const QRect frame = m_x->geometry(m_x->visibleWindows(kTitle).first());
    const int below = frame.center().y() - kScreenSize.height() / 2;
    QVERIFY2(qAbs(frame.center().x() - kScreenSize.width() / 2) <= 1 && below >= 0 && below <= 40,
             qPrintable(QStringLiteral("the window's frame is at %1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
}

void TestWine::hoverShowsThePictureAndTheName() {
    writeWindowsMenu({"setup.exe", "setup.exe", "setup.exe"},
                     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(clientShot(), entryColor(1), kStrip), icon(1), kTimeoutMs);
    // "Select a Program" stands in the title's place until an entry is picked.
    const QRect before = textIn(clientShot(), kName);
    QVERIFY(before.isValid());

    QVERIFY(hover(1));

    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(clientShot(), entryColor(1), kStrip), icon(1, true),
                              kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(clientShot(), entryColor(1)), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(installShown(clientShot()), kTimeoutMs);
    // The name, fifty wide letters in bold, is far wider than the notice was.
    QTRY_VERIFY_WITH_TIMEOUT(textIn(clientShot(), kName).width() > before.width() + 150,
                             kTimeoutMs);
    QCOMPARE(boundsOf(clientShot(), entryColor(0), kStrip), icon(0));
}

// Where Windows says a program needs administrator rights (the "required" rows, in which every
// CreateProcess is made to fail so), the menu starts it through the shell, which asks the user
// first: with the same arguments in the same folder.
void TestWine::installStartsTheEntrysInstaller_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("elevation"); // TAVELIN_SIMULATE_ELEVATION

    QTest::newRow("folder written with backslash")
        << QByteArray("Setup\\Install.exe /S --lang=en") << QStringLiteral("Setup\\Install.exe")
        << QStringList{"/S", "--lang=en"} << QString();
    QTest::newRow("folder written with slash, another letter case")
        << QByteArray("./setup/INSTALL.EXE first") << QStringLiteral(".\\setup\\INSTALL.EXE")
        << QStringList{"first"} << QString();
    // CreateProcess adds .exe to a name without one, and finds it in the menu's folder.
    QTest::newRow("bare name without .exe")
        << QByteArray("Direct a;b $HOME") << QStringLiteral("Direct") << QStringList{"a;b", "$HOME"}
        << QString();
    // A batch file runs in the command interpreter, which starts the installer beside it.
    QTest::newRow("batch file") << QByteArray("setup.bat one two")
                                << QStringLiteral("Setup\\Install.exe") << QStringList{"one", "two"}
                                << QString();
    QTest::newRow("command script, another letter case")
        << QByteArray("SETUP.CMD three") << QStringLiteral("Setup\\Install.exe")
        << QStringList{"three"} << QString();
    // Wine starts a program that asks for administrator rights as it starts any other.
    QTest::newRow("manifest that asks for administrator rights")
        << QByteArray("Administrator.exe /S") << QStringLiteral("Administrator.exe")
        << QStringList{"/S"} << QString();
    QTest::newRow("administrator rights needed, in a folder written with backslash")
        << QByteArray("Setup\\Install.exe /S --dir=C:\\Paint")
        << QStringLiteral("Setup\\Install.exe") << QStringList{"/S", "--dir=C:\\Paint"}
        << QStringLiteral("required");
    QTest::newRow("administrator rights needed, bare name without .exe")
        << QByteArray("Direct a;b") << QStringLiteral("Direct") << QStringList{"a;b"}
        << QStringLiteral("required");
}

void TestWine::installStartsTheEntrysInstaller() {
    QFETCH(QByteArray, command);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, elevation);
    copyInstaller(QStringLiteral("Setup/Install.exe"));
    copyInstaller(QStringLiteral("Direct.exe"));
    QVERIFY(QFile::copy(m_administratorInstaller, path(QStringLiteral("Administrator.exe"))));
    if (!elevation.isEmpty())
        m_wine.insert(QStringLiteral("TAVELIN_SIMULATE_ELEVATION"), elevation);
    const QByteArray batch = "@echo off\r\n\"%~dp0Setup\\Install.exe\" %*\r\n";
    writeFile(path(QStringLiteral("setup.bat")), batch);
    writeFile(path(QStringLiteral("setup.cmd")), batch);
    writeWindowsMenu({"setup.exe", command});
    startTavelin();
    QVERIFY(waitForMainWindow());
    QVERIFY(install(1));

    QTRY_COMPARE_WITH_TIMEOUT(runs().size(), 1, kTimeoutMs);
    const Run run = runs().first();
    QCOMPARE(run.folder, windowsPath(m_folder->path()));
    QVERIFY2(run.program.endsWith(program, Qt::CaseInsensitive), qPrintable(run.program));
    QCOMPARE(run.arguments, arguments);
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
    QCOMPARE(m_tavelin->state(), QProcess::Running);
}

void TestWine::installerPackageOpensWithMsiexec() {
    const QString package = qEnvironmentVariable("TAVELIN_WINDOWS_MSI");
    QVERIFY2(QFile::exists(package), "TAVELIN_WINDOWS_MSI names no file");
    QVERIFY(QFile::copy(package, path(QStringLiteral("Probe.msi"))));
    const QString target = m_records->filePath(QStringLiteral("installed"));
    writeWindowsMenu(
        {"setup.exe", "probe.msi PROBEDIR=" + windowsPath(target).toUtf8() + "\\ /qn"});
    startTavelin();
    QVERIFY(waitForMainWindow());
    QVERIFY(install(1));

    // The package installs its one file where its command line says.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral("/record.txt")), kTimeoutMs);
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
}

// A start that waits for the user's consent to administrator rights and then does not happen: a
// No from the user is no failure, and brings no report; any other failure is the start's Error 900.
void TestWine::elevatedStartThatDoesNotHappen_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("elevation"); // TAVELIN_SIMULATE_ELEVATION
    QTest::addColumn<QString>("report");    // the title of the report, or none

    QTest::newRow("the user declines")
        << QByteArray("Setup\\Install.exe /S") << QStringLiteral("declined") << QString();
    QTest::newRow("the program is gone")
        << QByteArray("Gone.exe /S") << QStringLiteral("required") << QStringLiteral("Error 900");
}

void TestWine::elevatedStartThatDoesNotHappen() {
    QFETCH(QByteArray, command);
    QFETCH(QString, elevation);
    QFETCH(QString, report);
    copyInstaller(QStringLiteral("Setup/Install.exe"));
    writeWindowsMenu({"setup.exe", command});
    m_wine.insert(QStringLiteral("TAVELIN_SIMULATE_ELEVATION"), elevation);
    startTavelin();
    QVERIFY(waitForMainWindow());
    QVERIFY(install(1));

    if (report.isEmpty()) {
        const auto anything = [this] {
            return !runs().isEmpty() ||
                   !m_x->visibleWindows(QStringLiteral("Error 900")).isEmpty() ||
                   !m_x->visibleWindows(QStringLiteral("Error 910")).isEmpty();
        };
        QVERIFY(!QTest::qWaitFor(anything, 3000));
    } else {
        QVERIFY(closeReport(report));
    }
    QVERIFY(runs().isEmpty());
    // The menu goes on.
    QVERIFY(hover(0));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(clientShot(), entryColor(0)), kTimeoutMs);
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
    QCOMPARE(m_tavelin->state(), QProcess::Running);
}

// A text file opens in the system's text viewer and a folder in its file manager: a window that
// names it appears beside the menu, which stays as it was.
void TestWine::documentsAndFoldersOpenAsExplorerOpensThem_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("named"); // a word of the new window's title

    QTest::newRow("a text file") << QByteArray("ReadMe.txt") << QStringLiteral("ReadMe");
    QTest::newRow("a folder, written with backslash")
        << QByteArray(".\\Manuals") << QStringLiteral("Manuals");
}

void TestWine::documentsAndFoldersOpenAsExplorerOpensThem() {
    QFETCH(QByteArray, command);
    QFETCH(QString, named);
    writeFile(path(QStringLiteral("ReadMe.txt")), "Read me first.\r\n");
    QVERIFY(QDir().mkpath(path(QStringLiteral("Manuals"))));
    writeFile(path(QStringLiteral("Manuals/Guide.txt")), "The guide.\r\n");
    writeWindowsMenu({"setup.exe", command});
    startTavelin();
    QVERIFY(waitForMainWindow());
    QVERIFY(install(1));

    const auto opened = [this, &named] {
        for (const quint64 window : m_x->visibleWindows()) {
            const QString title = m_x->title(window);
            if (title != kTitle && title.contains(named, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(opened, kTimeoutMs), "no window shows what was opened");
    QVERIFY(m_x->visibleWindows(QStringLiteral("Error 900")).isEmpty());
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
    QVERIFY(runs().isEmpty());
}

void TestWine::missingMenuFileIsReportedBeforeTheWindow() {
    startTavelin();

    QTRY_COMPARE_WITH_TIMEOUT(m_x->visibleWindows(QStringLiteral("Error 300")).size(), 1,
                              kTimeoutMs);
    QVERIFY(m_x->visibleWindows(kTitle).isEmpty());
    QVERIFY(closeReport(QStringLiteral("Error 300")));

    QTRY_COMPARE_WITH_TIMEOUT(m_x->visibleWindows(kTitle).size(), 1, kTimeoutMs);
}

void TestWine::badPictureIsReportedBeforeTheWindow() {
    writeWindowsMenu({"setup.exe", "setup.exe", "setup.exe"});
    writeFile(path(QStringLiteral("Pictures/Icon1.JPG")), "not a picture\r\n");
    startTavelin();

    QTRY_COMPARE_WITH_TIMEOUT(m_x->visibleWindows(QStringLiteral("Error 500")).size(), 1,
                              kTimeoutMs);
    QVERIFY(m_x->visibleWindows(kTitle).isEmpty());
    QVERIFY(closeReport(QStringLiteral("Error 500")));

    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(clientShot(), entryColor(0), kStrip), icon(0), kTimeoutMs);
    QCOMPARE(boundsOf(clientShot(), entryColor(2), kStrip), QRect());
}

void TestWine::missingInstallerIsReportedOnInstall() {
    writeWindowsMenu({"Setup\\not-there.exe /S"});
    startTavelin();
    QVERIFY(waitForMainWindow());
    QVERIFY(install(0));

    QVERIFY(closeReport(QStringLiteral("Error 900")));
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
    QVERIFY(installShown(clientShot()));
    QVERIFY(runs().isEmpty());
}

void TestWine::keysSelectAndInstall() {
    copyInstaller(QStringLiteral("Setup/Install.exe"));
    writeWindowsMenu(
        {"Setup\\Install.exe zero", "Setup\\Install.exe one", "Setup\\Install.exe two"});
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(clientShot(), entryColor(0), kStrip), icon(0), kTimeoutMs);
    // As a window manager would on the window's appearing.
    QVERIFY(m_x->focus(m_x->visibleWindows(kTitle).first()));
    QVERIFY(m_x->waitForFocus(kTitle, kTimeoutMs));

    QVERIFY(m_x->pressKey(QStringLiteral("Down")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(clientShot(), entryColor(0)), kTimeoutMs);
    QVERIFY(m_x->pressKey(QStringLiteral("End")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(clientShot(), entryColor(2)), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(clientShot(), entryColor(2), kStrip), icon(2, true),
                              kTimeoutMs);
    QVERIFY(m_x->pressKey(QStringLiteral("Up")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(clientShot(), entryColor(1)), kTimeoutMs);

    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(runs().size(), 1, kTimeoutMs);
    QCOMPARE(runs().first().arguments, QStringList{"one"});

    // Escape closes the menu.
    QVERIFY(m_x->pressKey(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(m_x->visibleWindows(kTitle).isEmpty(), kTimeoutMs);
}

void TestWine::stickMadeByTheBundleOpensAndInstalls() {
    const QString tool = qEnvironmentVariable("TAVELIN_BUNDLE_TOOL");
    QVERIFY2(QFile::exists(tool), "TAVELIN_BUNDLE_TOOL names no file");
    copyInstaller(QStringLiteral("Setup/Install.exe"));
    writeWindowsMenu({"setup.exe", "Setup\\Install.exe from-stick"});
    QProcess bundle;
    bundle.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bundle.start(tool, {QStringLiteral("--windows"), m_exe, m_folder->path()});
    QVERIFY(bundle.waitForFinished(300000));
    QCOMPARE(bundle.exitCode(), 0);
    for (const char* made : {"tavelin.exe", "autorun.inf", "autorun.sh"})
        QVERIFY2(QFile::exists(path(QString::fromLatin1(made))), made);
    // The Linux side: the packed program in the folder that autorun.sh names.
    QFile autorun(path(QStringLiteral("autorun.sh")));
    QVERIFY(autorun.open(QIODevice::ReadOnly));
    QString linuxBundle;
    QString pack;
    for (const QByteArray& line : autorun.readAll().split('\n')) {
        if (line.startsWith("bundle="))
            linuxBundle = QString::fromUtf8(line.mid(7));
        else if (line.startsWith("pack=$bundle/"))
            pack = linuxBundle + QString::fromUtf8(line.mid(12));
    }
    QVERIFY2(linuxBundle.startsWith(QStringLiteral(".tavelin/")), qPrintable(linuxBundle));
    QVERIFY2(QFileInfo(path(pack)).size() > 0, qPrintable(pack));

    // As a double click starts it: the stick's own program, in the stick's folder.
    startTavelin(path(QStringLiteral("tavelin.exe")));
    QVERIFY(waitForMainWindow());
    QVERIFY(install(1));

    QTRY_COMPARE_WITH_TIMEOUT(runs().size(), 1, kTimeoutMs);
    QCOMPARE(runs().first().folder, windowsPath(m_folder->path()));
    QCOMPARE(runs().first().arguments, QStringList{"from-stick"});
}

QTEST_GUILESS_MAIN(TestWine)
#include "tst_wine.moc"
