// Plans the start of an installer file of arbitrary bytes, with the execute permission and
// without, and as the menu on Windows would start it, and checks what must hold for any file:
// the plan ends (a file that names itself as its interpreter included), and it either refuses
// with a reason or names what to execute. The sanitizers and libFuzzer's time and memory limits
// catch a reading that is not bounded.

#include "programs/installerplan.h"
#include "programs/windowsstart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_installerplan: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder for the whole run: the plan reads the file by a path from the current folder,
    // as the menu reads it from its own.
    static QTemporaryDir folder;
    static const bool entered = folder.isValid() && QDir::setCurrent(folder.path());
    if (!entered)
        fail("cannot enter a folder of its own");
    for (const bool executable : {true, false}) {
        QFile file(QStringLiteral("installer"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fail("cannot write the installer");
        file.close();
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        file.setPermissions(permissions);

        const programs::InstallerPlan plan =
            programs::planInstaller(QStringLiteral("./installer --quiet"), QStringLiteral("."));
        if (plan.found.isEmpty())
            fail("the installer is not found");
        if (!plan.ok() && plan.problem.isEmpty())
            fail("a refusal without a reason");
        if (plan.ok() && plan.started().program.isEmpty())
            fail("nothing to execute");
        if (plan.ok() && plan.started().arguments.constLast() != QLatin1String("--quiet"))
            fail("the command line's own words are lost");
        if (plan.ok() && plan.console.reason.isEmpty())
            fail("no reason for the terminal's choice");
    }

    // Windows looks for the name with .exe added, and starts a program by its PE header.
    if (!QFile::exists(QStringLiteral("installer.exe")) &&
        !QFile::link(QStringLiteral("installer"), QStringLiteral("installer.exe")))
        fail("cannot name the installer for Windows");
    const programs::WindowsStart windows =
        programs::planWindowsStart(QStringLiteral("installer --quiet"), QStringLiteral("."));
    if (windows.found.isEmpty())
        fail("Windows' installer is not found");
    if (windows.ok() != windows.image.program)
        fail("a Windows program refused, or another file started");
    if (!windows.ok() && windows.problem.isEmpty())
        fail("a refusal on Windows without a reason");
    return 0;
}
