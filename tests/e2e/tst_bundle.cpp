// A menu folder made by tavelin-bundle, as a stick gets it: every execute bit gone, opened with
// "sh autorun.sh" from another folder, under an X server of its own, in an environment that
// points Qt and the loader at the build's own Qt. The menu must show, load its pictures and
// start an installer in its folder, with no Qt library or plugin but the bundle's in the process.

#include "../installerprobe.h"
#include "tests/e2e/xsession.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;
const QString kTitle = u"Tavelin v1.0"_s;
// The first icon and INSTALL, from the top-left corner of the window's client area.
constexpr QPoint kFirstIcon(30, 53);
constexpr QRect kInstall(562, 490, 57, 17);

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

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

// The files that a process has mapped, each once.
QStringList mappedFiles(qint64 pid) {
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        const QString file = slash < 0 ? QString() : QString::fromUtf8(line.mid(slash));
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    return files;
}

// The command line that runs a command with the build's Qt libraries and plugins out of sight,
// in a mount namespace; empty when this machine does not allow one.
QStringList hiddenQtCommand(const QString& libraries, const QString& plugins) {
    QStringList unshare{u"unshare"_s, u"--mount"_s};
    if (::geteuid() != 0)
        unshare << u"--map-root-user"_s;
    if (QProcess::execute(unshare.first(), unshare.mid(1) + QStringList{u"true"_s}) != 0)
        return {};
    const QString script =
        u"for library in \"$0\"/libQt6*.so.6; do mount --bind /dev/null \"$library\"; done && "
        "mount -t tmpfs tmpfs \"$1\" && shift && exec \"$@\""_s;
    return unshare + QStringList{u"sh"_s, u"-c"_s, script, libraries, plugins};
}

} // namespace

class tst_Bundle : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void opensFromAStickWithoutExecuteBits();
    void refusesAFolderWithoutMenu();

private:
    void bundle(const QStringList& arguments, int exitCode, QByteArray* output);

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_media;
    std::unique_ptr<QProcess> m_autorun;
};

void tst_Bundle::cleanup() {
    if (m_autorun) {
        m_autorun->kill();
        m_autorun->waitForFinished(kTimeoutMs);
        m_autorun.reset();
    }
    m_x.reset();
    m_media.reset();
}

void tst_Bundle::bundle(const QStringList& arguments, int exitCode, QByteArray* output) {
    QProcess tool;
    tool.start(u"bash"_s, QStringList{QStringLiteral(TAVELIN_BUNDLE_TOOL)} + arguments);
    QVERIFY(tool.waitForFinished(60000));
    *output = tool.readAllStandardOutput() + tool.readAllStandardError();
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == exitCode,
             output->constData());
}

void tst_Bundle::opensFromAStickWithoutExecuteBits() {
    m_media = std::make_unique<QTemporaryDir>();
    QVERIFY(m_media->isValid());
    const QString stick = m_media->filePath(u"Démo stick"_s);
    QVERIFY(QDir().mkpath(stick + u"/pictures"_s));
    writePicture(stick + u"/welcome.jpg"_s, qRgb(120, 110, 100), "JPEG");
    writePicture(stick + u"/pictures/paint.png"_s, qRgb(200, 40, 40), "PNG");
    writePicture(stick + u"/pictures/notes.jpg"_s, qRgb(40, 40, 200), "JPEG");
    // The installer is a script without execute permission, so the menu starts its interpreter.
    const QString records = m_media->filePath(u"records"_s);
    InstallerProbe probe(records);
    probe.install(stick + u"/setup.sh"_s, false);
    writeFile(stick + u"/arun.txt"_s, "welcome.jpg\r\n"
                                      "Paint\r\npictures/paint.png\r\nsh ./setup.sh paint\r\n"
                                      "\"Paints\"\r\n"
                                      "Notes\r\npictures/notes.jpg\r\nsh ./setup.sh notes\r\n"
                                      "\"Takes notes\"\r\n");

    QByteArray output;
    bundle({stick}, 0, &output);
    QVERIFY2(output.contains("tavelin-bundle: wrote "), output.constData());
    QVERIFY(QFile::exists(stick + u"/autorun.sh"_s));
    QVERIFY(QFile::exists(stick + u"/.tavelin/tavelin"_s));
    // A second run replaces the bundle in place.
    bundle({stick}, 0, &output);
    QCOMPARE(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u".tavelin"_s, u"arun.txt"_s, u"autorun.sh"_s, u"pictures"_s,
                          u"setup.sh"_s, u"welcome.jpg"_s}));

    removeExecuteBits(stick);
    QCOMPARE(executables(stick), QStringList());

    m_x = std::make_unique<XSession>();
    QString error;
    QVERIFY2(m_x->start({1024, 768}, &error), qPrintable(error));
    // Everything that could lead to the build's own Qt points there: the loader's path, Qt's
    // plugin paths, and a platform that the bundle does not have.
    const QString qtLibraries = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    QProcessEnvironment environment = m_x->environment();
    environment.insert(u"LD_LIBRARY_PATH"_s, qtLibraries);
    environment.insert(u"QT_PLUGIN_PATH"_s, qtPlugins);
    environment.insert(u"QT_QPA_PLATFORM_PLUGIN_PATH"_s, qtPlugins + u"/platforms"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    m_autorun = std::make_unique<QProcess>();
    m_autorun->setWorkingDirectory(m_media->path());
    m_autorun->setProcessEnvironment(environment);
    m_autorun->setProcessChannelMode(QProcess::ForwardedChannels);
    // Where the kernel lets us, the build's Qt libraries and plugins are hidden from the process
    // outright: a mount namespace of its own, with an empty file over each library and an empty
    // folder over the plugins. Elsewhere the mapped files below are the proof.
    const QStringList hidden = hiddenQtCommand(qtLibraries, qtPlugins);
    if (hidden.isEmpty())
        qInfo("No mount namespace here: the build's Qt stays in place");
    m_autorun->start(hidden.isEmpty() ? u"sh"_s : hidden.first(),
                     hidden.mid(1) + QStringList{u"sh"_s, stick + u"/autorun.sh"_s});
    QVERIFY2(m_autorun->waitForStarted(kTimeoutMs), qPrintable(m_autorun->errorString()));

    QRect window;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<quint64> windows = m_x->visibleWindows(kTitle);
            window = windows.size() == 1 ? m_x->geometry(windows.first()) : QRect();
            return window.isValid() || m_autorun->state() == QProcess::NotRunning;
        },
        kTimeoutMs));
    QVERIFY2(window.isValid(), "the menu's window did not map");

    // The shell has become the loader, which runs the bundled tavelin in the stick's folder.
    const qint64 pid = m_autorun->processId();
    QCOMPARE(QFileInfo(u"/proc/%1/cwd"_s.arg(pid)).canonicalFilePath(),
             QFileInfo(stick).canonicalFilePath());
    const QString bundled = QFileInfo(stick).canonicalFilePath() + u"/.tavelin/"_s;
    QStringList qt;
    for (const QString& file : mappedFiles(pid)) {
        if (file.contains(u"libQt6"_s) || file.contains(u"/plugin"_s))
            qt << file;
    }
    for (const QString& file : qt)
        QVERIFY2(file.startsWith(bundled), qPrintable(file + u" is not the bundle's"_s));
    for (const QString& library :
         {u"lib/libQt6Core.so.6"_s, u"lib/libQt6Gui.so.6"_s, u"lib/libQt6Widgets.so.6"_s,
          u"lib/libQt6XcbQpa.so.6"_s, u"plugin/platforms/libqxcb.so"_s,
          u"plugin/imageformats/libqjpeg.so"_s, u"tavelin"_s})
        QVERIFY2(qt.contains(bundled + library) || mappedFiles(pid).contains(bundled + library),
                 qPrintable(library + u" is not mapped from the bundle"_s));

    // The menu installs: the picked entry's installer runs in the stick's folder.
    QVERIFY(m_x->movePointer(window.topLeft() + kFirstIcon));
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
    QCOMPARE(run.folder, QFileInfo(stick).canonicalFilePath());
    QCOMPARE(run.arguments, QStringList{u"paint"_s});
    QCOMPARE(m_autorun->state(), QProcess::Running);
}

void tst_Bundle::refusesAFolderWithoutMenu() {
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

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Without the X tools there is nothing to run on: tell ctest that the test was skipped.
    if (const QStringList missing = XSession::missingTools(); !missing.isEmpty()) {
        std::printf("Skipped: not installed: %s\n", qPrintable(missing.join(u", "_s)));
        return 77;
    }
    tst_Bundle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bundle.moc"
