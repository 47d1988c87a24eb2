#pragma once

#include <QProcessEnvironment>

namespace services {

// The environment that the menu gives the installers it starts: its own, except for the
// variables that whatever started the menu set or cleared for the menu alone. Such a starter (the
// autorun.sh of a bundled stick) names them, separated by blanks, in TAVELIN_RESTORE and keeps
// the value that each had in TAVELIN_SAVED_<name>, or leaves that out where it had none: those
// values come back, and the bookkeeping variables go.
QProcessEnvironment inheritedEnvironment(const QProcessEnvironment& own);

} // namespace services
