#include "programs/terminal.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace programs {

namespace {

// The way a terminal takes a command with its arguments as separate words: its option for that.
// Debian's policy asks every x-terminal-emulator for `-e`, and $TERMINAL is used with `-e` by the
// programs that read it, unless it is one of these.
QStringList optionsFor(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    if (name == QLatin1String("xdg-terminal-exec") || name == QLatin1String("kitty") ||
        name == QLatin1String("foot"))
        return {};
    if (name == QLatin1String("gnome-terminal") || name == QLatin1String("kgx") ||
        name == QLatin1String("ptyxis"))
        return {QStringLiteral("--")};
    if (name == QLatin1String("wezterm"))
        return {QStringLiteral("start"), QStringLiteral("--")};
    if (name == QLatin1String("xfce4-terminal") || name == QLatin1String("mate-terminal") ||
        name == QLatin1String("terminator") || name == QLatin1String("tilix"))
        return {QStringLiteral("-x")};
    return {QStringLiteral("-e")};
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Keeps the window open on a failure. "$0" is only the script's name in sh's own messages.
const char kHoldOnFailure[] =
    "\"$@\"\n"
    "status=$?\n"
    "[ \"$status\" -eq 0 ] && exit 0\n"
    "printf '\\n%s stopped with exit status %s.\\nPress Return to close this window.\\n' "
    "\"$1\" \"$status\"\n"
    "read -r line\n"
    "exit \"$status\"\n";

} // namespace

std::optional<Terminal> findTerminal() {
    if (!hasDisplay())
        return std::nullopt;
    QStringList candidates{QStringLiteral("xdg-terminal-exec"),
                           QStringLiteral("x-terminal-emulator")};
    if (const QString chosen = qEnvironmentVariable("TERMINAL"); !chosen.isEmpty())
        candidates << chosen;
    // GNOME's terminal as it was and as it is (Console, kgx), and as some distributions have it
    // (Ptyxis), then those of KDE, Xfce, MATE, LXQt, LXDE and the common others.
    candidates << QStringList{QStringLiteral("gnome-terminal"), QStringLiteral("kgx"),
                              QStringLiteral("ptyxis"),         QStringLiteral("konsole"),
                              QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
                              QStringLiteral("qterminal"),      QStringLiteral("lxterminal"),
                              QStringLiteral("tilix"),          QStringLiteral("terminator"),
                              QStringLiteral("alacritty"),      QStringLiteral("kitty"),
                              QStringLiteral("wezterm"),        QStringLiteral("foot"),
                              QStringLiteral("urxvt"),          QStringLiteral("xterm")};
    for (const QString& candidate : candidates) {
        const QString found = candidate.contains(QLatin1Char('/'))
                                  ? (QFileInfo(candidate).isExecutable() ? candidate : QString())
                                  : QStandardPaths::findExecutable(candidate);
        if (!found.isEmpty())
            return Terminal{found, optionsFor(candidate)};
    }
    return std::nullopt;
}

Command inTerminal(const Terminal& terminal, const Command& command) {
    return {terminal.program, terminal.options +
                                  QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                              QString::fromLatin1(kHoldOnFailure),
                                              QStringLiteral("tavelin"), command.program} +
                                  command.arguments};
}

} // namespace programs
