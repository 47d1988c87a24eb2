// INSTALL as the user sees it, on a real X server with the desktop's terminal emulator: the real
// tavelin started in a menu folder of its own, worked with real key events through XTest, and
// judged by the windows that come up and by what the installers write about how they were
// started.

#include "tests/e2e/mainwindow.h"
#include "tests/e2e/xsession.h"
#include "tests/menutext.h"
#include "tests/writefile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kTimeoutMs = 15000;
const QString kProbeTitle = QStringLiteral("Window probe");

// The preview's middle, in the window's client area.
constexpr QPoint kPreviewMiddle = kPreview.center();

// The terminals that the menu looks for, as the desktop's conventions name them.
bool hasTerminal() {
    for (const char* name : {"xdg-terminal-exec", "x-terminal-emulator", "gnome-terminal",
                             "konsole", "xfce4-terminal", "xterm"}) {
        if (!QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            return true;
    }
    return false;
}

// The processes whose parent is `pid`.
int childrenOf(qint64 pid) {
    int count = 0;
    const QByteArray parent = QByteArray::number(pid);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.value(1) == parent)
            ++count;
    }
    return count;
}

// Whether a terminal window's side of an installer's terminal is ready for keys: its `cat` shows
// what comes through the pipe named "shown", which it opens after the window's own terminal is
// set up. Keys typed before that could reach a terminal that is still being set up.
bool windowTakesKeys() {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> words = file.readAll().split('\0');
        if (words.size() >= 2 && words.at(0).endsWith("cat") && words.at(1).endsWith("/shown"))
            return true;
    }
    return false;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void consoleInstallerGetsATerminalAndTheKeys();
    void terminalStaysOpenAfterAFailure();
    void windowedProgramStartsWithoutATerminal();
    void dialogOnlyScriptBringsNoTerminal();
    void heldReturnInstallsOnce();
    void failureAtOnceIsReportedWithoutATerminal();

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }
    void writeMenu(const QList<QByteArray>& commands);
    void startTavelin(const QProcessEnvironment& environment);
    bool waitForMainWindow();
    bool install(int entry);
    QList<quint64> otherWindows() const;
    QByteArray read(const QString& name) const;

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_tavelin;
    QRect m_window;
};

void TestInstall::initTestCase() {
    const QStringList missing = XSession::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QLatin1String(", "))));
}

void TestInstall::init() {
    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestInstall::cleanup() {
    endXTest(m_x, m_tavelin);
    m_folder.reset();
}

void TestInstall::writeMenu(const QList<QByteArray>& commands) {
    QList<MenuEntryText> entries;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QByteArray number = QByteArray::number(i);
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(entryColor(int(i)));
        QVERIFY(picture.save(path(QStringLiteral("icon%1.png").arg(i)), "PNG"));
        entries.append({"Program " + number, "icon" + number + ".png", commands[i],
                        "What program " + number + " does"});
    }
    writeFile(path(QStringLiteral("arun.txt")), menuText({}, entries));
}

void TestInstall::startTavelin(const QProcessEnvironment& environment) {
    m_tavelin = std::make_unique<QProcess>();
    m_tavelin->setWorkingDirectory(m_folder->path());
    m_tavelin->setProcessEnvironment(environment);
    m_tavelin->start(QStringLiteral(TAVELIN_BINARY), {});
    QVERIFY2(m_tavelin->waitForStarted(kTimeoutMs), qPrintable(m_tavelin->errorString()));
}

bool TestInstall::waitForMainWindow() {
    return QTest::qWaitFor(
        [this] {
            const QList<quint64> windows = m_x->visibleWindows(kTitle);
            if (windows.size() != 1 || m_x->focusedWindow() != windows.first())
                return false;
            m_window = m_x->geometry(windows.first());
            return m_window.isValid();
        },
        kTimeoutMs);
}

// Picks the entry with the keyboard, as a user of the keyboard does, and presses Return once.
bool TestInstall::install(int entry) {
    for (int i = 0; i <= entry; ++i) {
        if (!m_x->pressKey(QStringLiteral("Down")))
            return false;
    }
    const QPoint middle = m_window.topLeft() + kPreviewMiddle;
    if (!QTest::qWaitFor(
            [&] { return m_x->grab(QRect(middle, QSize(1, 1))).pixel(0, 0) == entryColor(entry); },
            kTimeoutMs))
        return false;
    return m_x->pressKey(QStringLiteral("Return"));
}

QList<quint64> TestInstall::otherWindows() const {
    QList<quint64> windows = m_x->visibleWindows();
    for (const quint64 menu : m_x->visibleWindows(kTitle))
        windows.removeAll(menu);
    return windows;
}

QByteArray TestInstall::read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A script that asks a question starts in a terminal window, and what the user types there
// reaches it; the window closes when it succeeds.
void TestInstall::consoleInstallerGetsATerminalAndTheKeys() {
    if (!hasTerminal())
        QSKIP("no terminal emulator is installed");
    writeFile(path(QStringLiteral("ask.sh")),
              "#!/bin/sh\n"
              "printf 'Install where? '\n"
              "read answer\n"
              "{ [ -t 0 ] && echo terminal || echo 'no terminal'; printf '%s\\n' \"$answer\" "
              "\"$@\"; } > asked.part && mv asked.part asked.txt\n",
              FileMode::Executable);
    writeMenu({"./ask.sh --quiet $HOME"});
    startTavelin(m_x->environment());
    QVERIFY(waitForMainWindow());

    QVERIFY(install(0));

    QList<quint64> terminal;
    QVERIFY(QTest::qWaitFor([&] { return (terminal = otherWindows()).size() == 1; }, kTimeoutMs));
    QVERIFY(QTest::qWaitFor(windowTakesKeys, kTimeoutMs));
    QVERIFY(m_x->focus(terminal.first()));
    QVERIFY(m_x->type(QStringLiteral("/opt/paint\n")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path(QStringLiteral("asked.txt"))), kTimeoutMs);
    QCOMPARE(read(QStringLiteral("asked.txt")),
             QByteArray("terminal\n/opt/paint\n--quiet\n$HOME\n"));
    QTRY_VERIFY_WITH_TIMEOUT(otherWindows().isEmpty(), kTimeoutMs);
    QCOMPARE(m_x->visibleWindows(kTitle).size(), 1);
}

// A console installer that says why it fails leaves its terminal open, saying so, until Return
// is pressed.
void TestInstall::terminalStaysOpenAfterAFailure() {
    if (!hasTerminal())
        QSKIP("no terminal emulator is installed");
    writeFile(path(QStringLiteral("fails.sh")),
              "#!/bin/sh\n: > failed.txt\necho 'The disk is full.' >&2\nexit 3\n",
              FileMode::Executable);
    writeMenu({"./fails.sh"});
    startTavelin(m_x->environment());
    QVERIFY(waitForMainWindow());

    QVERIFY(install(0));

    QList<quint64> terminal;
    QVERIFY(QTest::qWaitFor([&] { return (terminal = otherWindows()).size() == 1; }, kTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path(QStringLiteral("failed.txt"))), kTimeoutMs);
    // The window waits for the user, however long the menu watches.
    QVERIFY(!QTest::qWaitFor([&] { return otherWindows().isEmpty(); }, 3000));
    QVERIFY(windowTakesKeys());
    QVERIFY(m_x->focus(terminal.first()));
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(otherWindows().isEmpty(), kTimeoutMs);
}

// A script that only shows a dialog brings no terminal window, though it counts as a console
// installer and its toolkit warns on standard error (xmessage does in a UTF-8 locale).
void TestInstall::dialogOnlyScriptBringsNoTerminal() {
    if (!hasTerminal())
        QSKIP("no terminal emulator is installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
        QSKIP("xmessage is not installed");
    writeFile(path(QStringLiteral("dialog.sh")),
              "#!/bin/sh\n"
              "xmessage -default okay 'Install Paint?'\n"
              ": > answered.txt\n",
              FileMode::Executable);
    writeMenu({"./dialog.sh"});
    QProcessEnvironment environment = m_x->environment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    startTavelin(environment);
    QVERIFY(waitForMainWindow());

    QVERIFY(install(0));

    QList<quint64> dialog;
    QVERIFY(QTest::qWaitFor([&] { return !(dialog = otherWindows()).isEmpty(); }, kTimeoutMs));
    // Nothing else comes up while the dialog waits for its answer; Return in the one window
    // answers it, so that window is the dialog.
    QVERIFY(!QTest::qWaitFor([&] { return otherWindows() != dialog; }, 3000));
    QCOMPARE(dialog.size(), 1);
    QVERIFY(m_x->focus(dialog.first()));
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path(QStringLiteral("answered.txt"))), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(otherWindows().isEmpty(), kTimeoutMs);
}

// A program that opens its own window is started by the menu itself: no terminal comes up.
void TestInstall::windowedProgramStartsWithoutATerminal() {
    QVERIFY(QFile::copy(QStringLiteral(TAVELIN_WINDOW_PROBE), path(QStringLiteral("setup"))));
    writeMenu({"./setup --lang en"});
    startTavelin(m_x->environment());
    QVERIFY(waitForMainWindow());

    QVERIFY(install(0));

    QTRY_VERIFY_WITH_TIMEOUT(m_x->visibleWindows(kProbeTitle).size() == 1, kTimeoutMs);
    QCOMPARE(read(QStringLiteral("windowed.txt")),
             QByteArray("no terminal\ntavelin\n--lang\nen\n"));
    QCOMPARE(otherWindows(), m_x->visibleWindows(kProbeTitle));
}

// Return held for two seconds, repeating 30 times a second, starts the installer once; the held
// key does repeat, as a held Down shows.
void TestInstall::heldReturnInstallsOnce() {
    writeFile(path(QStringLiteral("count.sh")), "#!/bin/sh\necho run >> runs.txt\n",
              FileMode::Executable);
    // Said to open its own window, so that no terminal window takes the keys.
    writeFile(path(QStringLiteral("count.desktop")), "[Desktop Entry]\nTerminal=false\n");
    QList<QByteArray> commands;
    for (int i = 0; i < 12; ++i)
        commands << "./count.sh";
    writeMenu(commands);
    startTavelin(m_x->environment());
    QVERIFY(waitForMainWindow());
    QVERIFY(m_x->setKeyRepeat(250, 30));

    QVERIFY(m_x->holdKey(QStringLiteral("Down"), 1000));
    const QPoint middle = m_window.topLeft() + kPreviewMiddle;
    QTRY_COMPARE_WITH_TIMEOUT(m_x->grab(QRect(middle, QSize(1, 1))).pixel(0, 0), entryColor(11),
                              kTimeoutMs);

    QVERIFY(m_x->holdKey(QStringLiteral("Return"), 2000));
    // The key events reach the menu in order: once Up has moved the selection, every Return
    // before it has been handled.
    QVERIFY(m_x->pressKey(QStringLiteral("Up")));
    QTRY_COMPARE_WITH_TIMEOUT(m_x->grab(QRect(middle, QSize(1, 1))).pixel(0, 0), entryColor(10),
                              kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!read(QStringLiteral("runs.txt")).isEmpty(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(childrenOf(m_tavelin->processId()), 0, kTimeoutMs);
    QCOMPARE(read(QStringLiteral("runs.txt")), QByteArray("run\n"));
}

// Without any terminal emulator, an installer that fails at once is reported by the menu with its
// exit status, that it had no terminal where it needed one, and what it wrote to standard error.
void TestInstall::failureAtOnceIsReportedWithoutATerminal() {
    writeFile(path(QStringLiteral("fails.sh")),
              "#!/bin/sh\necho 'setup: this computer is not supported' >&2\nexit 3\n",
              FileMode::Executable);
    writeMenu({"./fails.sh"});
    QProcessEnvironment environment = m_x->environment();
    environment.insert(QStringLiteral("PATH"), m_folder->filePath(QStringLiteral("no-such-bin")));
    environment.remove(QStringLiteral("TERMINAL"));
    startTavelin(environment);
    QVERIFY(waitForMainWindow());

    QVERIFY(install(0));

    // Return goes to the box only once the box has the focus, which comes after it maps.
    QVERIFY(m_x->waitForFocus(QStringLiteral("Error 910"), kTimeoutMs));
    // The box may map before the test has read what the menu wrote just before showing it.
    const QString report = QStringLiteral("arun.txt:4:1: error: entry 1 \"Program 0\" has an "
                                          "installer that stopped at once with exit status 3; "
                                          "it needed a terminal window (it is a script), and no "
                                          "terminal emulator was found; "
                                          "the last it wrote to standard error:\n"
                                          "  setup: this computer is not supported\n");
    QString said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += QString::fromLocal8Bit(m_tavelin->readAllStandardError())).contains(report),
        qPrintable(said), kTimeoutMs);
    QVERIFY(m_x->pressKey(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(m_x->visibleWindows(QStringLiteral("Error 910")).isEmpty(),
                             kTimeoutMs);
    QCOMPARE(m_tavelin->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
