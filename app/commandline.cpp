#include "app/commandline.h"

#include "app/startup.h"
#include "files/findfile.h"
#include "files/medium.h"
#include "load/loader.h"
#include "menu/entrywalk.h"
#include "menu/menufile.h"
#include "pictures/freedmemory.h"
#include "pictures/picturecache.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QStorageInfo>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kName = u"tavelin"_s;

void write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Qt names an unknown option without its dashes, and with a single dash it would name each
// letter of a word as an option of its own. The user is told the options as written.
QString unknownOptionsError(const QStringList& arguments, const QStringList& names) {
    QStringList written;
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--"_s)
            break;
        if (!argument.startsWith(u'-'))
            continue;
        const QString option = argument.section(u'=', 0, 0);
        QStringView name = option;
        while (name.startsWith(u'-'))
            name = name.mid(1);
        if (names.contains(name) && !written.contains(option))
            written << option;
    }
    if (written.size() == 1)
        return u"Unknown option '%1'."_s.arg(written.first());
    return u"Unknown options: '%1'."_s.arg(written.join(u"', '"_s));
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    // Read before the application object exists, so that --help and --version answer without a
    // display; the parser then names the program itself in its usage line.
    QCoreApplication::setApplicationName(kName);
    QCoreApplication::setApplicationVersion(u"1.0"_s);
    QCommandLineParser parser;
    // Qt's own options (-platform, -style) are words after one dash, and so are the mistakes
    // people make with ours.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        u"Shows the software menu arun.txt of a folder, USB stick or disc, and starts the\n"
        "installers of the programs it lists."_s);
    // Not addHelpOption(): its --help-all lists Qt's own options, which this parser refuses.
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Displays help on commandline options."_s);
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption findMenu(
        u"find-menu"_s, u"Without DIR: open the menu of the mounted stick or disc that has one, "
                        "asking which when several do, and for a folder when none does."_s);
    parser.addOption(findMenu);
    parser.addPositionalArgument(u"DIR"_s, u"The menu's folder (default: the current directory)."_s,
                                 u"[DIR]"_s);

    CommandLine result;
    // The usage line names the program as its users call it, not by the path it was started as
    // (or "<executable_name>", before the application object exists).
    QString usage = parser.helpText();
    usage.replace(0, usage.indexOf(u" [options]"_s), u"Usage: "_s + kName);
    // parse() rather than process(): process() shows the usage and ends a wrong command line
    // with status 1, and it would need the application object.
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.text = usage;
        return result;
    }
    if (parsed && parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.text = kName + u' ' + QCoreApplication::applicationVersion() + u'\n';
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (!parsed || positional.size() > 1) {
        result.action = CommandLine::Action::Wrong;
        const QString error = parsed ? u"more than one folder given"_s
                              : parser.unknownOptionNames().isEmpty()
                                  ? parser.errorText()
                                  : unknownOptionsError(arguments, parser.unknownOptionNames());
        result.text = kName + u": "_s + error + u'\n' + usage;
        return result;
    }
    result.folder = positional.value(0);
    result.findMenu = parser.isSet(findMenu);
    return result;
}

QStringList mountedRoots() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    }
    return roots;
}

namespace {

QString shownName(const QByteArray& folder) {
    return menu::visible(QFile::decodeName(folder));
}

} // namespace

QStringList foldersWithMenu(const QStringList& roots, files::UserId user) {
    QStringList folders;
    for (const QString& root : roots) {
        const QString folder = root.endsWith(u'/') ? root : root + u'/';
        if (QFileInfo(menu::menuFilePath(folder)).isFile() && files::isUsersMedium(root, user) &&
            !folders.contains(root))
            folders << root;
    }
    folders.sort();
    return folders;
}

QString chooseMenuFolder(const QStringList& candidates, QWidget* parent) {
    if (candidates.size() == 1)
        return candidates.first();
    if (candidates.isEmpty()) {
        return QFileDialog::getExistingDirectory(parent, u"Tavelin: choose the menu's folder"_s,
                                                 QDir::homePath());
    }
    // A folder's name may hold anything but a slash: a right-to-left override would show
    // "rlo\u202eexe.txt" as "rlotxt.exe". The names are shown as the reports show them.
    QStringList shown;
    for (const QString& candidate : candidates)
        shown << menu::visible(candidate);
    bool chosen = false;
    const QString folder = QInputDialog::getItem(parent, u"Tavelin: choose a menu"_s,
                                                 u"Several media have a menu. Open the menu of:"_s,
                                                 shown, 0, false, &chosen);
    return chosen ? candidates.value(shown.indexOf(folder)) : QString();
}

QByteArray givenBytes(int argc, char* argv[], const QString& argument) {
    for (int i = argc - 1; i > 0; --i) {
        if (QString::fromLocal8Bit(argv[i]) == argument)
            return argv[i];
    }
    return QFile::encodeName(argument);
}

files::Outcome<void> isFolder(const QByteArray& folder) {
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return {};
    return files::Failure{::access(folder.constData(), F_OK) == 0
                              ? u"%1 is not a folder"_s.arg(shownName(folder))
                              : u"there is no folder %1"_s.arg(shownName(folder))};
}

files::Outcome<void> enterMenuFolder(const QByteArray& folder) {
    if (const files::Outcome<void> found = isFolder(folder); !found.ok())
        return found;
    // By its bytes: QDir::setCurrent() would take the name as text.
    if (::chdir(folder.constData()) != 0)
        return files::Failure{u"cannot enter the folder %1"_s.arg(shownName(folder))};
    return {};
}

int runTavelin(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        write(stdout, commandLine.text);
        return 0;
    case CommandLine::Action::Wrong:
        write(stderr, commandLine.text);
        return 2;
    case CommandLine::Action::Start:
        break;
    }
    const QByteArray given =
        commandLine.folder.isEmpty() ? QByteArray() : givenBytes(argc, argv, commandLine.folder);
    if (!given.isEmpty()) {
        if (const files::Outcome<void> found = isFolder(given); !found.ok()) {
            write(stderr, kName + u": "_s + found.reason() + u'\n');
            return 2;
        }
    }

    // The pictures start decoding before the application object and the window are built, which
    // takes the main thread a while; only the desktop entry's search has to ask for the folder
    // first.
    pictures::shareHeapBetweenDecoders();
    std::unique_ptr<pictures::PictureCache> ahead;
    if (!commandLine.folder.isEmpty() || !commandLine.findMenu)
        ahead = decodeAhead(commandLine.folder);
    // The folder is entered once the application exists: Qt has found its plugins by then,
    // from where the program was started.
    QApplication app(argc, argv);
    QByteArray folder = given;
    if (folder.isEmpty() && commandLine.findMenu) {
        folder = QFile::encodeName(chooseMenuFolder(foldersWithMenu(mountedRoots())));
        if (folder.isEmpty())
            return 0;
    }
    if (!folder.isEmpty()) {
        if (const files::Outcome<void> entered = enterMenuFolder(folder); !entered.ok()) {
            write(stderr, kName + u": "_s + entered.reason() + u'\n');
            return 2;
        }
    }
    const std::unique_ptr<Form1> window = startTavelin(std::move(ahead));
    return QApplication::exec();
}
