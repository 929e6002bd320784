// Shared helpers of the settings-database tests: a private driver log whose lines a test can
// read back, and a scratch folder that is removed again.
#pragma once

#include "filter/driverlog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qz::testing {

// A temporary folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qz-capsdb-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `text` to the file `name` in the folder and answers its path.
    std::string write(const std::string& name, const std::string& text) const {
        auto file = path_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

// Points the driver log at a private caches folder with level FULL for the life of the object.
class CapturedDriverLog {
public:
    CapturedDriverLog() {
        const char* previous = std::getenv(kDriverCachesDirVariable);
        if (previous != nullptr) {
            previous_ = previous;
            hadPrevious_ = true;
        }
        ::setenv(kDriverCachesDirVariable, dir_.path().c_str(), 1);
        dir_.write("QuorvaneDrv.ini", "LogLevel=FULL\n");
        resetLogLevelForTesting();
        loadLogLevel();
    }
    ~CapturedDriverLog() {
        resetLogLevelForTesting();
        if (hadPrevious_) {
            ::setenv(kDriverCachesDirVariable, previous_.c_str(), 1);
        } else {
            ::unsetenv(kDriverCachesDirVariable);
        }
    }
    CapturedDriverLog(const CapturedDriverLog&) = delete;
    CapturedDriverLog& operator=(const CapturedDriverLog&) = delete;

    // Everything logged so far.
    std::string text() const {
        std::ifstream in(dir_.path() / "QuorvaneDrv.log", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    ScratchDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

} // namespace qz::testing
