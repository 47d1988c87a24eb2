#include "files/systemmessage_win.h"
#include "programs/opening.h"
#include "programs/process.h"
#include "programs/watchedprocess.h"
#include "programs/windowsstart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <windows.h>

#include <objbase.h>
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

// What ShellExecuteEx did: ERROR_SUCCESS or why it failed, and the process it started, 0 where
// none did (an application that was running already takes a document over).
struct ShellStart {
    DWORD error = ERROR_SUCCESS;
    DWORD pid = 0;
};

// Starts or opens `file` as Explorer does on a double click: ShellExecuteEx with the default
// verb, in the menu's folder, asking the user's consent first where a program needs
// administrator rights. `mask` adds to the flags.
ShellStart shellExecute(const std::wstring& file, const std::wstring& parameters, ULONG mask = 0) {
    const std::wstring folder = QDir::toNativeSeparators(QDir::currentPath()).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The menu reports a failure in its own words, instead of the shell's dialog; and it learns
    // the process, where one starts, to let it come to the front.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | mask;
    info.lpVerb = nullptr;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info) == 0)
        return {GetLastError(), 0};
    if (info.hProcess == nullptr)
        return {};
    const DWORD pid = GetProcessId(info.hProcess);
    AllowSetForegroundWindow(pid);
    CloseHandle(info.hProcess);
    return {ERROR_SUCCESS, pid};
}

// Opens what the menu names as Explorer opens it. COM, which the shell's handlers may need, is
// set up on the menu's thread by Qt's Windows platform.
files::Outcome<qint64> shellOpen(const Opening& opening, const QString& written) {
    const QString what = QStringLiteral("\"%1\" is %2").arg(written, openingPhrase(opening));
    if (opening.target.contains(QChar(u'\0')))
        return files::Failure{what + QStringLiteral(", whose name holds a NUL character")};
    const ShellStart opened = shellExecute(opening.target.toStdWString(), {});
    if (opened.error != ERROR_SUCCESS) {
        return files::Failure{what + QStringLiteral(", and it cannot be opened: %1")
                                         .arg(files::systemMessage(opened.error))};
    }
    return qint64(opened.pid);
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

// CreateProcess's failure for a program that needs administrator rights where user account
// control is on; MinGW-w64's winerror.h lacks the name that Windows' own headers give it.
constexpr DWORD kElevationRequired = 740;

// Wine never asks for administrator rights, so the Wine checks reach the start that Windows with
// user account control takes for most installers only when told to: TAVELIN_SIMULATE_ELEVATION
// "required" makes every start of a program fail as Windows fails it for a program that needs
// those rights, and "declined" also answers the consent prompt No.
enum class SimulatedElevation { None, Required, Declined };

SimulatedElevation simulatedElevation() {
    const QString simulated = qEnvironmentVariable("TAVELIN_SIMULATE_ELEVATION");
    if (simulated == QLatin1String("required"))
        return SimulatedElevation::Required;
    if (simulated == QLatin1String("declined"))
        return SimulatedElevation::Declined;
    return SimulatedElevation::None;
}

QString cannotStart(const QString& program, DWORD error) {
    return QStringLiteral("program \"%1\" cannot be started: %2")
        .arg(program, files::systemMessage(error));
}

// Starts a program as Explorer does, on a thread of the caller's: returns once the user has
// answered the consent prompt, with ERROR_SUCCESS or why it did not start (ERROR_CANCELLED where
// the user said No).
DWORD startAsExplorerDoes(const std::wstring& program, const std::wstring& parameters) {
    // Shell extensions that the start may go through want COM in a single-threaded apartment;
    // the thread ends after the call, so the call waits for all of the start.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const DWORD error = shellExecute(program, parameters, SEE_MASK_NOASYNC).error;
    if (SUCCEEDED(com))
        CoUninitialize();
    return error;
}

// Starts the command line's program, which CreateProcess refused for needing administrator
// rights, as Explorer starts it: with the same arguments in the same folder, after the consent
// prompt. The prompt waits for the user, so the start runs on a thread of its own while the menu
// goes on; a failure other than the user's No reaches onQuickFailure as a start that failed.
void startElevated(const QString& line, SimulatedElevation simulated,
                   QuickFailureHandler onQuickFailure) {
    const qsizetype end = windowsProgramEnd(line);
    const QString program = line.left(end);
    const bool declined = simulated == SimulatedElevation::Declined;
    auto error = std::make_shared<DWORD>(ERROR_SUCCESS);
    QThread* thread =
        QThread::create([error, declined, file = QString(program).remove(u'"').toStdWString(),
                         parameters = line.mid(end).trimmed().toStdWString()] {
            *error = declined ? ERROR_CANCELLED : startAsExplorerDoes(file, parameters);
        });
    QObject::connect(thread, &QThread::finished, thread,
                     [thread, error, program, onQuickFailure = std::move(onQuickFailure)] {
                         thread->deleteLater();
                         if (*error == ERROR_SUCCESS || *error == ERROR_CANCELLED ||
                             !onQuickFailure)
                             return;
                         QuickFailure failure;
                         failure.notStarted = cannotStart(program, *error);
                         onQuickFailure(failure);
                     });
    thread->start();
}

} // namespace

files::Outcome<qint64> startCommandLine(const QString& commandLine,
                                        std::function<void(const QuickFailure&)> onQuickFailure) {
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
    const SimulatedElevation simulation = simulatedElevation();
    const bool simulated = simulation != SimulatedElevation::None;
    if (simulated ||
        CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                       nullptr, &startup, &started) == 0) {
        const DWORD error = simulated ? kElevationRequired : GetLastError();
        // Where user account control is on, CreateProcess refuses every program that asks for
        // administrator rights, and every 32-bit one without a manifest that Windows takes for
        // an installer by its name: most installers. The shell asks the user and starts them.
        if (error == kElevationRequired) {
            startElevated(line, simulation, std::move(onQuickFailure));
            return qint64(0);
        }
        return files::Failure{cannotStart(line.left(windowsProgramEnd(line)), error)};
    }
    // The new program may bring its window to the front even when it is slow to show one.
    AllowSetForegroundWindow(started.dwProcessId);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return qint64(started.dwProcessId);
}

} // namespace programs
