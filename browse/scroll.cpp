#include "scroll.h"

#include "findfile.h"
#include "form1.h"
#include "picture.h"

#include <cmath>

namespace {

constexpr int kIconPitch = 700;
constexpr int kIconMargin = 100;
// Icons that have left the panel are parked this far above its top or below its bottom, where
// even an enlarged icon is out of sight.
constexpr float kParkingDistance = 1000;

} // namespace

void VScroll1_Scroll(Form1& form) {
    MenuState& state = form.state;

    if (!form.Command1->isHidden()) {
        // A default picture that cannot be read leaves the preview empty, as at start-up; the
        // drag must still move the strip and hide INSTALL. It is found as the loader found it,
        // also when the menu was written on Windows.
        const forms::PictureLoad preview =
            forms::loadPicture(forms::findFile(state.basepath + state.defpic));
        form.Image2->setPicture(preview.picture);
        form.Label3->show();
    }
    form.Command1->hide();

    // The range lets the last icon end one margin above the panel's bottom at the full value.
    // Computed wide: 256 entries need a maximum far beyond 16 bits.
    const double maximum =
        double(kIconPitch) * state.numprogs - double(form.Picture1->twipHeight()) + kIconMargin;
    form.VScroll1->setMaximum(static_cast<int>(std::nearbyint(maximum)));
    form.Label2->setText(QString());

    const int count = state.numprogs;
    for (int i = 0; i < count; ++i) {
        forms::ImageView* icon = form.Image1->element(i);
        const int offset = form.VScroll1->value() - kIconMargin;
        icon->setTwipTop(static_cast<float>(kIconPitch * i - offset));
        if (icon->twipTop() < -kParkingDistance)
            icon->setTwipTop(-kParkingDistance);
        const float below = form.Picture1->twipHeight() + kParkingDistance;
        if (icon->twipTop() > below)
            icon->setTwipTop(below);
    }
}
