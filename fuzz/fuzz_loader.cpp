// Runs start-up end to end on a fuzzed menu file: each input becomes arun.txt in a folder of
// small valid and broken pictures (and things that are no pictures at all), and Form_Load reads
// it into a fresh window on the offscreen platform. Besides what the sanitizers catch, it checks
// the outcome that every menu file must have: at most one error report, and only "Error 500";
// no entries counted after a report; INSTALL hidden after a complete read and shown after a
// report; every entry counted, and every one the keys pick among, shown as its icon.

#include "forms/messagebox.h"
#include "load/loader.h"
#include "menu/menufilereader.h"
#include "tests/picturebytes.h"
#include "window/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace {

QStringList reports;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_loader: %s\n", what);
    std::abort();
}

void write(const QDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write the picture folder");
}

// Short names, so that the fuzzer finds them (they are in loader.dict too).
void makePictureFolder(const QDir& dir) {
    using namespace picturebytes;
    const QByteArray png = solid("PNG", Qt::red);
    const QByteArray jpeg = solid("JPEG", Qt::green);
    const QByteArray bmp = solid("BMP", Qt::blue);
    const QByteArray gif = picturebytes::gif({Qt::yellow});
    write(dir, "a.png", png);
    write(dir, "b.jpg", jpeg);
    write(dir, "c.bmp", bmp);
    write(dir, "d.gif", gif);
    write(dir, "e.ico", solid("ICO", Qt::cyan));
    write(dir, "cut.png", truncated(png));
    write(dir, "cut.jpg", truncated(jpeg));
    write(dir, "cut.bmp", truncated(bmp));
    write(dir, "cut.gif", truncated(gif));
    write(dir, "empty", {});
    write(dir, "text", "not a picture\n");
    write(dir, "big.png", pngDeclaring(100000, 100000));
    write(dir, "big.jpg", jpegDeclaring(65500, 65500));
    write(dir, "many.gif", picturebytes::gif(QList<QColor>(300, Qt::magenta), {4, 4}));
    dir.mkdir("dir");
    if (::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) != 0 ||
        !QFile::link("/dev/zero", dir.filePath("zero")) ||
        !QFile::link("loop", dir.filePath("loop")))
        fail("cannot make the special files");
}

void checkOutcome(const Form1& form) {
    const MenuState& state = form.state;
    if (reports.size() > 1)
        fail("more than one error report");
    if (!reports.isEmpty()) {
        if (reports.front() != QLatin1String("Error 500 / File Open Error"))
            fail("an error report other than Error 500");
        if (state.numprogs != 0)
            fail("entries counted after an error report");
    }
    if (form.Command1->isHidden() != reports.isEmpty())
        fail("INSTALL hidden after a report, or shown after a complete read");
    if (state.numprogs < 0 || state.numprogs > MenuState::kSlots)
        fail("an entry count outside the slots");
    if (state.numshown < state.numprogs || state.numshown > MenuState::kSlots ||
        (reports.isEmpty() && state.numshown != state.numprogs))
        fail("the icons placed differ from the entries counted");
    if (state.defpic.size() > menu::kMaxFieldBytes)
        fail("a default picture path longer than a field can be");
    for (int i = 0; i < state.numshown; ++i) {
        const forms::ImageView* icon = form.Image1->element(i);
        if (!icon || icon->isHidden() || icon->twipWidth() != 600.0f)
            fail("a counted entry without its icon");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps argc by reference and may take arguments it knows out of argv: it gets its own.
    static int argc = 1;
    static char name[] = "fuzz_loader";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    makePictureFolder(QDir(folder.path()));
    QDir::setCurrent(folder.path());
    forms::setErrorReporter([](const QString& title, const QString& text, const QString&) {
        reports << title + " / " + text;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write(QDir::current(), "arun.txt",
          QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    reports.clear();
    Form1 form;
    Form_Load(form);
    checkOutcome(form);
    return 0;
}
