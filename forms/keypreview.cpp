#include "forms/keypreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace forms {

KeyPreview::KeyPreview(QWidget* window, const QList<int>& keys)
    : QObject(window)
    , m_window(window)
    , m_keys(keys) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !m_keys.contains(key->key()))
        return false;
    emit keyDown(key->key(), key->isAutoRepeat());
    return true;
}

} // namespace forms
