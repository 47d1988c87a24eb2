#include "loader.h"

#include "findfile.h"
#include "form1.h"
#include "menufilereader.h"
#include "messagebox.h"
#include "picturecache.h"
#include "regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr float kIconSize = 600;
// The hover handler enlarges an icon to this while its entry is selected.
constexpr float kSelectedIconSize = 700;
constexpr int kIconPitch = 700;
constexpr int kIconMargin = 100;
// Icons whose place lies this far below the panel's top edge or further are parked there,
// out of sight.
constexpr float kParkingDistance = 1000;

// How far into the menu file the loader looks ahead for picture paths: far more than 256
// entries take in any real menu. Pictures of entries beyond it are loaded when reached.
constexpr qint64 kLookaheadBytes = 1 << 20;

// Descriptors that the start-up needs besides those of the decoding threads: the menu file, the
// picture being loaded, the fonts and image plugins that Qt opens on first use.
constexpr int kDescriptorsForStart = 8;

QSize iconPixels(float twips) {
    const int pixels = forms::twipsToPixels(twips);
    return {pixels, pixels};
}

// Reads ahead through the start of the menu file for the paths of the pictures that the loader
// will load, in the order it will load them, so that their decoding starts at once. The file is
// then read again from its start by the loader, whose own reading decides everything: this
// pass only lets the pictures be ready sooner.
void planPictures(QFile& file, const QString& basepath, forms::PictureCache& pictures) {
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
        pictures.plan(forms::findFile(basepath + field));
    for (int slot = 0; MenuState::isSlot(slot) && !reader.atEnd(); ++slot) {
        QString name, picture, command, description;
        if (!read(name) || !read(picture))
            return;
        pictures.plan(forms::findFile(basepath + picture));
        if (!read(command) || !read(description))
            return;
    }
}

// How many more descriptors the process could open now, counted by opening them, up to most.
int spareDescriptors(int most) {
    std::vector<int> opened;
    for (int fd; int(opened.size()) < most && (fd = ::open("/", O_PATH | O_CLOEXEC)) >= 0;)
        opened.push_back(fd);
    for (const int fd : opened)
        ::close(fd);
    return int(opened.size());
}

// Pictures decode on Qt's thread pool, and each of its threads holds two descriptors: its event
// loop's wakeup and the picture it reads. A thread that cannot get its wakeup aborts the whole
// program (Qt and GLib give up without one), so under a tight `ulimit -n` only as many threads
// decode as the spare descriptors allow, down to one.
void fitDecodersToDescriptors() {
    const int threads = QThread::idealThreadCount();
    const int spare = spareDescriptors(2 * threads + kDescriptorsForStart);
    QThreadPool::globalInstance()->setMaxThreadCount(
        std::clamp((spare - kDescriptorsForStart) / 2, 1, threads));
}

// The reports say "File Open Error" whatever failed; when the file is not to blame, because
// the process or the system ran out of descriptors or memory, standard error says so.
void explainShortage(const QString& path, const QString& reason) {
    if (forms::isResourceShortage(reason))
        std::fprintf(stderr, "tavelin: %s: %s\n", qPrintable(path), qPrintable(reason));
}

// Reads the entries, one slot and one icon each, until the file ends. Returns false at the
// first failure; what was done before it stays done.
bool loadEntries(Form1& form, menu::MenuFileReader& reader, forms::PictureCache& pictures) {
    MenuState& state = form.state;
    state.loadcount = 0;
    while (!reader.atEnd()) {
        const int slot = state.loadcount;
        if (!MenuState::isSlot(slot))
            return false;
        if (!reader.readField(state.progname[slot], menu::LongField::IsCut) ||
            !reader.readField(state.progpic[slot]))
            return false;

        forms::ImageView* icon = slot > 0 ? form.Image1->create(slot) : form.Image1->element(0);
        if (!icon)
            return false;
        icon->show();
        icon->setTwipHeight(kIconSize);
        icon->setTwipWidth(kIconSize);
        const QString path = forms::findFile(state.basepath + state.progpic[slot]);
        const forms::PictureLoad picture = pictures.take(path);
        if (!picture.ok()) {
            explainShortage(path, picture.error);
            return false;
        }
        icon->setPicture(picture.picture);

        // Positions are 32-bit: every slot up to the last one gets its place.
        const int place = slot * kIconPitch;
        const float parkingTop = form.Picture1->twipHeight() + kParkingDistance;
        icon->setTwipTop(parkingTop > static_cast<float>(place)
                             ? static_cast<float>(place + kIconMargin)
                             : parkingTop);

        if (!reader.readField(state.progcmd[slot]) ||
            !reader.readField(state.progdesc[slot], menu::LongField::IsCut))
            return false;
        // Counts the entries read whole: INSTALL starts none other.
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
    // Opened once: the look-ahead for pictures and the loader read the same file. A disc made on
    // Windows may call it ARUN.TXT; pictures are found as the menu names them there, too.
    const QString path = forms::findFile(state.basepath + QStringLiteral("arun.txt"));
    QString error;
    const std::unique_ptr<QFile> file = forms::openRegularFile(path, &error);
    if (!file) {
        explainShortage(path, error);
        forms::showErrorReport(QStringLiteral("Error 300"), QStringLiteral("File Open Error"));
    } else {
        // Pictures decode on every core while the loader builds the strip; each comes out as
        // loadPicture() would make it, and the loader takes them in its own order.
        fitDecodersToDescriptors();
        forms::PictureCache pictures(
            forms::pictureSizesForScreens({iconPixels(kIconSize), iconPixels(kSelectedIconSize)}));
        planPictures(*file, state.basepath, pictures);
        menu::MenuFileReader reader;
        reader.setDevice(file.get());
        // The default preview is optional: an empty file or a picture that fails is skipped.
        if (reader.readField(state.defpic)) {
            const QString preview = forms::findFile(state.basepath + state.defpic);
            const forms::PictureLoad load = pictures.take(preview);
            if (load.ok())
                form.Image2->setPicture(load.picture);
            else
                explainShortage(preview, load.error);
        }
        if (!loadEntries(form, reader, pictures))
            forms::showErrorReport(QStringLiteral("Error 500"), QStringLiteral("File Open Error"));
    }
    // Nothing is selected when start-up ends, however the read went, so INSTALL must not offer
    // to start an entry the user never picked.
    form.Command1->hide();
}
