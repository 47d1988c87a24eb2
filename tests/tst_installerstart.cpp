#include "programs/consoleprogram.h"
#include "programs/consolerelay.h"
#include "programs/installerplan.h"
#include "programs/process.h"
#include "programs/terminal.h"
#include "programs/watchedprocess.h"
#include "tests/elfbytes.h"
#include "tests/installerprobe.h"
#include "tests/menufolder.h"
#include "tests/scopedenvironment.h"
#include "tests/standarderror.h"
#include "tests/writefile.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <csignal>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A stand-in for the desktop's terminal emulator, first on PATH with a display set: it notes
// that it ran, then runs what follows its -e with its keys from a pipe that the test types
// into and its screen in a file.
class StandInTerminal {
public:
    StandInTerminal(ScopedEnvironment& environment, const QString& folder, bool display = true)
        : m_ran(folder + u"/terminal-ran"_s)
        , m_shown(folder + u"/terminal-shown"_s) {
        const QByteArray keys = QFile::encodeName(folder + u"/terminal-keys"_s);
        if (::mkfifo(keys.constData(), 0600) == 0)
            m_keys = ::open(keys.constData(), O_RDWR | O_CLOEXEC);
        writeFile(m_bin.filePath(u"x-terminal-emulator"_s),
                  "#!/bin/sh\n: > \"$TAVELIN_TERMINAL_RAN\"\nshift\n"
                  "exec \"$@\" < \"$TAVELIN_TERMINAL_KEYS\" >> \"$TAVELIN_TERMINAL_SHOWN\"\n",
                  FileMode::Executable);
        environment.set("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
        environment.set("DISPLAY", display ? QByteArray(":9") : QByteArray());
        environment.set("WAYLAND_DISPLAY", {});
        environment.set("TAVELIN_TERMINAL_RAN", QFile::encodeName(m_ran));
        environment.set("TAVELIN_TERMINAL_SHOWN", QFile::encodeName(m_shown));
        environment.set("TAVELIN_TERMINAL_KEYS", keys);
    }
    ~StandInTerminal() {
        if (m_keys >= 0)
            ::close(m_keys);
    }
    StandInTerminal(const StandInTerminal&) = delete;
    StandInTerminal& operator=(const StandInTerminal&) = delete;

    bool ran() const { return QFile::exists(m_ran); }
    // The folder first on PATH, for other stand-ins.
    QString bin() const { return m_bin.path(); }
    QByteArray shown() const {
        QFile file(m_shown);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool type(const QByteArray& keys) const {
        return ::write(m_keys, keys.constData(), size_t(keys.size())) == keys.size();
    }

private:
    QTemporaryDir m_bin;
    QString m_ran;
    QString m_shown;
    int m_keys = -1;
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
    void terminalOpensWhenTheInstallerWrites_data();
    void terminalOpensWhenTheInstallerWrites();
    void planDecidesEveryStart_data();
    void planDecidesEveryStart();
    void refusedExecTriesTheNextStart_data();
    void refusedExecTriesTheNextStart();
    void planOpensWhatIsNoProgram_data();
    void planOpensWhatIsNoProgram();
    void openerGetsWhatIsOpened_data();
    void openerGetsWhatIsOpened();
    void openerFailureIsHeard_data();
    void openerFailureIsHeard();
    void hostileLibraryListIsReadWithinBounds();
    void quickFailureIsHeard_data();
    void quickFailureIsHeard();
    void endsThatAreNoFailure_data();
    void endsThatAreNoFailure();
    void reportRunsWithTheWatchDone();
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
    // The desktops whose only terminal is a newer one, each with its way of taking a command.
    QTest::newRow("GNOME Console") << QStringList{"kgx", "xterm"} << QByteArray(":9")
                                   << QByteArray() << "kgx" << QStringList{"--"};
    QTest::newRow("Ptyxis") << QStringList{"ptyxis"} << QByteArray(":9") << QByteArray() << "ptyxis"
                            << QStringList{"--"};
    QTest::newRow("LXTerminal") << QStringList{"lxterminal"} << QByteArray(":9") << QByteArray()
                                << "lxterminal" << QStringList{"-e"};
    QTest::newRow("Tilix") << QStringList{"tilix"} << QByteArray(":9") << QByteArray() << "tilix"
                           << QStringList{"-x"};
    QTest::newRow("WezTerm") << QStringList{"wezterm"} << QByteArray(":9") << QByteArray()
                             << "wezterm" << QStringList{"start", "--"};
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
        writeFile(bin.filePath(name), "#!/bin/sh\n", FileMode::Executable);
    ScopedEnvironment environment;
    environment.set("PATH", QFile::encodeName(bin.path()));
    environment.set("DISPLAY", display);
    environment.set("WAYLAND_DISPLAY", {});
    environment.set("TERMINAL", terminalVariable);

    const std::optional<programs::Terminal> terminal = programs::findTerminal();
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
    writeFile(folder.path("probe.sh"), "#!/bin/sh\n./recorder.sh \"$@\"\nexit " + exit + "\n",
              FileMode::Executable);
    const programs::Command command = programs::inTerminal(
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
    QTest::newRow("the script after an option's word")
        << "sh -o errexit dialog.sh" << false
        << "its desktop entry \"dialog.desktop\" says Terminal=false";
}

void TestInstallerStart::consoleOrWindow() {
    QFETCH(QString, commandLine);
    QFETCH(bool, terminal);
    QFETCH(QString, reason);

    MenuFolder folder;
    writeFile(folder.path("setup.sh"), "#!/bin/sh\n", FileMode::Executable);
    writeFile(folder.path("plain.sh"), "#!/bin/sh\n");
    writeFile(folder.path("dialog.sh"), "#!/bin/sh\nzenity --info\n", FileMode::Executable);
    writeFile(folder.path("dialog.desktop"),
              "[Desktop Entry]\nType=Application\nName=Dialog\nExec=dialog.sh\nTerminal=false\n");
    QVERIFY(QFile::copy(shell(), folder.path("console")));
    QVERIFY(QFile::copy(displayProgram(), folder.path("windowed")));
    QVERIFY(QFile::copy(displayProgram(), folder.path("text-ui")));
    // The key counts in the desktop entry's own group only.
    writeFile(folder.path("text-ui.desktop"),
              "[Desktop Entry]\nName=Text\n Terminal = true\n[Desktop Action x]\nTerminal=false\n");

    const programs::InstallerPlan plan = programs::planInstaller(commandLine, u"."_s);
    QVERIFY2(plan.ok(), qPrintable(plan.problem));
    QCOMPARE(plan.console.reason, reason);
    QCOMPARE(plan.console.terminal, terminal);
}

void TestInstallerStart::scriptGivenToAnInterpreter_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("interpreter"); // empty: no script is given
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("keepsCr");
    QTest::addColumn<bool>("certain");

    const auto row = [](const char* name, const QString& line, const QString& interpreter,
                        const QString& script, bool keepsCr, bool certain) {
        QTest::newRow(name) << line << interpreter << script << keepsCr << certain;
    };
    row("sh", u"sh ./setup.sh --quiet"_s, u"sh"_s, u"./setup.sh"_s, true, true);
    row("by path, with flags", u"/bin/bash -e -x setup.sh"_s, u"bash"_s, u"setup.sh"_s, true, true);
    row("an option's word", u"sh -o errexit ./setup.sh"_s, u"sh"_s, u"./setup.sh"_s, true, true);
    row("a + option's word", u"bash +o nounset -O extglob ./setup.sh"_s, u"bash"_s, u"./setup.sh"_s,
        true, true);
    row("a long option's word", u"bash --rcfile rc ./setup.sh"_s, u"bash"_s, u"./setup.sh"_s, true,
        true);
    row("flags in a cluster", u"bash -ex ./setup.sh"_s, u"bash"_s, u"./setup.sh"_s, true, true);
    row("code in a cluster", u"bash -ec ./setup.sh"_s, {}, {}, false, true);
    row("code on the command line", u"sh -c ./setup.sh"_s, {}, {}, false, true);
    row("read from standard input", u"sh -s ./setup.sh"_s, {}, {}, false, true);
    row("python, versioned", u"python3.11 -u install.py a"_s, u"python3.11"_s, u"install.py"_s,
        false, true);
    row("python's -W and -X", u"python3 -W ignore -X utf8 ./install.py"_s, u"python3"_s,
        u"./install.py"_s, false, true);
    row("python's -W attached", u"python3 -Wignore ./install.py"_s, u"python3"_s, u"./install.py"_s,
        false, true);
    row("a module", u"python3 -m pip install x"_s, {}, {}, false, true);
    row("a module attached", u"python3 -mpip install x"_s, {}, {}, false, true);
    row("perl's -I", u"perl -I lib -w install.pl"_s, u"perl"_s, u"install.pl"_s, false, true);
    row("perl's -Mstrict", u"perl -Mstrict install.pl"_s, u"perl"_s, u"install.pl"_s, false, true);
    row("node's -r", u"node -r ./hook.js install.js"_s, u"node"_s, u"install.js"_s, false, true);
    row("after --", u"python3 -- -install.py"_s, u"python3"_s, u"-install.py"_s, false, true);
    row("an unknown option", u"node --frobnicate install.js"_s, u"node"_s, u"install.js"_s, false,
        false);
    row("no script", u"bash"_s, {}, {}, false, true);
    row("not an interpreter", u"./shell ./setup.sh"_s, {}, {}, false, true);
}

void TestInstallerStart::scriptGivenToAnInterpreter() {
    QFETCH(QString, commandLine);
    QFETCH(QString, interpreter);
    QFETCH(QString, script);
    QFETCH(bool, keepsCr);
    QFETCH(bool, certain);

    const std::optional<programs::InterpreterScript> given =
        programs::scriptOf(programs::splitCommandLine(commandLine));
    QCOMPARE(given.has_value(), !interpreter.isEmpty());
    if (!given)
        return;
    QCOMPARE(given->interpreter, interpreter);
    QCOMPARE(given->script, script);
    QCOMPARE(given->keepsCr, keepsCr);
    QCOMPARE(given->certain, certain);
}

// With a display and a terminal, a script that writes starts on the terminal with the words
// that it would have been started with directly; a program with a window of its own starts
// directly.
void TestInstallerStart::consoleInstallerStartsInTheTerminal() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("setup.sh"), true, "#!/bin/sh\necho Installing\n");
    probe.install(folder.path("windowed.sh"), true, "#!/bin/sh\necho Installing\n");
    writeFile(folder.path("windowed.desktop"), "[Desktop Entry]\nTerminal=false\n");
    ScopedEnvironment environment;
    const StandInTerminal terminal(environment, folder.path("."));

    QVERIFY(programs::startCommandLine(u"./windowed.sh direct"_s).ok());
    QTRY_COMPARE(probe.runCount(), 1);
    QVERIFY(!terminal.ran());

    const files::Outcome<qint64> started =
        programs::startCommandLine(u"./setup.sh one \"two words\""_s);
    QVERIFY(started.ok());
    QTRY_COMPARE(probe.runCount(), 2);
    QTRY_VERIFY(collected(started.value()));
    QVERIFY(terminal.ran());
    QVERIFY(terminal.shown().contains("Installing"));
    QStringList arguments;
    for (const ProbeRun& run : probe.runs()) {
        if (run.program == u"./setup.sh"_s)
            arguments = run.arguments;
    }
    QCOMPARE(arguments, (QStringList{"one", "two words"}));
}

// An installer that talks through a terminal gets its window when it first writes to it or reads
// from it: one that only shows dialogs never brings one, whatever their toolkit warns about on
// standard error. Once open, the window takes the keys, and holds a failure until Return; its
// desktop entry's Terminal=true opens it at once.
void TestInstallerStart::terminalOpensWhenTheInstallerWrites_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("entryTerminal"); // the Terminal key of setup.desktop, if any
    QTest::addColumn<bool>("window");
    QTest::addColumn<QByteArray>("prompt"); // what the window shows before the keys are typed
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArrayList>("shown");
    QTest::addColumn<QByteArray>("answer"); // what the installer leaves in ./answer

    QTest::newRow("a dialog alone brings no window")
        << QByteArray("printf done > answer\n") << QByteArray() << false << QByteArray()
        << QByteArray() << QByteArrayList() << QByteArray("done");
    QTest::newRow("a prompt brings the window, which takes the keys")
        << QByteArray("printf 'Name? '\nread name\nprintf '%s' \"$name\" > answer\n")
        << QByteArray() << true << QByteArray("Name? ") << QByteArray("Ada\r")
        << QByteArrayList{"Name? ", "Ada"} << QByteArray("Ada");
    QTest::newRow("a prompt on standard error brings the window as it reads")
        << QByteArray("printf 'Name? ' >&2\nread name\nprintf '%s' \"$name\" > answer\n")
        << QByteArray() << true << QByteArray("Name? ") << QByteArray("Ada\r")
        << QByteArrayList{"Name? ", "Ada"} << QByteArray("Ada");
    QTest::newRow("a toolkit's warnings bring no window")
        << QByteArray("echo 'Gtk-Message: GtkDialog mapped without a transient parent.' >&2\n"
                      "printf done > answer\n")
        << QByteArray() << false << QByteArray() << QByteArray() << QByteArrayList()
        << QByteArray("done");
    QTest::newRow("a failure that wrote holds the window until Return")
        << QByteArray("echo oops >&2\nexit 3\n") << QByteArray() << true
        << QByteArray("Press Return") << QByteArray("\r")
        << QByteArrayList{"oops", "./setup.sh stopped with exit status 3.",
                          "Press Return to close this window."}
        << QByteArray();
    QTest::newRow("a silent failure brings no window")
        << QByteArray("exit 1\n") << QByteArray() << false << QByteArray() << QByteArray()
        << QByteArrayList() << QByteArray();
    QTest::newRow("Terminal=true opens it at once")
        << QByteArray("printf done > answer\n") << QByteArray("true") << true << QByteArray()
        << QByteArray() << QByteArrayList() << QByteArray("done");
}

void TestInstallerStart::terminalOpensWhenTheInstallerWrites() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, entryTerminal);
    QFETCH(bool, window);
    QFETCH(QByteArray, prompt);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArrayList, shown);
    QFETCH(QByteArray, answer);

    MenuFolder folder;
    writeFile(folder.path("setup.sh"), "#!/bin/sh\n" + body, FileMode::Executable);
    if (!entryTerminal.isEmpty()) {
        writeFile(folder.path("setup.desktop"),
                  "[Desktop Entry]\nTerminal=" + entryTerminal + "\n");
    }
    ScopedEnvironment environment;
    const StandInTerminal terminal(environment, folder.path("."));

    bool reported = false;
    const files::Outcome<qint64> started = programs::startCommandLine(
        u"./setup.sh"_s, [&](const programs::QuickFailure&) { reported = true; });
    QVERIFY2(started.ok(), qPrintable(started.reason()));
    if (!prompt.isEmpty()) {
        QTRY_VERIFY(terminal.shown().contains(prompt));
        QVERIFY(terminal.type(typed));
    }
    QTRY_VERIFY(collected(started.value()));
    QCOMPARE(terminal.ran(), window);
    for (const QByteArray& part : shown)
        QVERIFY2(terminal.shown().contains(part), terminal.shown().constData());
    QFile left(folder.path("answer"));
    QCOMPARE(left.open(QIODevice::ReadOnly) ? left.readAll() : QByteArray(), answer);
    // What the window showed, or a silent No, is no report.
    QCoreApplication::processEvents();
    QVERIFY(!reported);
}

// What the plan promises (and tavelin-check says, from the same plan) is what INSTALL does,
// whatever the file, its execute permission and the desktop's terminal: a refusal is a
// refusal in a terminal too, and only what talks through a terminal gets one.
void TestInstallerStart::planDecidesEveryStart_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("terminalPresent");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("needsTerminal");
    QTest::addColumn<bool>("opened"); // by the desktop's opener, as a document

    QFile windowed(displayProgram());
    QVERIFY(windowed.open(QIODevice::ReadOnly));
    // echo without words writes a line end, as a console installer writes to its terminal.
    QFile console(QFileInfo(QStandardPaths::findExecutable(u"echo"_s)).canonicalFilePath());
    QVERIFY(console.open(QIODevice::ReadOnly));
    QByteArray foreign = elfbytes::shell();
    QVERIFY(foreign.size() > 20);
    foreign[18] = char(EM_AARCH64 & 0xff); // e_machine, little-endian
    foreign[19] = char(EM_AARCH64 >> 8);
    const struct {
        const char* kind;
        QByteArray content;
        bool starts;
        bool needsTerminal;
        bool openedWithoutTheBit;
    } kinds[] = {
        {"program with a window", windowed.readAll(), true, false, false},
        {"console program", console.readAll(), true, true, false},
        {"script", "#!/bin/sh\necho Installing\n", true, true, false},
        {"Windows program", QByteArray("MZ\x90\0\3\0\0\0", 8) + QByteArray(120, '\0'), false, false,
         false},
        // Were it run as shell commands, it would leave a file behind. Without the execute
        // permission it is meant to be read, and the desktop's opener opens it.
        {"text without #!", ": > ran-as-shell-commands\n", false, false, true},
        {"script with a missing interpreter", "#!/nonexistent/sh\nexit 0\n", false, false, false},
        {"program for another computer", foreign, false, false, false},
    };
    for (const auto& kind : kinds) {
        for (const bool executable : {true, false}) {
            const bool opened = kind.openedWithoutTheBit && !executable;
            for (const bool terminalPresent : {true, false}) {
                QTest::addRow("%s, %s, %s", kind.kind, executable ? "executable" : "not executable",
                              terminalPresent ? "a terminal" : "no terminal")
                    << kind.content << executable << terminalPresent << (kind.starts || opened)
                    << kind.needsTerminal << opened;
            }
        }
    }
}

void TestInstallerStart::planDecidesEveryStart() {
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, terminalPresent);
    QFETCH(bool, starts);
    QFETCH(bool, needsTerminal);
    QFETCH(bool, opened);

    MenuFolder folder;
    writeFile(folder.path("installer"), content,
              executable ? FileMode::Executable : FileMode::Plain);
    ScopedEnvironment environment;
    const StandInTerminal terminal(environment, folder.path("."), terminalPresent);
    // The stand-in opener notes what it was given.
    writeFile(terminal.bin() + u"/xdg-open"_s,
              "#!/bin/sh\nprintf '%s' \"$1\" > \"$TAVELIN_OPENED\"\n", FileMode::Executable);
    environment.set("TAVELIN_OPENED", QFile::encodeName(folder.path("opened")));

    const programs::InstallerPlan plan = programs::planInstaller(u"./installer"_s, u"."_s);
    QCOMPARE(plan.ok(), starts);
    QCOMPARE(plan.opening.has_value(), opened);
    if (starts && !opened) {
        QCOMPARE(plan.console.terminal, needsTerminal);
        // Should exec refuse an executable file all the same, it starts as one without the
        // permission: through its interpreter or the loader.
        QCOMPARE(plan.tries().size(), executable ? 2 : 1);
        QCOMPARE(
            plan.tries().constLast().program,
            programs::planProgramStart(plan.found, programs::ExecutePermission::Refused).program);
    }

    const files::Outcome<qint64> started = programs::startCommandLine(u"./installer"_s);
    QCOMPARE(started.ok(), starts);
    if (!starts) {
        QCOMPARE(started.reason(), plan.problem);
        QVERIFY(!terminal.ran());
        QVERIFY(!QFile::exists(folder.path("ran-as-shell-commands")));
        return;
    }
    QTRY_VERIFY(collected(started.value()));
    QCOMPARE(terminal.ran(), terminalPresent && needsTerminal);
    QCOMPARE(QFile::exists(folder.path("opened")), opened);
    QVERIFY(!QFile::exists(folder.path("ran-as-shell-commands")));
}

// Where exec refuses a start for permission although the file's mode and access() allowed
// it, the next of the plan's starts runs, the way a file without the execute permission starts:
// directly and on a terminal of its own. (As root, exec refuses a file without any execute bit.)
void TestInstallerStart::refusedExecTriesTheNextStart_data() {
    QTest::addColumn<bool>("onConsole");
    QTest::newRow("directly") << false;
    QTest::newRow("on a terminal of its own") << true;
}

void TestInstallerStart::refusedExecTriesTheNextStart() {
    QFETCH(bool, onConsole);

    MenuFolder folder;
    writeFile(folder.path("setup.sh"), "#!/bin/sh\nprintf '%s' \"$*\" > ran\n");
    const QList<programs::Command> tries{{u"./setup.sh"_s, {u"a"_s, u"b c"_s}},
                                         {u"/bin/sh"_s, {u"./setup.sh"_s, u"a"_s, u"b c"_s}}};
    QList<QByteArray> variables;
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList())
        variables << entry.toLocal8Bit();

    const files::Outcome<qint64> started =
        onConsole ? programs::startWatched(
                        [&](int errors) {
                            // It writes nothing: no window is opened.
                            return programs::startOnConsole(tries, {u"/nonexistent/terminal"_s, {}},
                                                            variables, errors);
                        },
                        {})
                  : programs::startWatched(tries, variables, {});
    QVERIFY2(started.ok(), qPrintable(started.reason()));
    QTRY_VERIFY(collected(started.value()));
    QFile ran(folder.path("ran"));
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll(), QByteArray("a b c"));

    // Refused every way, the start fails with the system's words.
    const files::Outcome<qint64> refused =
        programs::startWatched(QList<programs::Command>{{u"./setup.sh"_s, {}}}, variables, {});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.reason(), QString::fromLocal8Bit(std::strerror(EACCES)));
}

// A file that is no program and that its author did not mark as one, a folder, and a web or mail
// address are opened by the desktop's opener; what the kernel would start, or was meant to and
// refuses, keeps being started or refused as a program, whatever its name.
void TestInstallerStart::planOpensWhatIsNoProgram_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("openerOnPath");
    QTest::addColumn<int>("opens");      // an Opening::Kind, or -1: run as a program
    QTest::addColumn<QString>("target"); // "{menu}" for the menu's folder
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("problem"); // empty: INSTALL starts it

    const int runs = -1;
    const int document = int(programs::Opening::Kind::Document);
    const int folder = int(programs::Opening::Kind::Folder);
    const int webPage = int(programs::Opening::Kind::WebPage);
    const int mail = int(programs::Opening::Kind::MailAddress);
    QTest::newRow("PDF without the bit") << "manual.pdf" << true << document << "{menu}/manual.pdf"
                                         << "PDF document"
                                         << "";
    QTest::newRow("PDF with the bit, which the kernel refuses")
        << "./manual-x.pdf" << true << runs << ""
        << ""
        << "program \"./manual-x.pdf\" is neither a program of this computer nor a script with "
           "a #! line";
    QTest::newRow("program named manual.pdf") << "./program.pdf" << true << runs << ""
                                              << ""
                                              << "";
    QTest::newRow("program named manual.pdf, without the bit")
        << "./program-plain.pdf" << true << runs << ""
        << ""
        << "";
    QTest::newRow("script named readme.txt, without the bit")
        << "readme-script.txt" << true << runs << ""
        << ""
        << "";
    QTest::newRow("Windows program without the bit")
        << "setup.exe" << true << runs << ""
        << ""
        << "program \"./setup.exe\" is a Windows program, which cannot run here";
    QTest::newRow("text file") << "notes.txt" << true << document << "{menu}/notes.txt"
                               << "plain text document"
                               << "";
    QTest::newRow("HTML in a folder, written on Windows")
        << ".\\DOCS\\Readme.HTML" << true << document << "{menu}/docs/readme.html"
        << "HTML document"
        << "";
    QTest::newRow("empty file") << "./empty" << true << document << "{menu}/empty"
                                << "empty document"
                                << "";
    QTest::newRow("folder") << "docs" << true << folder << "{menu}/docs"
                            << ""
                            << "";
    QTest::newRow("folder in another letter case") << "./Docs/" << true << folder << "{menu}/docs"
                                                   << ""
                                                   << "";
    QTest::newRow("the menu's own folder") << "." << true << folder << "{menu}"
                                           << ""
                                           << "";
    QTest::newRow("https") << "https://example.org/start" << true << webPage
                           << "https://example.org/start"
                           << ""
                           << "";
    QTest::newRow("http") << "http://example.org" << true << webPage << "http://example.org"
                          << ""
                          << "";
    QTest::newRow("scheme in capitals")
        << "HTTPS://EXAMPLE.ORG" << true << webPage << "HTTPS://EXAMPLE.ORG"
        << ""
        << "";
    QTest::newRow("mailto") << "mailto:help@example.org" << true << mail
                            << "mailto:help@example.org"
                            << ""
                            << "";
    QTest::newRow("missing") << "./missing.pdf" << true << runs << ""
                             << ""
                             << "program \"./missing.pdf\" is not found";
    QTest::newRow("a document with words after it")
        << "manual.pdf --page 3" << true << document << "{menu}/manual.pdf"
        << "PDF document"
        << "\"manual.pdf\" is a document (PDF document), which is opened, not run, and takes no "
           "arguments (\"--page 3\")";
    QTest::newRow("no opener, a document")
        << "manual.pdf" << false << document << "{menu}/manual.pdf"
        << "PDF document"
        << "\"manual.pdf\" is a document (PDF document), and no program to open it was found "
           "(xdg-open)";
    QTest::newRow("no opener, a web page")
        << "https://example.org" << false << webPage << "https://example.org"
        << ""
        << "\"https://example.org\" is a web page, and no program to open it was found "
           "(xdg-open)";
}

void TestInstallerStart::planOpensWhatIsNoProgram() {
    QFETCH(QString, commandLine);
    QFETCH(bool, openerOnPath);
    QFETCH(int, opens);
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(QString, problem);

    MenuFolder folder;
    // As PDF files begin, with binary bytes in a stream.
    static const char pdfBytes[] = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Length 4 >>\n"
                                   "stream\n\0\1\2\3\nendstream\nendobj\n%%EOF\n";
    const QByteArray pdf(pdfBytes, sizeof pdfBytes - 1);
    writeFile(folder.path("manual.pdf"), pdf);
    writeFile(folder.path("manual-x.pdf"), pdf, FileMode::Executable);
    QVERIFY(QFile::copy(shell(), folder.path("program.pdf")));
    writeFile(folder.path("program-plain.pdf"), elfbytes::shell());
    writeFile(folder.path("readme-script.txt"), "#!/bin/sh\nexit 0\n");
    writeFile(folder.path("setup.exe"), QByteArray("MZ\x90\0\3\0\0\0", 8));
    writeFile(folder.path("notes.txt"), "Read me first.\n");
    writeFile(folder.path("empty"), {});
    QVERIFY(QDir(folder.path(".")).mkdir("docs"));
    writeFile(folder.path("docs/readme.html"), "<html><body>Read me</body></html>\n");
    QTemporaryDir bin;
    if (openerOnPath)
        writeFile(bin.filePath("xdg-open"), "#!/bin/sh\n", FileMode::Executable);
    ScopedEnvironment environment;
    environment.set("PATH", QFile::encodeName(bin.path()));

    const programs::InstallerPlan plan = programs::planInstaller(commandLine, u"."_s);
    QCOMPARE(plan.problem, problem);
    QCOMPARE(plan.opening ? int(plan.opening->kind) : -1, opens);
    if (!plan.opening)
        return;
    target.replace(u"{menu}"_s, QDir::currentPath());
    QCOMPARE(plan.opening->target, target);
    QCOMPARE(plan.opening->type, type);
    QVERIFY(!plan.console.terminal);
    if (plan.ok()) {
        const programs::Command started = plan.started();
        QCOMPARE(started.program, bin.filePath(u"xdg-open"_s));
        QCOMPARE(started.arguments, QStringList{target});
    }
}

// The opener starts as an installer starts: in the menu's folder, with the menu's environment
// to the byte, and given exactly the absolute path or the address.
void TestInstallerStart::openerGetsWhatIsOpened_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("given"); // "{menu}" for the menu's folder

    QTest::newRow("a document") << "manual.pdf"
                                << "{menu}/manual.pdf";
    QTest::newRow("a document in a folder") << "./docs/notes.txt"
                                            << "{menu}/docs/notes.txt";
    QTest::newRow("a folder") << "docs"
                              << "{menu}/docs";
    QTest::newRow("the menu's folder") << "."
                                       << "{menu}";
    QTest::newRow("a web page") << "https://example.org/start"
                                << "https://example.org/start";
    QTest::newRow("a mail address") << "mailto:help@example.org"
                                    << "mailto:help@example.org";
}

void TestInstallerStart::openerGetsWhatIsOpened() {
    QFETCH(QString, commandLine);
    QFETCH(QString, given);

    MenuFolder folder;
    writeFile(folder.path("manual.pdf"), "%PDF-1.4\n%%EOF\n");
    QVERIFY(QDir(folder.path(".")).mkdir("docs"));
    writeFile(folder.path("docs/notes.txt"), "Notes.\n");
    QTemporaryDir bin;
    const InstallerProbe probe(folder.path("records"));
    probe.install(bin.filePath("xdg-open"));
    ScopedEnvironment environment;
    environment.set("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    // Not valid UTF-8: the opener gets the bytes, not what text would make of them.
    environment.set("TAVELIN_PROBE_TAG", "caf\xe9");

    const files::Outcome<qint64> started = programs::startCommandLine(commandLine);
    QVERIFY2(started.ok(), qPrintable(started.reason()));

    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    QCOMPARE(run.program, bin.filePath(u"xdg-open"_s));
    QCOMPARE(run.arguments, QStringList{given.replace(u"{menu}"_s, QDir::currentPath())});
    QCOMPARE(run.folder, QFileInfo(QDir::currentPath()).canonicalFilePath());
    QCOMPARE(run.tagBytes, QByteArray("caf\xe9"));
    QTRY_VERIFY(collected(started.value()));
}

// The opener asks nothing that could be answered No: where it finds no application, or the
// application fails, its status says so, with a word on standard error or without.
void TestInstallerStart::openerFailureIsHeard_data() {
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<int>("status"); // 0: no failure is heard

    QTest::newRow("no application, silent") << QByteArray("exit 3\n") << 3;
    QTest::newRow("the application failed, silent") << QByteArray("exit 4\n") << 4;
    QTest::newRow("no application, said")
        << QByteArray("echo 'xdg-open: no method available' >&2\nexit 3\n") << 3;
    QTest::newRow("opened") << QByteArray("exit 0\n") << 0;
}

void TestInstallerStart::openerFailureIsHeard() {
    QFETCH(QByteArray, opener);
    QFETCH(int, status);

    MenuFolder folder;
    writeFile(folder.path("manual.pdf"), "%PDF-1.4\n%%EOF\n");
    QTemporaryDir bin;
    writeFile(bin.filePath("xdg-open"), "#!/bin/sh\n" + opener, FileMode::Executable);
    ScopedEnvironment environment;
    environment.set("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    StandardErrorCapture standardError;
    QList<programs::QuickFailure> heard;
    const files::Outcome<qint64> started = programs::startCommandLine(
        u"manual.pdf"_s, [&heard](const programs::QuickFailure& failure) { heard << failure; });
    QVERIFY2(started.ok(), qPrintable(started.reason()));

    if (status == 0) {
        QTRY_VERIFY(collected(started.value()));
        // The report, were there one, comes from the event loop after the collection.
        QTest::qWait(0);
        QCOMPARE(heard.size(), 0);
        return;
    }
    QTRY_COMPARE(heard.size(), 1);
    QCOMPARE(heard.constFirst().status, status);
    QCOMPARE(heard.constFirst().opener, u"xdg-open"_s);
    QVERIFY(heard.constFirst().noTerminal.isEmpty());
}

// A program that names 65 000 libraries, each the start of a megabyte without an end, is
// decided after a bounded read, as one that names no display library.
void TestInstallerStart::hostileLibraryListIsReadWithinBounds() {
    MenuFolder folder;
    writeFile(folder.path("hostile"), elfbytes::manyNeededNames(65000, 1024 * 1024),
              FileMode::Executable);
    const programs::InstallerPlan plan = programs::planInstaller(u"./hostile"_s, u"."_s);
    QVERIFY2(plan.ok(), qPrintable(plan.problem));
    QCOMPARE(plan.console.reason, u"it links no display library"_s);
}

void TestInstallerStart::quickFailureIsHeard_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("errorLines");

    QTest::newRow("exit status 3, the last five lines")
        << QByteArray("for i in 1 2 3 4 5 6 7; do echo \"line $i\" >&2; done\nexit 3\n") << 3 << 0
        << "line 3\nline 4\nline 5\nline 6\nline 7";
    // A shell's word for a program that is not there, or cannot run, is a failure even unsaid.
    QTest::newRow("silent 127") << QByteArray("exit 127\n") << 127 << 0 << "";
    QTest::newRow("silent 126") << QByteArray("exit 126\n") << 126 << 0 << "";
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
    writeFile(folder.path("fails.sh"), "#!/bin/sh\n" + script, FileMode::Executable);
    StandardErrorCapture standardError;
    QList<programs::QuickFailure> heard;
    const files::Outcome<qint64> started = programs::startCommandLine(
        u"./fails.sh"_s, [&heard](const programs::QuickFailure& failure) { heard << failure; });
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

// An installer that succeeds, or that ends with a status but says nothing, as a script does
// whose dialog the user answered No, has not failed.
void TestInstallerStart::endsThatAreNoFailure_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("said"); // on the menu's standard error

    QTest::newRow("success, with words") << QByteArray("echo fine >&2\n") << u"fine\n"_s;
    QTest::newRow("a dialog answered No") << QByteArray("exit 1\n") << QString();
    QTest::newRow("only blank lines") << QByteArray("echo >&2\nexit 1\n") << u"\n"_s;
}

void TestInstallerStart::endsThatAreNoFailure() {
    QFETCH(QByteArray, script);
    QFETCH(QString, said);
    MenuFolder folder;
    writeFile(folder.path("ends.sh"), "#!/bin/sh\n" + script, FileMode::Executable);
    StandardErrorCapture standardError;
    int heard = 0;
    const files::Outcome<qint64> started = programs::startCommandLine(
        u"./ends.sh"_s, [&heard](const programs::QuickFailure&) { ++heard; });
    QVERIFY(started.ok());

    QTRY_VERIFY(collected(started.value()));
    // The report, were there one, comes from the event loop after the collection.
    QTest::qWait(0);
    QCOMPARE(heard, 0);
    QCOMPARE(standardError.text(), said);
}

// The report of a failure runs its own event loop for as long as it is open. It comes when the
// watch is over, so the menu idles meanwhile instead of looking at the ended process again and
// again: a second of the report's loop costs the menu next to no processor time.
void TestInstallerStart::reportRunsWithTheWatchDone() {
    MenuFolder folder;
    writeFile(folder.path("fails.sh"), "#!/bin/sh\necho broken >&2\nexit 3\n",
              FileMode::Executable);
    StandardErrorCapture standardError;
    std::chrono::nanoseconds busy{-1};
    const auto processorTime = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const files::Outcome<qint64> started =
        programs::startCommandLine(u"./fails.sh"_s, [&](const programs::QuickFailure&) {
            QEventLoop report;
            QTimer::singleShot(1000, &report, &QEventLoop::quit);
            const auto before = processorTime();
            report.exec();
            busy = processorTime() - before;
        });
    QVERIFY(started.ok());

    QTRY_VERIFY(busy.count() >= 0);
    // Spinning on the ended process took most of a core; idling takes a few milliseconds.
    QVERIFY2(busy < std::chrono::milliseconds(250),
             qPrintable(u"%1 ms"_s.arg(
                 std::chrono::duration_cast<std::chrono::milliseconds>(busy).count())));
    QVERIFY(collected(started.value()));
}

// Past its first moments an installer's standard error is no longer read by the menu, yet it
// still reaches the menu's standard error, and the installer writes on without harm.
void TestInstallerStart::standardErrorOutlivesTheWatch() {
    MenuFolder folder;
    writeFile(folder.path("slow.sh"),
              "#!/bin/sh\necho early >&2\nwhile [ ! -e go ]; do sleep 0.1; done\n"
              "echo late >&2 && : > wrote\nexit 4\n",
              FileMode::Executable);
    StandardErrorCapture standardError;
    int heard = 0;
    const files::Outcome<qint64> started = programs::startCommandLine(
        u"./slow.sh"_s, [&heard](const programs::QuickFailure&) { ++heard; });
    QVERIFY(started.ok());
    QTRY_COMPARE(standardError.text(), u"early\n"_s);
    // The watch ends by itself, handing the installer's standard error to `cat`; the installer
    // goes on only after that.
    QTRY_VERIFY_WITH_TIMEOUT(hasChild("cat"), 3 * programs::kQuickExitMs);
    writeFile(folder.path("go"), {}, FileMode::Executable);

    QTRY_VERIFY(collected(started.value()));
    QVERIFY(QFile::exists(folder.path("wrote")));
    QTRY_COMPARE(standardError.text(), u"early\nlate\n"_s);
    QCOMPARE(heard, 0);
}

QTEST_GUILESS_MAIN(TestInstallerStart)
#include "tst_installerstart.moc"
