#pragma once

#include <QString>

#include <functional>

namespace forms {

// Shows an error report: a modal box with the critical icon, one OK button, a title and a text,
// and returns when the user has closed it.
void showErrorReport(const QString& title, const QString& text);

// Replaces how error reports are shown (tests record them instead of waiting for a person).
// Returns the reporter that was in place; an empty function restores the message box.
using ErrorReporter = std::function<void(const QString& title, const QString& text)>;
ErrorReporter setErrorReporter(ErrorReporter reporter);

} // namespace forms
