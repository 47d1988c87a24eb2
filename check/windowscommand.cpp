/*
 * Judges an entry's command line the way the menu on Windows would start it. planWindowsStart
 * turns the command and the menu's folder into a plan, and checkWindowsCommand turns that plan
 * into diagnostics placed at the command field. Each problem that stops the start returns at once
 * with no StartWay. A startable plan goes to startWay, which tells whether INSTALL gives it a
 * console window, and why.
 */
#include "check/windowscommand.h"

#include "programs/windowsstart.h"

using namespace Qt::StringLiterals;
using menu::MenuField;
using programs::WindowsStart;

namespace check {

namespace {

QString quote(const QString& text) {
    return u'"' + text + u'"';
}

// An opening wins over any runner. Batch files get a console window and packages do not. A plain
// program gets one only when its image is a console program.
std::optional<StartWay> startWay(const WindowsStart& plan) {
    if (plan.opening)
        return StartWay{false, u"Explorer's way of opening it"_s, plan.opening};
    switch (plan.runner) {
    case WindowsStart::Runner::CommandInterpreter:
        return StartWay{true, u"it is a batch file, which cmd.exe /c runs"_s, std::nullopt};
    case WindowsStart::Runner::Msiexec:
        return StartWay{false, u"it is a Windows Installer package, which msiexec /i opens"_s,
                        std::nullopt};
    case WindowsStart::Runner::Program:
        break;
    }
    return plan.image.console ? StartWay{true, u"it is a console program"_s, std::nullopt}
                              : StartWay{false, u"it is a Windows program"_s, std::nullopt};
}

} // namespace

std::optional<StartWay> checkWindowsCommand(const Entry& entry, const QString& folder,
                                            QList<Diagnostic>& diagnostics) {
    const MenuField& field = entry.command;
    const QString label = entry.label();
    const auto add = [&](Severity severity, const QString& message) {
        diagnostics.append({severity, field.line, field.column, message});
    };
    // Every diagnostic below points at the command field's line and column, not at the entry's
    // first field.
    const WindowsStart plan = programs::planWindowsStart(field.value, folder);
    if (plan.program.isEmpty()) {
        add(Severity::Warning,
            u"%1 has an empty command line: INSTALL will report Error 900"_s.arg(label));
        return std::nullopt;
    }
    // A file opened in Explorer's way skips the program checks below; only whether the plan is ok
    // decides.
    if (plan.opening) {
        if (!plan.ok()) {
            add(Severity::Warning, u"%1 %2 %3: INSTALL will report Error 900"_s.arg(
                                       label, quote(plan.program), plan.problem));
            return std::nullopt;
        }
        return startWay(plan);
    }
    const bool package = plan.runner == WindowsStart::Runner::Msiexec;
    // Builds the phrase that later messages share. For example, with plan.program "setup" and
    // plan.sought "setup.exe", it reads: program "setup" (Windows looks for "setup.exe") of the
    // label.
    QString named = u"%1 %2"_s.arg(package ? u"package"_s : u"program"_s, quote(plan.program));
    if (plan.sought != plan.program)
        named += u" (Windows looks for %1)"_s.arg(quote(plan.sought));
    named += u" of "_s + label;

    // Where the file cannot be inspected, only a note is given and nothing is returned, so the
    // checks below never judge a file they could not see.
    if (plan.unseen != WindowsStart::Unseen::Nowhere) {
        add(Severity::Note,
            plan.unseen == WindowsStart::Unseen::SearchedFolders
                ? u"%1 is not found in the menu's folder: Windows looks on in the folder of "
                  u"tavelin.exe, its system folders and PATH, which cannot be checked here; if it "
                  u"is not there either, INSTALL will report Error 900"_s.arg(named)
                : u"%1 lies outside the menu's folder, where this check cannot look"_s.arg(named));
        return std::nullopt;
    }
    // For a package the failure is put as msiexec being unable to open it, since INSTALL does
    // start msiexec. meant then adds a suggestion when it holds an extension, or an explanation
    // when it holds none.
    if (!plan.ok()) {
        QString message = u"%1 %2: %3"_s.arg(named, plan.problem,
                                             package ? u"INSTALL starts msiexec, which cannot "
                                                       u"open it"_s
                                                     : u"INSTALL will report Error 900"_s);
        if (plan.meant.contains(u'.')) {
            message += u"; Windows adds only .exe to a name without an extension: write %1"_s.arg(
                quote(plan.meant));
        } else if (!plan.meant.isEmpty()) {
            message += u"; Windows adds .exe to a name without an extension, so it never starts "
                       u"the file %1"_s.arg(quote(plan.meant));
        }
        add(Severity::Warning, message);
        return std::nullopt;
    }
    // This warning, like the blank note below, still lets the start way be returned.
    if (!plan.image.otherMachine.isEmpty()) {
        add(Severity::Warning,
            u"%1 is a Windows program for %2, which only Windows on ARM starts: on a PC INSTALL "
            u"will report Error 900"_s.arg(named, plan.image.otherMachine));
    }
    if (plan.program.contains(u' ') || plan.program.contains(u'\t')) {
        add(Severity::Note,
            u"Windows finds the program of %1 as %2, across its blanks, since it tries each "
            u"blank in turn as the program's end: Linux ends it at the first"_s.arg(
                label, quote(plan.program)));
    }
    return startWay(plan);
}

} // namespace check
