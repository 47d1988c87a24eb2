#include "browse/scroll.h"

#include "files/findfile.h"
#include "pictures/picture.h"
#include "window/form1.h"
#include "window/strip.h"

#include <algorithm>
#include <cmath>

namespace {

// Qt's wheel angle for one notch of a common mouse wheel, in eighths of a degree.
constexpr double kNotch = 120;

// The range lets the last icon end one margin above the panel's bottom at the full value.
// Computed wide: 256 entries need a maximum far beyond 16 bits.
int stripMaximum(const Form1& form) {
    const double maximum = double(strip::kIconPitch) * form.state.numprogs -
                           double(form.Picture1->twipHeight()) + strip::kIconMargin;
    return static_cast<int>(std::nearbyint(maximum));
}

void placeIcons(Form1& form) {
    const int count = form.state.numprogs;
    for (int i = 0; i < count; ++i) {
        forms::ImageView* icon = form.Image1->element(i);
        const int offset = form.VScroll1->value() - strip::kIconMargin;
        icon->setTwipTop(static_cast<float>(strip::kIconPitch * i - offset));
        if (icon->twipTop() < -strip::kParkingDistance)
            icon->setTwipTop(-strip::kParkingDistance);
        const float below = form.Picture1->twipHeight() + strip::kParkingDistance;
        if (icon->twipTop() > below)
            icon->setTwipTop(below);
    }
}

} // namespace

void VScroll1_Scroll(Form1& form) {
    MenuState& state = form.state;

    if (!form.Command1->isHidden()) {
        // A default picture that cannot be read leaves the preview empty, as at start-up; the
        // drag must still move the strip and hide INSTALL. It is found as the loader found it,
        // also when the menu was written on Windows.
        form.Image2->setPicture(
            pictures::loadPicture(files::findFile(state.basepath + state.defpic)).value());
        form.Label3->show();
    }
    form.Command1->hide();
    form.Image1->setCurrent(-1);

    form.VScroll1->setMaximum(stripMaximum(form));
    form.Label2->setText(QString());
    placeIcons(form);
}

void scrollStrip(Form1& form, qint64 along) {
    // Measured in the range that the drag sets, so that the first step of all moves the thumb
    // as far as every later one.
    const int before = form.VScroll1->value();
    form.VScroll1->setMaximum(stripMaximum(form));
    form.VScroll1->moveThumb(along);
    // Also a strip that a key took past the range comes back into it.
    if (form.VScroll1->value() != before)
        VScroll1_Scroll(form);
}

void stripWheel(Form1& form, int angle) {
    if (angle != 0)
        scrollStrip(form, -std::llround(angle * strip::kIconPitch / kNotch));
}

void setStripSteps(Form1& form) {
    form.VScroll1->setSmallChange(strip::kIconPitch);
    form.VScroll1->setLargeChange(strip::kIconPitch * iconsPerPage(form));
}

int iconsPerPage(const Form1& form) {
    return std::max(1, static_cast<int>(form.Picture1->scaleHeight() / strip::kIconPitch));
}

void showIcon(Form1& form, int index) {
    const forms::ImageView* icon = form.Image1->element(index);
    if (!icon)
        return;
    const int shown = form.VScroll1->value();
    const int maximum = stripMaximum(form);
    const double view = form.Picture1->scaleHeight();
    // Where the icon stands in the strip at a value, parked or not.
    const auto top = [&](double value) {
        return double(strip::kIconPitch) * index + strip::kIconMargin - value;
    };
    const auto whole = [&](double value) {
        return top(value) >= 0 && top(value) + icon->twipHeight() <= view;
    };
    double value = shown;
    if (!whole(shown)) {
        double pitches = 0;
        if (top(shown) < 0)
            pitches = -std::ceil(-top(shown) / strip::kIconPitch);
        else
            pitches = std::ceil((top(shown) + icon->twipHeight() - view) / strip::kIconPitch);
        const double wanted =
            std::clamp(shown + pitches * strip::kIconPitch, -2147483648.0, 2147483647.0);
        // The range that a drag sets ends with the last icon's small picture one margin above
        // the panel's outer edge, so the last icon enlarged would stand partly under the
        // border: a key takes the strip that little further, and the bar's range with it,
        // until the next step or drag brings both back.
        const double inRange =
            std::clamp(wanted, double(std::min(0, maximum)), double(std::max(0, maximum)));
        value = whole(inRange) ? inRange : wanted;
    }
    form.VScroll1->setMaximum(value > std::max(0, maximum) ? int(value) : maximum);
    form.VScroll1->setValue(int(value));
    if (form.VScroll1->value() != shown)
        placeIcons(form);
}
