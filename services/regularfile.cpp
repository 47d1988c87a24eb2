#include "services/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace services {

namespace {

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
    // Reads from a regular file never block; clear the flag so that nothing reads it as EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure{file->errorString()};
    }
    return file;
}

} // namespace services
