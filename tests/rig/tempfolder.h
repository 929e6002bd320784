// The one temporary folder of the tests: a fresh folder under $TMPDIR (or /tmp) with a mode of the
// test's choosing (0700 by default, never world-writable unless asked), removed with everything in
// it when the object goes. Header-only, so tests that do not link the rig can use it too.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qz::rig {

// Thrown by rig helpers when a component cannot be set up, started or asked; the message says why.
class RigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TempFolder {
public:
    // Creates the folder with the given mode; throws RigError when it cannot be made.
    explicit TempFolder(const std::string& stem = "qzrig", unsigned mode = 0700) {
        const char* base = std::getenv("TMPDIR");
        const std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + stem + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            throw RigError("cannot create a temporary folder from " + pattern + ": " +
                           std::strerror(errno));
        }
        path_ = buffer.data();
        if (chmod(path_.c_str(), mode) != 0) {
            const int error = errno;
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
            throw RigError("cannot set the mode of " + path_ + ": " + std::strerror(error));
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace qz::rig
