#pragma once

#include <QString>

namespace services {

// The file that a path in a menu means, for menus written on Windows, where `\` separates
// folders and letter case does not matter. What exists as written always wins. Otherwise the
// path is read again with `\` as `/`, and then each part that does not exist as written is
// matched against its folder's entries ignoring letter case, where exactly one entry matches
// (two entries that differ only in case leave the part unmatched: nothing guesses between
// them). Returns the path found, spelt from the same place as the one given (a relative path
// stays relative, so names are never turned into text and back), or the path as written when
// nothing matches, so that a failure names what the author wrote.
QString findFile(const QString& path);

} // namespace services
