#include "files/medium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

UserId currentUser() {
    return ::getuid();
}

bool isUsersMedium(const QString& root, UserId user) {
    struct stat st {};
    if (::stat(QFile::encodeName(root).constData(), &st) != 0)
        return false;
    if (st.st_uid == user)
        return true;
    // udisks mounts a stick or disc whose files carry no owner of their own (FAT, a disc) as
    // the user's, and one that does (ext4) with its own owners, in a folder only for the user.
    const passwd* account = ::getpwuid(user);
    if (!account)
        return false;
    const QString name = QFile::decodeName(account->pw_name);
    const QString mountedIn = QFileInfo(QDir::cleanPath(root)).path();
    return mountedIn == QStringLiteral("/media/") + name ||
           mountedIn == QStringLiteral("/run/media/") + name;
}

} // namespace files
