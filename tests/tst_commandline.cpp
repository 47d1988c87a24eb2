// The command line as read, the search for a menu on mounted media, and the choosers that
// --find-menu shows, worked through their real dialogs.

#include "app/commandline.h"
#include "tests/menufolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Works the modal dialog that `show` opens once it is up, through `answer`.
template <typename Dialog>
QString answerDialog(const std::function<QString()>& show,
                     const std::function<void(Dialog*)>& answer, QString* title) {
    // The answer is queued before show() runs because show() blocks in the modal dialog until it
    // closes; the zero timer fires from the event loop that the dialog spins, so the lambda finds
    // the dialog up. The reference captures stay valid because this function returns only after
    // show() does.
    QTimer::singleShot(0, [&] {
        // QTRY_VERIFY keeps processing events until the dialog is the active modal widget; should
        // it never come, the check fails and returns from the lambda, so answer is not called and
        // the title stays empty.
        QTRY_VERIFY(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        *title = dialog->windowTitle();
        answer(dialog);
    });
    return show();
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    void refusesWrongCommandLines_data();
    void refusesWrongCommandLines();

    void findsFoldersWithAMenu();
    void offersNoFolderOfAnotherUser();
    void choosesTheOnlyMenuWithoutAsking();
    void asksWhichMenuWhenSeveral();
    void cancellingTheChoiceOpensNothing();
    void offersAFolderChooserWhenNoMenuIsFound();

    void entersTheMenuFolder();
    void refusesWhatIsNoFolder();
    void opensAFolderNamedInLatin1();
};

// Each row gives the arguments after the program's name, and the folder and find-menu flag
// expected. The last row shows that `--` ends the options: the `--find-menu` after it is taken as
// the folder's name and the flag stays false.
void TestCommandLine::parses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("findMenu");

    QTest::newRow("nothing") << QStringList{} << QString() << false;
    QTest::newRow("folder") << QStringList{u"/media/stick"_s} << u"/media/stick"_s << false;
    QTest::newRow("folder with blanks and accents")
        << QStringList{u"/media/Démo stick"_s} << u"/media/Démo stick"_s << false;
    QTest::newRow("find-menu") << QStringList{u"--find-menu"_s} << QString() << true;
    QTest::newRow("find-menu and folder")
        << QStringList{u"--find-menu"_s, u"/media/stick"_s} << u"/media/stick"_s << true;
    QTest::newRow("folder after --")
        << QStringList{u"--"_s, u"--find-menu"_s} << u"--find-menu"_s << false;
}

void TestCommandLine::parses() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, findMenu);

    // The program's name is put first, as in argv; every row here is expected to start the menu
    // rather than print help or an error.
    const CommandLine commandLine = parseCommandLine(QStringList{u"tavelin"_s} + arguments);
    QCOMPARE(commandLine.action, CommandLine::Action::Start);
    QCOMPARE(commandLine.folder, folder);
    QCOMPARE(commandLine.findMenu, findMenu);
}

void TestCommandLine::answersHelpAndVersion_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");

    // Actions go into the table as int, so the comparison below converts the parsed action the
    // same way.
    const auto help = int(CommandLine::Action::Help);
    const auto version = int(CommandLine::Action::Version);
    QTest::newRow("--help") << u"--help"_s << help << u"Usage: tavelin [options] [DIR]\n"_s;
    QTest::newRow("-h") << u"-h"_s << help << u"Usage: tavelin [options] [DIR]\n"_s;
    QTest::newRow("--version") << u"--version"_s << version << u"tavelin 1.0\n"_s;
    QTest::newRow("-v") << u"-v"_s << version << u"tavelin 1.0\n"_s;
}

void TestCommandLine::answersHelpAndVersion() {
    QFETCH(QString, argument);
    QFETCH(int, action);
    QFETCH(QString, text);

    const CommandLine commandLine = parseCommandLine({u"tavelin"_s, argument});
    QCOMPARE(int(commandLine.action), action);
    // Only the start is compared, since the help goes on past its usage line; on failure the whole
    // text is printed.
    QVERIFY2(commandLine.text.startsWith(text), qPrintable(commandLine.text));
    // Only the help lists options: it must name --find-menu and must not offer --help-all, which
    // the parser refuses as unknown.
    if (commandLine.action == CommandLine::Action::Help) {
        QVERIFY(commandLine.text.contains(u"--find-menu"_s));
        QVERIFY(!commandLine.text.contains(u"--help-all"_s));
    }
}

void TestCommandLine::refusesWrongCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown option")
        << QStringList{u"--bogus"_s} << u"tavelin: Unknown option '--bogus'."_s;
    // The error names the option without its `=1` value.
    QTest::newRow("unknown option with a value")
        << QStringList{u"--bogus=1"_s} << u"tavelin: Unknown option '--bogus'."_s;
    // Qt's own options, such as -platform, are refused like any other unknown option.
    QTest::newRow("Qt's own option")
        << QStringList{u"-platform"_s, u"xcb"_s} << u"tavelin: Unknown option '-platform'."_s;
    // Two unknown options share one message, and -platform, given twice, is named once.
    QTest::newRow("two of Qt's own options")
        << QStringList{u"-platform"_s, u"xcb"_s, u"-style"_s, u"fusion"_s, u"-platform"_s, u"x"_s}
        << u"tavelin: Unknown options: '-platform', '-style'."_s;
    // Only --help-me is named: -find-menu with a single dash raises no error of its own.
    QTest::newRow("a word after one dash") << QStringList{u"-find-menu"_s, u"--help-me"_s}
                                           << u"tavelin: Unknown option '--help-me'."_s;
    // After `--` both -platform and b are folders, so two folders are given.
    QTest::newRow("after --, a folder")
        << QStringList{u"--"_s, u"-platform"_s, u"b"_s} << u"tavelin: more than one folder given"_s;
    QTest::newRow("help-all") << QStringList{u"--help-all"_s}
                              << u"tavelin: Unknown option '--help-all'."_s;
    QTest::newRow("two folders") << QStringList{u"a"_s, u"b"_s}
                                 << u"tavelin: more than one folder given"_s;
    QTest::newRow("find-menu and two folders") << QStringList{u"--find-menu"_s, u"a"_s, u"b"_s}
                                               << u"tavelin: more than one folder given"_s;
}

void TestCommandLine::refusesWrongCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const CommandLine commandLine = parseCommandLine(QStringList{u"tavelin"_s} + arguments);
    QCOMPARE(commandLine.action, CommandLine::Action::Wrong);
    // The first line of the text is the error and the second the usage line; anything after them
    // is not checked.
    QCOMPARE(commandLine.text.section(u'\n', 0, 0), error);
    QCOMPARE(commandLine.text.section(u'\n', 1, 1), u"Usage: tavelin [options] [DIR]"_s);
}

// Only stick, disc and DISC end up with a single menu file: empty has none, the next holds a
// folder of the menu's name, the deeper one has it only in a subfolder, and two names holds two
// spellings that differ in case.
void TestCommandLine::findsFoldersWithAMenu() {
    QTemporaryDir media;
    const QDir dir(media.path());
    for (const QString& name : {u"stick"_s, u"disc"_s, u"empty"_s, u"folder named like the menu"_s,
                                u"menu deeper down"_s})
        QVERIFY(dir.mkpath(name));
    for (const QString& menu : {u"stick/arun.txt"_s, u"disc/arun.txt"_s}) {
        QFile file(dir.filePath(menu));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // arun.txt made as a folder: the name is there but is no file, so the folder is not offered.
    QVERIFY(dir.mkpath(u"folder named like the menu/arun.txt"_s));
    // As a disc made on Windows names it: read when it is the one name alike.
    QVERIFY(dir.mkpath(u"DISC"_s));
    QFile capitals(dir.filePath(u"DISC/ARUN.TXT"_s));
    QVERIFY(capitals.open(QIODevice::WriteOnly));
    QVERIFY(dir.mkpath(u"two names"_s));
    // Two spellings in one folder leave no single name that matches, so this folder is not offered
    // either.
    for (const QString& menu : {u"two names/ARUN.TXT"_s, u"two names/Arun.txt"_s}) {
        QFile file(dir.filePath(menu));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(dir.mkpath(u"menu deeper down/sub"_s));
    QFile deeper(dir.filePath(u"menu deeper down/sub/arun.txt"_s));
    QVERIFY(deeper.open(QIODevice::WriteOnly));

    QStringList roots;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        roots << dir.filePath(name);
    // stick is given a second time and gone does not exist: the result holds stick once and
    // nothing for gone.
    roots << dir.filePath(u"stick"_s) << dir.filePath(u"gone"_s);
    QCOMPARE(foldersWithMenu(roots), (QStringList{dir.filePath(u"DISC"_s), dir.filePath(u"disc"_s),
                                                  dir.filePath(u"stick"_s)}));
    // The same media, mounted as another user's: none of them is offered.
    QCOMPARE(foldersWithMenu(roots, ::getuid() + 1), QStringList());
}

// A file system that every user may write to, such as /tmp or /run/lock, holds a menu that
// another user put there: it is never offered, even as the only one.
void TestCommandLine::offersNoFolderOfAnotherUser() {
    // Handing a file to another user needs root, so the test is skipped for everyone else.
    if (::getuid() != 0)
        QSKIP("only root can make a folder that belongs to another user");
    QTemporaryDir media;
    QVERIFY(media.isValid());
    const QString shared = media.filePath(u"lock"_s);
    QVERIFY(QDir().mkpath(shared));
    QFile menu(shared + u"/arun.txt"_s);
    QVERIFY(menu.open(QIODevice::WriteOnly));
    menu.close();
    const QByteArray native = QFile::encodeName(shared);
    // The folder and then its menu file go to user and group 65534, and the folder becomes
    // writable by all with the sticky bit, as a shared lock folder is.
    QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(native.constData(), 01777), 0);
    QCOMPARE(::chown(QFile::encodeName(menu.fileName()).constData(), 65534, 65534), 0);

    // Looked for as the running user, root, the folder is refused; asked for as its owner, it is
    // offered.
    QCOMPARE(foldersWithMenu({shared}), QStringList());
    QCOMPARE(foldersWithMenu({shared}, 65534), QStringList{shared});
}

void TestCommandLine::choosesTheOnlyMenuWithoutAsking() {
    // A single candidate is returned as it is, with no dialog left open.
    QCOMPARE(chooseMenuFolder({u"/media/stick"_s}), u"/media/stick"_s);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestCommandLine::asksWhichMenuWhenSeveral() {
    // A folder's name can hold controls that rewrite what is shown: they are shown escaped.
    const QStringList candidates{u"/media/disc"_s, u"/media/rlo\u202eexe.txt"_s,
                                 u"/media/two\nlines\x1b[2J"_s};
    QString title;
    const QString chosen = answerDialog<QInputDialog>(
        [&] { return chooseMenuFolder(candidates); },
        [](QInputDialog* dialog) {
            QCOMPARE(dialog->comboBoxItems(),
                     (QStringList{u"/media/disc"_s, u"/media/rlo\\u202eexe.txt"_s,
                                  u"/media/two\\nlines\\x1b[2J"_s}));
            // The user picks the escaped text as shown, yet the raw path with the real control
            // character is what comes back.
            dialog->setTextValue(u"/media/rlo\\u202eexe.txt"_s);
            dialog->accept();
        },
        &title);
    QCOMPARE(title, u"Tavelin: choose a menu"_s);
    QCOMPARE(chosen, candidates.at(1));
}

void TestCommandLine::cancellingTheChoiceOpensNothing() {
    QString title;
    const QString chosen = answerDialog<QInputDialog>(
        [] {
            return chooseMenuFolder({u"/media/disc"_s, u"/media/stick"_s});
        },
        [](QInputDialog* dialog) { dialog->reject(); }, &title);
    // A non-empty title shows that a dialog did come up; rejecting it yields an empty string,
    // which opens nothing.
    QVERIFY(!title.isEmpty());
    QVERIFY(chosen.isEmpty());
}

void TestCommandLine::offersAFolderChooserWhenNoMenuIsFound() {
    QTemporaryDir folder;
    QString title;
    const QString chosen =
        answerDialog<QFileDialog>([] { return chooseMenuFolder({}); },
                                  [&](QFileDialog* dialog) {
                                      // With no candidate a folder chooser opens, set to pick
                                      // folders only.
                                      QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
                                      dialog->setDirectory(folder.path());
                                      dialog->selectFile(folder.path());
                                      // QFileDialog hides accept(), QDialog's public slot.
                                      static_cast<QDialog*>(dialog)->accept();
                                  },
                                  &title);
    QCOMPARE(title, u"Tavelin: choose the menu's folder"_s);
    // Paths are compared canonical, since the returned path and the temporary one may spell the
    // same folder differently, for example through a symbolic link.
    QCOMPARE(QDir(chosen).canonicalPath(), QDir(folder.path()).canonicalPath());
}

void TestCommandLine::entersTheMenuFolder() {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // enterMenuFolder takes the name as bytes, the form the operating system uses.
    const files::Outcome<void> entered = enterMenuFolder(QFile::encodeName(folder.path()));
    const QString current = QDir::currentPath();
    // The old directory is restored before any check, so a failing check does not leave the
    // process inside a folder that is removed when the test ends.
    QDir::setCurrent(previous);
    QVERIFY2(entered.ok(), qPrintable(entered.reason()));
    // The working directory comes back resolved, hence the canonical comparison.
    QCOMPARE(current, QDir(folder.path()).canonicalPath());
}

void TestCommandLine::refusesWhatIsNoFolder() {
    QTemporaryDir folder;
    const QString file = folder.filePath(u"arun.txt"_s);
    // Opening for writing creates the empty file.
    QFile(file).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    const files::Outcome<void> notFolder = enterMenuFolder(QFile::encodeName(file));
    QVERIFY(!notFolder.ok());
    // A file and a missing name get different reasons, each naming the path as given.
    QCOMPARE(notFolder.reason(), file + u" is not a folder"_s);
    const files::Outcome<void> gone =
        enterMenuFolder(QFile::encodeName(folder.filePath(u"gone"_s)));
    QVERIFY(!gone.ok());
    QCOMPARE(gone.reason(), u"there is no folder "_s + folder.filePath(u"gone"_s));
    // Neither failed attempt moves the working directory.
    QCOMPARE(QDir::currentPath(), previous);
}

// `tavelin DIR` with a folder named in an older encoding (é as the one byte 0xE9), not valid
// UTF-8: the real program enters that very folder, as `cd DIR && tavelin` would.
void TestCommandLine::opensAFolderNamedInLatin1() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString previous = QDir::currentPath();
    // The test runs inside the temporary folder, where the Latin-1 folder is made; the guard puts
    // the old directory back however the test ends.
    QVERIFY(QDir::setCurrent(root.path()));
    const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    const Latin1Folder folder;
    QVERIFY(!folder.path().isEmpty());

    // Started without a display the program ends at once where it opens no window; on the
    // offscreen platform it runs until it is ended.
    QProcess tavelin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    tavelin.setProcessEnvironment(environment);
    // QProcess passes arguments as text; the folder's byte goes through a shell's printf.
    tavelin.setProgram(u"/bin/sh"_s);
    // printf turns `\351` into the single byte, and `exec` replaces the shell with the program, so
    // the process id read below is the program's own.
    tavelin.setArguments(
        {u"-c"_s, u"exec \"$0\" \"$(printf 'caf\\351')\""_s, QStringLiteral(TAVELIN_BINARY)});
    tavelin.start();
    QVERIFY(tavelin.waitForStarted());
    // The kernel's link to the process's working directory shows where it went, in raw bytes.
    const QByteArray cwd = "/proc/" + QByteArray::number(tavelin.processId()) + "/cwd";
    const auto inFolder = [&] {
        char target[4096];
        const ssize_t size = ::readlink(cwd.constData(), target, sizeof target);
        // readlink adds no terminating NUL, so only the size returned is used; the target is
        // compared byte for byte with the folder's name.
        return size > 0 && QByteArray(target, size) == folder.path();
    };
    // Waits up to 10 s, but stops early if the program ends, as it does when it cannot enter the
    // folder.
    QTRY_VERIFY2_WITH_TIMEOUT(inFolder() || tavelin.state() == QProcess::NotRunning,
                              tavelin.readAllStandardError().constData(), 10000);
    // Checked again after the wait, since the wait may have ended because the process stopped.
    const bool entered = inFolder();
    const QByteArray errors = tavelin.readAllStandardError();
    // On the offscreen platform the program never ends by itself, so it is killed and reaped.
    tavelin.kill();
    tavelin.waitForFinished();
    QVERIFY2(entered, errors.constData());
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
