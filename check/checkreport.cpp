/*
 * Turns a CheckResult into the checker's two outputs: text lines and one JSON document.
 * reportLines gathers the default picture, each entry and each diagnostic as a Line with its
 * place. It sorts them by line and column and puts the shown path in front of each. reportJson
 * writes the same data as fields with their places. The helpers name severities, systems and ways
 * of starting, and both outputs end with the counts that summaryLine and exitStatus derive from
 * the diagnostics.
 */
#include "check/checkreport.h"

#include "programs/installerplan.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;
using menu::MenuField;

namespace check {

namespace {

// Descriptions run to a few lines; the listing shows their start, the JSON all of them.
constexpr qsizetype kShownDescription = 60;

// Picks the word by count: 1 gives "1 entry", while 0 or 2 give "0 entries" or "2 entries".
QString counted(qsizetype count, const QString& one, const QString& many) {
    return u"%1 %2"_s.arg(count).arg(count == 1 ? one : many);
}

// Error, and any value outside the three cases, falls through to "error".
QString severityName(Severity severity) {
    switch (severity) {
    case Severity::Note:
        return u"note"_s;
    case Severity::Warning:
        return u"warning"_s;
    case Severity::Error:
        break;
    }
    return u"error"_s;
}

QString where(const MenuField& field) {
    return u"(%1:%2)"_s.arg(field.line).arg(field.column);
}

QString quote(const QString& text) {
    return u'"' + text + u'"';
}

QString systemName(System system) {
    return system == System::Windows ? u"Windows"_s : u"Linux"_s;
}

// How INSTALL starts the entry on the system; where the file is checked for both systems, each
// says for which it is.
QString startNote(const std::optional<StartWay>& start, System system, bool both) {
    // Where no start way is kept, because INSTALL cannot start the entry or the system is not
    // checked, nothing is added to the entry's note.
    if (!start)
        return {};
    const QString on = both ? u"on %1 "_s.arg(systemName(system)) : QString();
    // An entry that is opened rather than run is described by what it opens; the terminal flag is
    // not used then.
    if (start->opens) {
        const QString how =
            system == System::Windows ? u"as Explorer does"_s : u"with %1"_s.arg(programs::kOpener);
        return u"; %1INSTALL opens it %2: %3"_s.arg(on, how,
                                                    programs::openingPhrase(*start->opens));
    }
    const QString where =
        system == System::Windows
            ? (start->terminal ? u"in a console window of its own"_s
                               : u"without a console window"_s)
            : (start->terminal ? u"in a terminal window"_s : u"without a terminal"_s);
    return u"; %1INSTALL starts it %2 (%3)"_s.arg(on, where, start->reason);
}

QString entryNote(const CheckResult& result, qsizetype index) {
    const Entry& entry = result.entries.at(index);
    QString description = entry.description.value;
    // For example, a description of 75 characters shows as its first 60 characters followed by
    // "...".
    if (description.size() > kShownDescription)
        description = description.left(kShownDescription) + u"..."_s;
    const bool both = result.systems.both();
    // The Linux note comes before the Windows one. QList::value gives nullopt past the end of a
    // starts list, so an entry without a kept start adds no note.
    return u"%1: picture %2 %3, command %4 %5, description %6 %7"_s.arg(
               entryLabel(entry.number, entry.name.value), quote(entry.picture.value),
               where(entry.picture), quote(entry.command.value), where(entry.command),
               quote(description), where(entry.description)) +
           startNote(result.starts.value(index), System::Linux, both) +
           startNote(result.windowsStarts.value(index), System::Windows, both);
}

QString openingKindName(programs::Opening::Kind kind) {
    switch (kind) {
    case programs::Opening::Kind::Folder:
        return u"folder"_s;
    case programs::Opening::Kind::WebPage:
        return u"web page"_s;
    case programs::Opening::Kind::MailAddress:
        return u"mail address"_s;
    case programs::Opening::Kind::Document:
        break;
    }
    return u"document"_s;
}

QJsonValue startJson(const std::optional<StartWay>& start, System system) {
    // Null where INSTALL cannot start the entry. An opened entry gives an object with "in" set to
    // "opener", what it opens, the reason and, when it is known, its type.
    if (!start)
        return QJsonValue();
    if (start->opens) {
        QJsonObject opens{{u"in"_s, u"opener"_s},
                          {u"opens"_s, openingKindName(start->opens->kind)},
                          {u"reason"_s, start->reason}};
        if (!start->opens->type.isEmpty())
            opens.insert(u"type"_s, start->opens->type);
        return opens;
    }
    const QString in =
        start->terminal ? (system == System::Windows ? u"console"_s : u"terminal"_s) : u"window"_s;
    return QJsonObject{{u"in"_s, in}, {u"reason"_s, start->reason}};
}

// One output line before its place is put in front: the line and column it sorts and prints by,
// and its text.
struct Line {
    int line = 0;
    int column = 0;
    QString text;
};

QJsonObject fieldJson(const MenuField& field) {
    return {{u"value"_s, field.value}, {u"line"_s, field.line}, {u"column"_s, field.column}};
}

} // namespace

QString summaryLine(const CheckResult& result) {
    return u"%1, %2, %3"_s.arg(counted(result.entries.size(), u"entry"_s, u"entries"_s),
                               counted(result.errorCount(), u"error"_s, u"errors"_s),
                               counted(result.warningCount(), u"warning"_s, u"warnings"_s));
}

QStringList reportLines(const CheckResult& result, const QString& shownPath) {
    QList<Line> lines;
    // The note stands where the default picture's field stands; an empty value is reported as no
    // default picture.
    if (const auto& preview = result.defaultPicture) {
        lines.append({preview->line, preview->column,
                      preview->value.isEmpty()
                          ? u"note: no default picture"_s
                          : u"note: default picture %1"_s.arg(quote(preview->value))});
    }
    for (qsizetype i = 0; i < result.entries.size(); ++i) {
        const Entry& entry = result.entries.at(i);
        lines.append({entry.name.line, entry.name.column, u"note: "_s + entryNote(result, i)});
    }
    for (const Diagnostic& d : result.diagnostics)
        lines.append({d.line, d.column, severityName(d.severity) + u": "_s + d.message});
    // Notes were added first, so at the same place an entry comes before what is wrong with it.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });

    QStringList text;
    // The form the menu's own reports take; a finding about the whole file has no place in it, as
    // compilers print it.
    for (const Line& line : lines)
        text << menu::visible(menu::placeIn(shownPath, line.line, line.column) + u": "_s +
                              line.text);
    // The summary has no place, so it is appended after sorting and is always the last line.
    text << summaryLine(result);
    return text;
}

QJsonDocument reportJson(const CheckResult& result, const QString& shownPath) {
    QJsonArray entries;
    for (qsizetype i = 0; i < result.entries.size(); ++i) {
        const Entry& entry = result.entries.at(i);
        QJsonObject item{{u"number"_s, entry.number},
                         {u"name"_s, fieldJson(entry.name)},
                         {u"picture"_s, fieldJson(entry.picture)},
                         {u"command"_s, fieldJson(entry.command)},
                         {u"description"_s, fieldJson(entry.description)}};
        // How INSTALL starts it on each system that the file is checked for: "terminal" (on
        // Windows "console"), "window" (without one), "opener" (opened as a document, folder or
        // address), or null where it cannot.
        if (result.systems.onLinux)
            item.insert(u"starts"_s, startJson(result.starts.value(i), System::Linux));
        if (result.systems.onWindows)
            item.insert(u"startsOnWindows"_s,
                        startJson(result.windowsStarts.value(i), System::Windows));
        entries.append(item);
    }
    QJsonArray diagnostics;
    for (const Diagnostic& d : result.diagnostics) {
        QJsonObject item{{u"severity"_s, severityName(d.severity)}, {u"message"_s, d.message}};
        if (d.line > 0) {
            item.insert(u"line"_s, d.line);
            item.insert(u"column"_s, d.column);
        }
        diagnostics.append(item);
    }
    // These counts match summaryLine's, since they come from the same CheckResult calls.
    const QJsonObject summary{{u"entries"_s, int(result.entries.size())},
                              {u"errors"_s, result.errorCount()},
                              {u"warnings"_s, result.warningCount()}};
    // Lists only the systems the file was checked for; the starts and startsOnWindows keys of each
    // entry follow the same flags.
    QJsonArray systems;
    if (result.systems.onLinux)
        systems.append(u"linux"_s);
    if (result.systems.onWindows)
        systems.append(u"windows"_s);
    // A missing default picture field becomes JSON null, and exitStatus gives the same 0, 1 or 2
    // that main returns.
    return QJsonDocument(QJsonObject{
        {u"file"_s, shownPath},
        {u"systems"_s, systems},
        {u"defaultPicture"_s,
         result.defaultPicture ? QJsonValue(fieldJson(*result.defaultPicture)) : QJsonValue()},
        {u"entries"_s, entries},
        {u"diagnostics"_s, diagnostics},
        {u"summary"_s, summary},
        {u"exitStatus"_s, result.exitStatus()}});
}

} // namespace check
