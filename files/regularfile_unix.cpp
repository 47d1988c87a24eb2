#include "files/regularfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace files {

namespace {

constexpr int kShortages[] = {EMFILE, ENFILE, ENOMEM};

QString notRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? QStringLiteral("is a directory") : QStringLiteral("not a regular file");
}

} // namespace

Outcome<std::unique_ptr<QFile>> openRegularFile(const QString& path) {
    if (path.isEmpty())
        return Failure{QStringLiteral("empty path")};
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return Failure{QStringLiteral("path holds a NUL character")};
    // Anything but a regular file is never opened: opening a FIFO wakes a writer waiting on
    // it, and opening a device can do things of its own (a tape rewinds, a modem line rises).
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return Failure{QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISREG(st.st_mode))
        return Failure{notRegularReason(st.st_mode)};
    // The path may name something else by the time it is opened. QFile offers no O_NONBLOCK,
    // and a FIFO opened without it waits for a writer forever.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Failure{QString::fromLocal8Bit(std::strerror(errno))};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure{notRegularReason(st.st_mode)};
    }
    // The flag stays: a disk file reads the same with it, but some files that call themselves
    // regular do not (/proc/kmsg waits for the kernel's next message), and for those a read now
    // fails with EAGAIN instead of waiting for ever.
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure{file->errorString()};
    }
    return file;
}

bool isResourceShortage(const QString& reason) {
    return std::any_of(std::begin(kShortages), std::end(kShortages), [&reason](int error) {
        return reason == QString::fromLocal8Bit(std::strerror(error));
    });
}

qint64 readAt(int handle, char* data, qint64 size, qint64 offset) {
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(handle, data + got, size_t(size - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return got > 0 ? got : -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

QString fileIdentity(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return u'/' + path;
    return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

// Counted by opening them: nothing else tells how many a process may still open.
int spareDescriptors(int most) {
    std::vector<int> opened;
    for (int fd; int(opened.size()) < most && (fd = ::open("/", O_PATH | O_CLOEXEC)) >= 0;)
        opened.push_back(fd);
    for (const int fd : opened)
        ::close(fd);
    return int(opened.size());
}

} // namespace files
