// A file descriptor owned by one scope: closed when the owner goes, unless released first.
// Used wherever the programs open files with open(2) flags that the C++ streams cannot give
// (O_NOFOLLOW, O_EXCL, O_NONBLOCK).
#pragma once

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

} // namespace platform
