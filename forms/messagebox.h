#pragma once

#include <QString>

#include <functional>

namespace forms {

// Shows an error report: a modal box with the critical icon, one OK button, a title and a text,
// and returns when the user has closed it. `details` says why, for whoever can mend it: the box
// shows it on request (its Show Details button), and it is written to standard error as well, for
// a menu started from a terminal.
void showErrorReport(const QString& title, const QString& text, const QString& details = {});

// Replaces how error reports are shown (tests record them instead of waiting for a person); the
// details still go to standard error. Returns the reporter that was in place; an empty function
// restores the message box.
using ErrorReporter =
    std::function<void(const QString& title, const QString& text, const QString& details)>;
ErrorReporter setErrorReporter(ErrorReporter reporter);

} // namespace forms
