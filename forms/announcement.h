#pragma once

#include <QString>

class QWidget;

namespace forms {

// Has assistive tools say text, as a notification of the window: screen readers (Orca, through
// AT-SPI) speak a notification when it shows, without moving the focus or changing what the
// window shows. Each call shows it again, so the same text is said again.
void announce(QWidget* window, const QString& text);

} // namespace forms
