#include "menu/menufile.h"

#include "files/findfile.h"

#include <QFileInfo>

namespace menu {

QString systemMenuFileName() {
    // Chosen by the build for the system that it is for.
    return QStringLiteral(TAVELIN_SYSTEM_MENU_FILE);
}

QString menuFilePath(const QString& folder) {
    const QString own = files::findFile(folder + systemMenuFileName());
    // Whatever has the name, even a file that cannot be read: the author meant it for here.
    if (QFileInfo::exists(own) || QFileInfo(own).isSymLink())
        return own;
    return files::findFile(folder + QStringLiteral("arun.txt"));
}

} // namespace menu
