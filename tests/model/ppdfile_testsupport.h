// Test helpers for PPD-reading tests: real PPD files opened with libcups' ppdOpenFile, and a
// writer that applies "PPD: " status lines to a PPD the way the scheduler does (each keyword's
// old line removed, "*Keyword: value" appended).
#pragma once

#include "tests/rig/filetext.h"
#include "tests/rig/ppdstatuslines.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qztest {

// An open PPD, closed at the end of the scope.
struct OpenPPD {
    explicit OpenPPD(const std::string& path) : file(ppdOpenFile(path.c_str())) {}
    ~OpenPPD() {
        if (file != nullptr) {
            ppdClose(file);
        }
    }
    OpenPPD(const OpenPPD&) = delete;
    OpenPPD& operator=(const OpenPPD&) = delete;
    ppd_file_t* file;
};

inline std::string fixturePPDPath(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/ppd/" + name;
}

using qz::rig::fileText;

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A PPD file in a private temporary folder, rewritten by status lines as the scheduler would.
class ScratchPPD {
public:
    explicit ScratchPPD(const std::string& fixtureName) {
        path_ = dir_.file("queue.ppd");
        lines_ = splitLines(fileText(fixturePPDPath(fixtureName)));
        save();
    }
    ScratchPPD(const ScratchPPD&) = delete;
    ScratchPPD& operator=(const ScratchPPD&) = delete;

    const std::string& path() const { return path_; }

    // Applies every "PPD: keyword=value" line of the text; other lines are ignored. Answers
    // how many lines were applied.
    int applyStatusLines(const std::string& statusText) {
        int applied = 0;
        for (const std::string& line : splitLines(statusText)) {
            if (const auto keyword = qz::rig::ppdStatusKeyword(line)) {
                setKeyword(keyword->first, keyword->second);
                ++applied;
            }
        }
        save();
        return applied;
    }

    // Sets one keyword line directly ("*keyword: value").
    void setKeyword(const std::string& keyword, const std::string& value) {
        const std::string head = "*" + keyword + ":";
        std::erase_if(lines_, [&](const std::string& line) { return line.rfind(head, 0) == 0; });
        lines_.push_back("*" + keyword + ": " + value);
        save();
    }

    // Removes one keyword line.
    void removeKeyword(const std::string& keyword) {
        const std::string head = "*" + keyword + ":";
        std::erase_if(lines_, [&](const std::string& line) { return line.rfind(head, 0) == 0; });
        save();
    }

private:
    void save() const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines_) {
            out << line << '\n';
        }
    }

    qz::rig::TempFolder dir_{"qzppd"};
    std::string path_;
    std::vector<std::string> lines_;
};

} // namespace qztest

#pragma GCC diagnostic pop
