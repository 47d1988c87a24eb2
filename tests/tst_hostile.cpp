// Menu folders made to break the menu: whatever the menu file, its pictures and its command
// lines hold, start-up reports a clear error or shows what it could, never hangs, keeps its
// memory bounded, and starts nothing but the one program that a command line names.
//
// A hang fails the test through QTest's watchdog (QTEST_FUNCTION_TIMEOUT, set in CMake).

#include "app/startup.h"
#include "browse/scroll.h"
#include "files/findfile.h"
#include "files/regularfile.h"
#include "load/loader.h"
#include "menu/menufilereader.h"
#include "pictures/picture.h"
#include "programs/process.h"
#include "tests/elfbytes.h"
#include "tests/menufolder.h"
#include "tests/picturebytes.h"
#include "tests/standarderror.h"
#include "window/form1.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

constexpr qint64 kMiB = 1024 * 1024;
const QString kError300 = u"Error 300 / File Open Error"_s;
const QString kError500 = u"Error 500 / File Open Error"_s;

// The highest resident memory this process has had so far. A test that stays under its earlier
// peak shows no growth, so the bounds below are generous for what they measure and far below
// what reading a hostile file whole would take.
qint64 peakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Bytes this process has read from files and pipes so far (rchar in /proc/self/io).
qint64 bytesRead() {
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression rchar(u"^rchar: (\\d+)$"_s, QRegularExpression::MultilineOption);
    return rchar.match(QString::fromLatin1(io.readAll())).captured(1).toLongLong();
}

// Writes size bytes of `fill` to a file a block at a time, so that making a huge file does not
// itself raise the test's memory peak.
void writeLarge(const QString& path, const QByteArray& head, qint64 size, char fill,
                const QByteArray& tail = {}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(head), head.size());
    const QByteArray block(kMiB, fill);
    for (qint64 left = size; left > 0; left -= block.size())
        QCOMPARE(file.write(block.constData(), qMin<qint64>(left, block.size())),
                 qMin<qint64>(left, block.size()));
    QCOMPARE(file.write(tail), tail.size());
}

void makeFifo(const QString& path) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// Tells whether anything opened a file since the watch began (inotify), without opening it.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    bool opened() const {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
    int m_watch = -1;
};

// Counts the times that anything opens a folder itself to read its entries (inotify), from
// when the count begins; opening an entry inside it does not count.
class FolderReads {
public:
    explicit FolderReads(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            // inotify merges an event into the one before it when they are the same; with the
            // closes between them, no two opens are.
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                          IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~FolderReads() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    int count() {
        alignas(inotify_event) char events[64 * 1024];
        for (ssize_t got; (got = ::read(m_fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd;
    int m_watch = -1;
    int m_count = 0;
};

// Processes other than this one whose working directory is folder: every installer the menu
// starts runs in the menu's folder, and so does anything it starts in turn.
QList<int> processesWorkingIn(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QList<int> pids;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (isPid && pid != ::getpid() &&
            QFileInfo(u"/proc/%1/cwd"_s.arg(pid)).symLinkTarget() == canonical)
            pids << pid;
    }
    return pids;
}

// Children of this process that have ended but were never waited for.
QList<int> zombieChildren() {
    QList<int> zombies;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets, the rest cannot.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].toInt() == ::getpid())
            zombies << entry.toInt();
    }
    return zombies;
}

void writeScript(const MenuFolder& folder, const QString& name, const QByteArray& body) {
    folder.file(name, "#!/bin/sh\n" + body, FileMode::Executable);
}

// Moves the pointer onto an icon as a user does. Qt drops a move to where the pointer already
// is, and every test ends on an icon, so the pointer first comes from elsewhere.
void pointAt(Form1& form, int index) {
    QTest::mouseMove(&form, QPoint(form.width() - 2, form.height() - 2));
    QTest::mouseMove(form.Image1->element(index), QPoint(10, 12));
}

// Starts the menu as the program does, on a menu of one entry with this command line, and
// picks the entry the way a user does: the pointer onto its icon.
std::unique_ptr<Form1> startWithCommand(const MenuFolder& folder, const QByteArray& command) {
    folder.menu("\r\nInstaller\r\n\r\n" + command + "\r\nStarts the installer\r\n");
    std::unique_ptr<Form1> form = startTavelin();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    pointAt(*form, 0);
    if (!form->Command1->isVisible())
        return nullptr;
    return form;
}

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Makes a picture file at a path: for files too large to hold in memory, most of them holes.
using PictureMaker = void (*)(const QString& path);

void writeParts(const QString& path, const QByteArray& head, qint64 hole,
                const QByteArray& tail = {}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(head), head.size());
    if (tail.isEmpty()) {
        QVERIFY(file.resize(head.size() + hole));
        return;
    }
    QVERIFY(file.seek(head.size() + hole));
    QCOMPARE(file.write(tail), tail.size());
}

QByteArray smallWebp() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "WEBP");
    return bytes;
}

const QByteArray& smallPng() {
    static const QByteArray png = picturebytes::solid("PNG", Qt::red, {64, 48});
    return png;
}

qsizetype pngImageData() {
    return smallPng().indexOf("IDAT") - 4;
}

QByteArray pngChunkHead(quint32 length, const char* type) {
    QByteArray head(4, '\0');
    qToBigEndian(length, head.data());
    return head + type;
}

// A PNG whose picture comes after a private chunk of length bytes, never written: a hole.
void pngAfterPrivateChunk(const QString& path, qint64 length) {
    const QByteArray& png = smallPng();
    writeParts(path, png.left(pngImageData()) + pngChunkHead(quint32(length), "prIv"), length,
               QByteArray(4, '\0') + png.mid(pngImageData()));
}

QByteArray everyByte() {
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(PictureMaker)

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void menuFileThatIsNoFile_data();
    void menuFileThatIsNoFile();
    void menuFileContent_data();
    void menuFileContent();
    void hundredMegabytesOfCommas();
    void fiftyMegabyteField();
    void menuFileWithoutEnd_data();
    void menuFileWithoutEnd();
    void menuFileIsNeverWaitedFor();
    void outOfDescriptors_data();
    void outOfDescriptors();
    void pictures_data();
    void pictures();
    void picturesReadOnlyAsFarAsNeeded_data();
    void picturesReadOnlyAsFarAsNeeded();
    void decodeOutOfMemoryFailsOnlyItsPicture();
    void gifOfThirtySixMegapixels();
    void windowsPathsReadEachFolderOnce();
    void programHeaderDeclaringGigabytes();
    void picturesThatAreNoFiles_data();
    void picturesThatAreNoFiles();
    void shellMetacharactersStayLiteral();
    void installerInheritsOnlyStandardStreams();
    void twentyLaunchesLeaveNoZombie();
    void errorInHandlerIsWrittenAndTheMenuGoesOn();
};

void TestHostile::menuFileThatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << u"directory"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("symlink loop") << u"loop"_s;
    QTest::newRow("symlink to /dev/zero") << u"/dev/zero"_s;
    QTest::newRow("symlink to /dev/urandom") << u"/dev/urandom"_s;
}

void TestHostile::menuFileThatIsNoFile() {
    // None of these is ever read: a FIFO would block, the devices never end.
    QFETCH(QString, kind);
    MenuFolder folder;
    const QString menu = folder.path(u"arun.txt"_s);
    if (kind == u"directory")
        QVERIFY(QDir().mkdir(menu));
    else if (kind == u"fifo")
        makeFifo(menu);
    else if (kind == u"loop")
        QVERIFY(QFile::link(u"arun.txt"_s, menu));
    else
        QVERIFY(QFile::link(kind, menu));
    const OpenWatch watch(menu);
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList{kError300});
    QCOMPARE(int(form.state.numprogs), 0);
    if (kind == u"fifo") {
        QVERIFY(watch.isValid());
        QVERIFY2(!watch.opened(), "the FIFO was opened");
    }
}

void TestHostile::menuFileContent_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("numprogs");
    QTest::addColumn<QString>("firstName"); // "*": any
    QTest::addColumn<int>("firstDescriptionLength");

    QByteArray garbage(kMiB, Qt::Uninitialized);
    QRandomGenerator random(6);
    for (char& c : garbage)
        c = char(random.bounded(256));
    QTest::newRow("binary garbage with NUL bytes")
        << garbage << QStringList{kError500} << 0 << u"*"_s << 0;
    // The first entry's picture path holds control characters, so it names no file.
    QTest::newRow("every byte value in order")
        << everyByte() << QStringList{kError500} << 0 << u"\x0B\x0C"_s << 0;
    QByteArray quotable = everyByte();
    quotable.replace('"', "").replace('\r', "").replace('\n', "");
    QTest::newRow("every byte value in a description")
        << "\r\nAll bytes\r\na.png\r\ncmd\r\n\"" + quotable + "\"" << QStringList{} << 1
        << u"All bytes"_s << 253;
    QTest::newRow("no line end at all")
        << "a.png,One,a.png,./one.sh,\"First, of two\",Two,a.png,two,Second"_ba << QStringList{}
        << 2 << u"One"_s << 13;
    QTest::newRow("NUL in a picture path") << "\r\nNul\r\na.png\0.png\r\ncmd\r\ndesc\r\n"_ba
                                           << QStringList{kError500} << 0 << u"Nul"_s << 0;
    QTest::newRow("default picture path over the field limit")
        << QByteArray(menu::kMaxFieldBytes + 1, 'd') + "\r\nOne\r\na.png\r\ncmd\r\ndesc\r\n"
        << QStringList{} << 1 << u"One"_s << 4;
    // A name or a description is cut where a character ends; a path or a command line that
    // long fails its entry, and none after it is read.
    QTest::newRow("name over the field limit")
        << "\r\n" + QByteArray(menu::kMaxFieldBytes + 1, 'n') + "\r\na.png\r\ncmd\r\ndesc\r\n"
        << QStringList{} << 1 << QString(menu::kMaxFieldBytes, u'n') << 4;
    QTest::newRow("description over the field limit, in UTF-8")
        << "\r\nOne\r\na.png\r\ncmd\r\n" + QByteArray(menu::kMaxFieldBytes - 1, 'd') +
               "\xC3\xA9\r\nTwo\r\na.png\r\ncmd\r\ndesc\r\n"
        << QStringList{} << 2 << u"One"_s << int(menu::kMaxFieldBytes - 1);
    QTest::newRow("picture path over the field limit")
        << "\r\nOne\r\n" + QByteArray(menu::kMaxFieldBytes + 1, 'p') + "\r\ncmd\r\ndesc\r\n"
        << QStringList{kError500} << 0 << u"One"_s << 0;
    QTest::newRow("command line over the field limit")
        << "\r\nOne\r\na.png\r\n./setup.sh " + QByteArray(menu::kMaxFieldBytes, 'c') +
               "\r\ndesc\r\n"
        << QStringList{kError500} << 0 << u"One"_s << 0;
}

void TestHostile::menuFileContent() {
    QFETCH(QByteArray, menu);
    QFETCH(QStringList, reports);
    QFETCH(int, numprogs);
    QFETCH(QString, firstName);
    QFETCH(int, firstDescriptionLength);

    MenuFolder folder;
    folder.picture(u"a.png"_s, Qt::red);
    folder.menu(menu);
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, reports);
    QCOMPARE(int(form.state.numprogs), numprogs);
    if (firstName != u"*")
        QCOMPARE(form.state.progname[0], firstName);
    // Bytes that are not UTF-8 are read as Windows-1252: one character a byte, NUL included.
    QCOMPARE(form.state.progdesc[0].size(), firstDescriptionLength);
    // Only a complete read hides INSTALL.
    QCOMPARE(form.Command1->isHidden(), reports.isEmpty());
}

void TestHostile::hundredMegabytesOfCommas() {
    // Every comma ends an empty field, and an entry of empty fields is a valid entry with no
    // picture: the reader must stop at the 257th entry, not read 100 MB.
    MenuFolder folder;
    writeLarge(folder.path(u"arun.txt"_s), {}, 100 * kMiB, ',');
    ReportRecorder recorder;
    const qint64 readBefore = bytesRead();
    const qint64 peakBefore = peakMemory();

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList{kError500});
    QCOMPARE(int(form.state.numprogs), 0);
    QVERIFY(form.Image1->element(255));
    QCOMPARE(form.Image1->element(256), nullptr);
    const qint64 read = bytesRead() - readBefore;
    QVERIFY2(read < 4 * kMiB, qPrintable(u"read %1 bytes"_s.arg(read)));
    QVERIFY(peakMemory() - peakBefore < 64 * kMiB);
}

void TestHostile::fiftyMegabyteField() {
    // The reading stops at the menu file's limit, inside the field: only its first 8 KiB were
    // kept, and the entry fails.
    MenuFolder folder;
    folder.picture(u"a.png"_s, Qt::red);
    writeLarge(folder.path(u"arun.txt"_s), "\r\nLong\r\na.png\r\ncmd\r\n", 50 * kMiB, 'x',
               "\r\nNext\r\na.png\r\ncmd\r\ndesc\r\n");
    ReportRecorder recorder;
    const qint64 peakBefore = peakMemory();

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList{kError500});
    QCOMPARE(int(form.state.numprogs), 0);
    QCOMPARE(form.state.progname[0], u"Long"_s);
    QCOMPARE(form.state.progcmd[0], u"cmd"_s);
    QCOMPARE(form.state.progdesc[0], QString());
    QCOMPARE(form.state.progname[1], QString());
    const qint64 grown = peakMemory() - peakBefore;
    QVERIFY2(grown < 32 * kMiB, qPrintable(u"memory peak grew by %1 bytes"_s.arg(grown)));
}

void TestHostile::menuFileWithoutEnd_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("numprogs");
    QTest::addColumn<int>("icons"); // icons that show a picture

    // Files that never end or hold gigabytes: the reading stops at the menu file's limit with
    // the report of a broken entry; the entries read before it keep their icons.
    QTest::newRow("valid menu, then 2 GB of NUL bytes (sparse)")
        << u"sparse"_s << QStringList{kError500} << 0 << 2;
    QTest::newRow("link to /proc/self/pagemap, which never ends")
        << u"pagemap"_s << QStringList{kError500} << 0 << 0;
    QTest::newRow("name of 50 MB") << u"long name"_s << QStringList{kError500} << 0 << 0;
    // The largest menu that makes sense stays well within the limit.
    QTest::newRow("256 entries of four 8 KiB fields") << u"full"_s << QStringList{} << 256 << 256;
}

void TestHostile::menuFileWithoutEnd() {
    QFETCH(QString, kind);
    QFETCH(QStringList, reports);
    QFETCH(int, numprogs);
    QFETCH(int, icons);

    MenuFolder folder;
    folder.picture(u"a.png"_s, Qt::red);
    const QString menu = folder.path(u"arun.txt"_s);
    const QByteArray valid = "\r\nOne\r\na.png\r\ncmd\r\ndesc\r\nTwo\r\na.png\r\ncmd\r\ndesc\r\n";
    if (kind == u"sparse") {
        folder.menu(valid);
        QFile file(menu);
        QVERIFY(file.resize(2048 * kMiB));
    } else if (kind == u"pagemap") {
        QVERIFY(QFile::link(u"/proc/self/pagemap"_s, menu));
    } else if (kind == u"long name") {
        writeLarge(menu, "\r\n", 50 * kMiB, 'n', "\r\na.png\r\ncmd\r\ndesc\r\n");
    } else {
        const QByteArray blanks(menu::kMaxFieldBytes, ' ');
        QByteArray entry = QByteArray(menu::kMaxFieldBytes, 'n') + "\r\n" + blanks + "a.png\r\n\"" +
                           QByteArray(menu::kMaxFieldBytes, 'c') + "\"\r\n\"" +
                           QByteArray(menu::kMaxFieldBytes, 'd') + "\"\r\n";
        QByteArray text = blanks + "\r\n";
        for (int i = 0; i < 256; ++i)
            text += entry;
        QVERIFY(text.size() < menu::kMaxMenuBytes);
        folder.menu(text);
    }
    ReportRecorder recorder;
    const qint64 readBefore = bytesRead();

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, reports);
    QCOMPARE(int(form.state.numprogs), numprogs);
    int shown = 0;
    for (int i = 0; i < form.Image1->count(); ++i)
        shown += form.Image1->element(i)->picture().image().size() == QSize(64, 48) ? 1 : 0;
    QCOMPARE(shown, icons);
    // The look-ahead for pictures reads 1 MB; the reader itself up to the limit and a byte.
    const qint64 read = bytesRead() - readBefore;
    QVERIFY2(read < menu::kMaxMenuBytes + 2 * kMiB, qPrintable(u"read %1 bytes"_s.arg(read)));
}

void TestHostile::menuFileIsNeverWaitedFor() {
    // Some files that call themselves regular wait in read() (/proc/kmsg, for the kernel's next
    // message). The menu file is read without waiting: such a read fails, and the reading stops
    // with Error 500.
    MenuFolder folder;
    folder.menu("\r\nOne\r\n\r\ncmd\r\ndesc\r\n");
    const files::Outcome<std::unique_ptr<QFile>> file =
        files::openRegularFile(folder.path(u"arun.txt"_s));
    QVERIFY2(file.ok(), qPrintable(file.reason()));
    QVERIFY(::fcntl(file.value()->handle(), F_GETFL) & O_NONBLOCK);
}

void TestHostile::outOfDescriptors_data() {
    QTest::addColumn<int>("spare"); // descriptors left free while the menu loads
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("standardError");

    // The reports stay as they are; their details, on standard error too, say what really
    // failed, without sending the user to tavelin-check: the file is not to blame.
    QTest::newRow("none: the menu file cannot be opened")
        << 0 << QStringList{kError300}
        << u"arun.txt: error: cannot open the menu file: Too many open files\n"_s;
    QTest::newRow("one: the menu file but not its picture")
        << 1 << QStringList{kError500}
        << u"arun.txt:3:1: error: picture \"a.png\" of entry 1 \"One\" cannot be loaded: Too "
           u"many open files\n"_s;
    QTest::newRow("enough") << 32 << QStringList{} << QString();
}

void TestHostile::outOfDescriptors() {
    QFETCH(int, spare);
    QFETCH(QStringList, reports);
    QFETCH(QString, standardError);

    MenuFolder folder;
    folder.picture(u"a.png"_s, Qt::red);
    folder.menu("\r\nOne\r\na.png\r\ncmd\r\ndesc\r\n");
    ReportRecorder recorder;
    // Decoding threads already running need no new descriptors for their wakeup.
    {
        Form1 warmUp;
        Form_Load(warmUp);
        QCOMPARE(int(warmUp.state.numprogs), 1);
    }
    StandardErrorCapture capture;
    Form1 form;

    // Every descriptor but the spare ones is taken, and given back whatever happens.
    std::vector<int> taken;
    const auto giveBack = qScopeGuard([&taken] {
        for (const int fd : taken)
            ::close(fd);
    });
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    QCOMPARE(errno, EMFILE);
    for (int i = 0; i < spare && !taken.empty(); ++i) {
        ::close(taken.back());
        taken.pop_back();
    }
    Form_Load(form);
    for (const int fd : taken)
        ::close(fd);
    taken.clear();

    QCOMPARE(capture.text(), standardError);
    QCOMPARE(recorder.reports, reports);
    QCOMPARE(int(form.state.numprogs), reports.isEmpty() ? 1 : 0);
}

void TestHostile::pictures_data() {
    using namespace picturebytes;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // as stored; invalid when the picture is refused
    QTest::addColumn<QColor>("colour");

    const QSize small(16, 12);
    const QByteArray png = solid("PNG", Qt::red);
    const QByteArray jpeg = solid("JPEG", Qt::green);
    const QByteArray bmp = solid("BMP", Qt::blue);
    const QByteArray gif = picturebytes::gif({Qt::yellow});
    QTest::newRow("PNG") << png << small << QColor(Qt::red);
    QTest::newRow("JPEG") << jpeg << small << QColor(Qt::green);
    QTest::newRow("BMP") << bmp << small << QColor(Qt::blue);
    QTest::newRow("GIF") << gif << small << QColor(Qt::yellow);
    QTest::newRow("truncated PNG") << truncated(png) << QSize() << QColor();
    QTest::newRow("truncated JPEG") << truncated(jpeg) << QSize() << QColor();
    QTest::newRow("truncated GIF") << truncated(gif) << QSize() << QColor();
    // The rows a BMP holds are shown; what it lacks is left as it comes.
    QTest::newRow("truncated BMP") << truncated(bmp) << small << QColor();
    QTest::newRow("corrupt PNG") << png.left(16) + QByteArray(200, 'U') << QSize() << QColor();
    QTest::newRow("corrupt JPEG") << jpeg.left(4) + QByteArray(200, 'U') << QSize() << QColor();
    QTest::newRow("corrupt GIF") << gif.left(6) + QByteArray(200, 'U') << QSize() << QColor();
    QTest::newRow("corrupt BMP") << bmp.left(2) + QByteArray(200, 'U') << QSize() << QColor();
    QTest::newRow("zero bytes") << QByteArray() << QSize() << QColor();
    QTest::newRow("PNG declaring 100000 x 100000")
        << pngDeclaring(100000, 100000) << QSize() << QColor();
    QTest::newRow("JPEG declaring 65500 x 65500")
        << jpegDeclaring(65500, 65500) << QSize() << QColor();
    QList<QColor> frames(5000, Qt::blue);
    frames.front() = Qt::red;
    const QByteArray animation = picturebytes::gif(frames, {4, 4});
    // Decoded in full it would take 108 MB; read scaled it takes a few.
    QTest::newRow("PNG of 6000 x 6000, a decompression bomb")
        << blackPng(6000, 6000) << QSize(6000, 6000) << QColor(Qt::black);
    QTest::newRow("GIF of 5000 frames") << animation << QSize(4, 4) << QColor(Qt::red);
    // libjpeg keeps every coefficient of a progressive picture while it decodes: 1.2 GB here.
    QTest::newRow("progressive JPEG of 14000 x 14000 x 3 components, 1.1 MB")
        << progressiveJpeg(14000, 14000, 3, 1) << QSize() << QColor();
    // Each scan is a pass over every coefficient.
    QTest::newRow("progressive JPEG of 2000 scans")
        << progressiveJpeg(64, 48, 1, 2000) << QSize() << QColor();
    // Under the scan limit, but each scan passes over 1.6 million blocks.
    QTest::newRow("progressive JPEG of 100 megapixels in 40 scans")
        << progressiveJpeg(11600, 8700, 1, 40) << QSize() << QColor();
    QTest::newRow("progressive JPEG of 20 scans")
        << progressiveJpeg(64, 48, 3, 20) << QSize(64, 48) << QColor(128, 128, 128);
    // Only the first frame is read, so what follows it may be broken.
    QTest::newRow("GIF of 5000 frames, cut short")
        << animation.left(animation.size() - 1000) << QSize(4, 4) << QColor(Qt::red);
}

void TestHostile::pictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);

    MenuFolder folder;
    folder.file(u"picture"_s, bytes);
    const qint64 peakBefore = peakMemory();
    const files::Outcome<pictures::Picture> load = pictures::loadPicture(folder.path(u"picture"_s));
    const qint64 grown = peakMemory() - peakBefore;
    QVERIFY2(grown < 64 * kMiB, qPrintable(u"memory peak grew by %1 bytes"_s.arg(grown)));
    QCOMPARE(load.ok(), size.isValid());
    // Pictures are shown stretched, so none is kept larger than the preview.
    const QSize shown = size.boundedTo(pictures::pictureSizesForScreens().largest);
    QCOMPARE(load.value().image().size(), size.isValid() ? shown : QSize(0, 0));
    if (colour.isValid()) {
        const QColor shown = centreColor(load.value().image());
        QVERIFY2(qAbs(shown.red() - colour.red()) + qAbs(shown.green() - colour.green()) +
                         qAbs(shown.blue() - colour.blue()) <
                     12,
                 qPrintable(shown.name()));
    }

    // As an entry's picture, in the loader: shown, or the entry fails.
    folder.menu("\r\nEntry\r\npicture\r\ncmd\r\ndesc\r\n");
    ReportRecorder recorder;
    Form1 form;
    Form_Load(form);
    QCOMPARE(recorder.reports, size.isValid() ? QStringList() : QStringList{kError500});
}

void TestHostile::picturesReadOnlyAsFarAsNeeded_data() {
    QTest::addColumn<PictureMaker>("maker");
    QTest::addColumn<QSize>("size"); // as shown; invalid when the picture is refused

    constexpr qint64 kGiB = 1024 * kMiB;
    QTest::newRow("WebP extended to 64 GB")
        << PictureMaker([](const QString& path) { writeParts(path, smallWebp(), 64 * kGiB); })
        << QSize();
    QTest::newRow("WebP followed by 400 MB")
        << PictureMaker([](const QString& path) { writeParts(path, smallWebp(), 400 * kMiB); })
        << QSize(64, 48);
    QTest::newRow("GIF followed by 3 GB") << PictureMaker([](const QString& path) {
        writeParts(path, picturebytes::gif({Qt::red}, {64, 48}), 3 * kGiB);
    }) << QSize();
    QTest::newRow("GIF followed by 400 MB") << PictureMaker([](const QString& path) {
        writeParts(path, picturebytes::gif({Qt::red}, {64, 48}), 400 * kMiB);
    }) << QSize(64, 48);
    QTest::newRow("PNG with a private chunk of 400 MB")
        << PictureMaker([](const QString& path) { pngAfterPrivateChunk(path, 400 * kMiB); })
        << QSize(64, 48);
    QTest::newRow("PNG with one chunk of 2 GB")
        << PictureMaker([](const QString& path) { pngAfterPrivateChunk(path, 2 * kGiB - 1); })
        << QSize();
    // The image data is all there, then its chunk goes on for 400 MB: no valid image data of
    // 64 x 48 pixels is that long.
    QTest::newRow("PNG whose image data runs on for 400 MB")
        << PictureMaker([](const QString& path) {
               const QByteArray& png = smallPng();
               const qsizetype at = pngImageData();
               const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
               const QByteArray data = png.mid(at + 8, length);
               writeParts(path, png.left(at) + pngChunkHead(quint32(400 * kMiB), "IDAT") + data,
                          400 * kMiB - length,
                          QByteArray(4, '\0') + picturebytes::pngChunk("IEND", {}));
           })
        << QSize();
    // A progressive photo, walked to its end to count its scans before it is decoded: once,
    // not again from each 0xFF in its data.
    QTest::newRow("progressive JPEG of 300 KB") << PictureMaker([](const QString& path) {
        QImage photo(1024, 768, QImage::Format_RGB32);
        photo.fill(Qt::red);
        QRandomGenerator noise(7);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 1024; ++x)
                photo.setPixel(x, y, noise.generate());
        }
        QImageWriter writer(path, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(95);
        QVERIFY(writer.write(photo));
        QVERIFY2(QFileInfo(path).size() > 250'000,
                 qPrintable(QString::number(QFileInfo(path).size())));
    }) << QSize(513, 393);
    // Each inflates to 1 MiB of text, which the decoder never needs.
    QTest::newRow("PNG with 300 zTXt chunks") << PictureMaker([](const QString& path) {
        const QByteArray& png = smallPng();
        const QByteArray text = qCompress(QByteArray(kMiB, 'x')).mid(4);
        QByteArray chunks;
        for (int i = 0; i < 300; ++i)
            chunks += picturebytes::pngChunk("zTXt", "Comment" + QByteArray::number(i) +
                                                         QByteArray(2, '\0') + text);
        writeParts(path, png.left(pngImageData()) + chunks + png.mid(pngImageData()), 0);
    }) << QSize(64, 48);
}

void TestHostile::picturesReadOnlyAsFarAsNeeded() {
    QFETCH(PictureMaker, maker);
    QFETCH(QSize, size);
    const bool shown = size.isValid();
    if (smallWebp().isEmpty() && QString::fromLatin1(QTest::currentDataTag()).startsWith(u"WebP"))
        QSKIP("Qt has no WebP plugin here (qt6-image-formats-plugins)");

    MenuFolder folder;
    maker(folder.path(u"picture"_s));
    const qint64 readBefore = bytesRead();
    const files::Outcome<pictures::Picture> load = pictures::loadPicture(folder.path(u"picture"_s));
    const qint64 read = bytesRead() - readBefore;
    QVERIFY2(read < kMiB, qPrintable(u"%1 bytes read"_s.arg(read)));
    QVERIFY2(load.ok() == shown, qPrintable(load.reason()));
    if (shown) {
        QCOMPARE(load.value().image().size(), size);
        QVERIFY2(centreColor(load.value().image()).red() > 200,
                 qPrintable(centreColor(load.value().image()).name()));
        // Text chunks never reach the decoder, so the picture carries none.
        QCOMPARE(load.value().image().textKeys(), QStringList());
    }

    folder.menu("\r\nEntry\r\npicture\r\ncmd\r\ndesc\r\n");
    ReportRecorder recorder;
    Form1 form;
    Form_Load(form);
    QCOMPARE(recorder.reports, shown ? QStringList() : QStringList{kError500});
}

// Virtual memory this process has mapped (VmSize), or -1.
qint64 mappedMemory() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void TestHostile::decodeOutOfMemoryFailsOnlyItsPicture() {
    if (kAddressSanitizer)
        QSKIP("AddressSanitizer needs far more address space than the limit leaves");
    // Qt's WebP reader takes all that the RIFF header declares into memory at once: here
    // 400 MB, with 200 MB of address space left.
    QByteArray webp = smallWebp();
    if (webp.isEmpty())
        QSKIP("Qt has no WebP plugin here (qt6-image-formats-plugins)");
    qToLittleEndian(quint32(400 * kMiB - 8), webp.data() + 4);
    MenuFolder folder;
    writeParts(folder.path(u"picture"_s), webp, 400 * kMiB - webp.size());

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
    const qint64 mapped = mappedMemory();
    QVERIFY(mapped > 0);
    const rlimit limited{rlim_t(mapped + 200 * kMiB), saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_AS, &limited), 0);
    files::Outcome<pictures::Picture> load;
    {
        const auto restore = qScopeGuard([&saved] { ::setrlimit(RLIMIT_AS, &saved); });
        load = pictures::loadPicture(folder.path(u"picture"_s));
    }
    QVERIFY(!load.ok());
    QCOMPARE(load.reason(), u"out of memory while decoding"_s);
    QVERIFY(load.value().isNull());
}

// A GIF cannot be decoded scaled: one of 6000 x 6000 pixels (25 KB, 144 MB decoded) is
// decoded whole, and shown.
void TestHostile::gifOfThirtySixMegapixels() {
    MenuFolder folder;
    const QByteArray gif = picturebytes::solidGif(Qt::magenta, {6000, 6000});
    QVERIFY2(gif.size() < 40 * 1024, qPrintable(QString::number(gif.size())));
    folder.file(u"picture.gif"_s, gif);

    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path(u"picture.gif"_s));

    QVERIFY2(load.ok(), qPrintable(load.reason()));
    QCOMPARE(load.value().image().size(), pictures::pictureSizesForScreens().largest);
    QCOMPARE(centreColor(load.value().image()), QColor(Qt::magenta));
}

// A menu written to break the lookup of paths written on Windows: every picture path climbs in
// and out of a folder that exists only in another letter case, a hundred times, beside 500
// other files. Each part that is not found as written is looked for among its folder's
// entries, and the folder's entries are read once, however many paths and parts ask.
void TestHostile::windowsPathsReadEachFolderOnce() {
    MenuFolder folder;
    folder.picture(u"pic.png"_s, Qt::red);
    QVERIFY(QDir().mkdir(folder.path(u"x"_s)));
    for (int i = 0; i < 500; ++i)
        folder.file(u"file%1"_s.arg(i), {});
    const QByteArray path = QByteArray("X\\..\\").repeated(50) + "PIC.PNG";
    QList<MenuEntryText> entries;
    for (int i = 0; i < 40; ++i)
        entries.append({"Program " + QByteArray::number(i), path, "./setup.sh", "Does things."});
    folder.menu(menuText(path, entries));
    // More parts than any path written on Windows holds: taken as written, nothing read.
    const QString tooLong = u"X/../"_s.repeated(files::kMaxMatchedParts) + u"pic.png"_s;

    FolderReads reads(folder.path(u"."_s));
    QVERIFY(reads.isValid());
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form->state.numprogs), 40);
    // A drag brings the default picture back, found again the same way.
    pointAt(*form, 0);
    QVERIFY(form->Command1->isVisible());
    VScroll1_Scroll(*form);
    QVERIFY(!form->Image2->picture().isNull());
    QVERIFY2(reads.count() <= 1, qPrintable(u"the folder was read %1 times"_s.arg(reads.count())));
    QCOMPARE(files::findFile(tooLong), tooLong);
    QCOMPARE(reads.count(), 1);
}

// A program without execute permission whose header claims 3 GB for the name of its dynamic
// loader, in a sparse file that holds them: the kernel takes no name longer than PATH_MAX, and
// nothing reads more than that.
void TestHostile::programHeaderDeclaringGigabytes() {
    MenuFolder folder;
    folder.file(u"setup"_s, elfbytes::loaderOfSize(3'000'000'000));
    QCOMPARE(::truncate("setup", 3'100'000'000), 0);
    const qint64 peakBefore = peakMemory();

    const files::Outcome<qint64> start = programs::startCommandLine(u"./setup"_s);

    QVERIFY(peakMemory() - peakBefore < 64 * kMiB);
    QVERIFY(!start.ok());
    QVERIFY2(start.reason().contains(u"is a damaged program (the name of its dynamic loader is "
                                     "longer than the system takes"_s),
             qPrintable(start.reason()));
}

void TestHostile::picturesThatAreNoFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("symlink to /dev/zero") << u"/dev/zero"_s;
    QTest::newRow("symlink to /dev/urandom") << u"/dev/urandom"_s;
    QTest::newRow("directory") << u"directory"_s;
    QTest::newRow("symlink loop") << u"loop"_s;
    QTest::newRow("path of 5000 characters") << u"long"_s;
}

void TestHostile::picturesThatAreNoFiles() {
    QFETCH(QString, kind);
    MenuFolder folder;
    QString name = u"picture"_s;
    const QString path = folder.path(name);
    if (kind == u"fifo")
        makeFifo(path);
    else if (kind == u"directory")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"loop")
        QVERIFY(QFile::link(name, path));
    else if (kind == u"long")
        name = u"./"_s.repeated(2499) + u"pi"_s;
    else
        QVERIFY(QFile::link(kind, path));
    QCOMPARE(name.size() == 5000, kind == u"long");
    const OpenWatch watch(path);

    const files::Outcome<pictures::Picture> load = pictures::loadPicture(name);
    QVERIFY(!load.ok());
    QVERIFY(load.value().isNull());

    // Named as the default picture it is skipped; as an entry's picture the entry fails.
    folder.menu(name.toUtf8() + "\r\nEntry\r\n" + name.toUtf8() + "\r\ncmd\r\ndesc\r\n");
    ReportRecorder recorder;
    Form1 form;
    Form_Load(form);
    QCOMPARE(recorder.reports, QStringList{kError500});
    QCOMPARE(form.state.defpic, name);
    QVERIFY(form.Image2->picture().isNull());

    if (kind == u"fifo") {
        QVERIFY(watch.isValid());
        QVERIFY2(!watch.opened(), "the FIFO was opened");
    }
}

void TestHostile::shellMetacharactersStayLiteral() {
    // Were a shell to see this command line, each of these would start a program that leaves a
    // file behind, or would change the arguments.
    MenuFolder folder;
    writeScript(folder, u"record.sh"_s, "printf '%s\\n' \"$@\" > arguments.txt\n");
    const QByteArray command =
        "./record.sh ; touch semicolon | touch pipe && touch and $(touch dollar) `touch tick` "
        "> redirect * ~ $HOME";
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startWithCommand(folder, command);
    QVERIFY(form);

    QTest::mouseClick(form->Command1, Qt::LeftButton);

    const QStringList arguments = {
        u";"_s,     u"touch"_s, u"semicolon"_s, u"|"_s,       u"touch"_s,   u"pipe"_s,
        u"&&"_s,    u"touch"_s, u"and"_s,       u"$(touch"_s, u"dollar)"_s, u"`touch"_s,
        u"tick`"_s, u">"_s,     u"redirect"_s,  u"*"_s,       u"~"_s,       u"$HOME"_s};
    QTRY_COMPARE(linesOf(folder.path(u"arguments.txt"_s)), arguments);
    // Once nothing runs in the menu's folder any more, any second program would have left its
    // mark.
    QTRY_COMPARE(processesWorkingIn(folder.path(u"."_s)), QList<int>());
    QCOMPARE(QDir(folder.path(u"."_s)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{u"arguments.txt"_s, u"arun.txt"_s, u"record.sh"_s}));
    QCOMPARE(recorder.reports, QStringList());
}

void TestHostile::installerInheritsOnlyStandardStreams() {
    // A descriptor without close-on-exec, as the menu may inherit from whatever started it or
    // get from a library, must not reach an installer either.
    const int leaky = ::open("/dev/null", O_RDONLY);
    QVERIFY(leaky > STDERR_FILENO);
    const auto closeLeaky = qScopeGuard([leaky] { ::close(leaky); });
    MenuFolder folder;
    writeScript(folder, u"list.sh"_s, "ls -l /proc/self/fd > descriptors.txt\n");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startWithCommand(folder, "./list.sh");
    QVERIFY(form);

    QTest::mouseClick(form->Command1, Qt::LeftButton);

    QTRY_VERIFY(QFile::exists(folder.path(u"descriptors.txt"_s)) &&
                processesWorkingIn(folder.path(u"."_s)).isEmpty());
    // "lr-x------ 1 user user 64 Jan 1 00:00 3 -> /proc/4711/fd": ls itself holds the folder
    // that it lists open.
    const QRegularExpression entry(u" (\\d+) -> (.*)$"_s);
    QStringList descriptors;
    for (const QString& line : linesOf(folder.path(u"descriptors.txt"_s))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch() &&
            !QRegularExpression(u"^/proc/\\d+/fd$"_s).match(match.captured(2)).hasMatch())
            descriptors << match.captured(1) + u" -> "_s + match.captured(2);
    }
    QCOMPARE(descriptors.size(), 3);
    QVERIFY2(descriptors[0].startsWith(u"0 -> "_s) && descriptors[1].startsWith(u"1 -> "_s) &&
                 descriptors[2].startsWith(u"2 -> "_s),
             qPrintable(descriptors.join(u", "_s)));
    QCOMPARE(recorder.reports, QStringList());
}

void TestHostile::twentyLaunchesLeaveNoZombie() {
    MenuFolder folder;
    writeScript(folder, u"run.sh"_s, "echo started >> runs.txt\n");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startWithCommand(folder, "./run.sh");
    QVERIFY(form);

    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(form->Command1, Qt::LeftButton);

    QTRY_COMPARE(linesOf(folder.path(u"runs.txt"_s)).size(), 20);
    QTRY_COMPARE(processesWorkingIn(folder.path(u"."_s)), QList<int>());
    // An ended process is a zombie until the menu's event loop hears of its end.
    QTRY_COMPARE(zombieChildren(), QList<int>());
    QCOMPARE(recorder.reports, QStringList());
}

void TestHostile::errorInHandlerIsWrittenAndTheMenuGoesOn() {
    // A mouse move that names no icon makes the hover handler throw; it reaches the wiring,
    // which writes it to standard error, and the window goes on working.
    MenuFolder folder;
    folder.picture(u"a.png"_s, Qt::red);
    folder.menu("\r\nFirst\r\na.png\r\ncmd\r\nThe first\r\n");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    StandardErrorCapture capture;
    emit form->Image1->mouseMoved(300, Qt::NoButton, Qt::NoModifier, 10, 10);
    emit form->Image1->mouseMoved(-1, Qt::NoButton, Qt::NoModifier, 10, 10);
    const QString written = capture.text();

    QVERIFY2(written.contains(u"tavelin: Image1_MouseMove: no icon 300\n"_s), qPrintable(written));
    QVERIFY2(written.contains(u"tavelin: Image1_MouseMove: no icon -1\n"_s), qPrintable(written));
    QVERIFY(form->Command1->isHidden());
    QVERIFY(form->isVisible());

    pointAt(*form, 0);
    QCOMPARE(form->Label1->text(), u"First"_s);
    QCOMPARE(form->Label2->text(), u"The first"_s);
    QVERIFY(form->Command1->isVisible());
    QCOMPARE(recorder.reports, QStringList());
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
