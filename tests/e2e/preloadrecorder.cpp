// A library that the bundle test preloads as a caller's session may (LD_PRELOAD): each program
// that loads it notes its own path in the file that RECORD_PRELOADED_INTO names, so that the test
// sees which programs it reached. Only the C library: it is preloaded into the machine's tools.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void noteProgram() {
    const char* record = std::getenv("RECORD_PRELOADED_INTO");
    if (record == nullptr)
        return;
    char line[4097];
    const ssize_t length = ::readlink("/proc/self/exe", line, sizeof line - 1);
    if (length <= 0)
        return;
    line[length] = '\n';
    const int file = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    // One write a line, so that programs that run at once do not mix their lines; a line that
    // cannot be written shows as one missing.
    [[maybe_unused]] const ssize_t written = ::write(file, line, size_t(length) + 1);
    ::close(file);
}

} // namespace
