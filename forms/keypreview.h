#pragma once

#include <QList>
#include <QObject>

class QKeyEvent;
class QWidget;

namespace forms {

// Gives a window the keys of a set before any of its controls sees them. A press of one of them,
// with no modifier but the keypad's, that goes to the window or to a control in it raises
// keyDown(), saying whether the key is held down and repeating, and goes no further. Keys reach a
// window only while it has the keyboard focus; those typed into a message box go to the box.
//
// Qt's window shortcuts would do the same, but only while Qt counts the window as active, which
// an X server without a window manager never makes it.
//
// A held key repeats. X delivers each repeat as a release and a press at the same moment, and Qt
// marks the press as a repeat only when the press has already arrived as it reads the release;
// on a busy machine many do not. So a press that comes at the moment of its key's release, by
// the events' own clocks, counts as a repeat too.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    KeyPreview(QWidget* window, const QList<int>& keys);

signals:
    void keyDown(int key, bool autoRepeat);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool repeats(const QKeyEvent& press) const;

    QWidget* m_window;
    QList<int> m_keys;
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};

} // namespace forms
