#include "launch/install.h"

#include "forms/messagebox.h"
#include "menu/entrywalk.h"
#include "menu/menufile.h"
#include "services/process.h"
#include "window/form1.h"

namespace {

// Why INSTALL starts nothing, or an empty string when it starts the selected entry.
QString install(const MenuState& state) {
    // After a failed read the entry it failed in can still be picked, but its command line may
    // be cut short: "./setup.sh --keep-data" read as far as "./setup.sh". Only an entry read
    // to its end, one that the loader counted, is started.
    if (!MenuState::isSlot(state.selprog))
        return QStringLiteral("no entry is selected");
    if (state.selprog >= state.loadcount) {
        return QStringLiteral("entry %1 was not read whole from the menu file, and only entries "
                              "read whole are installed")
            .arg(state.selprog + 1);
    }
    const auto slot = size_t(state.selprog);
    const services::Outcome<qint64> started =
        services::startCommandLine(state.basepath + state.progcmd[slot]);
    if (started.ok())
        return {};
    // Said where the command line stands, as tavelin-check says it.
    const MenuState::FilePlace at = state.progcmdAt[slot];
    return menu::visible(
        menu::placeIn(menu::menuFilePath(state.basepath), at.line, at.column) +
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
