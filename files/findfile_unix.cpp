#include "files/findfile.h"

#include "files/descriptor_unix.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace files {

namespace {

// Folders of more names than this in all are not all kept: the names kept so far are let go
// before the next folder's are (about 100 MB of them).
constexpr qsizetype kMaxKeptNames = 1 << 20;

// Entries that match one name in another letter case are kept as one value, their names joined
// by a slash, which no name can hold.
constexpr QChar kSeparator = QLatin1Char('/');

// lstat rather than QFileInfo: a link that leads nowhere is still an entry as written.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The name as Windows compares it: ASCII letters in upper case, and any other unit by its
// Unicode upper case where that lies outside ASCII too.
QString windowsKey(const QString& name) {
    QString key = name;
    for (QChar& c : key) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            if (unit >= u'a' && unit <= u'z')
                c = QChar(char16_t(unit - (u'a' - u'A')));
        } else if (!c.isSurrogate()) {
            const QChar upper = c.toUpper();
            if (upper.unicode() >= 0x80)
                c = upper;
        }
    }
    return key;
}

// A folder as it stands now: any entry made, removed or renamed in it changes its times, and on
// most file systems its size.
struct FolderState {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    off_t size = 0;

    bool operator==(const FolderState& other) const {
        return std::tie(device, inode, modified, changed, size) ==
               std::tie(other.device, other.inode, other.modified, other.changed, other.size);
    }
};

size_t qHash(const FolderState& state, size_t seed = 0) {
    return qHashMulti(seed, state.device, state.inode, state.modified, state.changed, state.size);
}

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Every folder's entries by their names as Windows compares them, read once for each state of
// the folder, so that looking a name up again costs nothing, whether the same start-up looks up
// many paths through one folder or a scroll looks up the default picture again.
class FolderNames {
public:
    // The entries of the open folder dir that match name, joined by kSeparator; empty for none.
    QString match(int dir, const QString& name) {
        struct stat st {};
        if (::fstat(dir, &st) != 0)
            return {};
        const FolderState state{st.st_dev, st.st_ino, nanoseconds(st.st_mtim),
                                nanoseconds(st.st_ctim), st.st_size};
        QMutexLocker lock(&m_mutex);
        auto kept = m_folders.constFind(state);
        if (kept == m_folders.cend()) {
            QHash<QString, QString> names = read(dir);
            if (m_count + names.size() > kMaxKeptNames) {
                m_folders.clear();
                m_count = 0;
            }
            m_count += names.size();
            kept = m_folders.insert(state, std::move(names));
        }
        return kept->value(windowsKey(name));
    }

private:
    static QHash<QString, QString> read(int dir) {
        QHash<QString, QString> names;
        const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed < 0)
            return names;
        DIR* entries = ::fdopendir(listed);
        if (!entries) {
            ::close(listed);
            return names;
        }
        while (const dirent* entry = ::readdir(entries)) {
            const QByteArrayView native(entry->d_name);
            if (native == "." || native == "..")
                continue;
            const QString name = QFile::decodeName(native.toByteArray());
            QString& alike = names[windowsKey(name)];
            alike = alike.isEmpty() ? name : alike + kSeparator + name;
        }
        ::closedir(entries);
        return names;
    }

    QMutex m_mutex;
    QHash<FolderState, QHash<QString, QString>> m_folders;
    qsizetype m_count = 0;
};

FolderNames& folderNames() {
    static FolderNames names;
    return names;
}

struct Lookup {
    QString found;     // empty when no file matches
    QStringList alike; // the names that matched one part equally well
};

// Walks the path part by part from an open folder, so that each part costs one look whatever
// the length of the path before it.
Lookup matchByParts(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() > kMaxMatchedParts || QFile::encodeName(path).size() >= PATH_MAX)
        return {};
    const bool absolute = path.startsWith(QLatin1Char('/'));
    Descriptor dir(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return {};
    QString found = absolute ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString name = parts.at(i);
        struct stat st {};
        if (::fstatat(dir.get(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) !=
            0) {
            const QString matched = folderNames().match(dir.get(), name);
            if (matched.isEmpty())
                return {};
            if (matched.contains(kSeparator))
                return {{}, matched.split(kSeparator)};
            name = matched;
        }
        found = join(found, name);
        if (i + 1 < parts.size()) {
            dir = Descriptor(::openat(dir.get(), QFile::encodeName(name).constData(),
                                      O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (dir.get() < 0)
                return {};
        }
    }
    return {found, {}};
}

Lookup lookUp(const QString& path) {
    if (path.isEmpty() || exists(path))
        return {path, {}};
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed != path && exists(slashed))
        return {slashed, {}};
    return matchByParts(slashed);
}

} // namespace

QString findFile(const QString& path) {
    const Lookup lookup = lookUp(path);
    return lookup.found.isEmpty() ? path : lookup.found;
}

QStringList namesAlike(const QString& path) {
    QStringList alike = lookUp(path).alike;
    alike.sort();
    return alike;
}

QString openFailure(const QString& path, const QString& reason) {
    const QStringList alike = namesAlike(path);
    if (alike.isEmpty())
        return reason;
    QStringList quoted;
    for (const QString& name : alike)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    const QString last = quoted.takeLast();
    return QStringLiteral("%1 and %2 both match it in another letter case, and nothing chooses "
                          "between them")
        .arg(quoted.join(QStringLiteral(", ")), last);
}

} // namespace files
