#pragma once

#include <QString>

#include <optional>

namespace programs {

// What INSTALL opens the way the desktop's file manager opens it, rather than runs: a document
// (a file that is no program), a folder, or a web or mail address. Menus list "Read the manual"
// and "Visit our website" beside their installers.
struct Opening {
    enum class Kind { Document, Folder, WebPage, MailAddress };
    Kind kind = Kind::Document;
    QString target; // what the opener is given: the absolute path, or the address as written
    QString type;   // a document's type as the desktop names it ("PDF document"); else empty
};

// The kind of address that word is, when it is one: it begins with http://, https:// or
// mailto: (in any letter case, as schemes are).
std::optional<Opening::Kind> addressKind(const QString& word);

// What is opened, as a phrase: "a document (PDF document)", "a folder", "a web page",
// "a mail address".
QString openingPhrase(const Opening& opening);

} // namespace programs
