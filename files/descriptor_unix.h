/*
 * Owns one POSIX file descriptor, with -1 meaning none. It is move-only and closes any held
 * descriptor on reset or destruction.
 */
#pragma once

#include <utility>

#include <unistd.h>

namespace files {

// A file descriptor of the system's, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept
        : m_fd(other.release()) {}
    // The current descriptor is closed before the moved one is taken. A self-move keeps it, since
    // release runs first.
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }

    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace files
