#include "files/systemmessage_win.h"
#include "programs/process.h"
#include "programs/windowsstart.h"

#include <algorithm>
#include <windows.h>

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

} // namespace

files::Outcome<qint64> startCommandLine(const QString& commandLine,
                                        std::function<void(const QuickFailure&)>) {
    // A console installer that fails shows it in the console window Windows gives it.
    if (std::all_of(commandLine.cbegin(), commandLine.cend(), isBlank))
        return files::Failure{QStringLiteral("the command line is empty")};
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
