#pragma once

#include "files/outcome.h"

#include <QString>

#include <memory>

class QFile;

namespace files {

// Opens path for reading only if it is a regular file (after following links). A FIFO would
// block the open until a writer came and a device such as /dev/zero never ends, so anything
// else is never opened; and since the path may change after that check, the file is checked
// again on the open file itself, leaving no window between the check and the read. On Linux
// the file is opened without blocking and stays so: a read that would wait fails instead. On
// Windows a device name ("CON", "NUL", "COM1.jpg") opens a device, not a file, and is refused.
Outcome<std::unique_ptr<QFile>> openRegularFile(const QString& path);

// Reads up to size bytes at offset from a file that openRegularFile() opened (its handle()),
// leaving the file's own position where it was. Returns how many bytes were read, fewer at the
// end of the file, or -1 on an error.
qint64 readAt(int handle, char* data, qint64 size, qint64 offset);

// Whether a reason that openRegularFile gave means that the process or the system ran short (of
// descriptors or memory), which is no fault of the file.
bool isResourceShortage(const QString& reason);

// The same for every path that leads to one file, however it is spelt (`a.jpg`, `./a.jpg`, a
// link to it, on Windows `A.JPG` and `.\a.jpg` too). Where no file is found, the path itself.
QString fileIdentity(const QString& path);

// How many more files the process could open now, up to most. Linux counts descriptors against
// a small limit (`ulimit -n`); Windows has room for millions of handles and always has most.
int spareDescriptors(int most);

} // namespace files
