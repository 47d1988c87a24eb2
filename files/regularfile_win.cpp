#include "files/regularfile.h"
#include "files/systemmessage_win.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <windows.h>

namespace files {

namespace {

constexpr DWORD kShortages[] = {ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY,
                                ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES};

// Windows reads "CON", "NUL", "COM1", "LPT1" and their like as devices in every folder, also
// with an extension ("nul.jpg"), and the full path it gives for them is in the device space
// (`\\.\COM1`). Opening a device can do things of its own (a serial line rises, the console
// waits for typing), so such a path is never opened. Named pipes live there too.
bool isDevicePath(const std::wstring& native) {
    const DWORD length = GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return false;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(native.c_str(), length, full.data(), nullptr));
    return full.starts_with(LR"(\\.\)");
}

} // namespace

Outcome<std::unique_ptr<QFile>> openRegularFile(const QString& path) {
    if (path.isEmpty())
        return Failure{QStringLiteral("empty path")};
    if (path.contains(QChar(u'\0')))
        return Failure{QStringLiteral("path holds a NUL character")};
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (isDevicePath(native))
        return Failure{QStringLiteral("not a regular file")};
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so that it is told apart below instead of
    // failing as "access denied".
    const HANDLE handle = CreateFileW(native.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Failure{systemMessage(GetLastError())};
    // Checked again on the open handle itself: the path may name something else by now.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool onDisk =
        GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) != 0;
    if (!onDisk || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return Failure{onDisk ? QStringLiteral("is a directory")
                              : QStringLiteral("not a regular file")};
    }
    // QFile reads a C runtime descriptor as it reads one on Linux, so the rest of the menu sees
    // the same kind of file on both systems.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return Failure{systemMessage(ERROR_TOO_MANY_OPEN_FILES)};
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return Failure{file->errorString()};
    }
    return file;
}

qint64 readAt(int handle, char* data, qint64 size, qint64 offset) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // A read at an offset moves the position of a handle opened for plain reads, and QFile
    // reads on from that position: it is put back afterwards.
    LARGE_INTEGER position{};
    if (SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0)
        return -1;
    qint64 got = 0;
    bool failed = false;
    while (got < size) {
        OVERLAPPED at{};
        at.Offset = DWORD(quint64(offset + got) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(quint64(offset + got) >> 32);
        DWORD read = 0;
        const auto wanted = DWORD(std::min<qint64>(size - got, 1 << 30));
        if (ReadFile(file, data + got, wanted, &read, &at) == 0) {
            failed = GetLastError() != ERROR_HANDLE_EOF;
            break;
        }
        if (read == 0)
            break;
        got += read;
    }
    SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    return failed && got == 0 ? -1 : got;
}

bool isResourceShortage(const QString& reason) {
    return std::any_of(std::begin(kShortages), std::end(kShortages),
                       [&reason](DWORD error) { return reason == systemMessage(error); });
}

// The file system ignores letter case, and the canonical path is spelt as the files are. Qt
// opens the file to find that path, so a device is left alone here too.
QString fileIdentity(const QString& path) {
    const bool file = !path.isEmpty() && !path.contains(QChar(u'\0')) &&
                      !isDevicePath(QDir::toNativeSeparators(path).toStdWString());
    const QString canonical = file ? QFileInfo(path).canonicalFilePath() : QString();
    if (canonical.isEmpty())
        return u'/' + path;
    return canonical.toCaseFolded();
}

int spareDescriptors(int most) {
    return most;
}

} // namespace files
