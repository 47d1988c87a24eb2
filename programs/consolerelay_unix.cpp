#include "programs/consolerelay.h"

#include "files/descriptor_unix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace programs {

namespace {

using files::Descriptor;

// The window's side of the relay, run by the terminal emulator: the window's keys go as they are
// to the relay through one pipe ("$2"), and what comes through the other ("$1") is shown. The
// pseudo-terminal of the installer echoes and edits lines itself, so the window's own terminal
// does neither. A background job's standard input would be /dev/null, hence the copy in 4.
const char kWindowSide[] = "stty raw -echo 2>/dev/null\n"
                           "exec 4<&0\n"
                           "cat <&4 >\"$2\" &\n"
                           "cat \"$1\"\n"
                           "kill $! 2>/dev/null\n"
                           "stty sane 2>/dev/null\n";

// How long the relay waits for the terminal's window to take the installer's output.
constexpr int kWindowWaitMs = 20000;
constexpr int kWindowPollMs = 50;

// A word list as execve() takes it, made before fork(): the relay allocates nothing, as a
// process forked from one with threads may not.
class Words {
public:
    explicit Words(const QList<QByteArray>& words)
        : m_words(words) {
        for (const QByteArray& word : m_words)
            m_pointers.push_back(const_cast<char*>(word.constData()));
        m_pointers.push_back(nullptr);
    }
    const char* program() const { return m_pointers.front(); }
    char* const* list() const { return m_pointers.data(); }

private:
    QList<QByteArray> m_words;
    std::vector<char*> m_pointers;
};

QList<QByteArray> wordsOf(const Command& command) {
    QList<QByteArray> words{QFile::encodeName(command.program)};
    for (const QString& argument : command.arguments)
        words << QFile::encodeName(argument);
    return words;
}

// Everything the relay needs, ready before it is forked.
struct Relay {
    std::vector<Words> tries;
    Words window;
    Words environment;
    QByteArray folder;    // the private folder of the two pipes
    QByteArray shown;     // the pipe to the window
    QByteArray typed;     // the pipe from the window
    QByteArray holdStart; // "\r\n<program> stopped with exit status "
    QByteArray holdEnd;   // ".\r\nPress Return to close this window.\r\n"
    int master = -1;
    int slave = -1;
    int report = -1; // where the installer's exec failure goes: its error number
    int errors = -1;
};

void closeRange(int from, int to) {
    if (from > to)
        return;
    if (::syscall(SYS_close_range, unsigned(from), unsigned(to), 0U) == 0)
        return;
    // Kernels before 5.9 have no close_range.
    for (int fd = from; fd <= std::min(to, 65535); ++fd)
        ::close(fd);
}

// Closes every descriptor from 3 up except `kept`: a copy of the menu's connection to the display
// would keep its windows on the screen after it closes.
void closeAllBut(std::array<int, 3> kept) {
    std::sort(kept.begin(), kept.end());
    int from = STDERR_FILENO + 1;
    for (const int fd : kept) {
        if (fd < from)
            continue;
        closeRange(from, fd - 1);
        from = fd + 1;
    }
    closeRange(from, INT_MAX);
}

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= size_t(put);
    }
    return true;
}

void pause(int ms) {
    timespec delay{0, long(ms) * 1000000L};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

// Writes text that went through a pipe, not a terminal, to the window's terminal, whose line ends
// the relay's raw window no longer makes: every line end takes its carriage return.
bool writeLines(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(bytes, '\n', size));
        const size_t line = end ? size_t(end - bytes) : size;
        if (!writeAll(fd, bytes, line) || (end && !writeAll(fd, "\r\n", 2)))
            return false;
        const size_t used = end ? line + 1 : line;
        bytes += used;
        size -= used;
    }
    return true;
}

// Set in the keeper when the relay has opened the window.
volatile sig_atomic_t g_windowOpen = 0;

// Ends this process as `status` ended its child: by the same exit status or the same signal
// (without a core of its own).
[[noreturn]] void endAs(int status) {
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
    ::_exit(128 + WTERMSIG(status));
}

// The relay's own processes: from here on, only what may be called after fork() in a process
// with threads (no allocation, no locks, no Qt).
//
// The relay holds the pseudo-terminal's master side. A keeper process leads the terminal's
// session and starts the installer in a process group of its own, in the background, as a shell
// with job control would: the installer's standard input and output are the terminal, its
// standard error a pipe to the relay. The window opens the first time the installer writes to
// its standard output, or reads from the terminal or sets it (the kernel stops a background
// process that does, and the keeper then hands it the terminal), or when it ends with a failure
// after writing to standard error. What it writes to standard error before the window opens is
// kept, and shown first, so that the warnings that dialog toolkits write never bring a window
// of their own.
class Running {
public:
    explicit Running(const Relay& relay)
        : m_relay(relay) {}

    [[noreturn]] void run() {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &byDefault, nullptr);
        // A window closed by its user is a pipe without a reader: a failed write says so.
        ::signal(SIGPIPE, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(m_relay.errors, STDERR_FILENO);
        closeAllBut({m_relay.master, m_relay.slave, m_relay.report});

        int errors[2];
        int wants[2];
        if (::pipe2(errors, O_CLOEXEC) != 0 || ::pipe2(wants, O_CLOEXEC) != 0)
            failToStart(errno);
        m_keeper = ::fork();
        if (m_keeper == 0)
            keep(errors[1], wants[1]);
        if (m_keeper < 0)
            failToStart(errno);
        ::close(m_relay.report);
        ::close(m_relay.slave);
        ::close(errors[1]);
        ::close(wants[1]);
        m_errors = errors[0];
        m_wants = wants[0];
        m_master = m_relay.master;
        for (const int fd : {m_master, m_errors, m_wants})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

        relayUntilTheEnd();
        while (copyShown() || copyErrors()) {
        }
        if (m_shown < 0 && failed() && m_keptSize > 0)
            openWindow();
        if (m_shown >= 0 && failed())
            holdUntilReturn();
        finish();
    }

private:
    [[noreturn]] void failToStart(int error) {
        writeAll(m_relay.report, reinterpret_cast<const char*>(&error), sizeof error);
        ::_exit(127);
    }

    // The keeper: leads the terminal's session, starts the installer in the background and
    // hands it the terminal when it asks for it. Ends as the installer ends.
    [[noreturn]] void keep(int errors, int wants) {
        ::close(m_relay.master);
        ::setsid();
        ::ioctl(m_relay.slave, TIOCSCTTY, 0);
        const pid_t installer = ::fork();
        if (installer == 0) {
            ::setpgid(0, 0);
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(m_relay.slave, STDIN_FILENO);
            ::dup2(m_relay.slave, STDOUT_FILENO);
            ::dup2(errors, STDERR_FILENO);
            int error = 0;
            for (const Words& words : m_relay.tries) {
                ::execve(words.program(), words.list(), m_relay.environment.list());
                error = errno;
                if (error != EACCES)
                    break;
            }
            failToStart(error);
        }
        if (installer < 0)
            failToStart(errno);
        ::setpgid(installer, installer);
        ::close(m_relay.report);
        ::close(errors);
        // Once the installer has the terminal, the keeper is in the background of its own
        // session; the keys that signal (Ctrl+C) and the terminal's hangup (its window closed)
        // are the installer's to hear.
        for (const int signal : {SIGTTOU, SIGHUP, SIGINT, SIGQUIT, SIGTSTP})
            ::signal(signal, SIG_IGN);
        // The relay asks for the terminal to go to the installer once its window is open.
        struct sigaction handOver {};
        handOver.sa_handler = [](int) { g_windowOpen = 1; };
        ::sigaction(SIGUSR1, &handOver, nullptr);
        for (;;) {
            int status = 0;
            const pid_t got = ::waitpid(installer, &status, WUNTRACED);
            if (g_windowOpen) {
                g_windowOpen = 0;
                ::tcsetpgrp(m_relay.slave, installer);
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ::_exit(127);
            if (!WIFSTOPPED(status))
                endAs(status);
            if (WSTOPSIG(status) == SIGTTIN || WSTOPSIG(status) == SIGTTOU) {
                writeAll(wants, "t", 1);
                ::tcsetpgrp(m_relay.slave, installer);
            }
            ::kill(-installer, SIGCONT);
        }
    }

    // Copies until the installer has ended; a pidfd says when, or else the relay looks now
    // and then.
    void relayUntilTheEnd() {
        const Descriptor ended(int(::syscall(SYS_pidfd_open, m_keeper, 0)));
        for (;;) {
            pollfd watched[] = {{m_master, POLLIN, 0},
                                {m_errors, POLLIN, 0},
                                {m_wants, POLLIN, 0},
                                {m_typed, POLLIN, 0},
                                {ended.get(), POLLIN, 0}};
            if (::poll(watched, 5, ended.get() >= 0 ? -1 : 200) < 0 && errno != EINTR)
                return;
            if (watched[0].revents != 0 && !copyShown() && (watched[0].revents & POLLIN) == 0)
                closeMaster();
            if (watched[1].revents != 0 && !copyErrors() && (watched[1].revents & POLLIN) == 0)
                closeDescriptor(m_errors);
            if (watched[2].revents != 0) {
                char asked[16];
                const ssize_t got = readSome(m_wants, asked, sizeof asked);
                if (got > 0 && !m_windowTried)
                    openWindow();
                else if (got == 0 || (got < 0 && errno != EAGAIN))
                    closeDescriptor(m_wants);
            }
            if (watched[3].revents & POLLIN)
                copyTyped();
            if ((ended.get() < 0 || watched[4].revents != 0) &&
                ::waitpid(m_keeper, &m_status, WNOHANG) == m_keeper)
                return;
        }
    }

    // Passes on one read of what the installer wrote to the terminal, opening the window for
    // the first.
    bool copyShown() {
        char buffer[4096];
        const ssize_t got = readSome(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        if (!m_windowTried)
            openWindow();
        if (m_shown >= 0 && !writeAll(m_shown, buffer, size_t(got)))
            windowClosed();
        return true;
    }

    // Passes on, or keeps, one read of what the installer wrote to standard error.
    bool copyErrors() {
        char buffer[4096];
        const ssize_t got = readSome(m_errors, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        if (m_shown >= 0) {
            if (!writeLines(m_shown, buffer, size_t(got)))
                windowClosed();
            return true;
        }
        if (size_t(got) + m_keptSize > sizeof m_kept) {
            const size_t drop = std::min(m_keptSize, size_t(got) + m_keptSize - sizeof m_kept);
            std::memmove(m_kept, m_kept + drop, m_keptSize - drop);
            m_keptSize -= drop;
        }
        const size_t take = std::min(size_t(got), sizeof m_kept - m_keptSize);
        std::memcpy(m_kept + m_keptSize, buffer + (size_t(got) - take), take);
        m_keptSize += take;
        return true;
    }

    void copyTyped() {
        char buffer[1024];
        const ssize_t got = readSome(m_typed, buffer, sizeof buffer);
        if (got > 0 && m_master >= 0)
            writeAll(m_master, buffer, size_t(got));
    }

    static ssize_t readSome(int fd, char* buffer, size_t size) {
        if (fd < 0)
            return -1;
        ssize_t got = -1;
        do {
            got = ::read(fd, buffer, size);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    void openWindow() {
        m_windowTried = true;
        // Open for writing too, so that it never waits for a writer nor reads an end.
        m_typed = ::open(m_relay.typed.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_window = ::fork();
        if (m_window == 0) {
            ::signal(SIGPIPE, SIG_DFL);
            ::execve(m_relay.window.program(), m_relay.window.list(), m_relay.environment.list());
            ::_exit(127);
        }
        if (m_window < 0)
            return;
        for (int waited = 0; waited < kWindowWaitMs; waited += kWindowPollMs) {
            m_shown = ::open(m_relay.shown.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_shown >= 0 || errno != ENXIO)
                break;
            // A terminal that failed to start says so in its status; most hand the window to a
            // server of theirs and end at once with 0.
            int status = 0;
            if (::waitpid(m_window, &status, WNOHANG) == m_window &&
                !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                break;
            pause(kWindowPollMs);
        }
        if (m_shown < 0)
            return;
        ::kill(m_keeper, SIGUSR1);
        ::fcntl(m_shown, F_SETFL, ::fcntl(m_shown, F_GETFL) & ~O_NONBLOCK);
        if (!writeLines(m_shown, m_kept, m_keptSize))
            windowClosed();
        m_keptSize = 0;
    }

    // The user closed the window: the terminal hangs up, as a terminal's does when its window
    // closes, and the installer hears it.
    void windowClosed() {
        closeDescriptor(m_shown);
        closeMaster();
    }

    void closeMaster() {
        // The master is the relay's copy of m_relay.master: closed once.
        closeDescriptor(m_master);
    }

    static void closeDescriptor(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    bool failed() const { return !WIFEXITED(m_status) || WEXITSTATUS(m_status) != 0; }

    void holdUntilReturn() {
        const int status = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
        char number[12];
        char* digit = number + sizeof number;
        for (int rest = status; digit == number + sizeof number || rest > 0; rest /= 10)
            *--digit = char('0' + rest % 10);
        if (!writeAll(m_shown, m_relay.holdStart.constData(), size_t(m_relay.holdStart.size())) ||
            !writeAll(m_shown, digit, size_t(number + sizeof number - digit)) ||
            !writeAll(m_shown, m_relay.holdEnd.constData(), size_t(m_relay.holdEnd.size())))
            return;
        for (;;) {
            // A reader that went away (the window closed) is an error on the pipe's other end.
            pollfd watched[] = {{m_typed, POLLIN, 0}, {m_shown, 0, 0}};
            if (::poll(watched, 2, -1) < 0 && errno != EINTR)
                return;
            if (watched[1].revents != 0)
                return;
            char buffer[256];
            const ssize_t got =
                (watched[0].revents & POLLIN) ? readSome(m_typed, buffer, sizeof buffer) : 0;
            for (ssize_t at = 0; at < got; ++at) {
                if (buffer[at] == '\r' || buffer[at] == '\n')
                    return;
            }
        }
    }

    [[noreturn]] void finish() {
        const bool shown = m_shown >= 0;
        closeDescriptor(m_shown);
        closeDescriptor(m_typed);
        ::unlink(m_relay.shown.constData());
        ::unlink(m_relay.typed.constData());
        ::rmdir(m_relay.folder.constData());
        if (m_window > 0)
            ::waitpid(m_window, nullptr, WNOHANG);
        if (shown)
            ::_exit(0);
        endAs(m_status);
    }

    const Relay& m_relay;
    pid_t m_keeper = -1;
    pid_t m_window = -1;
    int m_status = 0;
    bool m_windowTried = false;
    int m_master = -1;
    int m_errors = -1;
    int m_wants = -1;
    int m_shown = -1;
    int m_typed = -1;
    char m_kept[65536];
    size_t m_keptSize = 0;
};

// A folder of the user's own for the two pipes: the runtime folder where the session has one.
QByteArray privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base =
        QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    QByteArray folder = QFile::encodeName(base) + "/tavelin-console.XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return {};
    return folder;
}

files::Failure systemFailure(int error = errno) {
    return files::Failure{QString::fromLocal8Bit(std::strerror(error))};
}

} // namespace

files::Outcome<qint64> startOnConsole(const QList<Command>& tries, const Terminal& terminal,
                                      const QList<QByteArray>& environment, int errors) {
    const Descriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char slavePath[128];
    if (master.get() < 0 || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
        ::ptsname_r(master.get(), slavePath, sizeof slavePath) != 0)
        return systemFailure();
    // A new pseudo-terminal has no size; programs that lay out their text ask for one.
    const winsize size{24, 80, 0, 0};
    ::ioctl(master.get(), TIOCSWINSZ, &size);
    const Descriptor slave(::open(slavePath, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0)
        return systemFailure();

    const QByteArray folder = privateFolder();
    if (folder.isEmpty())
        return systemFailure();
    const QByteArray shown = folder + "/shown";
    const QByteArray typed = folder + "/typed";
    const auto removeFolder = [&] {
        ::unlink(shown.constData());
        ::unlink(typed.constData());
        ::rmdir(folder.constData());
    };
    if (::mkfifo(shown.constData(), 0600) != 0 || ::mkfifo(typed.constData(), 0600) != 0) {
        const int error = errno;
        removeFolder();
        return systemFailure(error);
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        removeFolder();
        return systemFailure(error);
    }
    const Descriptor reportRead(report[0]);
    Descriptor reportWrite(report[1]);

    QList<QByteArray> window{QFile::encodeName(terminal.program)};
    for (const QString& option : terminal.options)
        window << QFile::encodeName(option);
    window << "/bin/sh"
           << "-c" << kWindowSide << "tavelin" << shown << typed;
    std::vector<Words> started;
    for (const Command& command : tries)
        started.emplace_back(wordsOf(command));
    const Relay relay{std::move(started),
                      Words(window),
                      Words(environment),
                      folder,
                      shown,
                      typed,
                      "\r\n" + QFile::encodeName(tries.constFirst().program) +
                          " stopped with exit status ",
                      ".\r\nPress Return to close this window.\r\n",
                      master.get(),
                      slave.get(),
                      reportWrite.get(),
                      errors};

    const pid_t relayPid = ::fork();
    if (relayPid == 0)
        Running(relay).run();
    if (relayPid < 0) {
        const int error = errno;
        removeFolder();
        return systemFailure(error);
    }
    reportWrite.reset();
    // The installer's exec closes the report; a failed one writes its error number first.
    int error = 0;
    ssize_t got = -1;
    do {
        got = ::read(reportRead.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof error)) {
        ::waitpid(relayPid, nullptr, 0);
        return systemFailure(error);
    }
    return qint64(relayPid);
}

} // namespace programs
