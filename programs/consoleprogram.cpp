#include "programs/consoleprogram.h"
#include "files/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <elf.h>
#include <link.h>

namespace services {

namespace {

struct Interpreter {
    const char* name;
    QStringList codeOptions; // options that give the code on the command line
    bool keepsCr = false;
};

const QList<Interpreter>& interpreters() {
    static const QList<Interpreter> known{
        {"sh", {"-c"}, true},
        {"bash", {"-c"}, true},
        {"dash", {"-c"}, true},
        {"ksh", {"-c"}, true},
        {"zsh", {"-c"}, true},
        {"python", {"-c", "-m"}},
        {"python3", {"-c", "-m"}},
        {"perl", {"-e", "-E"}},
        {"ruby", {"-e"}},
        {"node", {"-e", "-p"}},
        {"nodejs", {"-e", "-p"}},
        {"lua", {"-e"}},
        {"php", {"-r"}},
        {"tclsh", {}},
        {"wish", {}},
    };
    return known;
}

// The libraries that a program opens its windows with. A program that needs one of them directly
// draws on the screen; every other one is taken to write to a terminal.
bool isDisplayLibrary(const QByteArray& name) {
    static const char* const prefixes[] = {
        "libX",      "libxcb", "libwayland-client", "libgtk-", "libgdk-", "libQt5Gui", "libQt6Gui",
        "libQtGui",  "libSDL", "libglfw",           "libGL.",  "libGLX",  "libEGL",    "libfltk",
        "libwx_gtk", "libtk",  "libsfml-window",
    };
    for (const char* prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

// The libraries that an ELF program of this machine names (DT_NEEDED), read through its program
// headers, which every program has, stripped or not.
QList<QByteArray> neededLibraries(QFile& file) {
    using Header = ElfW(Ehdr);
    using Segment = ElfW(Phdr);
    using Dynamic = ElfW(Dyn);
    Header header{};
    if (!file.seek(0) ||
        file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(Segment) || header.e_phnum > 65536 / sizeof(Segment))
        return {};
    QList<Segment> segments(header.e_phnum);
    const qint64 tableSize = qint64(segments.size()) * qint64(sizeof(Segment));
    if (!file.seek(qint64(header.e_phoff)) ||
        file.read(reinterpret_cast<char*>(segments.data()), tableSize) != tableSize)
        return {};
    // Addresses in the dynamic section are where the program is loaded; the loadable segments
    // say where in the file that is.
    const auto fileOffset = [&segments](quint64 address) -> qint64 {
        for (const Segment& s : segments) {
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
                return qint64(address - s.p_vaddr + s.p_offset);
        }
        return -1;
    };
    for (const Segment& s : segments) {
        if (s.p_type != PT_DYNAMIC || s.p_filesz > 1024 * 1024 || !file.seek(qint64(s.p_offset)))
            continue;
        const QByteArray section = file.read(qint64(s.p_filesz));
        QList<quint64> names;
        quint64 strings = 0;
        quint64 stringsSize = 0;
        for (qsizetype at = 0; at + qsizetype(sizeof(Dynamic)) <= section.size();
             at += sizeof(Dynamic)) {
            Dynamic entry{};
            std::memcpy(&entry, section.constData() + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_NEEDED)
                names << quint64(entry.d_un.d_val);
            else if (entry.d_tag == DT_STRTAB)
                strings = quint64(entry.d_un.d_ptr);
            else if (entry.d_tag == DT_STRSZ)
                stringsSize = quint64(entry.d_un.d_val);
        }
        const qint64 at = fileOffset(strings);
        if (at < 0 || stringsSize > 1024 * 1024 || !file.seek(at))
            return {};
        const QByteArray table = file.read(qint64(stringsSize));
        QList<QByteArray> libraries;
        for (const quint64 name : names) {
            if (name < quint64(table.size()))
                libraries << QByteArray(table.constData() + name);
        }
        return libraries;
    }
    return {};
}

// What a desktop entry's Terminal key says, if it has one.
std::optional<bool> desktopEntryTerminal(const QString& path) {
    const Outcome<std::unique_ptr<QFile>> opened = openRegularFile(path);
    if (!opened.ok())
        return std::nullopt;
    bool inEntry = false;
    for (const QByteArray& raw : opened.value()->read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inEntry && equals > 0 && line.left(equals).trimmed() == "Terminal")
            return line.mid(equals + 1).trimmed() == "true";
    }
    return std::nullopt;
}

QString besideEntry(const QString& file) {
    const QFileInfo info(file);
    const QString dir = info.path();
    return (dir == QLatin1String(".") ? QString() : dir + QLatin1Char('/')) +
           info.completeBaseName() + QStringLiteral(".desktop");
}

} // namespace

std::optional<InterpreterScript> scriptOf(const Command& command) {
    // "python3.11" is python3 too.
    static const QRegularExpression version(QStringLiteral("[0-9.]+$"));
    QString name = QFileInfo(command.program).fileName();
    for (const Interpreter& interpreter : interpreters()) {
        const QString known = QString::fromLatin1(interpreter.name);
        if (name != known && QString(name).remove(version) != known)
            continue;
        for (const QString& argument : command.arguments) {
            if (interpreter.codeOptions.contains(argument))
                return std::nullopt;
            if (argument == QLatin1String("-") || argument == QLatin1String("--"))
                continue;
            if (!argument.startsWith(QLatin1Char('-')))
                return InterpreterScript{name, argument, interpreter.keepsCr};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

ConsoleUse consoleUse(const Command& command, const QString& found, const QString& folder) {
    QString installer = found;
    if (const std::optional<InterpreterScript> script = scriptOf(command)) {
        installer = QDir::isAbsolutePath(script->script) || folder.isEmpty()
                        ? script->script
                        : folder + QLatin1Char('/') + script->script;
    }
    const QString entry = besideEntry(installer);
    if (const std::optional<bool> terminal = desktopEntryTerminal(entry)) {
        return {*terminal, QStringLiteral("its desktop entry \"%1\" says Terminal=%2")
                               .arg(QFileInfo(entry).fileName(),
                                    *terminal ? QStringLiteral("true") : QStringLiteral("false"))};
    }
    if (installer != found)
        return {true, QStringLiteral("it is a script")};
    const Outcome<std::unique_ptr<QFile>> opened = openRegularFile(found);
    if (!opened.ok())
        return {true, QStringLiteral("it cannot be read")};
    QFile& file = *opened.value();
    if (file.peek(2) == "#!")
        return {true, QStringLiteral("it is a script")};
    for (const QByteArray& library : neededLibraries(file)) {
        if (isDisplayLibrary(library))
            return {false, QStringLiteral("it links %1").arg(QString::fromUtf8(library))};
    }
    return {true, QStringLiteral("it links no display library")};
}

} // namespace services
