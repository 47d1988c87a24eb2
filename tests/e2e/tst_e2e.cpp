// The real tavelin in a real window: every test starts the program in a menu folder of its own,
// under an X server of its own, works it with the pointer and the keyboard through XTest, and
// judges only what a user could see or find: window titles and places, the colours on the
// screen, and the files that started installers write.

#include "tests/e2e/mainwindow.h"
#include "tests/e2e/xsession.h"
#include "tests/menutext.h"
#include "tests/writefile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kDefaultPicture = qRgb(120, 110, 100);

// The smallest rectangle that holds every pixel of `color` inside `area`; null when none is.
QRect boundsOf(const QImage& image, QRgb color, const QRect& area) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.valid(x, y) && image.pixel(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool isFilled(const QImage& image, const QRect& area, QRgb color) {
    if (!image.rect().contains(area))
        return false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != color)
                return false;
        }
    }
    return true;
}

// The preview shows a picture of one colour exactly over its 513 x 393 pixels.
bool previewShows(const QImage& window, QRgb color) {
    return isFilled(window, kPreview, color) && boundsOf(window, color, kPreviewPanel) == kPreview;
}

// A hidden INSTALL leaves the black panel black.
bool installShown(const QImage& window) {
    return !window.isNull() && !isFilled(window, kInstall, kBlack);
}

// The colours across a panel's left and right border, halfway down, from the area inside it.
QList<QRgb> borderAcross(const QImage& window, const QRect& inside) {
    const int y = inside.center().y();
    QList<QRgb> colours;
    for (const int x :
         {inside.left() - 2, inside.left() - 1, inside.right() + 1, inside.right() + 2})
        colours << (window.valid(x, y) ? window.pixel(x, y) : 0);
    return colours;
}

struct Entry {
    QByteArray picture;
    QByteArray command;
};

} // namespace

class TestE2e : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsCentredWithTheMenusIcons();
    void hoverEnlargesTheIconAndPreviewsIt();
    void installStartsTheEntrysInstaller_data();
    void installStartsTheEntrysInstaller();
    void missingMenuFileIsReportedBeforeTheWindow();
    void badPictureIsReportedBeforeTheWindow();
    void keysWorkAfterAReportAtStart();
    void badCommandIsReportedOnInstall_data();
    void badCommandIsReportedOnInstall();
    void thumbDragBringsTheLastIconIntoViewAndCancelsTheSelection();
    void keysSelectScrollAndInstall();
    void wheelAndArrowScrollByAPitch();
    void escapeClosesTheMenu();

private:
    // The menu folder.
    QString path(const QString& name) const { return m_folder->filePath(name); }
    void writePicture(const QString& name, QRgb color);
    // The installer writes its arguments, one a line, to installed.txt in its working directory;
    // the file appears whole.
    void writeInstaller(const QString& name);
    // A menu with the default picture in kDefaultPicture's colour and the given entries.
    void writeMenu(const QList<Entry>& entries);
    // A menu of n entries in entryColor(i), each started by "./install.sh i".
    void writeColorMenu(int n);

    // Its standard error goes to the test's own unless the test reads it.
    void startTavelin(QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    // Waits until the main window is mapped and notes where it is.
    bool waitForMainWindow();
    // Waits until exactly one window titled `title` is mapped and has the keyboard focus.
    // The main window as it is on the screen now, in its own coordinates.
    QImage windowShot() const { return m_x->grab(m_window); }
    QPoint onScreen(QPoint windowPosition) const { return m_window.topLeft() + windowPosition; }
    bool hover(int index) const { return m_x->movePointer(onScreen(icon(index).center())); }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_tavelin;
    QRect m_window;
};

void TestE2e::init() {
    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_window = {};
}

void TestE2e::cleanup() {
    endXTest(m_x, m_tavelin);
    m_folder.reset();
}

void TestE2e::writePicture(const QString& name, QRgb color) {
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(color);
    QVERIFY(picture.save(path(name), "PNG"));
}

void TestE2e::writeInstaller(const QString& name) {
    writeFile(path(name),
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > installed.part && mv installed.part installed.txt\n",
              FileMode::Executable);
}

void TestE2e::writeMenu(const QList<Entry>& entries) {
    writePicture(QStringLiteral("default.png"), kDefaultPicture);
    QList<MenuEntryText> text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray number = QByteArray::number(i);
        text.append({"Program " + number, entries[i].picture, entries[i].command,
                     "\"What program " + number + " does, in a few words\""});
    }
    writeFile(path(QStringLiteral("arun.txt")), menuText("default.png", text));
}

void TestE2e::writeColorMenu(int n) {
    QList<Entry> entries;
    for (int i = 0; i < n; ++i) {
        const QByteArray picture = "icon" + QByteArray::number(i) + ".png";
        writePicture(QString::fromLatin1(picture), entryColor(i));
        entries.append({picture, "./install.sh " + QByteArray::number(i)});
    }
    writeInstaller(QStringLiteral("install.sh"));
    writeMenu(entries);
}

void TestE2e::startTavelin(QProcess::ProcessChannelMode channels) {
    m_tavelin = std::make_unique<QProcess>();
    m_tavelin->setWorkingDirectory(m_folder->path());
    m_tavelin->setProcessEnvironment(m_x->environment());
    m_tavelin->setProcessChannelMode(channels);
    m_tavelin->start(QStringLiteral(TAVELIN_BINARY), {});
    QVERIFY2(m_tavelin->waitForStarted(kTimeoutMs), qPrintable(m_tavelin->errorString()));
}

bool TestE2e::waitForMainWindow() {
    return QTest::qWaitFor(
        [this] {
            const QList<quint64> windows = m_x->visibleWindows(kTitle);
            if (windows.size() != 1)
                return false;
            m_window = m_x->geometry(windows.first());
            return m_window.isValid();
        },
        kTimeoutMs);
}

void TestE2e::startsCentredWithTheMenusIcons() {
    writeColorMenu(3);
    startTavelin();

    QVERIFY(waitForMainWindow());
    QCOMPARE(m_window.size(), kClientSize);
    const QSize margin = (kScreenSize - kClientSize) / 2;
    QCOMPARE(m_window.topLeft(), QPoint(margin.width(), margin.height()));

    for (int i = 0; i < 3; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(i), kStrip), icon(i),
                                  kTimeoutMs);
    const QImage shot = windowShot();
    QVERIFY(previewShows(shot, kDefaultPicture));
    QVERIFY(!installShown(shot));
}

void TestE2e::hoverEnlargesTheIconAndPreviewsIt() {
    writeColorMenu(3);
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(1), kStrip), icon(1), kTimeoutMs);

    QVERIFY(hover(1));

    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(1), kStrip), icon(1, true),
                              kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(1)), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(installShown(windowShot()), kTimeoutMs);
    const QImage shot = windowShot();
    QCOMPARE(boundsOf(shot, entryColor(0), kStrip), icon(0));
    QCOMPARE(boundsOf(shot, entryColor(2), kStrip), icon(2));
}

void TestE2e::installStartsTheEntrysInstaller_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("path with a folder") << 0 << QByteArray("first\n--quiet\n");
    // No shell: what a shell would act on reaches the installer as it is.
    QTest::newRow("bare name found in the menu folder") << 2 << QByteArray("third\n;\n$HOME\n*\n");
    // As a menu disc made on Windows holds it: a backslash, another letter case, no execute
    // permission.
    QTest::newRow("written on Windows, not executable") << 1 << QByteArray("second\n");
}

void TestE2e::installStartsTheEntrysInstaller() {
    QFETCH(int, entry);
    QFETCH(QByteArray, written);
    for (int i = 0; i < 3; ++i)
        writePicture(QStringLiteral("icon%1.png").arg(i), entryColor(i));
    writeInstaller(QStringLiteral("install.sh"));
    writeInstaller(QStringLiteral("setup.sh"));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("setup.sh")),
                                  QFile::ReadOwner | QFile::WriteOwner));
    writeMenu({{"icon0.png", "./install.sh first --quiet"},
               {"icon1.png", ".\\SETUP.SH second"},
               {"icon2.png", "install.sh third ; $HOME *"}});
    startTavelin();
    QVERIFY(waitForMainWindow());
    QVERIFY(hover(entry));
    QTRY_VERIFY_WITH_TIMEOUT(installShown(windowShot()), kTimeoutMs);

    QVERIFY(m_x->movePointer(onScreen(kInstall.center())));
    QVERIFY(m_x->click());

    const QString installed = path(QStringLiteral("installed.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installed), kTimeoutMs);
    QFile file(installed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    // The menu stays open.
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
    QCOMPARE(m_tavelin->state(), QProcess::Running);
}

void TestE2e::missingMenuFileIsReportedBeforeTheWindow() {
    startTavelin();

    QVERIFY(m_x->waitForFocus(QStringLiteral("Error 300"), kTimeoutMs));
    QVERIFY(m_x->visibleWindows(kTitle).isEmpty());
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));

    QVERIFY(waitForMainWindow());
    QTRY_VERIFY_WITH_TIMEOUT(m_x->visibleWindows(QStringLiteral("Error 300")).isEmpty(),
                             kTimeoutMs);

    // Only a complete read hides INSTALL; here it says why there is nothing to install.
    QTRY_VERIFY_WITH_TIMEOUT(installShown(windowShot()), kTimeoutMs);
    QVERIFY(m_x->movePointer(onScreen(kInstall.center())));
    QVERIFY(m_x->click());
    QVERIFY(m_x->waitForFocus(QStringLiteral("Error 900"), kTimeoutMs));
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(m_x->visibleWindows(QStringLiteral("Error 900")).isEmpty(),
                             kTimeoutMs);
    QCOMPARE(m_tavelin->state(), QProcess::Running);
}

void TestE2e::badPictureIsReportedBeforeTheWindow() {
    writePicture(QStringLiteral("icon0.png"), entryColor(0));
    writeFile(path(QStringLiteral("bad.png")), "not a picture\n");
    writePicture(QStringLiteral("icon2.png"), entryColor(2));
    writeMenu({{"icon0.png", "./install.sh"},
               {"bad.png", "./install.sh"},
               {"icon2.png", "./install.sh"}});
    startTavelin();

    QVERIFY(m_x->waitForFocus(QStringLiteral("Error 500"), kTimeoutMs));
    QVERIFY(m_x->visibleWindows(kTitle).isEmpty());
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));

    QVERIFY(waitForMainWindow());
    // The entries before the bad picture show; the read stopped there.
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(0), kStrip), icon(0), kTimeoutMs);
    QCOMPARE(boundsOf(windowShot(), entryColor(2), kStrip), QRect());
    QVERIFY(m_x->visibleWindows(QStringLiteral("Error 500")).isEmpty());
}

// The report box closes, the window opens with the keyboard, and the keys pick among the icons
// read before the report as in any other window.
void TestE2e::keysWorkAfterAReportAtStart() {
    writePicture(QStringLiteral("icon0.png"), entryColor(0));
    writePicture(QStringLiteral("icon1.png"), entryColor(1));
    writeMenu({{"icon0.png", "./install.sh"},
               {"icon1.png", "./install.sh"},
               {"missing.png", "./install.sh"}});
    startTavelin();
    QVERIFY(m_x->waitForFocus(QStringLiteral("Error 500"), kTimeoutMs));
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(1), kStrip), icon(1), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_x->focusedWindow() != 0, kTimeoutMs);
    QVERIFY(installShown(windowShot()));

    QVERIFY(m_x->pressKey(QStringLiteral("Down")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(0)), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(0), kStrip), icon(0, true),
                              kTimeoutMs);
    QVERIFY(m_x->pressKey(QStringLiteral("Down")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(1)), kTimeoutMs);

    QVERIFY(m_x->pressKey(QStringLiteral("Escape")));
    QVERIFY(m_tavelin->waitForFinished(kTimeoutMs));
    QCOMPARE(m_tavelin->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tavelin->exitCode(), 0);
}

void TestE2e::badCommandIsReportedOnInstall_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("reason"); // on standard error, after the command line's place

    QTest::newRow("no such installer") << QByteArray("./not-there.sh --quiet") << "Return"
                                       << QByteArray("program \"./not-there.sh\" is not found");
    QTest::newRow("Windows program")
        << QByteArray("./setup.exe") << "space"
        << QByteArray("program \"./setup.exe\" is a Windows program, which cannot run here");
}

void TestE2e::badCommandIsReportedOnInstall() {
    QFETCH(QByteArray, command);
    QFETCH(QString, key);
    QFETCH(QByteArray, reason);
    writePicture(QStringLiteral("icon0.png"), entryColor(0));
    writeFile(path(QStringLiteral("setup.exe")), "MZ\x90");
    writeMenu({{"icon0.png", command}});
    startTavelin(QProcess::SeparateChannels);
    QVERIFY(waitForMainWindow());
    QVERIFY(hover(0));
    QTRY_VERIFY_WITH_TIMEOUT(installShown(windowShot()), kTimeoutMs);
    QVERIFY(m_x->visibleWindows(QStringLiteral("Error 900")).isEmpty());

    QVERIFY(m_x->movePointer(onScreen(kInstall.center())));
    QVERIFY(m_x->click());

    QVERIFY(m_x->waitForFocus(QStringLiteral("Error 900"), kTimeoutMs));
    QVERIFY(m_x->pressKey(key));
    QTRY_VERIFY_WITH_TIMEOUT(m_x->visibleWindows(QStringLiteral("Error 900")).isEmpty(),
                             kTimeoutMs);
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
    QCOMPARE(m_tavelin->state(), QProcess::Running);
    QVERIFY(installShown(windowShot()));
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += m_tavelin->readAllStandardError())
                                 .contains("arun.txt:4:1: error: entry 1 \"Program 0\" cannot "
                                           "be installed: " +
                                           reason + '\n'),
                             kTimeoutMs);
}

void TestE2e::thumbDragBringsTheLastIconIntoViewAndCancelsTheSelection() {
    constexpr int kEntries = 60;
    writeColorMenu(kEntries);
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(0), kStrip), icon(0), kTimeoutMs);
    QCOMPARE(boundsOf(windowShot(), entryColor(kEntries - 1), kStrip), QRect());
    QVERIFY(hover(1));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(1)), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(installShown(windowShot()), kTimeoutMs);

    // At the start the thumb sits at the top of the track, right under the up arrow, which is
    // no taller than the bar is wide. The pointer takes it down the bar and past its end.
    const int x = kScrollBar.center().x();
    const int thumb = kScrollBar.top() + kScrollBar.width() + 4;
    QVERIFY(m_x->movePointer(onScreen({x, thumb})));
    QVERIFY(m_x->pressButton());
    for (int y = thumb + 20; y < kScrollBar.bottom(); y += 40)
        QVERIFY(m_x->movePointer(onScreen({x, y})));
    QVERIFY(m_x->movePointer(onScreen({x, kScrollBar.bottom() + 4})));
    QVERIFY(m_x->releaseButton());

    // At the end of the bar the last icon's top lies 700 twips above the bottom of the panel,
    // which is 7245 twips high: the icon ends one margin above it.
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(kEntries - 1), kStrip),
                              iconAtTwipTop(7245 - 700), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!installShown(windowShot()), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), kDefaultPicture), kTimeoutMs);
    QCOMPARE(boundsOf(windowShot(), entryColor(0), kStrip), QRect());
}

void TestE2e::keysSelectScrollAndInstall() {
    constexpr int kEntries = 20;
    writeColorMenu(kEntries);
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(0), kStrip), icon(0), kTimeoutMs);
    // The window takes the keyboard when it opens; the pointer stays away from it.
    QTRY_VERIFY_WITH_TIMEOUT(m_x->focusedWindow() != 0, kTimeoutMs);
    // The strip has the focus, but until a key is pressed the window looks as laid out: both
    // panels with the same plain sunken border.
    QCOMPARE(borderAcross(windowShot(), kStrip), borderAcross(windowShot(), kPreviewPanel));

    QVERIFY(m_x->pressKey(QStringLiteral("Down")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(0)), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(borderAcross(windowShot(), kStrip) !=
                                 borderAcross(windowShot(), kPreviewPanel),
                             kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(0), kStrip), icon(0, true),
                              kTimeoutMs);
    QVERIFY(installShown(windowShot()));

    // End: the strip goes by whole pitches until the last icon, enlarged, is wholly in view,
    // 145 twips past the end of the range that a drag of the thumb reaches.
    QVERIFY(m_x->pressKey(QStringLiteral("End")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(kEntries - 1)), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(kEntries - 1), kStrip),
                              iconAtTwipTop(700 * (kEntries - 1) + 100 - 7000, true), kTimeoutMs);
    QVERIFY(kStrip.contains(iconAtTwipTop(700 * (kEntries - 1) + 100 - 7000, true)));
    QCOMPARE(boundsOf(windowShot(), entryColor(0), kStrip), QRect());
    QVERIFY(installShown(windowShot()));

    // Page Up: ten entries back, and the strip a pitch up to show it whole.
    QVERIFY(m_x->pressKey(QStringLiteral("Prior")));
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), entryColor(kEntries - 11)), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(kEntries - 11), kStrip),
                              iconAtTwipTop(700 * (kEntries - 11) + 100 - 6300, true), kTimeoutMs);

    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    const QString installed = path(QStringLiteral("installed.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installed), kTimeoutMs);
    QFile file(installed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::number(kEntries - 11) + "\n");
    QCOMPARE(m_tavelin->state(), QProcess::Running);
}

void TestE2e::wheelAndArrowScrollByAPitch() {
    writeColorMenu(20);
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(1), kStrip), icon(1), kTimeoutMs);
    QVERIFY(hover(1));
    QTRY_VERIFY_WITH_TIMEOUT(installShown(windowShot()), kTimeoutMs);

    // One notch towards the user over the strip: every icon a pitch up, the selection gone.
    // (Icon 2's top row lies under the enlarged icon 1, which reaches down to it.)
    QVERIFY(m_x->turnWheel(1));
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(3), kStrip), icon(2), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!installShown(windowShot()), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(previewShows(windowShot(), kDefaultPicture), kTimeoutMs);
    QCOMPARE(boundsOf(windowShot(), entryColor(1), kStrip), icon(0, true));

    // Two more over the bar, then its down arrow once: four pitches in all.
    QVERIFY(m_x->movePointer(onScreen(kScrollBar.center())));
    QVERIFY(m_x->turnWheel(2));
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(4), kStrip), icon(1), kTimeoutMs);
    const QPoint downArrow(kScrollBar.center().x(), kScrollBar.bottom() - kScrollBar.width() / 2);
    QVERIFY(m_x->movePointer(onScreen(downArrow)));
    QVERIFY(m_x->click());
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(5), kStrip), icon(1), kTimeoutMs);

    // And back up by the wheel, where icon 1 is still as large as the selection left it.
    QVERIFY(m_x->turnWheel(-4));
    QTRY_COMPARE_WITH_TIMEOUT(boundsOf(windowShot(), entryColor(1), kStrip), icon(1, true),
                              kTimeoutMs);
    QVERIFY(!installShown(windowShot()));
}

void TestE2e::escapeClosesTheMenu() {
    writeColorMenu(3);
    startTavelin();
    QVERIFY(waitForMainWindow());
    QTRY_VERIFY_WITH_TIMEOUT(m_x->focusedWindow() != 0, kTimeoutMs);

    QVERIFY(m_x->pressKey(QStringLiteral("Escape")));

    QVERIFY(m_tavelin->waitForFinished(kTimeoutMs));
    QCOMPARE(m_tavelin->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tavelin->exitCode(), 0);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Without the X tools there is nothing to run on: tell ctest that the suite was skipped.
    if (const QStringList missing = XSession::missingTools(); !missing.isEmpty()) {
        std::printf("Skipped: not installed: %s\n", qPrintable(missing.join(QLatin1String(", "))));
        return 77;
    }
    TestE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e.moc"
