#pragma once

#include "forms/twips.h"

#include <QObject>
#include <QScrollBar>

namespace forms {

// A vertical scroll bar whose range runs from 0 to a maximum that may lie below 0. Qt's own
// setMaximum would drag the minimum down with it, so the range is kept here and mapped onto
// Qt's: the bar always shows the value 0 at the top of its track.
//
// scrolled() is raised only while the user drags the thumb, and value() inside it already
// holds the position that the drag has reached. Arrows, track clicks, the wheel and keys
// change the value without raising it.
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

signals:
    void scrolled();

private:
    int toLogical(int barPosition) const;
    int toBar(int logical) const;
    void onSliderMoved();

    TwipControl<QScrollBar>* m_bar;
    int m_maximum = 32767;
    bool m_inScrolled = false;
};

} // namespace forms
