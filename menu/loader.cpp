#include "loader.h"

#include "form1.h"
#include "menufilereader.h"
#include "messagebox.h"
#include "picture.h"

namespace {

constexpr float kIconSize = 600;
constexpr int kIconPitch = 700;
constexpr int kIconMargin = 100;
// Icons whose place lies this far below the panel's top edge or further are parked there,
// out of sight.
constexpr float kParkingDistance = 1000;

// Reads the entries, one slot and one icon each, until the file ends. Returns false at the
// first failure; what was done before it stays done.
bool loadEntries(Form1& form, menu::MenuFileReader& reader) {
    MenuState& state = form.state;
    state.loadcount = 0;
    while (!reader.atEnd()) {
        const int slot = state.loadcount;
        if (!MenuState::isSlot(slot))
            return false;
        if (!reader.readField(state.progname[slot]) || !reader.readField(state.progpic[slot]))
            return false;

        forms::ImageView* icon = slot > 0 ? form.Image1->create(slot) : form.Image1->element(0);
        if (!icon)
            return false;
        icon->show();
        icon->setTwipHeight(kIconSize);
        icon->setTwipWidth(kIconSize);
        const forms::PictureLoad picture = forms::loadPicture(state.basepath + state.progpic[slot]);
        if (!picture.ok())
            return false;
        icon->setPicture(picture.picture);

        // Positions are 32-bit: every slot up to the last one gets its place.
        const int place = slot * kIconPitch;
        const float parkingTop = form.Picture1->twipHeight() + kParkingDistance;
        icon->setTwipTop(parkingTop > static_cast<float>(place)
                             ? static_cast<float>(place + kIconMargin)
                             : parkingTop);

        if (!reader.readField(state.progcmd[slot]) || !reader.readField(state.progdesc[slot]))
            return false;
        ++state.loadcount;
    }
    state.numprogs = state.loadcount;
    return true;
}

} // namespace

void Form_Load(Form1& form) {
    form.state.numprogs = 0;
    form.state.basepath.clear();
    loadcfg(form);
}

void loadcfg(Form1& form) {
    MenuState& state = form.state;
    menu::MenuFileReader reader;
    if (!reader.open(state.basepath + QStringLiteral("arun.txt"))) {
        forms::showErrorReport(QStringLiteral("Error 300"), QStringLiteral("File Open Error"));
    } else {
        // The default preview is optional: an empty file or a picture that fails is skipped.
        if (reader.readField(state.defpic)) {
            const forms::PictureLoad preview = forms::loadPicture(state.basepath + state.defpic);
            if (preview.ok())
                form.Image2->setPicture(preview.picture);
        }
        if (!loadEntries(form, reader))
            forms::showErrorReport(QStringLiteral("Error 500"), QStringLiteral("File Open Error"));
    }
    // Nothing is selected when start-up ends, however the read went, so INSTALL must not offer
    // to start an entry the user never picked.
    form.Command1->hide();
}
