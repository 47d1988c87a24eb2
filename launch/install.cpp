#include "launch/install.h"

#include "forms/messagebox.h"
#include "menu/entrywalk.h"
#include "services/process.h"
#include "window/form1.h"

namespace {

// Why an entry that the read of the menu file did not finish cannot be installed, said where
// the read ended, as tavelin-check says it.
QString notReadWhole(const MenuState& state) {
    const QString at = menu::placeIn(state.menufile, state.readEnd.line, state.readEnd.column) +
                       QStringLiteral(": error: ");
    if (!state.readStopped) {
        // Only the layout's own icon can be picked in a menu without entries.
        return at + QStringLiteral("there is nothing to install: the menu file lists no programs");
    }
    if (state.readEnd.line == 0) {
        return at + QStringLiteral("there is nothing to install: the menu file cannot be opened "
                                   "(Error 300)");
    }
    const auto slot = size_t(state.selprog);
    return menu::visible(
        at + QStringLiteral("%1 cannot be installed: the menu stopped reading it here (Error 500)")
                 .arg(menu::entryLabel(state.selprog + 1, state.progname[slot])));
}

// Why INSTALL starts nothing, or an empty string when it starts the selected entry.
QString install(const MenuState& state) {
    if (!MenuState::isSlot(state.selprog))
        return QStringLiteral("no entry is selected");
    // After a failed read the entry it failed in can still be picked, but its command line may
    // be cut short: "./setup.sh --keep-data" read as far as "./setup.sh". Only an entry read
    // to its end, one that the loader counted, is started.
    if (state.selprog >= state.loadcount)
        return notReadWhole(state);
    const auto slot = size_t(state.selprog);
    const services::Outcome<qint64> started =
        services::startCommandLine(state.basepath + state.progcmd[slot]);
    if (started.ok())
        return {};
    // Said where the command line stands, as tavelin-check says it.
    const MenuState::FilePlace at = state.progcmdAt[slot];
    return menu::visible(
        menu::placeIn(state.menufile, at.line, at.column) +
        QStringLiteral(": error: %1 cannot be installed: %2")
            .arg(menu::entryLabel(state.selprog + 1, state.progname[slot]), started.reason()));
}

} // namespace

void Command1_Click(Form1& form) {
    const QString why = install(form.state);
    if (!why.isEmpty())
        forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"),
                               why);
}
