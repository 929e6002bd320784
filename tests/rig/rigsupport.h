// Small shared pieces of the test rig: whole-file reading and writing, folders and deadlines for
// bounded waits; the temporary folder and the lenient whole-file reader come with it.
#pragma once

#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace qz::rig {

// The whole content of a file; throws RigError when it cannot be read.
std::string readFile(const std::string& path);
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
