#pragma once

class Form1;

// INSTALL: starts the selected entry's command line as a process of its own and returns at once,
// leaving the menu as it was. A command line that cannot be started is reported
// ("Error 900" / "Installer not found", with where the command line stands and why it failed)
// and changes nothing.
void Command1_Click(Form1& form);
