#include "files/systemmessage_win.h"
#include "programs/opening.h"
#include "programs/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <windows.h>

#include <shellapi.h>

namespace programs {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Where CreateProcess's own reading of a command line ends the program's name: at the closing
// quote of a quoted name, else at the first blank.
qsizetype programEnd(const QString& commandLine) {
    if (commandLine.startsWith(u'"')) {
        const qsizetype quote = commandLine.indexOf(u'"', 1);
        return quote < 0 ? commandLine.size() : quote + 1;
    }
    qsizetype end = 0;
    while (end < commandLine.size() && !isBlank(commandLine.at(end)))
        ++end;
    return end;
}

// Windows Installer packages are opened the way Explorer opens them, by the system's own
// msiexec, named with its full path so that no msiexec.exe beside the menu is taken instead.
QString msiexec() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return QString::fromWCharArray(folder, int(length)) + QStringLiteral("\\msiexec.exe");
}

// The command line as CreateProcess is given it: the menu's own, with the program's name spelt
// with `\`, and an installer package handed to msiexec.
QString windowsCommandLine(const QString& commandLine) {
    QString line = commandLine;
    const qsizetype end = programEnd(line);
    // A menu that works on both systems writes `/`. Windows takes it in paths, but CreateProcess's
    // search for the program is documented for `\` only, and an installer may read its own name
    // to find the files beside it: the name is spelt the Windows way. Its arguments are left as
    // they are.
    QString program = line.left(end);
    program.replace(u'/', u'\\');
    line.replace(0, end, program);
    QString name = program;
    name.remove(u'"');
    if (name.endsWith(QStringLiteral(".msi"), Qt::CaseInsensitive))
        return u'"' + msiexec() + QStringLiteral("\" /i ") + line;
    return line;
}

// Whether Windows runs a file of that name as a program: CreateProcess starts .exe and .com
// files and, through the command interpreter, .bat and .cmd files; a Windows Installer package
// goes to msiexec.
bool hasProgramSuffix(const QString& path) {
    static const QStringList suffixes{QStringLiteral("exe"), QStringLiteral("com"),
                                      QStringLiteral("bat"), QStringLiteral("cmd"),
                                      QStringLiteral("msi")};
    return suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

// A Windows program under another name, which CreateProcess starts all the same.
bool isWindowsProgram(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

// What Explorer would open rather than run: the command line's program when it is a web or mail
// address, a folder, or a file in the menu's folder that is no program by its name or its
// content. The address as written, or the absolute path with `\`; none when CreateProcess is to
// start the line.
std::optional<Opening> openingOf(const QString& program) {
    if (program.isEmpty())
        return std::nullopt;
    if (const std::optional<Opening::Kind> address = addressKind(program))
        return Opening{*address, program, {}};
    // Relative paths are read from the menu's folder, the current directory; Windows itself
    // takes `/` and any letter case.
    const QFileInfo file(QDir::current(), program);
    const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(file.absoluteFilePath()));
    if (file.isDir())
        return Opening{Opening::Kind::Folder, absolute, {}};
    if (file.isFile() && !hasProgramSuffix(program) && !isWindowsProgram(file.filePath()))
        return Opening{Opening::Kind::Document, absolute, {}};
    return std::nullopt;
}

// Opens what the menu names as Explorer opens it on a double click: ShellExecuteEx with the
// file type's default verb, in the menu's folder. COM, which the shell's handlers may need, is
// set up on the menu's thread by Qt's Windows platform.
files::Outcome<qint64> shellOpen(const Opening& opening, const QString& written) {
    const QString what = QStringLiteral("\"%1\" is %2").arg(written, openingPhrase(opening));
    if (opening.target.contains(QChar(u'\0')))
        return files::Failure{what + QStringLiteral(", whose name holds a NUL character")};
    const std::wstring target = opening.target.toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(QDir::currentPath()).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The menu reports a failure in its own words, instead of the shell's dialog; and it learns
    // the process, where one starts, to let it come to the front.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = nullptr;
    info.lpFile = target.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info) == 0) {
        const DWORD error = GetLastError();
        return files::Failure{
            what +
            QStringLiteral(", and it cannot be opened: %1").arg(files::systemMessage(error))};
    }
    // An application that was running already takes the file over: no process starts.
    if (info.hProcess == nullptr)
        return qint64(0);
    const DWORD pid = GetProcessId(info.hProcess);
    AllowSetForegroundWindow(pid);
    CloseHandle(info.hProcess);
    return qint64(pid);
}

// Opens what the command line names when Explorer would open it rather than run it; none when
// it is to be started as a program.
std::optional<files::Outcome<qint64>> openInstead(const QString& commandLine) {
    const qsizetype start =
        std::find_if_not(commandLine.cbegin(), commandLine.cend(), isBlank) - commandLine.cbegin();
    const QString line = commandLine.mid(start);
    const qsizetype end = programEnd(line);
    QString program = line.left(end);
    program.remove(u'"');
    const std::optional<Opening> opening = openingOf(program);
    if (!opening)
        return std::nullopt;
    // A document, a folder or an address takes no arguments, as on Linux.
    const QString rest = line.mid(end).trimmed();
    if (!rest.isEmpty()) {
        return files::Outcome<qint64>(files::Failure{
            QStringLiteral("\"%1\" is %2, which is opened, not run, and takes no arguments "
                           "(\"%3\")")
                .arg(program, openingPhrase(*opening), rest)});
    }
    return shellOpen(*opening, program);
}

} // namespace

files::Outcome<qint64> startCommandLine(const QString& commandLine,
                                        std::function<void(const QuickFailure&)>) {
    // A console installer that fails shows it in the console window Windows gives it.
    if (std::all_of(commandLine.cbegin(), commandLine.cend(), isBlank))
        return files::Failure{QStringLiteral("the command line is empty")};
    if (std::optional<files::Outcome<qint64>> opened = openInstead(commandLine))
        return *std::move(opened);
    const QString line = windowsCommandLine(commandLine);
    if (line.contains(QChar(u'\0')))
        return files::Failure{QStringLiteral("the command line holds a NUL character")};
    // CreateProcess writes into the line it is given.
    std::wstring buffer = line.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // No handle of the menu's is inherited; a console program gets a console window of its own;
    // the installer runs in the menu's folder, the current directory.
    if (CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                       nullptr, &startup, &started) == 0) {
        const DWORD error = GetLastError();
        return files::Failure{QStringLiteral("program \"%1\" cannot be started: %2")
                                  .arg(line.left(programEnd(line)), files::systemMessage(error))};
    }
    // The new program may bring its window to the front even when it is slow to show one.
    AllowSetForegroundWindow(started.dwProcessId);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return qint64(started.dwProcessId);
}

} // namespace programs
