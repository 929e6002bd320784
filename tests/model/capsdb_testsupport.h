// Shared helpers of the settings-database tests: a private driver log whose lines a test can
// read back, a scratch folder that is removed again, and small PPDs written and opened by tests.
#pragma once

#include "base/driverlog.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/foundation/plist.h"
#include "tests/rig/ppdstatuslines.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qztest {

// A temporary folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    const std::filesystem::path& path() const { return path_; }

    // Writes `text` to the file `name` in the folder and answers its path.
    std::string write(const std::string& name, const std::string& text) const {
        auto file = path_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    qz::rig::TempFolder folder_{"qz-capsdb-test"};
    std::filesystem::path path_{folder_.path()};
};

// Points the driver log at a private caches folder with level FULL for the life of the object.
class CapturedDriverLog {
public:
    CapturedDriverLog() {
        const char* previous = std::getenv(qz::kDriverCachesDirVariable);
        if (previous != nullptr) {
            previous_ = previous;
            hadPrevious_ = true;
        }
        ::setenv(qz::kDriverCachesDirVariable, dir_.path().c_str(), 1);
        dir_.write("QuorvaneDrv.ini", "LogLevel=FULL\n");
        qz::resetLogLevelForTesting();
        qz::loadLogLevel();
    }
    ~CapturedDriverLog() {
        qz::resetLogLevelForTesting();
        if (hadPrevious_) {
            ::setenv(qz::kDriverCachesDirVariable, previous_.c_str(), 1);
        } else {
            ::unsetenv(qz::kDriverCachesDirVariable);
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

// The PPD lines of a private keyword as the scheduler writes them for capsquery's "PPD: "
// status lines ("PPD: K.0=..." becomes "*K.0: ...").
inline std::string dynamicKeyLines(const std::string& key, const platform::PropertyList& value) {
    std::ostringstream status;
    qz::QVPPDUpdater updater(status);
    if (!updater.updatePPDWithNameAndValue(key, value)) {
        return {};
    }
    return qz::rig::schedulerPPDLines(status.str());
}

// The head of a small PPD 4.3 file; tests append their options and keywords.
inline std::string ppdHead() {
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"QZCAPSDB.PPD\"\n"
           "*Manufacturer: \"Test\"\n"
           "*Product: \"(Test Printer)\"\n"
           "*ModelName: \"Test Printer\"\n"
           "*ShortNickName: \"Test Printer\"\n"
           "*NickName: \"Test Printer\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*OpenUI *PageSize/Page Size: PickOne\n"
           "*DefaultPageSize: A4\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n"
           "*DefaultImageableArea: A4\n"
           "*ImageableArea A4/A4: \"12 12 583 830\"\n"
           "*DefaultPaperDimension: A4\n"
           "*PaperDimension A4/A4: \"595 842\"\n";
}

// A PPD written from text into a scratch folder and opened with libcups; closed at the end.
class TestPPD {
public:
    explicit TestPPD(const std::string& text) {
        path_ = dir_.write("queue.ppd", text);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        file_ = ppdOpenFile(path_.c_str());
#pragma GCC diagnostic pop
    }
    ~TestPPD() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (file_ != nullptr) {
            ppdClose(file_);
        }
#pragma GCC diagnostic pop
    }
    TestPPD(const TestPPD&) = delete;
    TestPPD& operator=(const TestPPD&) = delete;

    ppd_file_t* file() const {
        return file_;
    }
    const std::string& path() const {
        return path_;
    }

private:
    ScratchDir dir_;
    std::string path_;
    ppd_file_t* file_ = nullptr;
};

} // namespace qztest
