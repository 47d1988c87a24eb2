#include "install.h"

#include "form1.h"
#include "messagebox.h"
#include "process.h"

void Command1_Click(Form1& form) {
    const MenuState& state = form.state;
    const bool started =
        MenuState::isSlot(state.selprog) &&
        forms::startCommandLine(state.basepath + state.progcmd[static_cast<size_t>(state.selprog)])
            .started;
    if (!started)
        forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"));
}
