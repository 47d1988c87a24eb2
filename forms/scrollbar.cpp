#include "forms/scrollbar.h"

#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace forms {

VScrollBar::VScrollBar(QWidget* parent)
    : QObject(parent)
    , m_bar(new TwipControl<QScrollBar>(parent)) {
    m_bar->setOrientation(Qt::Vertical);
    m_bar->setRange(0, m_maximum);
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    m_bar->setFocusPolicy(Qt::StrongFocus);
    connect(m_bar, &QAbstractSlider::sliderMoved, this, &VScrollBar::onSliderMoved);
}

int VScrollBar::toLogical(int barPosition) const {
    return m_maximum < 0 ? -barPosition : barPosition;
}

int VScrollBar::toBar(int logical) const {
    return m_maximum < 0 ? -logical : logical;
}

int VScrollBar::value() const {
    // During a drag Qt announces the move before it updates value(); the slider position is
    // already the new one, and equals the value at all other times.
    return toLogical(m_bar->sliderPosition());
}

void VScrollBar::setMaximum(int maximum) {
    if (maximum == m_maximum)
        return;
    const int current = value();
    // A held thumb keeps its place on the track, under the pointer: a drag straight to the end
    // of a fresh bar must reach the end of the new range, however long that is.
    const bool held = m_bar->isSliderDown() && m_bar->maximum() > 0;
    const double place = held ? double(m_bar->sliderPosition()) / m_bar->maximum() : 0;
    m_maximum = maximum;
    const int span = std::abs(maximum);
    const int position =
        held ? int(std::lround(place * span))
             : toBar(std::clamp(current, std::min(0, maximum), std::max(0, maximum)));
    // Changing Qt's range while the thumb is held would re-announce the move and snap the
    // thumb back to where the drag began; set range, value and position together, silently.
    const QSignalBlocker blocker(m_bar);
    m_bar->setRange(0, span);
    m_bar->setValue(position);
    m_bar->setSliderPosition(position);
}

void VScrollBar::onSliderMoved() {
    if (m_inScrolled)
        return;
    const QScopedValueRollback guard(m_inScrolled, true);
    emit scrolled();
}

} // namespace forms
