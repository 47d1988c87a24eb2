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

namespace {

// A repeat's release and press are made together; a person needs far longer to press again.
constexpr quint64 kRepeatGapMs = 2;

} // namespace

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        m_releasedKey = key->key();
        m_releasedAt = key->timestamp();
        return false;
    }
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !m_keys.contains(key->key()))
        return false;
    emit keyDown(key->key(), repeats(*key));
    return true;
}

bool KeyPreview::repeats(const QKeyEvent& press) const {
    if (press.isAutoRepeat())
        return true;
    // Events made by programs rather than devices may carry no time at all.
    return press.timestamp() != 0 && press.key() == m_releasedKey &&
           press.timestamp() >= m_releasedAt && press.timestamp() - m_releasedAt <= kRepeatGapMs;
}

} // namespace forms
