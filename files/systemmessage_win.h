#pragma once

#include <QString>

namespace files {

// What Windows says about one of its error codes (GetLastError()), in the user's language and
// without the line end that the system's text ends with.
QString systemMessage(unsigned long code);

} // namespace files
