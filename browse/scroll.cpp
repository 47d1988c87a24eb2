#include "browse/scroll.h"

#include "services/picture.h"
#include "window/form1.h"
#include "window/strip.h"

#include <cmath>

void VScroll1_Scroll(Form1& form) {
    MenuState& state = form.state;

    if (!form.Command1->isHidden()) {
        // A default picture that cannot be read leaves the preview empty, as at start-up; the
        // drag must still move the strip and hide INSTALL.
        form.Image2->setPicture(services::loadPicture(state.basepath + state.defpic).value());
        form.Label3->show();
    }
    form.Command1->hide();

    // The range lets the last icon end one margin above the panel's bottom at the full value.
    // Computed wide: 256 entries need a maximum far beyond 16 bits.
    const double maximum = double(strip::kIconPitch) * state.numprogs -
                           double(form.Picture1->twipHeight()) + strip::kIconMargin;
    form.VScroll1->setMaximum(static_cast<int>(std::nearbyint(maximum)));
    form.Label2->setText(QString());

    const int count = state.numprogs;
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
