/*
 * Watches every event the application delivers and keeps Qt's keyboard-focus-change mark on one
 * window in step: key presses in it set the mark, mouse presses clear it, and no event is
 * consumed.
 */
#include "forms/focusvisible.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace forms {

FocusVisible::FocusVisible(QWidget* window)
    : QObject(window)
    , m_window(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool FocusVisible::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    show(type == QEvent::KeyPress);
    return false;
}

void FocusVisible::show(bool visible) {
    // When the mark already matches, nothing happens, so a run of keys or clicks repaints nothing.
    if (m_window->testAttribute(Qt::WA_KeyboardFocusChange) == visible)
        return;
    m_window->setAttribute(Qt::WA_KeyboardFocusChange, visible);
    // Only the control with the focus draws it.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == m_window)
        focused->update();
}

} // namespace forms
