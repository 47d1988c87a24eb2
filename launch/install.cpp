#include "install.h"

#include "form1.h"
#include "messagebox.h"
#include "process.h"

void Command1_Click(Form1& form) {
    const MenuState& state = form.state;
    // After a failed read the entry it failed in can still be picked, but its command line may
    // be cut short: "./setup.sh --keep-data" read as far as "./setup.sh". Only an entry read
    // to its end, one that the loader counted, is started.
    const bool started =
        state.selprog >= 0 && state.selprog < state.loadcount &&
        forms::startCommandLine(state.basepath + state.progcmd[static_cast<size_t>(state.selprog)])
            .started;
    if (!started)
        forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"));
}
