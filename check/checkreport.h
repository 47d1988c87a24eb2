#pragma once

#include "check/menucheck.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace check {

// The result as lines in the form that editors and CI read, file order throughout:
// "arun.txt:12:1: error: ..." and "warning:", each entry and the default picture as a "note:"
// with the place where each of its fields begins, and last the summary line. shownPath is the
// menu file's path as the user gave it.
QStringList reportLines(const CheckResult& result, const QString& shownPath);

// "3 entries, 1 error, 2 warnings".
QString summaryLine(const CheckResult& result);

// The same as one JSON document, for tools: the file, the systems it is checked for, the default
// picture, the entries with every field's value, line and column and how INSTALL starts them, the
// diagnostics, the summary and the exit status.
QJsonDocument reportJson(const CheckResult& result, const QString& shownPath);

} // namespace check
