#pragma once

#include "programs/process.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace programs {

// A terminal emulator, and the options that come between it and the command it is to run
// (`-e` for most, `--` for GNOME's, none for xdg-terminal-exec).
struct Terminal {
    QString program;
    QStringList options;
};

// The desktop's terminal emulator, looked for as the desktops' conventions say, first found
// first: `xdg-terminal-exec` (the freedesktop proposal, which knows the user's choice), Debian's
// `x-terminal-emulator` alternative, the program that $TERMINAL names, then the common terminals
// of the desktops (GNOME, KDE, Xfce, MATE, LXQt) and the plain X ones, `xterm` last. None when
// there is no display for one to show on (neither DISPLAY nor WAYLAND_DISPLAY is set) or none is
// installed.
std::optional<Terminal> findTerminal();

// The command that runs `command` in terminal's window. The window closes when the command
// succeeds; when it fails, it stays open saying so with the exit status until Return is pressed,
// so that the user can read what went wrong. A fixed `sh` script does the waiting: the command's
// words are its arguments, never parsed by it.
Command inTerminal(const Terminal& terminal, const Command& command);

} // namespace programs
