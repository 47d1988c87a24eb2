#include "programs/consoleprogram.h"
#include "files/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace programs {

namespace {

// How an interpreter reads its command line up to the script: which options take the next word
// (or the rest of their cluster, `-Wignore`), which give it code instead of a script (`-c`,
// `-mpip`), and which are plain flags. Clusters of one-letter options (`-ec`, `-uB`) are read
// letter by letter.
struct Interpreter {
    const char* name;
    const char* wordLetters; // one-letter options that take a word
    const char* codeLetters; // one-letter options after which no script file follows
    QStringList wordOptions; // long options that take a word, unless given as --name=word
    QStringList codeOptions; // long options after which no script file follows
    bool keepsCr = false;
    bool plusOptions = false; // options may start with + too (`+o nounset`)
};

const QList<Interpreter>& interpreters() {
    static const QStringList bashWords{u"--rcfile"_s, u"--init-file"_s};
    static const QStringList pythonWords{u"--check-hash-based-pycs"_s};
    static const QStringList pythonCode{u"--help"_s, u"--version"_s};
    static const QStringList nodeWords{u"--require"_s,    u"--import"_s, u"--input-type"_s,
                                       u"--conditions"_s, u"--loader"_s, u"--experimental-loader"_s,
                                       u"--title"_s};
    static const QStringList nodeCode{u"--eval"_s, u"--print"_s, u"--version"_s};
    static const QList<Interpreter> known{
        {"sh", "oO", "cs", bashWords, {}, true, true},
        {"bash", "oO", "cs", bashWords, {}, true, true},
        {"dash", "o", "cs", {}, {}, true, true},
        {"ksh", "oT", "cs", {}, {}, true, true},
        {"zsh", "o", "cs", {}, {}, true, true},
        {"python", "WXQ", "cm", pythonWords, pythonCode},
        {"python3", "WX", "cm", pythonWords, pythonCode},
        {"perl", "I", "eEvV", {}, {}},
        {"ruby",
         "IrCEF",
         "ev",
         {u"--encoding"_s, u"--external-encoding"_s, u"--internal-encoding"_s, u"--enable"_s,
          u"--disable"_s},
         {u"--version"_s, u"--help"_s}},
        {"node", "rC", "ep", nodeWords, nodeCode},
        {"nodejs", "rC", "ep", nodeWords, nodeCode},
        {"lua", "l", "ev", {}, {}},
        {"php", "cdz", "rRBEFh", {}, {}},
        {"tclsh", "", "", {u"-encoding"_s}, {}},
        {"wish", "", "", {u"-encoding"_s}, {}},
    };
    return known;
}

// Perl's one-letter options whose value is the rest of their cluster, never the next word.
bool takesClusterRest(const Interpreter& interpreter, QChar letter) {
    return qstrcmp(interpreter.name, "perl") == 0 && QStringLiteral("0lixCdDMm").contains(letter);
}

// What a desktop entry's Terminal key says, if it has one.
std::optional<bool> desktopEntryTerminal(const QString& path) {
    const files::Outcome<std::unique_ptr<QFile>> opened = files::openRegularFile(path);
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
    const QString name = QFileInfo(command.program).fileName();
    const auto known = std::find_if(
        interpreters().cbegin(), interpreters().cend(), [&](const Interpreter& interpreter) {
            const QString known = QLatin1String(interpreter.name);
            return name == known || QString(name).remove(version) == known;
        });
    if (known == interpreters().cend())
        return std::nullopt;
    const Interpreter& interpreter = *known;
    bool certain = true;
    const QStringList& words = command.arguments;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const bool plus = interpreter.plusOptions && word.startsWith(QLatin1Char('+'));
        if (word == QLatin1String("--")) {
            if (i + 1 < words.size())
                return InterpreterScript{name, words.at(i + 1), interpreter.keepsCr, certain};
            return std::nullopt;
        }
        // A lone dash is the script read from standard input.
        if (word == QLatin1String("-"))
            return std::nullopt;
        if (word.size() < 2 || (!word.startsWith(QLatin1Char('-')) && !plus))
            return InterpreterScript{name, word, interpreter.keepsCr, certain};
        if (word.startsWith(QLatin1String("--")) || interpreter.wordOptions.contains(word) ||
            interpreter.codeOptions.contains(word)) {
            const QString option = word.section(QLatin1Char('='), 0, 0);
            if (interpreter.codeOptions.contains(option))
                return std::nullopt;
            if (interpreter.wordOptions.contains(option)) {
                if (!word.contains(QLatin1Char('=')))
                    ++i;
                continue;
            }
            // An option this reading does not know may take a word of its own.
            certain = false;
            continue;
        }
        for (qsizetype at = 1; at < word.size(); ++at) {
            const QChar letter = word.at(at);
            if (QLatin1String(interpreter.codeLetters).contains(letter))
                return std::nullopt;
            if (takesClusterRest(interpreter, letter))
                break;
            if (QLatin1String(interpreter.wordLetters).contains(letter)) {
                // Its word is the rest of the cluster, or else the next word.
                if (at + 1 == word.size())
                    ++i;
                break;
            }
        }
    }
    return std::nullopt;
}

ConsoleUse consoleUse(const Command& command, const ProgramStart& start, const QString& found,
                      const QString& folder) {
    QString installer = found;
    if (const std::optional<InterpreterScript> script = scriptOf(command)) {
        installer = QDir::isAbsolutePath(script->script) || folder.isEmpty()
                        ? script->script
                        : folder + QLatin1Char('/') + script->script;
    }
    const QString entry = besideEntry(installer);
    if (const std::optional<bool> terminal = desktopEntryTerminal(entry)) {
        return {*terminal, *terminal,
                QStringLiteral("its desktop entry \"%1\" says Terminal=%2")
                    .arg(QFileInfo(entry).fileName(),
                         *terminal ? QStringLiteral("true") : QStringLiteral("false"))};
    }
    if (installer != found || start.isScript)
        return {true, false, QStringLiteral("it is a script")};
    if (!start.displayLibrary.isEmpty())
        return {false, false, QStringLiteral("it links %1").arg(start.displayLibrary)};
    return {true, false, QStringLiteral("it links no display library")};
}

} // namespace programs
