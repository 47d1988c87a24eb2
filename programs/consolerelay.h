#pragma once

#include "files/outcome.h"
#include "programs/process.h"
#include "programs/terminal.h"

#include <QByteArray>
#include <QList>

namespace programs {

// Starts an installer that talks through a terminal on a pseudo-terminal of its own, held by a
// relay: a process forked from the menu that outlives it, as the installer does. The relay opens
// the terminal emulator's window the first time the installer writes, and from then on copies
// what the installer writes to the window and what is typed there to the installer. An installer
// that only shows dialogs never brings a window. When one that wrote fails, the window stays open
// saying so with its exit status until Return is pressed, as inTerminal()'s does.
//
// The first of `tries` that exec does not refuse for permission is started, with `environment`
// ("NAME=value" entries), its session's controlling terminal the pseudo-terminal; the terminal
// emulator starts with the same environment. errors becomes the relay's standard error, where it
// says what went wrong on its own side. Returns the relay's process id once the installer has
// started, or why it could not start. The relay ends with the installer: exit status 0 when the
// window showed how it ended, else the installer's own status (or the signal that ended it).
files::Outcome<qint64> startOnConsole(const QList<Command>& tries, const Terminal& terminal,
                                      const QList<QByteArray>& environment, int errors);

} // namespace programs
