#include "programs/consoleprogram.h"
#include "programs/process.h"
#include "programs/terminal.h"
#include "programs/watchedprocess.h"
#include "tests/installerprobe.h"
#include "tests/menufolder.h"
#include "tests/standarderror.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/wait.h>

using namespace Qt::StringLiterals;

namespace {

void makeFile(const QString& path, const QByteArray& content, bool executable = true) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}

// Sets environment variables for as long as it lives.
class Environment {
public:
    void set(const char* name, const QByteArray& value) {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name)
                                     ? std::optional<QByteArray>(qgetenv(name))
                                     : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Environment() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// A real program of this machine that opens windows: it links Qt's GUI library.
QString displayProgram() {
    return QStringLiteral(TAVELIN_WINDOWED_PROGRAM);
}

QString shell() {
    return QFileInfo(QStandardPaths::findExecutable(u"sh"_s)).canonicalFilePath();
}

// The process has ended and been collected: it is no longer this process's child. Looks
// without collecting it.
bool collected(qint64 pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

// Whether a child of this process runs the program of that name.
bool hasChild(const QByteArray& name) {
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ..."
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) == name &&
            rest.value(1) == self)
            return true;
    }
    return false;
}

} // namespace

class TestInstallerStart : public QObject {
    Q_OBJECT

private slots:
    void findsTheDesktopsTerminal_data();
    void findsTheDesktopsTerminal();
    void terminalRunsTheCommandAndHoldsAFailure_data();
    void terminalRunsTheCommandAndHoldsAFailure();
    void consoleOrWindow_data();
    void consoleOrWindow();
    void scriptGivenToAnInterpreter_data();
    void scriptGivenToAnInterpreter();
    void consoleInstallerStartsInTheTerminal();
    void quickFailureIsHeard_data();
    void quickFailureIsHeard();
    void successIsNotReported();
    void standardErrorOutlivesTheWatch();
};

void TestInstallerStart::findsTheDesktopsTerminal_data() {
    QTest::addColumn<QStringList>("installed"); // programs on PATH
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("terminalVariable");
    QTest::addColumn<QString>("found"); // empty: none
    QTest::addColumn<QStringList>("options");

    const QStringList all{"xdg-terminal-exec", "x-terminal-emulator", "foot", "gnome-terminal",
                          "xterm"};
    QTest::newRow("xdg-terminal-exec first")
        << all << QByteArray(":9") << QByteArray("foot") << "xdg-terminal-exec" << QStringList();
    QTest::newRow("then Debian's alternative")
        << all.mid(1) << QByteArray(":9") << QByteArray("foot") << "x-terminal-emulator"
        << QStringList{"-e"};
    QTest::newRow("then $TERMINAL, with its own way")
        << all.mid(2) << QByteArray(":9") << QByteArray("foot") << "foot" << QStringList();
    QTest::newRow("$TERMINAL not installed")
        << all.mid(3) << QByteArray(":9") << QByteArray("nothere") << "gnome-terminal"
        << QStringList{"--"};
    QTest::newRow("xterm last") << QStringList{"xterm"} << QByteArray(":9") << QByteArray()
                                << "xterm" << QStringList{"-e"};
    QTest::newRow("none installed")
        << QStringList() << QByteArray(":9") << QByteArray() << "" << QStringList();
    QTest::newRow("no display") << all << QByteArray() << QByteArray("foot") << "" << QStringList();
}

void TestInstallerStart::findsTheDesktopsTerminal() {
    QFETCH(QStringList, installed);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, terminalVariable);
    QFETCH(QString, found);
    QFETCH(QStringList, options);

    QTemporaryDir bin;
    for (const QString& name : installed)
        makeFile(bin.filePath(name), "#!/bin/sh\n");
    Environment environment;
    environment.set("PATH", QFile::encodeName(bin.path()));
    environment.set("DISPLAY", display);
    environment.set("WAYLAND_DISPLAY", {});
    environment.set("TERMINAL", terminalVariable);

    const std::optional<services::Terminal> terminal = services::findTerminal();
    QCOMPARE(terminal.has_value(), !found.isEmpty());
    if (!terminal)
        return;
    QCOMPARE(terminal->program, bin.filePath(found));
    QCOMPARE(terminal->options, options);
}

// A stand-in terminal runs what follows its -e; the window's script runs the command with its
// words as they are and, when it fails, says so and waits for Return.
void TestInstallerStart::terminalRunsTheCommandAndHoldsAFailure_data() {
    QTest::addColumn<QByteArray>("exit");
    QTest::addColumn<QString>("said");

    QTest::newRow("success closes at once") << QByteArray("0") << "";
    QTest::newRow("failure shows its status")
        << QByteArray("3")
        << "\n./probe.sh stopped with exit status 3.\nPress Return to close this window.\n";
}

void TestInstallerStart::terminalRunsTheCommandAndHoldsAFailure() {
    QFETCH(QByteArray, exit);
    QFETCH(QString, said);

    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("recorder.sh"));
    makeFile(folder.path("probe.sh"), "#!/bin/sh\n./recorder.sh \"$@\"\nexit " + exit + "\n");
    const services::Command command = services::inTerminal(
        {u"./terminal"_s, {u"-e"_s}}, {u"./probe.sh"_s, {u"a b"_s, u"$HOME"_s, u"*"_s, u"-e"_s}});
    QCOMPARE(command.program, u"./terminal"_s);
    QCOMPARE(command.arguments.first(), u"-e"_s);

    QProcess window;
    window.start(command.arguments.at(1), command.arguments.mid(2));
    QVERIFY(window.waitForStarted());
    window.write("\n");
    QVERIFY(window.waitForFinished());
    QCOMPARE(window.exitCode(), exit.toInt());
    QCOMPARE(QString::fromUtf8(window.readAllStandardOutput()), said);
    QCOMPARE(probe.runCount(), 1);
    QCOMPARE(probe.runs().constFirst().arguments, (QStringList{"a b", "$HOME", "*", "-e"}));
}

void TestInstallerStart::consoleOrWindow_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("reason");

    QTest::newRow("script") << "./setup.sh" << true << "it is a script";
    QTest::newRow("script without execute permission") << "./plain.sh" << true << "it is a script";
    QTest::newRow("program without a display library")
        << "./console" << true << "it links no display library";
    QTest::newRow("program with a display library")
        << "./windowed" << false << "it links libQt6Gui.so.6";
    QTest::newRow("a desktop entry says it opens a window")
        << "./dialog.sh" << false << "its desktop entry \"dialog.desktop\" says Terminal=false";
    QTest::newRow("a desktop entry says it needs a terminal")
        << "./text-ui" << true << "its desktop entry \"text-ui.desktop\" says Terminal=true";
    QTest::newRow("the script an interpreter is given")
        << "sh ./setup.sh --quiet" << true << "it is a script";
    QTest::newRow("the desktop entry of the script an interpreter is given")
        << "sh -e dialog.sh" << false << "its desktop entry \"dialog.desktop\" says Terminal=false";
}

void TestInstallerStart::consoleOrWindow() {
    QFETCH(QString, commandLine);
    QFETCH(bool, terminal);
    QFETCH(QString, reason);

    MenuFolder folder;
    makeFile(folder.path("setup.sh"), "#!/bin/sh\n");
    makeFile(folder.path("plain.sh"), "#!/bin/sh\n", false);
    makeFile(folder.path("dialog.sh"), "#!/bin/sh\nzenity --info\n");
    makeFile(folder.path("dialog.desktop"),
             "[Desktop Entry]\nType=Application\nName=Dialog\nExec=dialog.sh\nTerminal=false\n",
             false);
    QVERIFY(QFile::copy(shell(), folder.path("console")));
    QVERIFY(QFile::copy(displayProgram(), folder.path("windowed")));
    QVERIFY(QFile::copy(displayProgram(), folder.path("text-ui")));
    // The key counts in the desktop entry's own group only.
    makeFile(folder.path("text-ui.desktop"),
             "[Desktop Entry]\nName=Text\n Terminal = true\n[Desktop Action x]\nTerminal=false\n",
             false);

    const services::Command command = services::splitCommandLine(commandLine);
    const QString found = services::findProgram(command.program, u"."_s);
    QVERIFY(!found.isEmpty());
    const services::ConsoleUse use = services::consoleUse(command, found, u"."_s);
    QCOMPARE(use.reason, reason);
    QCOMPARE(use.terminal, terminal);
}

void TestInstallerStart::scriptGivenToAnInterpreter_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("interpreter"); // empty: no script is given
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("keepsCr");

    QTest::newRow("sh") << "sh ./setup.sh --quiet"
                        << "sh"
                        << "./setup.sh" << true;
    QTest::newRow("by path, with options") << "/bin/bash -e -x setup.sh"
                                           << "bash"
                                           << "setup.sh" << true;
    QTest::newRow("python, versioned") << "python3.11 -u install.py a"
                                       << "python3.11"
                                       << "install.py" << false;
    QTest::newRow("code on the command line") << "sh -c ./setup.sh"
                                              << ""
                                              << "" << false;
    QTest::newRow("a module") << "python3 -m pip install x"
                              << ""
                              << "" << false;
    QTest::newRow("no script") << "bash"
                               << ""
                               << "" << false;
    QTest::newRow("not an interpreter") << "./shell ./setup.sh"
                                        << ""
                                        << "" << false;
}

void TestInstallerStart::scriptGivenToAnInterpreter() {
    QFETCH(QString, commandLine);
    QFETCH(QString, interpreter);
    QFETCH(QString, script);
    QFETCH(bool, keepsCr);

    const std::optional<services::InterpreterScript> given =
        services::scriptOf(services::splitCommandLine(commandLine));
    QCOMPARE(given.has_value(), !interpreter.isEmpty());
    if (!given)
        return;
    QCOMPARE(given->interpreter, interpreter);
    QCOMPARE(given->script, script);
    QCOMPARE(given->keepsCr, keepsCr);
}

// With a display and a terminal, a script starts in the terminal with the words that it would
// have been started with directly; a program with a window of its own starts directly.
void TestInstallerStart::consoleInstallerStartsInTheTerminal() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("setup.sh"));
    probe.install(folder.path("windowed.sh"));
    makeFile(folder.path("windowed.desktop"), "[Desktop Entry]\nTerminal=false\n", false);
    QTemporaryDir bin;
    // The stand-in terminal notes that it ran, then runs what follows its -e.
    makeFile(bin.filePath("x-terminal-emulator"),
             "#!/bin/sh\n: > \"$TAVELIN_TERMINAL_RAN\"\nshift\nexec \"$@\"\n");
    Environment environment;
    environment.set("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    environment.set("DISPLAY", ":9");
    environment.set("TAVELIN_TERMINAL_RAN", QFile::encodeName(folder.path("terminal-ran")));

    QVERIFY(services::startCommandLine(u"./windowed.sh direct"_s).ok());
    QTRY_COMPARE(probe.runCount(), 1);
    QVERIFY(!QFile::exists(folder.path("terminal-ran")));

    QVERIFY(services::startCommandLine(u"./setup.sh one \"two words\""_s).ok());
    QTRY_COMPARE(probe.runCount(), 2);
    QVERIFY(QFile::exists(folder.path("terminal-ran")));
    QStringList arguments;
    for (const ProbeRun& run : probe.runs()) {
        if (run.program == u"./setup.sh"_s)
            arguments = run.arguments;
    }
    QCOMPARE(arguments, (QStringList{"one", "two words"}));
}

void TestInstallerStart::quickFailureIsHeard_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("errorLines");

    QTest::newRow("exit status 3, the last five lines")
        << QByteArray("for i in 1 2 3 4 5 6 7; do echo \"line $i\" >&2; done\nexit 3\n") << 3 << 0
        << "line 3\nline 4\nline 5\nline 6\nline 7";
    QTest::newRow("nothing on standard error") << QByteArray("exit 1\n") << 1 << 0 << "";
    QTest::newRow("ended by a signal")
        << QByteArray("echo dying >&2\nkill -TERM $$\n") << 0 << int(SIGTERM) << "dying";
    // A flood is kept to its last few KiB: the line cut by the bound is dropped.
    QTest::newRow("a flood")
        << QByteArray("i=0\nwhile [ $i -lt 2000 ]; do echo \"flood $i\" >&2; i=$((i+1)); done\n"
                      "echo last >&2\nexit 2\n")
        << 2 << 0 << "flood 1996\nflood 1997\nflood 1998\nflood 1999\nlast";
}

void TestInstallerStart::quickFailureIsHeard() {
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(int, signal);
    QFETCH(QString, errorLines);

    MenuFolder folder;
    makeFile(folder.path("fails.sh"), "#!/bin/sh\n" + script);
    StandardErrorCapture standardError;
    QList<services::QuickFailure> heard;
    const services::Outcome<qint64> started = services::startCommandLine(
        u"./fails.sh"_s, [&heard](const services::QuickFailure& failure) { heard << failure; });
    QVERIFY2(started.ok(), qPrintable(started.reason()));

    QTRY_COMPARE(heard.size(), 1);
    QCOMPARE(heard.constFirst().status, status);
    QCOMPARE(heard.constFirst().signal, signal);
    QCOMPARE(heard.constFirst().errorLines, errorLines);
    QVERIFY(collected(started.value()));
    // What it wrote still reached the menu's standard error, all of it.
    if (!errorLines.isEmpty())
        QVERIFY(standardError.text().endsWith(errorLines + u'\n'));
}

void TestInstallerStart::successIsNotReported() {
    MenuFolder folder;
    makeFile(folder.path("works.sh"), "#!/bin/sh\necho fine >&2\n");
    StandardErrorCapture standardError;
    int heard = 0;
    const services::Outcome<qint64> started = services::startCommandLine(
        u"./works.sh"_s, [&heard](const services::QuickFailure&) { ++heard; });
    QVERIFY(started.ok());

    QTRY_VERIFY(collected(started.value()));
    QCOMPARE(heard, 0);
    QCOMPARE(standardError.text(), u"fine\n"_s);
}

// Past its first moments an installer's standard error is no longer read by the menu, yet it
// still reaches the menu's standard error, and the installer writes on without harm.
void TestInstallerStart::standardErrorOutlivesTheWatch() {
    MenuFolder folder;
    makeFile(folder.path("slow.sh"),
             "#!/bin/sh\necho early >&2\nwhile [ ! -e go ]; do sleep 0.1; done\n"
             "echo late >&2 && : > wrote\nexit 4\n");
    StandardErrorCapture standardError;
    int heard = 0;
    const services::Outcome<qint64> started = services::startCommandLine(
        u"./slow.sh"_s, [&heard](const services::QuickFailure&) { ++heard; });
    QVERIFY(started.ok());
    QTRY_COMPARE(standardError.text(), u"early\n"_s);
    // The watch ends by itself, handing the installer's standard error to `cat`; the installer
    // goes on only after that.
    QTRY_VERIFY_WITH_TIMEOUT(hasChild("cat"), 3 * services::kQuickExitMs);
    makeFile(folder.path("go"), {});

    QTRY_VERIFY(collected(started.value()));
    QVERIFY(QFile::exists(folder.path("wrote")));
    QTRY_COMPARE(standardError.text(), u"early\nlate\n"_s);
    QCOMPARE(heard, 0);
}

QTEST_GUILESS_MAIN(TestInstallerStart)
#include "tst_installerstart.moc"
