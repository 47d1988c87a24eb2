#include "check/menucheck.h"

#include "check/windowscommand.h"
#include "files/findfile.h"
#include "files/regularfile.h"
#include "menu/menufile.h"
#include "pictures/picture.h"
#include "programs/installerplan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using menu::MenuField;

namespace check {

int CheckResult::errorCount() const {
    return int(std::count_if(diagnostics.cbegin(), diagnostics.cend(),
                             [](const Diagnostic& d) { return d.severity == Severity::Error; }));
}

int CheckResult::warningCount() const {
    return int(std::count_if(diagnostics.cbegin(), diagnostics.cend(),
                             [](const Diagnostic& d) { return d.severity == Severity::Warning; }));
}

int CheckResult::exitStatus() const {
    if (errorCount() > 0)
        return 2;
    return warningCount() > 0 ? 1 : 0;
}

namespace {

const QString kWindowsMenu = u"arun-windows.txt"_s;
const QString kLinuxMenu = u"arun-linux.txt"_s;

bool existsIn(const QString& folder, const QString& name) {
    return QFileInfo::exists(files::findFile(folder + name));
}

// The file that Windows' menu reads in the folder, given as a path prefix: its own where there is
// one, else arun.txt, as the menu built for Windows finds them.
QString windowsMenuFilePath(const QString& folder) {
    const QString own = files::findFile(folder + kWindowsMenu);
    if (QFileInfo::exists(own) || QFileInfo(own).isSymLink())
        return own;
    return files::findFile(folder + u"arun.txt"_s);
}

} // namespace

QString menuFileFor(const QString& argument, std::optional<System> system) {
    // The file that the menu reads there: the system's own menu file, else arun.txt, or
    // ARUN.TXT when a disc made on Windows has no arun.txt.
    const auto inFolder = [system](const QString& folder) {
        return system == System::Windows ? windowsMenuFilePath(folder) : menu::menuFilePath(folder);
    };
    if (argument.isEmpty())
        return inFolder(QString());
    if (!QFileInfo(argument).isDir())
        return argument;
    return inFolder(argument.endsWith(u'/') ? argument : argument + u'/');
}

Systems systemsFor(const QString& path) {
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (name.compare(kWindowsMenu, Qt::CaseInsensitive) == 0)
        return {false, true};
    const QString folder = file.path() + u'/';
    // tavelin-bundle --windows puts tavelin.exe at the top of the stick, beside the menu.
    if (name.compare(u"arun.txt"_s, Qt::CaseInsensitive) != 0 ||
        !existsIn(folder, u"tavelin.exe"_s))
        return {};
    const Systems readers{!existsIn(folder, kLinuxMenu), !existsIn(folder, kWindowsMenu)};
    // Read by neither, it is checked as it was asked for: as a menu file like any other.
    return readers.onLinux || readers.onWindows ? readers : Systems{};
}

namespace {

QString quote(const QString& text) {
    return u'"' + text + u'"';
}

// Whether count fields on one line, the first of them field number first (1-based), make
// whole entries of four; the first line may carry the default picture in front of them.
bool wholeEntries(int first, int count) {
    return (first == 1 ? count - 1 : count) % 4 == 0;
}

struct Position {
    int line = 0;
    int column = 0;

    auto operator<=>(const Position&) const = default;
};

Position positionOf(const MenuField& field) {
    return {field.line, field.column};
}

// Walks the menu file with the loader's own walk: the first field and its picture, then entry
// after entry until the file ends. Each problem at which the loader stops makes an error here,
// the first of them the one the menu reports; what the loader accepts but an author hardly meant
// makes a warning.
class MenuWalk {
public:
    // The folder is kept as spelt in path: made absolute, a folder whose name is not valid
    // UTF-8 would be turned into text and back, and name another folder.
    MenuWalk(const QString& path, Systems systems)
        : m_path(path)
        , m_folder(QFileInfo(path).path()) {
        m_result.systems = systems;
    }

    CheckResult run();

private:
    void checkField(const MenuField& field);
    void trackLine(const MenuField& field);

    void readDefaultPicture();
    void readEntries();
    bool checkPicture(const Entry& entry);
    void judgeCommand(const Entry& entry, bool listed);
    std::optional<StartWay> checkCommand(const Entry& entry);
    void checkShellWords(const Entry& entry, const programs::Command& command);
    void checkOpening(const Entry& entry, const programs::InstallerPlan& plan);
    bool checkGivenScript(const Entry& entry,
                          const std::optional<programs::InterpreterScript>& given);
    void checkLineEnds(const Entry& entry, const QString& script, const QString& shell);
    void checkCut(const Entry& entry, const MenuField& field, const QString& what);
    void checkWrittenPath(const MenuField& field, const QString& path);
    void reportProblems(const Entry& entry);

    QString resolve(const QString& path) const;
    bool isPicture(const QString& path) const;
    void markShift(const MenuField& field);
    QStringList shiftHint(Position at) const;
    void note(const MenuField& at, const QString& message);
    void warn(const MenuField& at, const QString& message);
    void fail(qsizetype index, const QStringList& hints);

    QString m_path;
    QString m_folder;
    menu::MenuFileReader m_reader;
    menu::EntryWalk m_walk{m_reader};
    qsizetype m_reported = 0; // the walk's problems reported so far
    CheckResult m_result;
    int m_lineFirst = 0;                // number of the current line's first field
    int m_lineCount = 0;                // fields walked on the current line
    std::optional<MenuField> m_lineCut; // the current line's first unquoted field cut at a comma
    std::optional<Position> m_shift;    // the first place where the fields were shifted
};

CheckResult MenuWalk::run() {
    const QString found = files::findFile(m_path);
    if (const files::Outcome<void> opened = m_reader.open(found); !opened.ok()) {
        const menu::Problem problem = menu::cannotOpen(files::openFailure(found, opened.reason()));
        m_result.diagnostics.append(
            {Severity::Error, 0, 0, problem.message + u" (the menu reports Error 300)"_s});
        return m_result;
    }
    if (m_result.systems.onWindows) {
        m_result.diagnostics.append(
            {Severity::Note, 0, 0,
             m_result.systems.both()
                 ? u"command lines are judged as the menus on Linux and on Windows start them: "
                   u"tavelin.exe beside the menu file reads it too"_s
                 : u"command lines are judged as the menu on Windows starts them"_s});
    }
    m_walk.onField = [this](const MenuField& field) {
        checkField(field);
        trackLine(field);
    };
    readDefaultPicture();
    readEntries();
    if (m_result.entries.isEmpty() && m_result.errorCount() == 0) {
        m_result.diagnostics.append({Severity::Warning, 0, 0,
                                     m_walk.fieldCount() == 0
                                         ? u"the menu file is empty"_s
                                         : u"the menu file lists no programs"_s});
    }
    std::stable_sort(m_result.diagnostics.begin(), m_result.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return Position{a.line, a.column} < Position{b.line, b.column};
                     });
    return m_result;
}

void MenuWalk::checkField(const MenuField& field) {
    // A field cut short is reported where it is used: the menu cannot read it at all.
    if (field.tooLong)
        return;
    if (field.unterminatedQuote)
        warn(field, u"no closing double quote: the field ends at the end of the line"_s);
    if (field.trailingAfterQuote)
        warn(field, u"text after the closing double quote is dropped"_s);
    if (field.quoteDropped)
        warn(field, u"a double quote inside an unquoted field is dropped"_s);
    if (field.decodedAsWindows1252) {
        warn(field, u"bytes that are not valid UTF-8 were read as Windows-1252: %1"_s.arg(
                        quote(field.value)));
    }
}

// A comma is how fields are written side by side, so it is only suspect where it leaves a line
// holding something other than whole entries: in a file of one field a line, a name or a
// description with an unquoted comma; in a file of one entry a line, a fifth field.
void MenuWalk::trackLine(const MenuField& field) {
    if (m_lineCount == 0)
        m_lineFirst = m_walk.fieldCount();
    ++m_lineCount;
    if (field.endedAtComma && !field.quoted && !m_lineCut)
        m_lineCut = field;
    if (field.endedAtComma)
        return;
    if (m_lineCut && !wholeEntries(m_lineFirst, m_lineCount)) {
        warn(*m_lineCut, u"an unquoted comma cuts this line into %1 fields, which do not make "
                         u"whole entries of four, so every later field shifts: put a field "
                         u"that holds a comma in double quotes"_s.arg(m_lineCount));
        markShift(*m_lineCut);
    }
    m_lineCount = 0;
    m_lineCut.reset();
}

void MenuWalk::readDefaultPicture() {
    MenuField field;
    if (!m_walk.readDefaultPicture(field))
        return;
    m_result.defaultPicture = field;
    if (field.tooLong) {
        warn(field, u"the default picture field is longer than %1 bytes: the menu skips it and "
                    u"shows no preview"_s.arg(menu::kMaxFieldBytes));
        return;
    }
    checkWrittenPath(field, field.value);
    const files::Outcome<pictures::Picture> preview =
        pictures::loadPicture(files::findFile(resolve(field.value)));
    if (!preview.ok()) {
        warn(field, u"default picture %1 cannot be loaded: %2; the menu skips it and shows no "
                    u"preview"_s.arg(quote(field.value), preview.reason()));
    }
}

void MenuWalk::readEntries() {
    Entry entry;
    for (;;) {
        const bool read = m_walk.readHead(entry);
        reportProblems(entry);
        if (!read)
            return;
        checkCut(entry, entry.name, u"name"_s);
        if (entry.nameIsEmptyLine) {
            warn(entry.name,
                 u"empty line read as the name of entry %1: it shifts every later field by one"_s
                     .arg(entry.number));
            markShift(entry.name);
        }
        if (!entry.picture.tooLong && !checkPicture(entry))
            return;
        const bool complete = m_walk.readTail(entry);
        reportProblems(entry);
        if (!complete) {
            // Where the menu stops only after the command line, it keeps it, and INSTALL starts
            // it: what would happen then is worth telling.
            const bool stoppedHere = m_walk.problems().size() == 1;
            if (stoppedHere && entry.command.line > 0 && !entry.command.tooLong)
                judgeCommand(entry, false);
            return;
        }
        checkCut(entry, entry.description, u"description"_s);
        judgeCommand(entry, true);
        m_result.entries.append(entry);
    }
}

// Reports the problems that the walk found since the last call. Where the file ends inside an
// entry, the fields may have been shifted before it.
void MenuWalk::reportProblems(const Entry& entry) {
    const QList<menu::Problem>& problems = m_walk.problems();
    for (; m_reported < problems.size(); ++m_reported) {
        const bool endsInside = problems.at(m_reported).kind == menu::Problem::Kind::EndsInside;
        fail(m_reported, endsInside ? shiftHint(positionOf(entry.name)) : QStringList());
    }
}

// Returns false when the failure looks like shifted fields: every later entry would then fail
// the same way, so the walk stops instead of repeating it.
bool MenuWalk::checkPicture(const Entry& entry) {
    const MenuField& field = entry.picture;
    checkWrittenPath(field, field.value);
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(files::findFile(resolve(field.value)));
    if (load.ok())
        return true;
    m_walk.pictureFailed(entry, load.reason());
    const qsizetype index = m_reported++;
    QStringList hints;
    if (isPicture(entry.name.value)) {
        hints << u"the name field %1 is a picture, so a field is missing before it"_s.arg(
            quote(entry.name.value));
    } else if (const MenuField* next = m_walk.peek(); next && isPicture(next->value)) {
        hints << u"the next field %1 is a picture, so there is one field too many before it"_s.arg(
            quote(next->value));
    }
    hints << shiftHint(positionOf(field));
    fail(index, hints);
    return hints.isEmpty();
}

// Judges the entry's command line for each system that reads the menu, and keeps how INSTALL
// starts it where the entry is listed. Where both read it, each finding says for which system it
// is.
void MenuWalk::judgeCommand(const Entry& entry, bool listed) {
    const bool tooLong = entry.command.tooLong;
    const auto judge = [&](const QString& system, QList<std::optional<StartWay>>& starts,
                           auto check) {
        const qsizetype from = m_result.diagnostics.size();
        const std::optional<StartWay> start = tooLong ? std::nullopt : check();
        if (listed)
            starts.append(start);
        if (!m_result.systems.both())
            return;
        for (qsizetype i = from; i < m_result.diagnostics.size(); ++i)
            m_result.diagnostics[i].message.prepend(u"on %1: "_s.arg(system));
    };
    if (m_result.systems.onLinux)
        judge(u"Linux"_s, m_result.starts, [&] { return checkCommand(entry); });
    if (m_result.systems.onWindows) {
        judge(u"Windows"_s, m_result.windowsStarts,
              [&] { return checkWindowsCommand(entry, m_folder, m_result.diagnostics); });
    }
}

// The shells that read a CR at the end of a line as part of it; the interpreters of other
// languages take a Windows line end as a line end.
bool keepsCr(const QString& interpreter) {
    static const QStringList shells{u"sh"_s, u"bash"_s, u"dash"_s, u"ksh"_s, u"zsh"_s};
    return shells.contains(QFileInfo(interpreter).fileName());
}

std::optional<StartWay> MenuWalk::checkCommand(const Entry& entry) {
    const MenuField& field = entry.command;
    const QString label = entry.label();
    // The menu starts installers in its own folder, so that is where the plan is made.
    const programs::InstallerPlan plan = programs::planInstaller(field.value, m_folder);
    const programs::Command& command = plan.command;
    if (command.program.isEmpty()) {
        warn(field, u"%1 has an empty command line: INSTALL will report Error 900"_s.arg(label));
        return std::nullopt;
    }
    if (!programs::addressKind(command.program))
        checkWrittenPath(field, command.program);
    checkShellWords(entry, command);
    if (plan.opening) {
        checkOpening(entry, plan);
        if (plan.opening->kind == programs::Opening::Kind::Document && isPicture(field.value)) {
            warn(field, u"the command field of %1 is the picture %2, which INSTALL opens as a "
                        u"document: the fields look shifted"_s.arg(label, quote(field.value)));
        }
        if (plan.ok())
            return StartWay{false, plan.console.reason, plan.opening};
        // The menu is right; the machine that checks it (a server, CI) often has no desktop.
        if (plan.openerMissing) {
            note(field,
                 u"%1: %2: INSTALL reports Error 900 on this machine, and opens it where "
                 u"%3 is installed (xdg-utils)"_s.arg(label, plan.problem, programs::kOpener));
            return std::nullopt;
        }
        warn(field, u"%1: %2: INSTALL will report Error 900"_s.arg(label, plan.problem));
        return std::nullopt;
    }
    // A program without execute permission is no news: nothing on a FAT stick or a disc has
    // it, and the menu starts such a file as the kernel would with it.
    if (plan.ok() && plan.start.ok()) {
        if (!checkGivenScript(entry, plan.script))
            return std::nullopt;
        if (keepsCr(plan.start.interpreter))
            checkLineEnds(entry, plan.found, QFileInfo(plan.start.interpreter).fileName());
        return StartWay{plan.console.terminal, plan.console.reason, std::nullopt};
    }
    QString problem;
    if (!plan.found.isEmpty())
        problem = plan.start.problem;
    else if (!command.program.contains(u'/') && !command.program.contains(u'\\'))
        problem = u"is not found in the menu's folder or on PATH"_s;
    else if (QDir::isRelativePath(command.program))
        problem = u"is not found in the menu's folder"_s;
    else
        problem = u"is not found"_s;
    QStringList parts{
        u"program %1 of %2 %3: %4"_s.arg(quote(command.program), label, problem,
                                         plan.ok() ? u"INSTALL starts it, and it fails at once"_s
                                                   : u"INSTALL will report Error 900"_s)};
    if (isPicture(field.value))
        parts << u"the command field is a picture, so the fields look shifted"_s;
    if (plan.found.isEmpty())
        parts << shiftHint(positionOf(field));
    warn(field, parts.join(u"; "_s));
    return std::nullopt;
}

// No shell reads the command line, so what a shell would have expanded reaches the installer as
// typed: `~/x` is a folder named "~" in the menu's folder, `$HOME` five letters, `*` a star.
void MenuWalk::checkShellWords(const Entry& entry, const programs::Command& command) {
    static const QRegularExpression expanded(u"(^|[=:])~|\\$[A-Za-z_{(]|\\*"_s);
    QStringList words;
    for (const QString& word : QStringList{command.program} + command.arguments) {
        if (expanded.match(word).hasMatch())
            words << quote(word);
    }
    if (words.isEmpty())
        return;
    warn(entry.command,
         u"the command line of %1 passes %2 as typed: no shell starts installers, so ~, $ and * "
         u"are not expanded (write the path out, or have a script do it)"_s.arg(
             entry.label(), words.join(u", "_s)));
}

// What INSTALL opens is meant to be read, but a web page fetched without encryption can be
// changed on its way, and a file named as a program that is none was most likely meant to run.
void MenuWalk::checkOpening(const Entry& entry, const programs::InstallerPlan& plan) {
    const programs::Opening& opening = *plan.opening;
    const QString& written = plan.command.program;
    if (opening.kind == programs::Opening::Kind::WebPage &&
        !written.startsWith(u"https://"_s, Qt::CaseInsensitive)) {
        warn(entry.command,
             u"the web address %1 of %2 is not encrypted (http): anyone on the way "
             u"can read or change the page; write https:// where the site has it"_s.arg(
                 quote(written), entry.label()));
    }
    if (opening.kind != programs::Opening::Kind::Document)
        return;
    const QMimeType named =
        QMimeDatabase().mimeTypeForFile(plan.found, QMimeDatabase::MatchExtension);
    if (named.inherits(u"application/x-executable"_s) ||
        named.inherits(u"application/x-ms-dos-executable"_s) ||
        named.inherits(u"application/x-msi"_s)) {
        warn(
            entry.command,
            u"%1 of %2 is named as a program (%3), but it %4 and has no execute permission: "
            u"INSTALL opens it as a document instead of running it (give a script a #! line)"_s.arg(
                quote(written), entry.label(), named.comment(),
                programs::planProgramStart(plan.found).problem));
    }
}

// An interpreter named in the command line (`sh ./setup.sh`) starts whatever follows it, so
// INSTALL cannot see that the script is missing: the interpreter starts and fails at once.
// Returns false when the script is missing.
bool MenuWalk::checkGivenScript(const Entry& entry,
                                const std::optional<programs::InterpreterScript>& given) {
    if (!given)
        return true;
    // The interpreter opens the path as written, from the menu's folder.
    const QString path = resolve(given->script);
    if (!QFileInfo(path).isFile()) {
        if (!given->certain) {
            // An option before it that this check does not know may have taken it as its word.
            warn(entry.command,
                 u"%1 may be the script that the command line of %2 gives to %3, and it is not "
                 u"found in the menu's folder: if it is, %3 starts and fails at once"_s.arg(
                     quote(given->script), entry.label(), given->interpreter));
            return true;
        }
        m_result.diagnostics.append(
            {Severity::Error, entry.command.line, entry.command.column,
             u"script %1 that the command line of %2 gives to %3 is not found in the menu's "
             u"folder: %3 starts and fails at once"_s.arg(quote(given->script), entry.label(),
                                                          given->interpreter)});
        return false;
    }
    if (given->keepsCr)
        checkLineEnds(entry, path, given->interpreter);
    return true;
}

void MenuWalk::checkLineEnds(const Entry& entry, const QString& script, const QString& shell) {
    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(script);
    if (!opened.ok() || !opened.value()->read(64 * 1024).contains("\r\n"))
        return;
    const QString shown =
        script.startsWith(m_folder + u'/') ? script.mid(m_folder.size() + 1) : script;
    warn(entry.command,
         u"script %1 of %2 has lines that end in CR LF (written on Windows), and %3 reads the CR "
         u"as part of each line: save it with LF line ends"_s.arg(quote(shown), entry.label(),
                                                                  shell));
}

// Paths written on Windows work in the menu, which reads them as Windows would; they are worth
// a note all the same, since other programs do not.
void MenuWalk::checkWrittenPath(const MenuField& field, const QString& path) {
    if (path.contains(u'\\')) {
        note(field, u"backslash in the path %1: the menu reads it as /, as Windows does; / works "
                    u"on both"_s.arg(quote(path)));
    }
    const QString written = resolve(path);
    const QString found = files::findFile(written);
    QString slashed = written;
    slashed.replace(u'\\', u'/');
    if (found != written && found != slashed) {
        const QString folder = m_folder + u'/';
        const QString shown = QDir::isRelativePath(path) && found.startsWith(folder)
                                  ? found.mid(folder.size())
                                  : found;
        note(field,
             u"%1 is found as %2, whose letter case differs"_s.arg(quote(path), quote(shown)));
    }
}

// A name or a description that is too long is cut short and read on; the menu shows its start.
void MenuWalk::checkCut(const Entry& entry, const MenuField& field, const QString& what) {
    if (field.tooLong) {
        warn(field, u"the %1 of entry %2 is longer than %3 bytes: the menu shows its first %3 "
                    u"bytes"_s.arg(what)
                        .arg(entry.number)
                        .arg(menu::kMaxFieldBytes));
    }
}

QString MenuWalk::resolve(const QString& path) const {
    // The menu takes paths as written from its own folder; the empty path is the empty picture.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return m_folder + u'/' + path;
}

bool MenuWalk::isPicture(const QString& path) const {
    return !path.isEmpty() && pictures::loadPicture(files::findFile(resolve(path))).ok();
}

void MenuWalk::markShift(const MenuField& field) {
    if (!m_shift || positionOf(field) < *m_shift)
        m_shift = positionOf(field);
}

QStringList MenuWalk::shiftHint(Position at) const {
    if (!m_shift || !(*m_shift < at))
        return {};
    return {u"the fields were shifted at %1:%2"_s.arg(m_shift->line).arg(m_shift->column)};
}

void MenuWalk::note(const MenuField& at, const QString& message) {
    m_result.diagnostics.append({Severity::Note, at.line, at.column, message});
}

void MenuWalk::warn(const MenuField& at, const QString& message) {
    m_result.diagnostics.append({Severity::Warning, at.line, at.column, message});
}

void MenuWalk::fail(qsizetype index, const QStringList& hints) {
    const menu::Problem& problem = m_walk.problems().at(index);
    QString message = (QStringList{problem.message} << hints).join(u"; "_s);
    // Only the first error stops the menu; the walk goes on past a missing picture so that one
    // run names them all.
    if (index == 0)
        message += u" (the menu stops here: Error 500)"_s;
    m_result.diagnostics.append({Severity::Error, problem.line, problem.column, message});
}

} // namespace

CheckResult checkMenu(const QString& path, Systems systems) {
    return MenuWalk(path, systems).run();
}

CheckResult checkMenu(const QString& path) {
    return checkMenu(path, systemsFor(path));
}

} // namespace check
