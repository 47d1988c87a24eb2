#pragma once

#include <QString>

#include <memory>

class QFile;

namespace forms {

// Opens path for reading only if it is a regular file (after following links). A FIFO would
// block the open until a writer came and a device such as /dev/zero never ends, so anything
// else is never opened; and since the path may change after that check, the file is opened
// without blocking and checked again on the open descriptor itself, leaving no window between
// the check and the read. On failure returns null and, if asked, the reason.
std::unique_ptr<QFile> openRegularFile(const QString& path, QString* error = nullptr);

// The same for every path that leads to one file, however it is spelt (`a.jpg`, `./a.jpg`, a
// link to it): its device and inode, after following links. Where no file is found, the path
// itself.
QString fileIdentity(const QString& path);

} // namespace forms
