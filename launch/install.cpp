#include "install.h"

#include "form1.h"
#include "messagebox.h"
#include "process.h"

#include <cstdio>

void Command1_Click(Form1& form) {
    const MenuState& state = form.state;
    // After a failed read the entry it failed in can still be picked, but its command line may
    // be cut short: "./setup.sh --keep-data" read as far as "./setup.sh". Only an entry read
    // to its end, one that the loader counted, is started.
    if (state.selprog < 0 || state.selprog >= state.loadcount) {
        forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"));
        return;
    }
    const forms::ProcessStart start =
        forms::startCommandLine(state.basepath + state.progcmd[static_cast<size_t>(state.selprog)]);
    if (!start.started) {
        // The report's text is fixed; what really went wrong goes where a user who started the
        // menu from a terminal, or a support script, can read it.
        std::fprintf(stderr, "tavelin: Error 900: %s\n", qPrintable(start.error));
        forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"));
    }
}
