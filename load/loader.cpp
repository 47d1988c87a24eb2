#include "load/loader.h"

#include "files/findfile.h"
#include "files/regularfile.h"
#include "forms/messagebox.h"
#include "menu/entrywalk.h"
#include "menu/menufile.h"
#include "menu/menufilereader.h"
#include "pictures/picturecache.h"
#include "window/form1.h"
#include "window/strip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The window holds a slot for every entry that a menu can hold.
static_assert(MenuState::kSlots == menu::kMaxEntries);

namespace {

// How far into the menu file the loader looks ahead for picture paths: far more than 256
// entries take in any real menu. Pictures of entries beyond it are loaded when reached.
constexpr qint64 kLookaheadBytes = 1 << 20;

// Descriptors that the start-up needs besides those of the decoding threads: the menu file, the
// picture being loaded, the fonts and image plugins that Qt opens on first use.
constexpr int kDescriptorsForStart = 8;

// What the menu's reports add to their reason: where to find out the rest.
QString checkHint(const QString& file) {
    return QStringLiteral("Run tavelin-check in the menu's folder to see everything that is wrong "
                          "with %1.")
        .arg(file);
}

// The report says what failed and where. When the file is not to blame, because the process or
// the system ran out of descriptors or memory, tavelin-check has nothing to add.
void report(const QString& title, const QString& file, const menu::Problem& problem) {
    QString details = menu::errorLine(file, problem);
    if (!files::isResourceShortage(problem.reason))
        details += QLatin1Char('\n') + checkHint(file);
    forms::showErrorReport(title, QStringLiteral("File Open Error"), details);
}

// Reads ahead through the start of the menu file for the paths of the pictures that the loader
// will load, in the order it will load them, so that their decoding starts at once. The file is
// then read again from its start by the loader, whose own reading decides everything: this
// pass only lets the pictures be ready sooner.
// `where` gives the path of each picture field as the loader will look for it.
void planPictures(QFile& file, const std::function<QString(const QString&)>& where,
                  pictures::PictureSource& pictures) {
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
        pictures.plan(where(preview.value));
    menu::Entry entry;
    while (walk.readHead(entry) && !walk.failed()) {
        pictures.plan(where(entry.picture.value));
        if (!walk.readTail(entry) || walk.failed())
            return;
    }
}

// Pictures decode on Qt's thread pool, and each of its threads holds two descriptors: its event
// loop's wakeup and the picture it reads. A thread that cannot get its wakeup aborts the whole
// program (Qt and GLib give up without one), so under a tight `ulimit -n` only as many threads
// decode as the spare descriptors allow, down to one.
void fitDecodersToDescriptors() {
    const int threads = QThread::idealThreadCount();
    const int spare = files::spareDescriptors(2 * threads + kDescriptorsForStart);
    QThreadPool::globalInstance()->setMaxThreadCount(
        std::clamp((spare - kDescriptorsForStart) / 2, 1, threads));
}

// Reads the entries, one slot and one icon each, until the file ends or the walk finds the
// problem at which the menu stops; what was done before it stays done.
void loadEntries(Form1& form, menu::EntryWalk& walk, pictures::PictureSource& pictures) {
    MenuState& state = form.state;
    state.loadcount = 0;
    menu::Entry entry;
    for (;;) {
        const bool head = walk.readHead(entry);
        const auto slot = size_t(state.loadcount);
        if (entry.number != state.loadcount + 1)
            break; // no entry was begun: the file ended, or the menu is full
        // What was read of an entry is kept as it was read, also where the entry fails; a name
        // too long is kept cut short.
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
        const files::Outcome<pictures::Picture> picture =
            pictures.take(files::findFile(state.basepath + state.progpic[slot]));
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
        state.numshown = static_cast<qint16>(slot + 1);

        const bool complete = walk.readTail(entry);
        // A command line read is kept even when its entry ends there: the reader returns only
        // fields read to their end, so INSTALL can start it.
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

void Form_Load(Form1& form, pictures::PictureSource& pictures) {
    form.state.numprogs = 0;
    form.state.basepath.clear();
    loadcfg(form, pictures);
}

void loadcfg(Form1& form) {
    // Each picture comes out as loadPicture() would make it, decoded for the sizes at which the
    // preview and the strip show it; the loader takes them in its own order.
    pictures::PictureCache pictures(pictures::pictureSizesForScreens(
        strip::iconPixelSizes(form.Image1->element(0)->twipLeft())));
    loadcfg(form, pictures);
}

void loadcfg(Form1& form, pictures::PictureSource& pictures) {
    MenuState& state = form.state;
    // Opened once: the look-ahead for pictures and the loader read the same file. A disc made on
    // Windows may call it ARUN.TXT; pictures are found as the menu names them there, too.
    const QString path = menu::menuFilePath(state.basepath);
    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(path);
    state.menufile = path;
    if (!opened.ok()) {
        state.readStopped = true;
        report(QStringLiteral("Error 300"), path,
               menu::cannotOpen(files::openFailure(path, opened.reason())));
    } else {
        fitDecodersToDescriptors();
        planPictures(
            *opened.value(),
            [&state](const QString& field) { return files::findFile(state.basepath + field); },
            pictures);
        menu::MenuFileReader reader;
        reader.setDevice(opened.value().get());
        menu::EntryWalk walk(reader);
        // The default preview is optional: an empty file or a picture that fails is skipped.
        menu::MenuField preview;
        if (walk.readDefaultPicture(preview) && !preview.tooLong) {
            state.defpic = preview.value;
            const QString file = files::findFile(state.basepath + state.defpic);
            const files::Outcome<pictures::Picture> picture = pictures.take(file);
            if (picture.ok())
                form.Image2->setPicture(picture.value());
            else if (files::isResourceShortage(picture.reason()))
                // Not reported, as a default picture never is; but the file is not to blame.
                // Escaped as the reports are: the name comes from the menu.
                std::fprintf(stderr, "tavelin: %s\n",
                             menu::visible(file + QStringLiteral(": ") + picture.reason())
                                 .toLocal8Bit()
                                 .constData());
        }
        loadEntries(form, walk, pictures);
        state.readStopped = walk.failed();
        if (walk.failed()) {
            const menu::Problem& problem = walk.problems().constFirst();
            state.readEnd = {problem.line, problem.column};
            report(QStringLiteral("Error 500"), path, problem);
        } else {
            state.readEnd = {reader.line(), reader.column()};
        }
    }
    // Only a complete read hides INSTALL. After a read that stopped it stays, and a click on it
    // before any pick says why nothing can be installed.
    if (!state.readStopped)
        form.Command1->hide();
}

std::unique_ptr<pictures::PictureCache> decodeAhead(const QString& folder) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(
        menu::menuFilePath(folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/'));
    if (!opened.ok())
        return nullptr;
    // Qt finds its image plugins once, the first time a picture is read. Left to the first
    // decoding thread, that would race with the application object setting Qt's library paths
    // and crash; here, on the main thread, it is done before either.
    QImageReader::supportedImageFormats();
    fitDecodersToDescriptors();
    auto pictures = std::make_unique<pictures::PictureCache>(
        pictures::pictureSizesForScreens(strip::iconPixelSizes(strip::kIconLeft)));
    planPictures(
        *opened.value(),
        [&dir](const QString& field) {
            return field.isEmpty() ? field : files::findFile(dir.filePath(field));
        },
        *pictures);
    return pictures;
}
