#pragma once

#include <QString>
#include <QStringList>

namespace files {

// The file that a path in a menu means, for menus written on Windows, where `\` separates
// folders and letter case does not matter. What exists as written always wins. Otherwise the
// path is read again with `\` as `/`, and then each part that does not exist as written is
// matched against its folder's entries ignoring letter case as Windows ignores it, one UTF-16
// unit at a time, where exactly one entry matches (two entries that differ only in case leave
// the part unmatched: nothing guesses between them). No letter outside ASCII matches one inside
// it, though Unicode's case folding takes `ſ` for `s` and the Kelvin sign for `k`. Returns the path
// found, spelt from the same place as the one given (a relative path stays relative, so names are
// never turned into text and back), or the path as written when nothing matches, so that a failure
// names what the author wrote.
//
// The work is bounded whatever the path and the folders hold: a path longer than the system
// takes (PATH_MAX) or of more than kMaxMatchedParts parts is used as written, each part costs one
// look at its folder, and a folder's entries are read once and kept for as long as the folder
// does not change, so that a lookup in a folder of 100 000 files costs its listing only once.
QString findFile(const QString& path);

inline constexpr int kMaxMatchedParts = 256;

// Why findFile() finds nothing else for path: the entries of one of its folders that match a
// part of it equally well in another letter case ("ARUN.TXT", "Arun.txt"), or an empty list
// when no part had several.
QStringList namesAlike(const QString& path);

// Why path cannot be opened: reason, unless names alike in letter case kept findFile() from
// choosing one, which are then named instead.
QString openFailure(const QString& path, const QString& reason);

} // namespace files
