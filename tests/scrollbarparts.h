#pragma once

// Where the style draws a part of a scroll bar (the thumb, an arrow, the track), in the bar's
// pixels, so that pointer events can be aimed at it.

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

inline QStyleOptionSlider sliderOption(const QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return option;
}

inline QRect partOf(const QScrollBar* bar, QStyle::SubControl part) {
    const QStyleOptionSlider option = sliderOption(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}
