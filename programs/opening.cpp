/*
 * Tells addresses apart by their scheme prefix, and words an Opening for the messages that
 * planInstaller() builds.
 */
#include "programs/opening.h"

namespace programs {

std::optional<Opening::Kind> addressKind(const QString& word) {
    for (const QLatin1StringView scheme :
         {QLatin1StringView("http://"), QLatin1StringView("https://")}) {
        if (word.startsWith(scheme, Qt::CaseInsensitive) && word.size() > scheme.size())
            return Opening::Kind::WebPage;
    }
    // 7 is the length of "mailto:".
    if (word.startsWith(QLatin1StringView("mailto:"), Qt::CaseInsensitive) && word.size() > 7)
        return Opening::Kind::MailAddress;
    return std::nullopt;
}

QString openingPhrase(const Opening& opening) {
    switch (opening.kind) {
    case Opening::Kind::Folder:
        return QStringLiteral("a folder");
    case Opening::Kind::WebPage:
        return QStringLiteral("a web page");
    case Opening::Kind::MailAddress:
        return QStringLiteral("a mail address");
    case Opening::Kind::Document:
        // A document's phrase may carry its type, so it is built after the switch.
        break;
    }
    return opening.type.isEmpty() ? QStringLiteral("a document")
                                  : QStringLiteral("a document (%1)").arg(opening.type);
}

} // namespace programs
