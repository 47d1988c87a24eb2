#pragma once

#include <QObject>

class QWidget;

namespace forms {

// Shows which control has the keyboard focus only while the window is worked from the keyboard,
// as browsers show :focus-visible: a window that is only pointed at looks as laid out. A key
// pressed in the window, or a move of the focus by Tab, switches the focus marks on; a mouse
// button pressed in it switches them off until the next key.
//
// The mark is Qt's own Qt::WA_KeyboardFocusChange on the window, which Qt sets on Tab and which
// styles read (QStyle::State_KeyboardFocusChange) before they draw a focus frame; our panels read
// it too. Keys that a filter takes before they reach a control must pass this one first, so it is
// installed after such filters: Qt asks the filter installed last first.
class FocusVisible : public QObject {
    Q_OBJECT
public:
    explicit FocusVisible(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(bool visible);

    QWidget* m_window;
};

} // namespace forms
