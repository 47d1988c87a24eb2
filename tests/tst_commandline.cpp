// The command line as read, the search for a menu on mounted media, and the choosers that
// --find-menu shows, worked through their real dialogs.

#include "app/commandline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Works the modal dialog that `show` opens once it is up, through `answer`.
template <typename Dialog>
QString answerDialog(const std::function<QString()>& show,
                     const std::function<void(Dialog*)>& answer, QString* title) {
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        *title = dialog->windowTitle();
        answer(dialog);
    });
    return show();
}

} // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    void refusesWrongCommandLines_data();
    void refusesWrongCommandLines();

    void findsFoldersWithAMenu();
    void choosesTheOnlyMenuWithoutAsking();
    void asksWhichMenuWhenSeveral();
    void cancellingTheChoiceOpensNothing();
    void offersAFolderChooserWhenNoMenuIsFound();

    void entersTheMenuFolder();
    void refusesWhatIsNoFolder();
};

void tst_CommandLine::parses_data() {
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

void tst_CommandLine::parses() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, findMenu);

    const CommandLine commandLine = parseCommandLine(QStringList{u"tavelin"_s} + arguments);
    QCOMPARE(commandLine.action, CommandLine::Action::Start);
    QCOMPARE(commandLine.folder, folder);
    QCOMPARE(commandLine.findMenu, findMenu);
}

void tst_CommandLine::answersHelpAndVersion_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");

    const auto help = int(CommandLine::Action::Help);
    const auto version = int(CommandLine::Action::Version);
    QTest::newRow("--help") << u"--help"_s << help << u"Usage: tavelin [options] [DIR]\n"_s;
    QTest::newRow("-h") << u"-h"_s << help << u"Usage: tavelin [options] [DIR]\n"_s;
    QTest::newRow("--version") << u"--version"_s << version << u"tavelin 1.0\n"_s;
    QTest::newRow("-v") << u"-v"_s << version << u"tavelin 1.0\n"_s;
}

void tst_CommandLine::answersHelpAndVersion() {
    QFETCH(QString, argument);
    QFETCH(int, action);
    QFETCH(QString, text);

    const CommandLine commandLine = parseCommandLine({u"tavelin"_s, argument});
    QCOMPARE(int(commandLine.action), action);
    QVERIFY2(commandLine.text.startsWith(text), qPrintable(commandLine.text));
    if (commandLine.action == CommandLine::Action::Help) {
        QVERIFY(commandLine.text.contains(u"--find-menu"_s));
        QVERIFY(!commandLine.text.contains(u"--help-all"_s));
    }
}

void tst_CommandLine::refusesWrongCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown option")
        << QStringList{u"--bogus"_s} << u"tavelin: Unknown option '--bogus'."_s;
    QTest::newRow("unknown option with a value")
        << QStringList{u"--bogus=1"_s} << u"tavelin: Unknown option '--bogus'."_s;
    QTest::newRow("Qt's own option")
        << QStringList{u"-platform"_s, u"xcb"_s} << u"tavelin: Unknown option '-platform'."_s;
    QTest::newRow("two of Qt's own options")
        << QStringList{u"-platform"_s, u"xcb"_s, u"-style"_s, u"fusion"_s, u"-platform"_s, u"x"_s}
        << u"tavelin: Unknown options: '-platform', '-style'."_s;
    QTest::newRow("a word after one dash") << QStringList{u"-find-menu"_s, u"--help-me"_s}
                                           << u"tavelin: Unknown option '--help-me'."_s;
    QTest::newRow("after --, a folder")
        << QStringList{u"--"_s, u"-platform"_s, u"b"_s} << u"tavelin: more than one folder given"_s;
    QTest::newRow("help-all") << QStringList{u"--help-all"_s}
                              << u"tavelin: Unknown option '--help-all'."_s;
    QTest::newRow("two folders") << QStringList{u"a"_s, u"b"_s}
                                 << u"tavelin: more than one folder given"_s;
    QTest::newRow("find-menu and two folders") << QStringList{u"--find-menu"_s, u"a"_s, u"b"_s}
                                               << u"tavelin: more than one folder given"_s;
}

void tst_CommandLine::refusesWrongCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const CommandLine commandLine = parseCommandLine(QStringList{u"tavelin"_s} + arguments);
    QCOMPARE(commandLine.action, CommandLine::Action::Wrong);
    QCOMPARE(commandLine.text.section(u'\n', 0, 0), error);
    QCOMPARE(commandLine.text.section(u'\n', 1, 1), u"Usage: tavelin [options] [DIR]"_s);
}

void tst_CommandLine::findsFoldersWithAMenu() {
    QTemporaryDir media;
    const QDir dir(media.path());
    for (const QString& name : {u"stick"_s, u"disc"_s, u"empty"_s, u"folder named like the menu"_s,
                                u"menu deeper down"_s})
        QVERIFY(dir.mkpath(name));
    for (const QString& menu : {u"stick/arun.txt"_s, u"disc/arun.txt"_s}) {
        QFile file(dir.filePath(menu));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(dir.mkpath(u"folder named like the menu/arun.txt"_s));
    QVERIFY(dir.mkpath(u"menu deeper down/sub"_s));
    QFile deeper(dir.filePath(u"menu deeper down/sub/arun.txt"_s));
    QVERIFY(deeper.open(QIODevice::WriteOnly));

    QStringList roots;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        roots << dir.filePath(name);
    roots << dir.filePath(u"stick"_s) << dir.filePath(u"gone"_s);
    QCOMPARE(foldersWithMenu(roots),
             (QStringList{dir.filePath(u"disc"_s), dir.filePath(u"stick"_s)}));
}

void tst_CommandLine::choosesTheOnlyMenuWithoutAsking() {
    QCOMPARE(chooseMenuFolder({u"/media/stick"_s}), u"/media/stick"_s);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_CommandLine::asksWhichMenuWhenSeveral() {
    const QStringList candidates{u"/media/disc"_s, u"/media/stick"_s};
    QString title;
    const QString chosen = answerDialog<QInputDialog>(
        [&] { return chooseMenuFolder(candidates); },
        [](QInputDialog* dialog) {
            QCOMPARE(dialog->comboBoxItems(), (QStringList{u"/media/disc"_s, u"/media/stick"_s}));
            dialog->setTextValue(u"/media/stick"_s);
            dialog->accept();
        },
        &title);
    QCOMPARE(title, u"Tavelin: choose a menu"_s);
    QCOMPARE(chosen, u"/media/stick"_s);
}

void tst_CommandLine::cancellingTheChoiceOpensNothing() {
    QString title;
    const QString chosen = answerDialog<QInputDialog>(
        [] {
            return chooseMenuFolder({u"/media/disc"_s, u"/media/stick"_s});
        },
        [](QInputDialog* dialog) { dialog->reject(); }, &title);
    QVERIFY(!title.isEmpty());
    QVERIFY(chosen.isEmpty());
}

void tst_CommandLine::offersAFolderChooserWhenNoMenuIsFound() {
    QTemporaryDir folder;
    QString title;
    const QString chosen =
        answerDialog<QFileDialog>([] { return chooseMenuFolder({}); },
                                  [&](QFileDialog* dialog) {
                                      QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
                                      dialog->setDirectory(folder.path());
                                      dialog->selectFile(folder.path());
                                      // QFileDialog hides accept(), QDialog's public slot.
                                      static_cast<QDialog*>(dialog)->accept();
                                  },
                                  &title);
    QCOMPARE(title, u"Tavelin: choose the menu's folder"_s);
    QCOMPARE(QDir(chosen).canonicalPath(), QDir(folder.path()).canonicalPath());
}

void tst_CommandLine::entersTheMenuFolder() {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    const services::Outcome<void> entered = enterMenuFolder(folder.path());
    const QString current = QDir::currentPath();
    QDir::setCurrent(previous);
    QVERIFY2(entered.ok(), qPrintable(entered.reason()));
    QCOMPARE(current, QDir(folder.path()).canonicalPath());
}

void tst_CommandLine::refusesWhatIsNoFolder() {
    QTemporaryDir folder;
    const QString file = folder.filePath(u"arun.txt"_s);
    QFile(file).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    const services::Outcome<void> notFolder = enterMenuFolder(file);
    QVERIFY(!notFolder.ok());
    QCOMPARE(notFolder.reason(), file + u" is not a folder"_s);
    const services::Outcome<void> gone = enterMenuFolder(folder.filePath(u"gone"_s));
    QVERIFY(!gone.ok());
    QCOMPARE(gone.reason(), u"there is no folder "_s + folder.filePath(u"gone"_s));
    QCOMPARE(QDir::currentPath(), previous);
}

QTEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
