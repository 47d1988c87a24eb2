#pragma once

#include <QString>

namespace menu {

// The menu file that this system reads in a folder, given as a path prefix ("" for the current
// directory, else ending in `/`): the system's own, arun-linux.txt on Linux and arun-windows.txt
// on Windows, where the folder has one, so that one stick can give each system entries of its
// own; otherwise arun.txt, which both read. Each is found as findFile() finds it, so a disc made
// on Windows may call it ARUN.TXT.
QString menuFilePath(const QString& folder);

// The name of this system's own menu file.
QString systemMenuFileName();

} // namespace menu
