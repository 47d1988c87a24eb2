#include "load/loader.h"

#include "forms/messagebox.h"
#include "menu/entrywalk.h"
#include "menu/menufilereader.h"
#include "services/picturecache.h"
#include "services/regularfile.h"
#include "window/form1.h"
#include "window/strip.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

// The window holds a slot for every entry that a menu can hold.
static_assert(MenuState::kSlots == menu::kMaxEntries);

namespace {

// How far into the menu file the loader looks ahead for picture paths: far more than 256
// entries take in any real menu. Pictures of entries beyond it are loaded when reached.
constexpr qint64 kLookaheadBytes = 1 << 20;

// What the menu's reports add to their reason: where to find out the rest.
QString checkHint(const QString& file) {
    return QStringLiteral("Run tavelin-check in the menu's folder to see everything that is wrong "
                          "with %1.")
        .arg(file);
}

void report(const QString& title, const QString& file, const menu::Problem& problem) {
    forms::showErrorReport(title, QStringLiteral("File Open Error"),
                           menu::errorLine(file, problem) + QLatin1Char('\n') + checkHint(file));
}

// Reads ahead through the start of the menu file for the paths of the pictures that the loader
// will load, in the order it will load them, so that their decoding starts at once. The file is
// then read again from its start by the loader, whose own reading decides everything: this
// pass only lets the pictures be ready sooner.
void planPictures(QFile& file, const QString& basepath, services::PictureSource& pictures) {
    QByteArray head = file.read(kLookaheadBytes);
    if (!file.atEnd()) {
        // A field that runs into the cut may be longer in the file: the look-ahead ends at the
        // last line end before it.
        head.truncate(std::max(head.lastIndexOf('\n'), head.lastIndexOf('\r')) + 1);
    }
    file.seek(0);
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    menu::MenuFileReader reader;
    reader.setDevice(&buffer);
    menu::EntryWalk walk(reader);

    // As in the loader, a default picture field that cannot be read is passed over.
    menu::MenuField preview;
    if (walk.readDefaultPicture(preview) && !preview.tooLong)
        pictures.plan(basepath + preview.value);
    menu::Entry entry;
    while (walk.readHead(entry) && !walk.failed()) {
        pictures.plan(basepath + entry.picture.value);
        if (!walk.readTail(entry) || walk.failed())
            return;
    }
}

// Reads the entries, one slot and one icon each, until the file ends or the walk finds the
// problem at which the menu stops; what was done before it stays done.
void loadEntries(Form1& form, menu::EntryWalk& walk, services::PictureSource& pictures) {
    MenuState& state = form.state;
    state.loadcount = 0;
    menu::Entry entry;
    for (;;) {
        const bool head = walk.readHead(entry);
        const auto slot = size_t(state.loadcount);
        if (entry.number != state.loadcount + 1)
            break; // no entry was begun: the file ended, or the menu is full
        // What was read of an entry is kept as it was read, also where the entry fails.
        if (!entry.name.tooLong)
            state.progname[slot] = entry.name.value;
        if (!head || walk.failed())
            break;
        state.progpic[slot] = entry.picture.value;

        forms::ImageView* icon = form.Image1->element(int(slot));
        if (!icon)
            icon = form.Image1->create(int(slot));
        icon->show();
        icon->setTwipHeight(strip::kIconSize);
        icon->setTwipWidth(strip::kIconSize);
        const services::Outcome<services::Picture> picture =
            pictures.take(state.basepath + state.progpic[slot]);
        if (!picture.ok()) {
            walk.pictureFailed(entry, picture.reason());
            return;
        }
        icon->setPicture(picture.value());

        // Positions are 32-bit: every slot up to the last one gets its place.
        const int place = int(slot) * strip::kIconPitch;
        const float parkingTop = form.Picture1->twipHeight() + strip::kParkingDistance;
        icon->setTwipTop(parkingTop > static_cast<float>(place)
                             ? static_cast<float>(place + strip::kIconMargin)
                             : parkingTop);

        const bool complete = walk.readTail(entry);
        // A command line read is kept even when its entry ends there, as it was read.
        if (entry.command.line > 0 && !entry.command.tooLong) {
            state.progcmd[slot] = entry.command.value;
            state.progcmdAt[slot] = {entry.command.line, entry.command.column};
        }
        if (!complete || walk.failed())
            return;
        state.progdesc[slot] = entry.description.value;
        ++state.loadcount;
    }
    if (!walk.failed())
        state.numprogs = state.loadcount;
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
    const QString path = state.basepath + QStringLiteral("arun.txt");
    // Opened once: the look-ahead for pictures and the loader read the same file.
    const services::Outcome<std::unique_ptr<QFile>> opened = services::openRegularFile(path);
    if (!opened.ok()) {
        report(QStringLiteral("Error 300"), path, menu::cannotOpen(opened.reason()));
    } else {
        planPictures(*opened.value(), state.basepath, pictures);
        menu::MenuFileReader reader;
        reader.setDevice(opened.value().get());
        menu::EntryWalk walk(reader);
        // The default preview is optional: an empty file or a picture that fails is skipped.
        menu::MenuField preview;
        if (walk.readDefaultPicture(preview) && !preview.tooLong) {
            state.defpic = preview.value;
            const services::Outcome<services::Picture> picture =
                pictures.take(state.basepath + state.defpic);
            if (picture.ok())
                form.Image2->setPicture(picture.value());
        }
        loadEntries(form, walk, pictures);
        if (walk.failed())
            report(QStringLiteral("Error 500"), path, walk.problems().constFirst());
    }
    // Nothing is selected when start-up ends, however the read went, so INSTALL must not offer
    // to start an entry the user never picked.
    form.Command1->hide();
}
