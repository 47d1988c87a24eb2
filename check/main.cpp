#include "check/checkreport.h"
#include "check/menucheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void write(FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The argument's bytes as they were given: QCoreApplication::arguments() has turned them into
// text, which cannot hold a name that is not valid UTF-8.
QByteArray givenBytes(int argc, char* argv[], const QString& argument) {
    for (int i = argc - 1; i > 0; --i) {
        if (QFile::decodeName(argv[i]) == argument)
            return argv[i];
    }
    return QFile::encodeName(argument);
}

// Moves into the menu's folder, as the menu itself runs there, and returns the menu file's path
// from it. The folder is named by the bytes given, so one whose name is not valid UTF-8 (an
// older Latin-1 name) is still the folder meant. Where it cannot be entered, the path as given
// is checked and the check reports why.
QString enterMenuFolder(const QByteArray& given, const QString& path,
                        std::optional<check::System> system) {
    struct stat st {};
    const bool isFolder = ::stat(given.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    const qsizetype slash = given.lastIndexOf('/');
    const QByteArray folder = isFolder    ? given
                              : slash < 0 ? QByteArray(".")
                                          : given.left(slash + 1);
    if (::chdir(folder.constData()) != 0)
        return path;
    return isFolder ? check::menuFileFor(QString(), system)
                    : QFile::decodeName(given.mid(slash + 1));
}

} // namespace

int main(int argc, char* argv[]) {
    // Pictures decode without a display, so the checker runs where the menu cannot: over SSH,
    // in CI.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavelin-check"_s);
    QCoreApplication::setApplicationVersion(u"1.0"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Checks a Tavelin menu file and tells what is wrong in it, line by line.\n"
        "Exit status: 0 clean, 1 warnings only, 2 errors (or a wrong command line)."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption json(u"json"_s, u"Write one JSON document instead of lines."_s);
    parser.addOption(json);
    const QCommandLineOption system(
        u"system"_s,
        u"Judge the command lines as the menu on this system starts them: windows or linux "
        "(default: by the file's name, windows for arun-windows.txt, and both for an arun.txt "
        "with tavelin.exe beside it). With a folder, check the file that this system's menu "
        "reads there."_s,
        u"system"_s);
    parser.addOption(system);
    parser.addPositionalArgument(u"menu"_s,
                                 u"The menu file, or a folder that holds arun.txt "
                                 "(default: arun.txt in the current directory)."_s,
                                 u"[DIR|FILE]"_s);

    // parse() rather than process(): process() ends a wrong command line with status 1, which
    // here means "warnings only".
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parsed && parser.isSet(help))
        parser.showHelp();
    if (parsed && parser.isSet(version))
        parser.showVersion();
    const QStringList arguments = parser.positionalArguments();
    const QString systemName = parser.value(system).toLower();
    std::optional<check::System> chosen;
    if (systemName == u"windows"_s)
        chosen = check::System::Windows;
    else if (systemName == u"linux"_s)
        chosen = check::System::Linux;
    const bool systemOk = !parser.isSet(system) || chosen;
    if (!parsed || arguments.size() > 1 || !systemOk) {
        const QString error =
            !parsed ? parser.errorText()
            : !systemOk
                ? u"unknown system \"%1\": give windows or linux"_s.arg(parser.value(system))
                : u"more than one menu file given"_s;
        write(stderr, u"tavelin-check: %1\nTry 'tavelin-check --help'.\n"_s.arg(error).toUtf8());
        return 2;
    }

    // A picture that cannot be decoded is reported as such; anything else that fails for want
    // of memory ends the check with an error of its own instead of an abort.
    try {
        const QString path = check::menuFileFor(arguments.value(0), chosen);
        const QString local =
            arguments.value(0).isEmpty()
                ? path
                : enterMenuFolder(givenBytes(argc, argv, arguments.first()), path, chosen);
        const check::Systems systems = !chosen ? check::systemsFor(local)
                                               : check::Systems{*chosen == check::System::Linux,
                                                                *chosen == check::System::Windows};
        const check::CheckResult result = check::checkMenu(local, systems);
        if (parser.isSet(json))
            write(stdout, check::reportJson(result, path).toJson(QJsonDocument::Indented));
        else
            write(stdout, (check::reportLines(result, path).join(u'\n') + u'\n').toUtf8());
        return result.exitStatus();
    } catch (const std::bad_alloc&) {
        write(stderr, "tavelin-check: out of memory\n");
    } catch (const std::exception& e) {
        write(stderr, "tavelin-check: " + QByteArray(e.what()) + '\n');
    }
    return 2;
}
