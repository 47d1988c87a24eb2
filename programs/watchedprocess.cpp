#include "programs/watchedprocess.h"

#include "files/descriptor_unix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace programs {

using files::Descriptor;

namespace {

// What is kept of an installer's standard error to show when it fails.
constexpr qsizetype kKeptBytes = 4096;
constexpr qsizetype kKeptLines = 5;

// Starts argv[0] with argv as it is, in the environment `variables` (or the menu's own), with
// standard input `input` (or the menu's own) and standard error `errors` (or the menu's own), every
// signal at its default and none blocked, as the program would start from a shell. posix_spawn()
// gives the exec's failure itself, and its error number in `error`.
files::Outcome<pid_t> spawn(const QList<QByteArray>& words, int input, int output, int errors,
                            const QList<QByteArray>* variables = nullptr, int* error = nullptr) {
    const auto pointers = [](const QList<QByteArray>& texts) {
        std::vector<char*> list;
        for (const QByteArray& text : texts)
            list.push_back(const_cast<char*>(text.constData()));
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = variables ? pointers(*variables) : std::vector<char*>{};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    if (input >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (output >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (errors >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(),
                                     variables ? envp.data() : environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        if (error)
            *error = failed;
        return files::Failure{QString::fromLocal8Bit(std::strerror(failed))};
    }
    return pid;
}

// Whether an installer's end is a failure to report. A program that cannot be run or found
// (126, 127, as shells and exec wrappers say) or a signal is one; any other non-zero status is
// one only with a word on standard error, since a dialog that the user answers No (zenity,
// kdialog, xmessage) ends its script silently with 1 and nothing went wrong; with
// everyStatusFails, any non-zero status is one.
bool isFailure(int status, const QByteArray& errors, bool everyStatusFails) {
    if (!WIFEXITED(status))
        return true;
    const int code = WEXITSTATUS(status);
    return code == 126 || code == 127 ||
           (code != 0 && (everyStatusFails || !errors.trimmed().isEmpty()));
}

// One process that the menu started: collected when it ends, and while it is young its
// standard error relayed and its tail kept. Lives on the event loop's thread until the process
// ends or the menu closes.
class Watch : public QObject {
public:
    Watch(pid_t pid, int errors, QuickFailureHandler onQuickFailure, bool everyStatusFails = false)
        : QObject(QCoreApplication::instance())
        , m_pid(pid)
        , m_onQuickFailure(std::move(onQuickFailure))
        , m_everyStatusFails(everyStatusFails) {
        m_age.start();
        if (errors >= 0) {
            m_errors.reset(errors);
            ::fcntl(errors, F_SETFL, ::fcntl(errors, F_GETFL) | O_NONBLOCK);
            m_errorReady = new QSocketNotifier(errors, QSocketNotifier::Read, this);
            connect(m_errorReady, &QSocketNotifier::activated, this, [this] { relayErrors(); });
            QTimer::singleShot(kQuickExitMs, this, [this] { grownUp(); });
        }
        // A pidfd becomes readable when its process ends; kernels before 5.3 have none, and
        // then the menu looks now and then.
        m_ended.reset(int(::syscall(SYS_pidfd_open, pid, 0)));
        if (m_ended.get() >= 0) {
            auto* ended = new QSocketNotifier(m_ended.get(), QSocketNotifier::Read, this);
            connect(ended, &QSocketNotifier::activated, this, [this] { collect(); });
            m_endWatch = ended;
        } else {
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this] { collect(); });
            poll->start(250);
            m_endWatch = poll;
        }
    }

    ~Watch() override {
        // The menu closes while the process is young: it keeps its standard error.
        handOver();
    }

private:
    void relayErrors() {
        char buffer[16384];
        while (m_errors.get() >= 0) {
            const ssize_t got = ::read(m_errors.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return;
            if (got == 0) {
                delete m_errorReady;
                m_errorReady = nullptr;
                m_errors.reset();
                return;
            }
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = ::write(STDERR_FILENO, buffer + written, size_t(got - written));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                written += put;
            }
            m_kept.append(buffer, got);
            if (m_kept.size() > kKeptBytes)
                m_kept.remove(0, m_kept.size() - kKeptBytes);
        }
    }

    // Past its first moments an installer is on its own: its standard error goes on to the
    // menu's through `cat`, which outlives the menu if need be.
    void grownUp() {
        m_onQuickFailure = {};
        m_kept.clear();
        handOver();
    }

    void handOver() {
        relayErrors();
        if (m_errors.get() < 0)
            return;
        delete m_errorReady;
        m_errorReady = nullptr;
        // `cat` waits for what comes, as the menu did not.
        ::fcntl(m_errors.get(), F_SETFL, ::fcntl(m_errors.get(), F_GETFL) & ~O_NONBLOCK);
        const files::Outcome<pid_t> relay =
            spawn({QByteArrayLiteral("/bin/cat")}, m_errors.get(), STDERR_FILENO, -1);
        if (relay.ok() && QCoreApplication::instance())
            new Watch(relay.value(), -1, {});
        m_errors.reset();
    }

    void collect() {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR))
            return;
        // The pidfd stays readable once its process has ended: nothing may look at it again,
        // least of all while the failure handler's report runs an event loop of its own.
        delete m_endWatch;
        m_endWatch = nullptr;
        m_ended.reset();
        relayErrors();
        QuickFailureHandler onQuickFailure = std::move(m_onQuickFailure);
        const bool failed = ended == m_pid && isFailure(status, m_kept, m_everyStatusFails);
        QuickFailure failure;
        if (failed && onQuickFailure && m_age.elapsed() < kQuickExitMs) {
            failure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
            failure.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            if (failure.signal != 0)
                failure.signalName = QString::fromLocal8Bit(::strsignal(failure.signal));
            QStringList lines = QString::fromLocal8Bit(m_kept).split(QLatin1Char('\n'));
            while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
                lines.removeLast();
            // The first line may have been cut by the bound.
            if (m_kept.size() == kKeptBytes && !lines.isEmpty())
                lines.removeFirst();
            failure.errorLines = lines.mid(std::max<qsizetype>(0, lines.size() - kKeptLines))
                                     .join(QLatin1Char('\n'));
        } else {
            onQuickFailure = {};
        }
        // What it left running may still write to the pipe.
        handOver();
        deleteLater();
        if (onQuickFailure) {
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [onQuickFailure = std::move(onQuickFailure),
                                failure = std::move(failure)] { onQuickFailure(failure); });
        }
    }

    pid_t m_pid;
    QuickFailureHandler m_onQuickFailure;
    bool m_everyStatusFails;
    QElapsedTimer m_age;
    Descriptor m_errors;
    Descriptor m_ended;
    QSocketNotifier* m_errorReady = nullptr;
    QObject* m_endWatch = nullptr; // the pidfd's notifier, or the timer that polls instead
    QByteArray m_kept;
};

} // namespace

files::Outcome<qint64> startWatched(const Starter& start, QuickFailureHandler onQuickFailure,
                                    bool everyStatusFails) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return files::Failure{QString::fromLocal8Bit(std::strerror(errno))};
    Descriptor read;
    Descriptor write;
    read.reset(pipe[0]);
    write.reset(pipe[1]);
    const files::Outcome<qint64> started = start(write.get());
    if (!started.ok())
        return started;
    write.reset();
    new Watch(pid_t(started.value()), read.release(), std::move(onQuickFailure), everyStatusFails);
    return started;
}

files::Outcome<qint64> startWatched(const QList<Command>& tries,
                                    const QList<QByteArray>& environment,
                                    QuickFailureHandler onQuickFailure, bool everyStatusFails) {
    const Starter start = [&](int errors) -> files::Outcome<qint64> {
        int error = 0;
        for (const Command& command : tries) {
            QList<QByteArray> words{QFile::encodeName(command.program)};
            for (const QString& argument : command.arguments)
                words << QFile::encodeName(argument);
            const files::Outcome<pid_t> started =
                spawn(words, -1, -1, errors, &environment, &error);
            if (started.ok())
                return qint64(started.value());
            if (error != EACCES)
                break;
        }
        return files::Failure{QString::fromLocal8Bit(std::strerror(error))};
    };
    return startWatched(start, std::move(onQuickFailure), everyStatusFails);
}

} // namespace programs
