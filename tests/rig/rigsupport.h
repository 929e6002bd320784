// Small shared pieces of the test rig: the rig's error type, temporary folders that remove
// themselves, whole-file reading and writing, and deadlines for bounded waits.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace qz::rig {

// Thrown by rig helpers when a component cannot be set up, started or asked; the message says why.
class RigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it by the destructor.
class TempFolder {
public:
    // Creates the folder with the given mode; throws RigError when it cannot be made.
    explicit TempFolder(const std::string& stem = "qzrig", unsigned mode = 0700);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole content of a file; throws RigError when it cannot be read.
std::string readFile(const std::string& path);
// The whole content of a file, or "" when it is missing or unreadable.
std::string readFileOrEmpty(const std::string& path);
// Writes (replaces) a file with the given bytes and mode; throws RigError on failure.
void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
// Creates a folder (and missing parents) and sets its mode; throws RigError on failure.
void makeFolder(const std::string& path, unsigned mode = 0755);

// A point in time after which a bounded wait gives up.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : end_(std::chrono::steady_clock::now() + limit) {}
    // True once the limit has passed.
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    // Milliseconds left (0 when passed).
    int remainingMs() const;

private:
    std::chrono::steady_clock::time_point end_;
};

// Sleeps for a short while (used between polls of bounded waits).
void pause(std::chrono::milliseconds interval);

} // namespace qz::rig
