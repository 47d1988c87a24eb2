#pragma once

#include "services/outcome.h"

#include <QString>

#include <memory>

class QFile;

namespace services {

// Opens path for reading only if it is a regular file (after following links). A FIFO would
// block the open until a writer came and a device such as /dev/zero never ends, so anything
// else is never opened; and since the path may change after that check, the file is opened
// without blocking and checked again on the open descriptor itself, leaving no window between
// the check and the read. The file stays non-blocking: a read that would wait fails instead.
Outcome<std::unique_ptr<QFile>> openRegularFile(const QString& path);

// Whether a reason that openRegularFile gave means that the process or the system ran short (of
// descriptors or memory), which is no fault of the file.
bool isResourceShortage(const QString& reason);

// The same for every path that leads to one file, however it is spelt (`a.jpg`, `./a.jpg`, a
// link to it): its device and inode, after following links. Where no file is found, the path
// itself.
QString fileIdentity(const QString& path);

} // namespace services
