// Regression tests of inputs the fuzz targets found on the job road: a special-pages file that
// holds a binary property list with a NUL inside a UTF-16 string or key once aborted jobenvelope
// while it built the ticket data. Such a file is now a file that does not read: no records, and
// the file stays where it was.
#include "base/driverlog.h"
#include "filter/specialpagesinforeader.h"
#include "filter_testsupport.h"
#include "tests/platform/foundation/hostileplists.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using qztest::ScopedEnv;
using qztest::ScratchFolder;

constexpr const char* kUuid = "0f0e0d0c-0b0a-4908-8706-050403020100";

struct HostileFile {
    const char* name;
    std::string bytes;
};

void PrintTo(const HostileFile& value, std::ostream* out) {
    *out << value.name;
}

class SpecialPagesFileRegressionTest : public ::testing::TestWithParam<HostileFile> {
protected:
    void SetUp() override {
        qz::resetLogLevelForTesting();
        std::filesystem::create_directory(tmp_);
    }
    ScratchFolder folder_;
    ScratchFolder caches_;
    std::filesystem::path tmp_ = folder_.path() / "tmp";
    ScopedEnv tmpEnv_{"TMPDIR", tmp_.string()};
    ScopedEnv cachesEnv_{qz::kDriverCachesDirVariable, caches_.path().string()};
};

TEST_P(SpecialPagesFileRegressionTest, NulInsideABinaryListReadsAsNoRecordsAndRemovesTheFile) {
    const auto path = tmp_ / (std::string(kUuid) + ".plist");
    qztest::writeFileText(path.string(), GetParam().bytes);
    const std::string uuid(kUuid);
    EXPECT_TRUE(
        qz::SpecialPagesInfoReader::loadData(std::wstring(uuid.begin(), uuid.end())).empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialPagesFileRegressionTest,
                         ::testing::Values(
                             // bplist00 {"public": ["a\0b"]} with the string in UTF-16
                             HostileFile{"utf16ValueInPublic", qztest::utf16NulValueInPublicList()},
                             // bplist00 {"a\0": "x"} with the key in UTF-16
                             HostileFile{"utf16Key", qztest::utf16NulKeyList()}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
