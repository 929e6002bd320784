// Test helpers for the filter's job context and ticket data: a scratch folder with a copy of the
// reference queue PPD (lines added or dropped, private keywords stored as the scheduler would),
// environment variables set for one test, and CUPS filter argument vectors.
#pragma once

#include "base/driverlog.h"
#include "model/ppd/mediacatalogentries.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/foundation/plist.h"
#include "qz/resourcepaths.h"
#include "tests/rig/filetext.h"
#include "tests/rig/ppdstatuslines.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qztest {

using qz::rig::fileText;

inline void writeFileText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A private temporary folder, removed with everything in it at the end of the scope.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    qz::rig::TempFolder folder_{"qzfilter"};
    std::filesystem::path path_{folder_.path()};
};

// One environment variable set (or unset) for the scope; the old value comes back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A test of the job's side of the filter in a place of its own: PPD names queue.ppd of a scratch
// folder, TMPDIR its "tmp" folder (made by SetUp) and the driver caches folder another scratch
// folder, for the time of the test, with the driver log level read afresh. The test writes the PPD.
class FilterJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::resetLogLevelForTesting();
        std::filesystem::create_directory(tmp_);
    }
    // Where the test's queue PPD goes (the PPD variable names it).
    std::string ppdPath() const { return folder_.file("queue.ppd"); }

    ScratchFolder folder_;
    ScratchFolder caches_;
    std::filesystem::path tmp_ = folder_.path() / "tmp";
    ScopedEnv ppdEnv_{"PPD", ppdPath()};
    ScopedEnv tmpEnv_{"TMPDIR", tmp_.string()};
    ScopedEnv cachesEnv_{qz::kDriverCachesDirVariable, caches_.path().string()};
};

// The reference PPD's text with every line beginning with one of dropPrefixes left out and the
// extra lines added before the final comment.
inline std::string referencePPDText(const std::vector<std::string>& extraLines = {},
                                    const std::vector<std::string>& dropPrefixes = {}) {
    std::istringstream in(fileText(qz::ReferencePpdPath));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        bool drop = false;
        for (const std::string& prefix : dropPrefixes) {
            drop = drop || line.rfind(prefix, 0) == 0;
        }
        if (!drop) {
            out += line + "\n";
        }
    }
    for (const std::string& line : extraLines) {
        out += line + "\n";
    }
    return out;
}

// The PPD lines "*K.i: chunk" the scheduler writes for a private keyword value.
inline std::vector<std::string> privateKeywordLines(const std::string& key,
                                                    const platform::PropertyList& value) {
    std::ostringstream status;
    qz::QVPPDUpdater updater(status);
    EXPECT_TRUE(updater.updatePPDWithNameAndValue(key, value));
    std::vector<std::string> lines;
    std::istringstream in(qz::rig::schedulerPPDLines(status.str()));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// One media catalog entry with the 22 keys: the given values, "" for the rest.
inline platform::PropertyList
mediaEntry(std::initializer_list<std::pair<const char*, const char*>> values) {
    platform::PropertyList::Dictionary entry;
    for (const char* key : qz::kMediaCatalogKeys) {
        entry.set(key, "");
    }
    for (const auto& [key, value] : values) {
        entry.set(key, value);
    }
    return platform::PropertyList(std::move(entry));
}

// The catalog of the test queue: plain paper in tray 1 and a gloss card in tray 2, in media-id
// order as the auto-configuration stores it.
inline platform::PropertyList testMediaCatalog() {
    return platform::PropertyList(platform::PropertyList::Array{
        mediaEntry({{"media-id", "Gloss 300"},
                    {"media-input-tray-name", "Tray-2"},
                    {"media-type-details", "Stationery"},
                    {"media-weight", "300"},
                    {"media-x-dimension", "595.28"},
                    {"media-y-dimension", "841.89"}}),
        mediaEntry({{"media-id", "Plain 80"},
                    {"media-input-tray-name", "Tray-1"},
                    {"media-type-details", "Stationery"},
                    {"media-weight", "80"},
                    {"media-x-dimension", "612"},
                    {"media-y-dimension", "792"}}),
    });
}

// CUPS filter arguments (queue job user title copies options [file]) kept alive for argv().
class FilterArgs {
public:
    explicit FilterArgs(std::vector<std::string> args) : args_(std::move(args)) {
        for (const std::string& a : args_) {
            pointers_.push_back(a.c_str());
        }
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(args_.size()); }
    const char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> args_;
    std::vector<const char*> pointers_;
};

// The usual arguments of a job with these options.
inline FilterArgs jobArgs(const std::string& options, const std::string& user = "alice",
                          const std::string& title = "Report", const std::string& copies = "3") {
    return FilterArgs({"qpc7100", "42", user, title, copies, options});
}

} // namespace qztest
