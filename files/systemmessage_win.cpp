/*
 * Turns a Windows error code into the system's own text for it, or names the bare number when the
 * system has none.
 */
#include "files/systemmessage_win.h"

#include <windows.h>

namespace files {

QString systemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr)
        return QStringLiteral("system error %1").arg(code);
    // The text is copied by its length and trimmed of the line end the system appends; the buffer
    // FormatMessageW allocated is freed next.
    const QString message = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    return message;
}

} // namespace files
