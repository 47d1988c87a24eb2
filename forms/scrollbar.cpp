#include "forms/scrollbar.h"

#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace forms {

VScrollBar::VScrollBar(QWidget* parent)
    : QObject(parent)
    , m_bar(new TwipControl<QScrollBar>(parent)) {
    m_bar->setOrientation(Qt::Vertical);
    m_bar->setRange(0, m_maximum);
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    m_bar->setFocusPolicy(Qt::StrongFocus);
    m_bar->installEventFilter(this);
    connect(m_bar, &QAbstractSlider::sliderMoved, this, &VScrollBar::onSliderMoved);
    connect(m_bar, &QAbstractSlider::actionTriggered, this, &VScrollBar::onActionTriggered);
    connect(m_bar, &QAbstractSlider::valueChanged, this, &VScrollBar::onValueChanged);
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

void VScrollBar::setValue(int value) {
    putBarPosition(toBar(std::clamp(value, std::min(0, m_maximum), std::max(0, m_maximum))));
}

void VScrollBar::moveThumb(qint64 along) {
    const qint64 position =
        std::clamp<qint64>(m_bar->sliderPosition() + along, 0, m_bar->maximum());
    putBarPosition(int(position));
}

void VScrollBar::putBarPosition(int position) {
    const QSignalBlocker blocker(m_bar);
    m_bar->setValue(position);
    m_bar->setSliderPosition(position);
}

bool VScrollBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar && event->type() == QEvent::Wheel) {
        emit wheeled(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void VScrollBar::onSliderMoved() {
    if (m_inScrolled)
        return;
    const QScopedValueRollback guard(m_inScrolled, true);
    emit scrolled();
}

void VScrollBar::onActionTriggered(int action) {
    constexpr qint64 kWholeTrack = std::numeric_limits<int>::max();
    qint64 along = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        along = m_smallChange;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        along = -m_smallChange;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        along = m_largeChange;
        break;
    case QAbstractSlider::SliderPageStepSub:
        along = -m_largeChange;
        break;
    case QAbstractSlider::SliderToMaximum:
        along = kWholeTrack;
        break;
    case QAbstractSlider::SliderToMinimum:
        along = -kWholeTrack;
        break;
    default:
        // Drags: the thumb goes where the pointer takes it.
        return;
    }
    // Qt has already moved the slider by its own step and sets the value to that position when
    // this returns: put the thumb back, and let the handler move it by the change.
    m_bar->setSliderPosition(m_bar->value());
    const QScopedValueRollback guard(m_inAction, true);
    emit stepped(along);
}

void VScrollBar::onValueChanged() {
    if (m_inAction || m_bar->isSliderDown())
        return;
    onSliderMoved();
}

} // namespace forms
