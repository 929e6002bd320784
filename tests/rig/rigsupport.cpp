// Temporary folders, file helpers and deadlines shared by the test rig's components.
#include "tests/rig/rigsupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace qz::rig {

// Wraps whole-file reads, replacing writes and folder creation so that each failure surfaces as a
// RigError naming the path, and supplies the remaining time and the sleep for polling loops.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RigError("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes, unsigned mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            throw RigError("cannot write " + path);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed by hand because the stream's destructor would swallow a late write error, such
        // as a full disk.
        if (!out.flush())
            throw RigError("cannot write " + path);
    }
    // Set after the stream is closed; this overrides the umask and also applies to a file that
    // already existed.
    if (chmod(path.c_str(), mode) != 0)
        throw RigError("cannot set the mode of " + path + ": " + std::strerror(errno));
}

void makeFolder(const std::string& path, unsigned mode) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        throw RigError("cannot create " + path + ": " + error.message());
    if (chmod(path.c_str(), mode) != 0)
        throw RigError("cannot set the mode of " + path + ": " + std::strerror(errno));
}

int Deadline::remainingMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    // Fractions are cut off, so with 0.9 ms left this is 0 while passed() is still false.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void pause(std::chrono::milliseconds interval) {
    std::this_thread::sleep_for(interval);
}

} // namespace qz::rig
