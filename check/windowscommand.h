#pragma once

#include "check/menucheck.h"

#include <QList>
#include <QString>

#include <optional>

namespace check {

// Judges the command line of entry as the menu on Windows starts it in folder, the menu's,
// and appends what it finds to diagnostics: a program that Windows does not find there or cannot
// start, a package that msiexec cannot open, and as notes what cannot be seen from here (a name
// that Windows looks for on in its own folders). Returns how INSTALL starts it there; none where
// it cannot, or where that cannot be seen from here.
std::optional<StartWay> checkWindowsCommand(const Entry& entry, const QString& folder,
                                            QList<Diagnostic>& diagnostics);

} // namespace check
