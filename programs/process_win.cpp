#include "files/systemmessage_win.h"
#include "programs/process.h"

#include <algorithm>
#include <windows.h>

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

} // namespace

files::Outcome<qint64> startCommandLine(const QString& commandLine,
                                        std::function<void(const QuickFailure&)>) {
    // A console installer that fails shows it in the console window Windows gives it.
    if (std::all_of(commandLine.cbegin(), commandLine.cend(), isBlank))
        return files::Failure{QStringLiteral("the command line is empty")};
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
