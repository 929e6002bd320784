// Tests of the ini text seam: the level that the ini file's raw bytes set, read without a file,
// must agree with what loadLogLevel reads from the same bytes on disk.
#include "base/driverlog.h"
#include "tests/base/drivercaches_testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Feeds the same bytes to logLevelFromIniText and, through an ini file in the private caches
// folder, to loadLogLevel, and expects one level from both. Each case runs the direct reading
// first, while no file exists, then the file reading. The stored level is then reset to show that
// the direct reading leaves it alone. A new case therefore checks both ways of reading at once.
struct IniBytes {
    const char* name;
    std::string bytes;
    // The number behind qz::LogLevel: -1 for Off, 0 for Light, 1 for Full.
    int level;
};

// Test names show the case, not the raw bytes.
void PrintTo(const IniBytes& value, std::ostream* out) {
    *out << value.name;
}

class IniLevelTextTest
    : public qztest::PrivateDriverCachesTest<::testing::TestWithParam<IniBytes>> {};

TEST_P(IniLevelTextTest, PureReadingAgreesWithTheFileReading) {
    const auto& param = GetParam();
    EXPECT_EQ(static_cast<int>(qz::logLevelFromIniText(param.bytes)), param.level);
    std::ofstream(folder_ / "QuorvaneDrv.ini", std::ios::binary) << param.bytes;
    qz::loadLogLevel();
    EXPECT_EQ(static_cast<int>(qz::currentLogLevel()), param.level);
    // The pure reading changes no state.
    qz::resetLogLevelForTesting();
    // The text would give Full, so finding Off afterwards shows that the result is only returned
    // and not stored.
    qz::logLevelFromIniText("a=FULL");
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Off);
}

// Most of the rejected texts hold a readable FULL, so the defect alone must turn logging off: a
// zero byte, a cut or overlong UTF-8 sequence, an odd byte left over in UTF-16 (2 + 11 = 13
// bytes), or a size just above 1 MiB although the surplus is only blanks.
INSTANTIATE_TEST_SUITE_P(
    Bytes, IniLevelTextTest,
    ::testing::Values(IniBytes{"full", "LogLevel=FULL\n", 1}, IniBytes{"light", "x = LIGHT = y", 0},
                      IniBytes{"unknownWord", "LogLevel=DEBUG", -1},
                      IniBytes{"noEqual", "FULL", -1}, IniBytes{"empty", "", -1},
                      IniBytes{"zeroByte", std::string("a=FULL\0", 7), -1},
                      IniBytes{"badUtf8", "a=FULL\xC3", -1},
                      IniBytes{"utf8Mark",
                               "\xEF\xBB\xBF"
                               "a=LIGHT",
                               0},
                      IniBytes{"utf16Little",
                               std::string("\xFF\xFE"
                                           "a\0=\0F\0U\0L\0L\0",
                                           14),
                               1},
                      IniBytes{"utf16OddLength",
                               std::string("\xFF\xFE"
                                           "a\0=\0F\0U\0L\0L",
                                           13),
                               -1},
                      IniBytes{"utf16LoneSurrogate",
                               std::string("\xFE\xFF\xD8\x00\0=\0F\0U\0L\0L", 14), -1},
                      IniBytes{"overlongUtf8", "a=FULL\xC0\x80", -1},
                      IniBytes{"tooLarge", "a=FULL" + std::string((1 << 20) + 1, ' '), -1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
