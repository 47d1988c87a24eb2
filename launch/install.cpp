#include "launch/install.h"

#include "forms/messagebox.h"
#include "services/process.h"
#include "window/form1.h"

void Command1_Click(Form1& form) {
    const MenuState& state = form.state;
    const bool started = MenuState::isSlot(state.selprog) &&
                         services::startCommandLine(
                             state.basepath + state.progcmd[static_cast<size_t>(state.selprog)])
                             .started;
    if (!started)
        forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"));
}
