#pragma once

#include <QString>

namespace files {

// A user as the system names one: a uid on Linux.
using UserId = unsigned int;

// The user the menu runs as.
UserId currentUser();

// Whether the file system whose top folder is root is one that user would call their own: a
// stick or disc that udisks mounted for them (under /media/USER or /run/media/USER), or a file
// system whose top folder they own. On Windows every drive the user sees is theirs.
bool isUsersMedium(const QString& root, UserId user);

} // namespace files
