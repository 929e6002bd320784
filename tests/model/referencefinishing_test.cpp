// The reference printer's finishing settings follow the finishers installed in the queue's PPD:
// stapling is offered exactly when a stapling finisher is installed.
#include "model/database/capsdb.h"
#include "qz/resourcepaths.h"

#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {
namespace {

// A copy of the reference PPD with the given installable-option defaults.
std::string referencePpdWith(const std::vector<std::pair<std::string, std::string>>& defaults) {
    std::ifstream in(ReferencePpdPath);
    std::stringstream text;
    text << in.rdbuf();
    std::string ppd = text.str();
    for (const auto& [keyword, choice] : defaults) {
        const std::string line = "*Default" + keyword + ": ";
        const auto at = ppd.find(line);
        EXPECT_NE(at, std::string::npos) << keyword;
        if (at != std::string::npos) {
            ppd.replace(at, ppd.find('\n', at) - at, line + choice);
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qz-finishing-" + std::to_string(getpid()) + ".ppd"))
                                 .string();
    std::ofstream(path) << ppd;
    return path;
}

TEST(ReferenceFinishing, StaplingFollowsTheInstalledStaplingFinisher) {
    struct Case {
        std::string stapler;
        std::string bookletStapler;
        std::string expectedStaple;
    } cases[] = {
        {"off", "off", "off"},
        {"on", "off", "topleft"},
        {"off", "on", "topleft"},
    };
    for (const Case& c : cases) {
        const std::string path = referencePpdWith(
            {{"QZAccFinStpl", c.stapler}, {"QZAccBookletFinisher", c.bookletStapler}});
        ppd_file_t* ppd = ppdOpenFile(path.c_str());
        ASSERT_NE(ppd, nullptr);
        auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd, ReferenceModelId);
        ASSERT_TRUE(db);
        db->setValue(Value::valueWithString("topleft"), "staple", true);
        EXPECT_EQ(db->item("staple")->value()->stringValue(), c.expectedStaple)
            << "stapler " << c.stapler << ", booklet stapler " << c.bookletStapler;
        db.reset();
        ppdClose(ppd);
        std::filesystem::remove(path);
    }
}

TEST(ReferenceFinishing, DuplexIsOfferedOnPlainPaperButNotOnTransparencies) {
    ppd_file_t* ppd = ppdOpenFile(ReferencePpdPath);
    ASSERT_NE(ppd, nullptr);
    for (const char* model : {ReferenceModelId, SecondModelId}) {
        auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd, model);
        ASSERT_TRUE(db);
        db->setValue(Value::valueWithString("longedgeleftortop"), "duplex", true);
        EXPECT_EQ(db->item("duplex")->value()->stringValue(), "longedgeleftortop") << model;
        db->setValue(Value::valueWithString("transparency"), "standardpages_mediatype", true);
        EXPECT_EQ(db->item("duplex")->value()->stringValue(), "off") << model;
    }
    ppdClose(ppd);
}

} // namespace
} // namespace qz
