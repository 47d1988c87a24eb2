#pragma once

#include "forms/twips.h"

#include <QObject>
#include <QScrollBar>

namespace forms {

// A vertical scroll bar whose range runs from 0 to a maximum that may lie below 0. Qt's own
// setMaximum would drag the minimum down with it, so the range is kept here and mapped onto
// Qt's: the bar always shows the value 0 at the top of its track.
//
// scrolled() is raised while the user drags the thumb, and value() inside it already holds the
// position that the drag has reached; a value put on the bar from outside (the bar's "Scroll
// here", an assistive tool) is reported the same way. The arrows, the track and the bar's keys do
// not move the thumb themselves: they raise stepped() with the distance that the small or large
// change gives, and the wheel over the bar raises wheeled(). Qt's own steps stay 1, so that the
// thumb keeps the size and the drag the arithmetic of a bar with the layout's settings.
class VScrollBar : public QObject {
    Q_OBJECT
public:
    explicit VScrollBar(QWidget* parent);

    TwipControl<QScrollBar>* widget() const { return m_bar; }

    int minimum() const { return 0; }
    int maximum() const { return m_maximum; }
    // Raises no notification. While the thumb is held it keeps its place on the track, and the
    // value is that place in the new range; otherwise the value is kept, brought into the range.
    void setMaximum(int maximum);
    int value() const;
    // Puts the value, brought into the range, on the bar; raises no notification.
    void setValue(int value);
    // Moves the thumb `along` units down its track (up when negative), stopping at its ends;
    // raises no notification. Below a negative maximum the value falls as the thumb goes down.
    void moveThumb(qint64 along);

    // How far an arrow and a click on the track ask the thumb to move; 1 and 1 when created.
    int smallChange() const { return m_smallChange; }
    void setSmallChange(int change) { m_smallChange = change; }
    int largeChange() const { return m_largeChange; }
    void setLargeChange(int change) { m_largeChange = change; }

signals:
    void scrolled();
    // An arrow, the track or a key asks the thumb to move `along` units down the track.
    void stepped(qint64 along);
    // The wheel turned over the bar: Qt's angle delta, in eighths of a degree (120 a notch),
    // positive away from the user.
    void wheeled(int angle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int toLogical(int barPosition) const;
    int toBar(int logical) const;
    void putBarPosition(int position);
    void onSliderMoved();
    void onActionTriggered(int action);
    void onValueChanged();

    TwipControl<QScrollBar>* m_bar;
    int m_maximum = 32767;
    int m_smallChange = 1;
    int m_largeChange = 1;
    bool m_inScrolled = false;
    bool m_inAction = false;
};

} // namespace forms
