#include "load/loader.h"

#include "forms/messagebox.h"
#include "menu/menufilereader.h"
#include "services/picturecache.h"
#include "services/regularfile.h"
#include "window/form1.h"
#include "window/strip.h"

#include <QBuffer>
#include <QFile>

// The window holds a slot for every entry that a menu can hold.
static_assert(MenuState::kSlots == menu::kMaxEntries);

namespace {

// How far into the menu file the loader looks ahead for picture paths: far more than 256
// entries take in any real menu. Pictures of entries beyond it are loaded when reached.
constexpr qint64 kLookaheadBytes = 1 << 20;

// Reads ahead through the start of the menu file for the paths of the pictures that the loader
// will load, in the order it will load them, so that their decoding starts at once. The file is
// then read again from its start by the loader, whose own reading decides everything: this
// pass only lets the pictures be ready sooner.
void planPictures(QFile& file, const QString& basepath, services::PictureSource& pictures) {
    QByteArray head = file.read(kLookaheadBytes);
    const bool whole = file.atEnd();
    file.seek(0);
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    menu::MenuFileReader reader;
    reader.setDevice(&buffer);
    // A field that runs into the cut may be longer in the file.
    const auto read = [&](QString& field) {
        return reader.readField(field) && (whole || !reader.atEnd());
    };

    // As in the loader, a default picture field that cannot be read is passed over.
    QString field;
    if (read(field))
        pictures.plan(basepath + field);
    for (int slot = 0; MenuState::isSlot(slot) && !reader.atEnd(); ++slot) {
        QString name, picture, command, description;
        if (!read(name) || !read(picture))
            return;
        pictures.plan(basepath + picture);
        if (!read(command) || !read(description))
            return;
    }
}

// Reads the entries, one slot and one icon each, until the file ends. Returns false at the
// first failure; what was done before it stays done.
bool loadEntries(Form1& form, menu::MenuFileReader& reader, services::PictureSource& pictures) {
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
        icon->setTwipHeight(strip::kIconSize);
        icon->setTwipWidth(strip::kIconSize);
        const services::PictureLoad picture = pictures.take(state.basepath + state.progpic[slot]);
        if (!picture.ok())
            return false;
        icon->setPicture(picture.picture);

        // Positions are 32-bit: every slot up to the last one gets its place.
        const int place = slot * strip::kIconPitch;
        const float parkingTop = form.Picture1->twipHeight() + strip::kParkingDistance;
        icon->setTwipTop(parkingTop > static_cast<float>(place)
                             ? static_cast<float>(place + strip::kIconMargin)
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

void Form_Load(Form1& form, services::PictureSource& pictures) {
    form.state.numprogs = 0;
    form.state.basepath.clear();
    loadcfg(form, pictures);
}

void loadcfg(Form1& form) {
    // Each picture comes out as loadPicture() would make it, decoded for the sizes at which the
    // preview and the strip show it; the loader takes them in its own order.
    services::PictureCache pictures(services::pictureSizesForScreens(
        strip::iconPixelSizes(form.Image1->element(0)->twipLeft())));
    loadcfg(form, pictures);
}

void loadcfg(Form1& form, services::PictureSource& pictures) {
    MenuState& state = form.state;
    // Opened once: the look-ahead for pictures and the loader read the same file.
    const std::unique_ptr<QFile> file =
        services::openRegularFile(state.basepath + QStringLiteral("arun.txt"));
    if (!file) {
        forms::showErrorReport(QStringLiteral("Error 300"), QStringLiteral("File Open Error"));
    } else {
        planPictures(*file, state.basepath, pictures);
        menu::MenuFileReader reader;
        reader.setDevice(file.get());
        // The default preview is optional: an empty file or a picture that fails is skipped.
        if (reader.readField(state.defpic)) {
            const services::PictureLoad preview = pictures.take(state.basepath + state.defpic);
            if (preview.ok())
                form.Image2->setPicture(preview.picture);
        }
        if (!loadEntries(form, reader, pictures))
            forms::showErrorReport(QStringLiteral("Error 500"), QStringLiteral("File Open Error"));
    }
    // Nothing is selected when start-up ends, however the read went, so INSTALL must not offer
    // to start an entry the user never picked.
    form.Command1->hide();
}
