// A file descriptor owned by one scope: closed when the owner goes, unless released first.
// Used wherever the programs open files with open(2) flags that the C++ streams cannot give
// (O_NOFOLLOW, O_EXCL, O_NONBLOCK).
#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform {

// Owns a descriptor (-1 for none) and closes it on destruction.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // The descriptor, still owned; -1 for none.
    int get() const { return fd_; }
    // Whether a descriptor is owned.
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it; -1 for none.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Everything left to read from the descriptor, retrying on EINTR; nothing when a read fails or
// the text grows past maxBytes.
inline std::optional<std::string> readToEnd(int fd, std::size_t maxBytes) {
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > maxBytes) {
            return std::nullopt;
        }
    }
}

} // namespace platform
