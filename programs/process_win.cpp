#include "files/systemmessage_win.h"
#include "programs/opening.h"
#include "programs/process.h"
#include "programs/windowsstart.h"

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

// Windows Installer packages are opened the way Explorer opens them, by the system's own
// msiexec, named with its full path so that no msiexec.exe beside the menu is taken instead.
QString msiexec() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return QString::fromWCharArray(folder, int(length)) + QStringLiteral("\\msiexec.exe");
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
    const qsizetype end = windowsProgramEnd(line);
    QString program = line.left(end);
    program.remove(u'"');
    const std::optional<Opening> opening = windowsOpening(program, QDir::currentPath());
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
    const QString line = windowsCommandLine(commandLine, msiexec());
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
        return files::Failure{
            QStringLiteral("program \"%1\" cannot be started: %2")
                .arg(line.left(windowsProgramEnd(line)), files::systemMessage(error))};
    }
    // The new program may bring its window to the front even when it is slow to show one.
    AllowSetForegroundWindow(started.dwProcessId);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return qint64(started.dwProcessId);
}

} // namespace programs
