// A menu folder made by tavelin-bundle, as a stick gets it: every execute bit gone, opened with
// "sh autorun.sh" from another folder, under an X server of its own, in an environment that
// points Qt and the loader at the build's own Qt. The menu must show, load its pictures and
// start an installer in its folder with the caller's environment, with no shared library in the
// process but the bundle's, also from a medium mounted noexec; where it cannot open, it must say
// why. And tavelin-bundle itself must leave a whole bundle whatever happens to it.

#include "../installerprobe.h"
#include "tests/e2e/mainwindow.h"
#include "tests/e2e/xsession.h"
#include "tests/writefile.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;
const QString kCannotOpen = u"The menu cannot open"_s;

void writePicture(const QString& path, QRgb color, const char* format) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(color);
    QVERIFY(picture.save(path, format));
}

// The files below `folder` that keep an execute bit, hidden ones included.
QStringList executables(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        if (file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
            found << file.filePath();
    }
    return found;
}

void removeExecuteBits(const QString& folder) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        QVERIFY(QFile::setPermissions(file.filePath(),
                                      file.permissions() & ~(QFile::ExeOwner | QFile::ExeGroup |
                                                             QFile::ExeOther | QFile::ExeUser)));
    }
}

// The files below `folder`, each as "size name" with its path from `folder`, sorted: what two
// bundles must share when they hold the same.
QStringList fileList(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        files << u"%1 %2"_s.arg(file.size()).arg(file.fileName());
    }
    files.sort();
    return files;
}

// The one file called `name` below `folder`.
QString findFile(const QString& folder, const QString& name) {
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The files that a process has mapped, each once, as the kernel spells them.
QList<QByteArray> mappedFiles(qint64 pid) {
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        const QByteArray file = slash < 0 ? QByteArray() : line.mid(slash);
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    return files;
}

QByteArray linkTarget(const QByteArray& link) {
    char buffer[4096];
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, length);
}

// The process that `pid` started last and that still runs.
qint64 child(qint64 pid) {
    QFile children(u"/proc/%1/task/%1/children"_s.arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pids = children.readAll().simplified().split(' ');
    return pids.last().toLongLong();
}

// A folder for PATH that holds only the given programs of this machine, and scripts.
void makeTools(const QString& folder, const QStringList& programs,
               const QList<std::pair<QString, QByteArray>>& scripts = {}) {
    QVERIFY(QDir().mkpath(folder));
    for (const QString& program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        QVERIFY2(!path.isEmpty(), qPrintable(program + u" is not installed"_s));
        QVERIFY(QFile::link(path, folder + u'/' + program));
    }
    for (const auto& [name, text] : scripts)
        writeFile(folder + u'/' + name, text, FileMode::Executable);
}

// What autorun.sh runs besides the shell: its tools, never a dialog program unless asked for.
const QStringList kAutorunTools{u"uname"_s, u"mktemp"_s, u"dd"_s,    u"cat"_s, u"gzip"_s,
                                u"tar"_s,   u"cp"_s,     u"chmod"_s, u"rm"_s};

// The two files that the bundle's files are packed in, below a stick's .tavelin: the loader, the
// C library and the unpacker with gzip, then the rest with zstd.
const QStringList kPacks{u"start.tar.gz"_s, u"tavelin.tar.zst"_s};

QString packOf(const QString& stick, const QString& name) {
    return findFile(stick + u"/.tavelin"_s, name);
}

// tar's option for the compression of `pack`.
QString compression(const QString& pack) {
    return pack.endsWith(u".zst"_s) ? u"--zstd"_s : u"--gzip"_s;
}

bool unpack(const QString& pack, const QString& folder) {
    return QDir().mkpath(folder) &&
           QProcess::execute(u"tar"_s, {compression(pack), u"-xf"_s, pack, u"-C"_s, folder}) == 0;
}

// Both packed files of a stick into one folder, as autorun.sh unpacks them.
bool unpackStick(const QString& stick, const QString& folder) {
    for (const QString& name : kPacks) {
        const QString pack = packOf(stick, name);
        if (pack.isEmpty() || !unpack(pack, folder))
            return false;
    }
    return true;
}

} // namespace

class TestBundle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opensFromAStickWithoutExecuteBits_data();
    void opensFromAStickWithoutExecuteBits();
    void opensOnWaylandWithoutX();
    void saysWhyItCannotOpen_data();
    void saysWhyItCannotOpen();
    void refusesAFolderWithoutMenu();
    void bundlesTheFolderNamedExactly();
    void refusesAnAutorunThatIsNotAFile_data();
    void refusesAnAutorunThatIsNotAFile();
    void keepsAWholeBundleWhenInterrupted_data();
    void keepsAWholeBundleWhenInterrupted();
    void stripsEveryCopyWhateverItsToolsTiming();

private:
    void bundle(const QStringList& arguments, int exitCode, QByteArray* output,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // A copy of the bundled stick at `parent`/`name` (a name in bytes, which need not be UTF-8),
    // with every execute bit gone.
    void copyStick(const QString& parent, const QByteArray& name);
    void startAutorun(const QString& folder, const QStringList& command,
                      const QProcessEnvironment& environment);

    QTemporaryDir m_template;
    QString m_stick;      // the stick as tavelin-bundle made it, in m_template
    QString m_unpacked;   // its bundle unpacked, in m_template
    QStringList m_mounts; // file systems mounted for one test
    QString m_records;    // where the stick's installers report
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_media;
    std::unique_ptr<QProcess> m_autorun;
};

void TestBundle::initTestCase() {
    QVERIFY(m_template.isValid());
    m_stick = m_template.filePath(u"stick"_s);
    QVERIFY(QDir().mkpath(m_stick + u"/pictures"_s));
    writePicture(m_stick + u"/welcome.jpg"_s, qRgb(120, 110, 100), "JPEG");
    writePicture(m_stick + u"/pictures/paint.png"_s, qRgb(200, 40, 40), "PNG");
    writePicture(m_stick + u"/pictures/notes.jpg"_s, qRgb(40, 40, 200), "JPEG");
    // The installer is a script without execute permission, so the menu starts its interpreter.
    // Before the probe it notes its environment.
    m_records = m_template.filePath(u"records"_s);
    InstallerProbe(m_records).install(m_stick + u"/setup.sh"_s, false);
    writeFile(m_stick + u"/environment.sh"_s, "env > '" + QFile::encodeName(m_records) +
                                                  "/environment'\nexec sh ./setup.sh \"$@\"\n");
    writeFile(m_stick + u"/arun.txt"_s,
              "welcome.jpg\r\n"
              "Paint\r\npictures/paint.png\r\nsh ./environment.sh paint\r\n\"Paints\"\r\n"
              "Notes\r\npictures/notes.jpg\r\nsh ./setup.sh notes\r\n\"Takes notes\"\r\n");

    QByteArray output;
    bundle({m_stick}, 0, &output);
    QVERIFY2(output.contains("tavelin-bundle: wrote "), output.constData());
    QVERIFY(QFile::exists(m_stick + u"/autorun.sh"_s));
    // Nothing of the bundle lies on the stick but the two files it is packed in.
    QStringList packs;
    for (const QString& name : kPacks) {
        const QString pack = packOf(m_stick, name);
        QVERIFY2(!pack.isEmpty(), qPrintable(name));
        packs << u"%1 %2"_s.arg(QFileInfo(pack).size()).arg(name);
    }
    packs.sort();
    QCOMPARE(fileList(m_stick + u"/.tavelin"_s), packs);
    // The first holds what unpacks the second, the loader, the C library and the unpacker (and
    // a sanitizer's runtime in such a build), and nothing of the menu's.
    const QString start = m_template.filePath(u"start"_s);
    QVERIFY(unpack(packOf(m_stick, kPacks.first()), start));
    for (const QString& name :
         {u"lib/ld-linux-x86-64.so.2"_s, u"lib/libc.so.6"_s, u"tavelin-unpack"_s})
        QVERIFY2(QFile::exists(start + u'/' + name), qPrintable(name));
    for (const QString& name : {u"tavelin"_s, u"manifest"_s, u"lib/libQt6Core.so.6"_s})
        QVERIFY2(!QFile::exists(start + u'/' + name), qPrintable(name));
    m_unpacked = m_template.filePath(u"unpacked"_s);
    QVERIFY(unpackStick(m_stick, m_unpacked));
    QVERIFY(QFile::exists(m_unpacked + u"/tavelin"_s));
    QCOMPARE(QDir(m_stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u".tavelin"_s, u"arun.txt"_s, u"autorun.sh"_s, u"environment.sh"_s,
                          u"pictures"_s, u"setup.sh"_s, u"welcome.jpg"_s}));
}

void TestBundle::cleanup() {
    if (m_x)
        m_x->saveScreenOnFailure();
    if (m_autorun) {
        // autorun.sh, the menu and any dialog are one session of their own.
        if (m_autorun->processId() > 0)
            ::kill(-pid_t(m_autorun->processId()), SIGKILL);
        m_autorun->waitForFinished(kTimeoutMs);
        m_autorun.reset();
    }
    m_x.reset();
    while (!m_mounts.isEmpty())
        QCOMPARE(QProcess::execute(u"umount"_s, {m_mounts.takeLast()}), 0);
    m_media.reset();
}

void TestBundle::bundle(const QStringList& arguments, int exitCode, QByteArray* output,
                        const QProcessEnvironment& environment) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(u"bash"_s, QStringList{QStringLiteral(TAVELIN_BUNDLE_TOOL)} + arguments);
    const bool finished = tool.waitForFinished(600000);
    if (!finished)
        tool.kill();
    QVERIFY2(finished, "tavelin-bundle did not finish");
    *output = tool.readAllStandardOutput() + tool.readAllStandardError();
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == exitCode,
             output->constData());
}

void TestBundle::copyStick(const QString& parent, const QByteArray& name) {
    const QString copy = parent + u"/copy"_s;
    QCOMPARE(QProcess::execute(u"cp"_s, {u"-R"_s, m_stick, copy}), 0);
    removeExecuteBits(copy);
    QCOMPARE(executables(copy), QStringList());
    QCOMPARE(::rename(QFile::encodeName(copy).constData(),
                      (QFile::encodeName(parent) + '/' + name).constData()),
             0);
}

void TestBundle::startAutorun(const QString& folder, const QStringList& command,
                              const QProcessEnvironment& environment) {
    m_autorun = std::make_unique<QProcess>();
    m_autorun->setWorkingDirectory(folder);
    m_autorun->setProcessEnvironment(environment);
    m_autorun->setChildProcessModifier([] { ::setsid(); });
    m_autorun->start(u"/bin/sh"_s, command);
    QVERIFY2(m_autorun->waitForStarted(kTimeoutMs), qPrintable(m_autorun->errorString()));
}

void TestBundle::opensFromAStickWithoutExecuteBits_data() {
    QTest::addColumn<QByteArray>("name");        // the stick's folder
    QTest::addColumn<QString>("platform");       // the caller's QT_QPA_PLATFORM; empty: none
    QTest::addColumn<bool>("elsewhereOnCdpath"); // CDPATH leads to a folder of the same name
    QTest::addColumn<bool>("noexec");            // the medium is mounted noexec
    // The first temporary folder (XDG_RUNTIME_DIR) is mounted noexec.
    QTest::addColumn<bool>("noexecTemporary");

    QTest::newRow("blank and letter")
        << QByteArray("Démo stick") << u"offscreen"_s << false << false << false;
    QTest::newRow("name not UTF-8")
        << QByteArray("stick-\xe9\xff") << QString() << false << false << false;
    QTest::newRow("loader's separators")
        << QByteArray("stick:a;b$LIB$ORIGIN") << QString() << false << false << false;
    QTest::newRow("CDPATH") << QByteArray("stick") << QString() << true << false << false;
    QTest::newRow("noexec medium") << QByteArray("stick") << QString() << false << true << false;
    QTest::newRow("temporary folder refuses programs")
        << QByteArray("stick") << QString() << false << false << true;
}

void TestBundle::opensFromAStickWithoutExecuteBits() {
    QFETCH(QByteArray, name);
    QFETCH(QString, platform);
    QFETCH(bool, elsewhereOnCdpath);
    QFETCH(bool, noexec);
    QFETCH(bool, noexecTemporary);
    QDir(m_records).removeRecursively();
    InstallerProbe probe(m_records);
    m_media = std::make_unique<QTemporaryDir>();
    QVERIFY(m_media->isValid());
    if ((noexec || noexecTemporary) && ::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    const auto mountNoexec = [this](const QString& folder) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"noexec"_s,
                                                u"tavelin-test"_s, folder}),
                 0);
        m_mounts << folder;
    };
    if (noexec)
        mountNoexec(m_media->path());
    // Hidden, so that the shell's */ below finds the stick alone.
    const QString temporary = m_media->filePath(u".runtime"_s);
    if (noexecTemporary)
        mountNoexec(temporary);
    copyStick(m_media->path(), name);
    const QByteArray stick = QFile::encodeName(m_media->path()) + '/' + name;

    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
    // Everything that could lead to the build's own Qt points there: the loader's path, Qt's
    // plugin paths, and a platform that the bundle does not have.
    const QString qtLibraries = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    QProcessEnvironment environment = m_x->environment();
    environment.insert(u"LD_LIBRARY_PATH"_s, qtLibraries);
    environment.insert(u"QT_PLUGIN_PATH"_s, qtPlugins);
    environment.insert(u"QT_QPA_PLATFORM_PLUGIN_PATH"_s, qtPlugins + u"/platforms"_s);
    environment.insert(u"QT_QPA_PLATFORMTHEME"_s, u"the caller's theme"_s);
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    if (noexecTemporary)
        environment.insert(u"XDG_RUNTIME_DIR"_s, temporary);
    // A library that the caller preloads, made for the machine's C library.
    const QString preloaded = m_media->filePath(u"preloaded"_s);
    environment.insert(u"LD_PRELOAD"_s, QStringLiteral(TAVELIN_PRELOAD_RECORDER));
    environment.insert(u"RECORD_PRELOADED_INTO"_s, preloaded);
    QTemporaryDir elsewhere;
    if (elsewhereOnCdpath) {
        QVERIFY(QDir().mkpath(elsewhere.filePath(QString::fromUtf8(name))));
        writeFile(elsewhere.filePath(QString::fromUtf8(name) + u"/arun.txt"_s), "\n");
        environment.insert(u"CDPATH"_s, elsewhere.path());
    }
    // From the folder above, through a relative path that the shell spells in bytes.
    startAutorun(m_media->path(),
                 {u"-c"_s, u"for stick in */; do exec sh \"${stick}autorun.sh\"; done"_s},
                 environment);

    const QRect window = m_x->waitForWindow(kTitle, *m_autorun, kTimeoutMs);
    QVERIFY2(window.isValid(),
             "the menu's window did not map: " + m_autorun->readAllStandardError());

    // autorun.sh waits for the menu: the bundle's loader, running the bundled tavelin in the
    // stick's folder.
    const qint64 pid = child(m_autorun->processId());
    QVERIFY(pid > 0);
    QCOMPARE(linkTarget(u"/proc/%1/cwd"_s.arg(pid).toUtf8()), stick);
    // A folder that refuses programs got what was unpacked there moved on to the next one, and
    // keeps nothing of it.
    if (noexecTemporary) {
        QVERIFY(!linkTarget(u"/proc/%1/exe"_s.arg(pid).toUtf8())
                     .startsWith(QFile::encodeName(temporary)));
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
    // Every shared library in the process, the C library and its loader among them, is the
    // bundle's, unpacked from the stick into a folder of the machine's; nothing is mapped from
    // the stick.
    QStringList fromTheBundle;
    for (const QByteArray& file : mappedFiles(pid)) {
        QVERIFY2(!file.startsWith(stick + '/'), file.constData());
        const QString fileName = QFileInfo(QFile::decodeName(file)).fileName();
        if (!fileName.contains(u".so"_s) && fileName != u"tavelin"_s)
            continue;
        const QString original = findFile(m_unpacked, fileName);
        QVERIFY2(!original.isEmpty() && digest(original) == digest(QFile::decodeName(file)),
                 (file + " is not the bundle's").constData());
        fromTheBundle << fileName;
    }
    for (const QString& library :
         {u"libc.so.6"_s, u"ld-linux-x86-64.so.2"_s, u"libstdc++.so.6"_s, u"libQt6Core.so.6"_s,
          u"libQt6Gui.so.6"_s, u"libQt6Widgets.so.6"_s, u"libQt6XcbQpa.so.6"_s, u"libX11.so.6"_s,
          u"libxcb.so.1"_s, u"libfontconfig.so.1"_s, u"libqxcb.so"_s, u"libqjpeg.so"_s,
          u"tavelin"_s})
        QVERIFY2(fromTheBundle.contains(library), qPrintable(library + u" is not mapped"_s));

    // The menu installs: the picked entry's installer runs in the stick's folder.
    QVERIFY(m_x->movePointer(window.topLeft() + icon(0).center()));
    // INSTALL shows on the black panel once the entry is picked.
    QTRY_VERIFY_WITH_TIMEOUT(!m_x->grab(kInstall.translated(window.topLeft())).isNull() &&
                                 m_x->grab(kInstall.translated(window.topLeft()))
                                         .pixel(kInstall.width() / 2, kInstall.height() / 2) !=
                                     qRgb(0, 0, 0),
                             kTimeoutMs);
    QVERIFY(m_x->movePointer(window.topLeft() + kInstall.center()));
    QVERIFY(m_x->click());
    QTRY_COMPARE_WITH_TIMEOUT(probe.runCount(), 1, kTimeoutMs);
    const ProbeRun run = probe.runs().first();
    QCOMPARE(run.folderBytes, linkTarget(u"/proc/%1/cwd"_s.arg(pid).toUtf8()));
    QCOMPARE(run.arguments, QStringList{u"paint"_s});
    QCOMPARE(m_autorun->state(), QProcess::Running);
    // The installer has the caller's environment, not what autorun.sh made for the menu.
    QFile noted(m_records + u"/environment"_s);
    QVERIFY(noted.open(QIODevice::ReadOnly));
    const QList<QByteArray> installer = noted.readAll().split('\n');
    QVERIFY(installer.contains("QT_QPA_PLATFORMTHEME=the caller's theme"));
    QVERIFY(installer.contains("QT_PLUGIN_PATH=" + QFile::encodeName(qtPlugins)));
    const QByteArray expected = "QT_QPA_PLATFORM=" + platform.toUtf8();
    const auto isPlatform = [](const QByteArray& line) {
        return line.startsWith("QT_QPA_PLATFORM=");
    };
    QCOMPARE(std::count_if(installer.begin(), installer.end(), isPlatform),
             platform.isEmpty() ? 0 : 1);
    if (!platform.isEmpty())
        QVERIFY(installer.contains(expected));
    for (const QByteArray& line : installer)
        QVERIFY2(!line.startsWith("TAVELIN_"), line.constData());
    // The preloaded library reached the caller's tools and the installer, which get the
    // caller's LD_PRELOAD back, and no program on the bundle's loader: neither the unpacker nor
    // the menu.
    QVERIFY(installer.contains("LD_PRELOAD=" TAVELIN_PRELOAD_RECORDER));
    QFile reached(preloaded);
    QVERIFY(reached.open(QIODevice::ReadOnly));
    const QList<QByteArray> programs = reached.readAll().split('\n');
    QVERIFY2(programs.size() > 3, preloaded.toUtf8().constData());
    for (const QByteArray& program : programs)
        QVERIFY2(!program.endsWith("/ld-linux-x86-64.so.2"), program.constData());
}

// Under a Wayland compositor with no X server (weston, headless), the menu runs on Qt's Wayland
// platform, from the bundle.
void TestBundle::opensOnWaylandWithoutX() {
    if (QStandardPaths::findExecutable(u"weston"_s).isEmpty())
        QSKIP("weston is not installed");
    m_media = std::make_unique<QTemporaryDir>();
    copyStick(m_media->path(), "stick");
    const QString runtime = m_media->filePath(u"runtime"_s);
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    QProcess weston;
    weston.setProcessEnvironment(environment);
    weston.start(u"weston"_s, {u"--backend=headless-backend.so"_s, u"--socket=wayland-tavelin"_s,
                               u"--idle-time=0"_s});
    QVERIFY(weston.waitForStarted(kTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + u"/wayland-tavelin"_s), kTimeoutMs);
    environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-tavelin"_s);
    startAutorun(QDir::rootPath(), {m_media->filePath(u"stick/autorun.sh"_s)}, environment);

    // The menu's window needs the desktop shell's protocol, which Qt loads for the first one.
    const auto loaded = [this] {
        QStringList names;
        for (const QByteArray& file : mappedFiles(child(m_autorun->processId())))
            names << QFileInfo(QFile::decodeName(file)).fileName();
        return names;
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded().contains(u"libxdg-shell.so"_s) ||
                                 m_autorun->state() == QProcess::NotRunning,
                             kTimeoutMs);
    QVERIFY2(m_autorun->state() == QProcess::Running, m_autorun->readAllStandardError());
    QVERIFY(loaded().contains(u"libqwayland-generic.so"_s));
    QVERIFY(!loaded().contains(u"libqxcb.so"_s));
    // The window draws its first frame into memory that it shares with the compositor (a memfd,
    // or a deleted file where there is none), and the menu runs on.
    const auto drawn = [&loaded] {
        const QStringList names = loaded();
        return std::any_of(names.begin(), names.end(), [](const QString& name) {
            return name.startsWith(u"memfd:wayland-shm"_s) || name.startsWith(u"wayland-shm-"_s);
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn() || m_autorun->state() == QProcess::NotRunning, kTimeoutMs);
    QCOMPARE(m_autorun->state(), QProcess::Running);
    ::kill(-pid_t(m_autorun->processId()), SIGKILL);
    m_autorun->waitForFinished(kTimeoutMs);
    weston.terminate();
    QVERIFY(weston.waitForFinished(kTimeoutMs));
}

void TestBundle::saysWhyItCannotOpen_data() {
    // A file of the bundle to remove (-name) or spoil (~name), or "cut NAME": that packed file
    // cut short; empty: none. A library that is missing from the bundle comes from the machine,
    // where it is there.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("display");    // an X server
    QTest::addColumn<QString>("machine"); // what uname -m says; empty: this machine's
    // The dialog programs on PATH: xmessage the real one, the others stand-ins that note what
    // they were asked to show.
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("shownBy"); // the one that shows the sentence; empty: none
    QTest::addColumn<QString>("sentence");

    const QString noDesktop = u"The menu needs a desktop to show its window"_s;
    const QString processor = u"made for 64-bit PC processors (x86-64)"_s;
    const QString incomplete = u"The menu's files on this stick or disc are incomplete"_s;
    const QString cannotRun = u"The menu's program cannot run on this computer"_s;
    const QString stopped = u"The menu stopped before it could be used"_s;
    const QString xmessage = u"xmessage"_s;
    const QStringList all{u"notify-send"_s, xmessage, u"kdialog"_s, u"zenity"_s};
    QTest::newRow("no display") << QString() << false << QString() << all << QString() << noDesktop;
    QTest::newRow("another processor")
        << QString() << true << u"aarch64"_s << QStringList() << QString() << processor;
    QTest::newRow("another processor, in a window")
        << QString() << true << u"armv7l"_s << QStringList{xmessage} << xmessage << processor;
    QTest::newRow("no loader") << u"-ld-linux-x86-64.so.2"_s << true << QString()
                               << QStringList{xmessage} << xmessage << incomplete;
    QTest::newRow("bundle cut short") << u"cut tavelin.tar.zst"_s << true << QString()
                                      << QStringList{xmessage} << xmessage << incomplete;
    QTest::newRow("loader's file cut short") << u"cut start.tar.gz"_s << true << QString()
                                             << QStringList{xmessage} << xmessage << incomplete;
    QTest::newRow("no unpacker") << u"-tavelin-unpack"_s << true << QString()
                                 << QStringList{xmessage} << xmessage << incomplete;
    QTest::newRow("spoilt unpacker") << u"~tavelin-unpack"_s << true << QString()
                                     << QStringList{xmessage} << xmessage << incomplete;
    QTest::newRow("spoilt loader") << u"~ld-linux-x86-64.so.2"_s << true << QString()
                                   << QStringList() << QString() << cannotRun;
    QTest::newRow("menu aborts") << u"~libQt6Widgets.so.6"_s << true << QString() << QStringList()
                                 << QString() << stopped;
    QTest::newRow("menu aborts, in a window") << u"~libQt6Widgets.so.6"_s << true << QString()
                                              << QStringList{xmessage} << xmessage << stopped;
    QTest::newRow("zenity first") << QString() << true << u"ppc64le"_s << all << u"zenity"_s
                                  << processor;
    QTest::newRow("kdialog next") << QString() << true << u"ppc64le"_s << all.mid(0, 3)
                                  << u"kdialog"_s << processor;
    QTest::newRow("notify-send last")
        << QString() << true << u"ppc64le"_s << all.mid(0, 1) << u"notify-send"_s << processor;
}

void TestBundle::saysWhyItCannotOpen() {
    QFETCH(QString, damage);
    QFETCH(bool, display);
    QFETCH(QString, machine);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, shownBy);
    QFETCH(QString, sentence);
    m_media = std::make_unique<QTemporaryDir>();
    copyStick(m_media->path(), "stick");
    const QString stick = m_media->filePath(u"stick"_s);
    if (damage.startsWith(u"cut "_s)) {
        QFile pack(packOf(stick, damage.mid(4)));
        QVERIFY(pack.open(QIODevice::ReadWrite));
        QVERIFY(pack.resize(pack.size() / 2));
    } else if (!damage.isEmpty()) {
        // The packed file that holds it packed again with one of its files gone or spoilt.
        QString file;
        QString pack;
        const QString files = m_media->filePath(u"files"_s);
        for (const QString& name : kPacks) {
            QVERIFY(QDir(files).removeRecursively());
            pack = packOf(stick, name);
            QVERIFY(unpack(pack, files));
            file = findFile(files, damage.mid(1));
            if (!file.isEmpty())
                break;
        }
        QVERIFY(!file.isEmpty());
        if (damage.startsWith(u'-'))
            QVERIFY(QFile::remove(file));
        else
            writeFile(file, "not a program\n");
        QCOMPARE(QProcess::execute(u"tar"_s,
                                   {compression(pack), u"-cf"_s, pack, u"-C"_s, files, u"."_s}),
                 0);
        QVERIFY(QDir(files).removeRecursively());
    }
    const QString tools = m_media->filePath(u"tools"_s);
    QStringList programs = kAutorunTools;
    QList<std::pair<QString, QByteArray>> scripts;
    if (!machine.isEmpty()) {
        programs.removeOne(u"uname"_s);
        scripts.append({u"uname"_s, "#!/bin/sh\necho " + machine.toUtf8() + "\n"});
    }
    for (const QString& dialog : dialogs) {
        if (dialog != u"xmessage"_s)
            scripts.append({dialog, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.shown\"\n"});
        else if (QStandardPaths::findExecutable(dialog).isEmpty())
            QSKIP("xmessage is not installed (Debian: x11-utils)");
        else
            programs << dialog;
    }
    makeTools(tools, programs, scripts);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display) {
        m_x = std::make_unique<XSession>();
        QString error;
        QVERIFY2(m_x->start(kScreenSize, &error), qPrintable(error));
        environment = m_x->environment();
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        if (!display || qstrcmp(name, "DISPLAY") != 0)
            environment.remove(QLatin1String(name));
    }
    environment.insert(u"PATH"_s, tools);
    startAutorun(QDir::rootPath(), {stick + u"/autorun.sh"_s}, environment);

    if (shownBy == u"xmessage"_s) {
        // xmessage names its window the old way only (WM_NAME), which xdotool reads.
        const auto shown = [this] {
            QProcess search;
            search.setProcessEnvironment(m_x->environment());
            search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s,
                                        u"^%1$"_s.arg(kCannotOpen)});
            return search.waitForFinished(kTimeoutMs) && search.exitCode() == 0 &&
                   !search.readAllStandardOutput().trimmed().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), kTimeoutMs);
        QCOMPARE(m_autorun->state(), QProcess::Running);
        ::kill(pid_t(child(m_autorun->processId())), SIGTERM);
    }
    QVERIFY(m_autorun->waitForFinished(kTimeoutMs));
    QVERIFY(m_autorun->exitCode() != 0);
    QVERIFY(m_x == nullptr || m_x->visibleWindows(kTitle).isEmpty());
    const QString error = QString::fromUtf8(m_autorun->readAllStandardError());
    QVERIFY2(error.endsWith(u'\n'), qPrintable(error));
    const QStringList lines = error.trimmed().split(u'\n');
    QVERIFY2(lines.last().contains(sentence), qPrintable(error));
    // One sentence, ending with what to do.
    QVERIFY2(lines.last().endsWith(u'.') && lines.last().count(u". "_s) == 0, qPrintable(error));
    if (damage.isEmpty())
        QCOMPARE(lines.size(), 1);
    // The stand-ins that were asked: the one expected, with the same sentence, and no other.
    for (const QString& dialog : dialogs) {
        QFile shown(tools + u'/' + dialog + u".shown"_s);
        QCOMPARE(shown.exists(), dialog == shownBy && dialog != u"xmessage"_s);
        if (shown.exists()) {
            QVERIFY(shown.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(shown.readAll()).contains(lines.last() + u'\n'));
        }
    }
}

void TestBundle::refusesAFolderWithoutMenu() {
    m_media = std::make_unique<QTemporaryDir>();
    QByteArray output;
    bundle({m_media->path()}, 1, &output);
    QVERIFY2(output.contains("has no arun.txt"), output.constData());
    QVERIFY(!QFile::exists(m_media->filePath(u"autorun.sh"_s)));
    QVERIFY(!QFile::exists(m_media->filePath(u".tavelin"_s)));

    writeFile(m_media->filePath(u"autorun.sh"_s), "#!/bin/sh\necho mine\n");
    bundle({u"--no-menu"_s, m_media->path()}, 1, &output);
    QVERIFY2(output.contains("was not written by tavelin-bundle"), output.constData());
    QVERIFY(!QFile::exists(m_media->filePath(u".tavelin"_s)));

    bundle({u"--bogus"_s, m_media->path()}, 2, &output);
    QVERIFY2(output.contains("unknown option --bogus"), output.constData());
}

void TestBundle::bundlesTheFolderNamedExactly() {
    m_media = std::make_unique<QTemporaryDir>();
    const QString named = m_media->filePath(u"stick\n"_s);
    const QString sibling = m_media->filePath(u"stick"_s);
    for (const QString& folder : {named, sibling}) {
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u"/arun.txt"_s, "\n");
    }
    QByteArray output;
    bundle({named}, 0, &output);
    QVERIFY(QFile::exists(named + u"/autorun.sh"_s));
    QVERIFY(!QFile::exists(sibling + u"/autorun.sh"_s));
    QVERIFY(!QFile::exists(sibling + u"/.tavelin"_s));
}

void TestBundle::refusesAnAutorunThatIsNotAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("link to /dev/zero") << u"zero"_s;
}

void TestBundle::refusesAnAutorunThatIsNotAFile() {
    QFETCH(QString, kind);
    m_media = std::make_unique<QTemporaryDir>();
    writeFile(m_media->filePath(u"arun.txt"_s), "\n");
    const QString autorun = m_media->filePath(u"autorun.sh"_s);
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(autorun).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(u"/dev/zero"_s, autorun));
    QByteArray output;
    bundle({m_media->path()}, 1, &output);
    QVERIFY2(output.contains("was not written by tavelin-bundle"), output.constData());
    QVERIFY(!QFile::exists(m_media->filePath(u".tavelin"_s)));
}

// A copy of the bundled stick, bundled again with one of tavelin-bundle's tools replaced by a
// script that interrupts or kills it, or that loses what it writes.
void TestBundle::keepsAWholeBundleWhenInterrupted_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("script"); // run after the real tool, with its arguments
    QTest::addColumn<int>("exitCode");      // of tavelin-bundle
    QTest::addColumn<bool>("whole");        // whether a whole bundle is in use afterwards

    // Each acts once: the first time that it is run.
    const QByteArray once = "[ -e \"$0.done\" ] && exit 0\n: > \"$0.done\"\n";
    QTest::newRow("Ctrl+C at the first removal") << u"rm"_s << once + "kill -INT 0\n"
                                                 << 130 << true;
    QTest::newRow("SIGKILL while copying")
        << u"cp"_s
        << QByteArray("[ $(ls \"$0\".* 2>/dev/null | wc -l) -ge 8 ] && kill -KILL $PPID\n"
                      ": > \"$0.$$\"\n")
        << -1 << true;
    QTest::newRow("renames that lose the contents")
        << u"mv"_s
        << QByteArray("for last; do :; done\n"
                      "if [ -d \"$last\" ]; then find \"$last\" -mindepth 1 -delete; else : > "
                      "\"$last\"; fi\n")
        << 1 << false;
}

void TestBundle::keepsAWholeBundleWhenInterrupted() {
    QFETCH(QString, tool);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(bool, whole);
    m_media = std::make_unique<QTemporaryDir>();
    const QString stick = m_media->filePath(u"stick"_s);
    QCOMPARE(QProcess::execute(u"cp"_s, {u"-R"_s, m_stick, stick}), 0);
    const QStringList bundled = fileList(stick + u"/.tavelin"_s);
    const QStringList entries =
        QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString tools = m_media->filePath(u"tools"_s);
    const QString real = QStandardPaths::findExecutable(tool);
    makeTools(tools, {},
              {{tool, "#!/bin/sh\n" + QFile::encodeName(real) + " \"$@\" || exit\n" + script}});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, tools + u':' + environment.value(u"PATH"_s));
    QProcess broken;
    broken.setProcessEnvironment(environment);
    // A session of its own, as a terminal's Ctrl+C reaches all of the tool's processes at once.
    broken.setChildProcessModifier([] { ::setsid(); });
    broken.start(u"bash"_s, {QStringLiteral(TAVELIN_BUNDLE_TOOL), stick});
    QVERIFY(broken.waitForFinished(600000));
    const QByteArray output = broken.readAllStandardOutput() + broken.readAllStandardError();
    if (exitCode < 0)
        QCOMPARE(broken.exitStatus(), QProcess::CrashExit);
    else
        QVERIFY2(broken.exitStatus() == QProcess::NormalExit && broken.exitCode() == exitCode,
                 output.constData());
    if (!whole)
        QVERIFY2(output.contains("did not come out whole"), output.constData());

    // Whatever was left, the stick still starts a whole bundle: without a display it says so,
    // rather than that its files are missing.
    if (whole) {
        QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            noDisplay.remove(QLatin1String(name));
        QProcess autorun;
        autorun.setProcessEnvironment(noDisplay);
        autorun.start(u"sh"_s, {stick + u"/autorun.sh"_s});
        QVERIFY(autorun.waitForFinished(kTimeoutMs));
        QVERIFY2(autorun.readAllStandardError().contains("needs a desktop"), output.constData());
    }
    // And the next run clears whatever the broken one left.
    QByteArray again;
    bundle({stick}, 0, &again);
    QCOMPARE(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             entries);
    QCOMPARE(fileList(stick + u"/.tavelin"_s), bundled);
}

// Every program and library goes on the stick without its symbols, however the tools' output
// reaches the bundler. readelf writes a large file's sections in several pieces; here its output
// ends in a megabyte of blank lines, so a reader that stops at the first match always cuts it off.
void TestBundle::stripsEveryCopyWhateverItsToolsTiming() {
    m_media = std::make_unique<QTemporaryDir>();
    const QString stick = m_media->filePath(u"stick"_s);
    QCOMPARE(QProcess::execute(u"cp"_s, {u"-R"_s, m_stick, stick}), 0);
    const QString tools = m_media->filePath(u"tools"_s);
    const QString readelf = QStandardPaths::findExecutable(u"readelf"_s);
    makeTools(
        tools, {},
        {{u"readelf"_s, "#!/bin/sh\n" + QFile::encodeName(readelf) +
                            " \"$@\" || exit\nhead -c 1048576 /dev/zero | tr '\\0' '\\n'\n"}});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, tools + u':' + environment.value(u"PATH"_s));
    QByteArray output;
    bundle({stick}, 0, &output, environment);

    // What was copied and stripped is in the packed file.
    const QString unpacked = m_media->filePath(u"unpacked"_s);
    QVERIFY(unpackStick(stick, unpacked));
    QStringList withSymbols;
    QDirIterator it(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile head(file);
        // The pack's list of its members and the like are no programs.
        if (!head.open(QIODevice::ReadOnly) || head.read(4) != "\x7f"
                                                               "ELF")
            continue;
        QProcess sections;
        sections.start(readelf, {u"-S"_s, file});
        QVERIFY(sections.waitForFinished(kTimeoutMs));
        const QByteArray text = sections.readAllStandardOutput();
        QVERIFY2(text.contains("Section Headers"), qPrintable(file));
        if (text.contains(".symtab") || text.contains(".debug_info"))
            withSymbols << file;
    }
    QCOMPARE(withSymbols, QStringList());
    // What the next run makes of the same folder is the same, file for file.
    const QStringList first = fileList(unpacked);
    bundle({stick}, 0, &output);
    const QString again = m_media->filePath(u"again"_s);
    QVERIFY(unpackStick(stick, again));
    QCOMPARE(fileList(again), first);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Without the X tools there is nothing to run on: tell ctest that the test was skipped.
    if (const QStringList missing = XSession::missingTools(); !missing.isEmpty()) {
        std::printf("Skipped: not installed: %s\n", qPrintable(missing.join(u", "_s)));
        return 77;
    }
    // Each run of tavelin-bundle copies and strips some 50 MB, minutes on a busy machine: more
    // than QtTest's five minutes for a test function that runs it twice.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    TestBundle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bundle.moc"
