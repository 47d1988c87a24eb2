#pragma once

#include <QByteArray>
#include <QList>

namespace programs {

// The environment that the menu gives the installers it starts, as "NAME=value" entries in the
// system's bytes: its own, except for the variables that whatever started the menu set or cleared
// for the menu alone. Such a starter (the autorun.sh of a bundled stick) names them, separated by
// blanks, in TAVELIN_RESTORE and keeps the value that each had in TAVELIN_SAVED_<name>, or leaves
// that out where it had none: those values come back, and the bookkeeping variables go. Values
// are bytes and stay bytes, whatever their encoding: an installer gets exactly what the user had.
QList<QByteArray> inheritedEnvironment(const QList<QByteArray>& own);

} // namespace programs
