#pragma once

#include "files/outcome.h"
#include "programs/process.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace programs {

// An installer that ends this soon after its start has failed to start in the user's eyes.
inline constexpr int kQuickExitMs = 2000;

// How an installer ended with a failure within kQuickExitMs of its start.
struct QuickFailure {
    int status = 0;     // its exit status; 0 when a signal ended it
    int signal = 0;     // the signal that ended it, or 0
    QString signalName; // that signal as the system describes it
    QString errorLines; // the last few lines it wrote to standard error
    // Why it needed a terminal where none was found ("it is a script"); empty when it had what
    // it needed.
    QString noTerminal;
    // The desktop's opener ("xdg-open") when what failed was the opener of a document, folder or
    // address rather than an installer; empty for an installer.
    QString opener;
    // Why the installer did not start after all, where its start went on after
    // startCommandLine() returned (on Windows, after the consent prompt for administrator
    // rights); empty when it started.
    QString notStarted;
};
using QuickFailureHandler = std::function<void(const QuickFailure&)>;

// Starts the first of `tries` that exec does not refuse for permission, each program with its
// arguments as they are, as a process of its own in the current directory with the given
// environment ("NAME=value" entries), and returns at once with its process id. It keeps running
// when the menu closes. For its first kQuickExitMs its standard error passes through the menu,
// which keeps the last few lines (a few KiB at most) and calls onQuickFailure if it ends with a
// failure in that time: exit status 126 or 127, a signal, or another non-zero status with
// something written to standard error (a silent status 1 is a dialog answered No). The call comes
// from the event loop once the process is collected, so the handler may run an event loop of its
// own. After that time its standard error goes on to the menu's own without the menu (through
// `cat`), so that nothing of it is kept and it never loses its standard error when the menu
// closes. The ended process is collected, whenever it ends while the menu runs.
// With everyStatusFails, any non-zero status is a failure, said or not: the desktop's opener asks
// no question that could be answered No, and ends silently with 3 or 4 where it found no
// application or the application failed. Needs a Qt event loop.
files::Outcome<qint64> startWatched(const QList<Command>& tries,
                                    const QList<QByteArray>& environment,
                                    QuickFailureHandler onQuickFailure,
                                    bool everyStatusFails = false);

// A start of the caller's own: given the write end of the pipe that is to be the process's
// standard error, it starts the process and returns its id, or why it could not.
using Starter = std::function<files::Outcome<qint64>(int errors)>;

// The same watch over a process that `start` starts.
files::Outcome<qint64> startWatched(const Starter& start, QuickFailureHandler onQuickFailure,
                                    bool everyStatusFails = false);

} // namespace programs
