#pragma once

class Form1;

// INSTALL: starts the selected entry's command line as a process of its own and returns at once,
// leaving the menu as it was but for a busy pointer while the installer comes up and a spoken
// "Installing <name>" for screen readers. A command line that cannot be started is reported
// ("Error 900" / "Installer not found", with where the command line stands and why it failed)
// and changes nothing. An installer that fails as soon as it starts, while the menu is open, is
// reported when it ends ("Error 910" / "Installer failed", with its exit status and the last
// lines it wrote to standard error).
void Command1_Click(Form1& form);
