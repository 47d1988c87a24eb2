#include "launch/install.h"

#include "forms/messagebox.h"
#include "menu/entrywalk.h"
#include "services/process.h"
#include "window/form1.h"

void Command1_Click(Form1& form) {
    const MenuState& state = form.state;
    QString why = QStringLiteral("no program is selected");
    if (MenuState::isSlot(state.selprog)) {
        const auto slot = size_t(state.selprog);
        const services::Outcome<qint64> started =
            services::startCommandLine(state.basepath + state.progcmd[slot]);
        if (started.ok())
            return;
        // Said where the command line stands, as tavelin-check says it.
        const MenuState::FilePlace at = state.progcmdAt[slot];
        why = menu::placeIn(state.basepath + QStringLiteral("arun.txt"), at.line, at.column) +
              QStringLiteral(": error: %1 cannot be installed: %2")
                  .arg(menu::entryLabel(state.selprog + 1, state.progname[slot]), started.reason());
    }
    forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"), why);
}
