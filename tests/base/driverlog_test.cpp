// Tests of the driver log: caches path, ini level words, the line format, the path cut, write
// errors, debug mode and the secret-item names.
#include "base/driverlog.h"
#include "tests/base/drivercaches_testsupport.h"
#include "tests/rig/filetext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DriverLogTest : public qztest::PrivateDriverCachesTest<> {
protected:
    void writeIni(const std::string& bytes) {
        std::ofstream(folder_ / "QuorvaneDrv.ini", std::ios::binary) << bytes;
    }
    std::string logText() const {
        return qz::rig::fileText((folder_ / "QuorvaneDrv.log").string());
    }
};

TEST_F(DriverLogTest, CachesPathFollowsTheEnvironmentAndJoinsAsPathComponents) {
    EXPECT_EQ(qz::driverCachesPath("QuorvaneDrv.log"), (folder_ / "QuorvaneDrv.log").string());
    setenv(qz::kDriverCachesDirVariable, "/var/tmp/x//", 1);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/var/tmp/x/a.ini");
    EXPECT_EQ(qz::driverCachesPath("/a.ini"), "/var/tmp/x/a.ini");
    setenv(qz::kDriverCachesDirVariable, "/", 1);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/a.ini");
    setenv(qz::kDriverCachesDirVariable, "", 1);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/var/cache/quorvane-driver/a.ini");
    unsetenv(qz::kDriverCachesDirVariable);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/var/cache/quorvane-driver/a.ini");
}

struct IniCase {
    const char* name;
    std::string text;
    int level;
};

class IniLevelTest : public DriverLogTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(IniLevelTest, LevelWordBetweenFirstAndSecondEqualSign) {
    writeIni(GetParam().text);
    qz::loadLogLevel();
    EXPECT_EQ(static_cast<int>(qz::currentLogLevel()), GetParam().level);
    // Whatever the word, a file that reads as text switches the debug mode.
    EXPECT_TRUE(qz::isDebugMode());
}

INSTANTIATE_TEST_SUITE_P(
    Words, IniLevelTest,
    ::testing::Values(IniCase{"full", "LogLevel=FULL", 1}, IniCase{"light", "LogLevel=LIGHT", 0},
                      IniCase{"blanksAndLineEnd", "LogLevel=  \t FULL \r\n", 1},
                      IniCase{"lowerCase", "LogLevel=full\n", -1},
                      IniCase{"noEqualSign", "FULL\n", -1}, IniCase{"empty", "", -1},
                      IniCase{"onlySecondPieceCounts", "a=LIGHT=FULL=x", 0},
                      IniCase{"emptySecondPiece", "a==FULL", -1},
                      IniCase{"unknownWord", "LogLevel=VERBOSE", -1},
                      IniCase{"utf8Mark", "\xEF\xBB\xBFLogLevel=FULL", 1},
                      IniCase{"utf16LittleEndian",
                              std::string("\xFF\xFE"
                                          "a\0=\0L\0I\0G\0H\0T\0\n\0",
                                          18),
                              0},
                      IniCase{"utf16BigEndian", std::string("\xFE\xFF\0a\0=\0F\0U\0L\0L", 14), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverLogTest, MissingOrUnreadableIniKeepsLoggingOffAndDebugModeOff) {
    qz::loadLogLevel();
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Off);
    EXPECT_FALSE(qz::isDebugMode());

    // A folder in place of the file cannot be read (tests may run as root, so modes do not help).
    fs::create_directory(folder_ / "QuorvaneDrv.ini");
    qz::loadLogLevel();
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Off);
    EXPECT_FALSE(qz::isDebugMode());
    fs::remove(folder_ / "QuorvaneDrv.ini");

    // Bytes that are no text in any encoding the reader knows.
    writeIni(std::string("Log\xC3=FULL\xFF", 10));
    qz::loadLogLevel();
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Off);
    EXPECT_FALSE(qz::isDebugMode());
    writeIni(std::string("a=FULL\0", 7));
    EXPECT_FALSE(qz::isDebugMode());
}

TEST_F(DriverLogTest, DebugModeIsEvaluatedAtEveryCall) {
    EXPECT_FALSE(qz::isDebugMode());
    writeIni("x");
    EXPECT_TRUE(qz::isDebugMode());
    fs::remove(folder_ / "QuorvaneDrv.ini");
    EXPECT_FALSE(qz::isDebugMode());
}

TEST_F(DriverLogTest, LevelIsSetOnceAndNotChangedByALaterIni) {
    writeIni("a=LIGHT");
    qz::loadLogLevel();
    writeIni("a=FULL");
    qz::loadLogLevel();
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Light);
}

TEST_F(DriverLogTest, LinesHaveThePidAndLocalTimeFormat) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    qz::writeLog(qz::LogLevel::Light, "BEGIN: %s", "filterMain");
    qz::writeLog(qz::LogLevel::Full, "argv[%d]= >%s<", 2, "user");
    const std::string pid = std::to_string(getpid());
    const std::regex line("PID" + pid +
                          "_\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}: BEGIN: filterMain\n"
                          "PID" +
                          pid +
                          "_\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}: argv\\[2\\]= >user<\n");
    EXPECT_TRUE(std::regex_match(logText(), line)) << logText();
}

TEST_F(DriverLogTest, LongMessagesAreWrittenWhole) {
    writeIni("a=LIGHT");
    qz::loadLogLevel();
    const std::string big(70000, 'x');
    qz::writeLog(qz::LogLevel::Light, "%s", big.c_str());
    const std::string text = logText();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(big + "\n"), std::string::npos);
}

TEST_F(DriverLogTest, HigherLevelsAreNeitherWrittenNorFormatted) {
    writeIni("a=LIGHT");
    qz::loadLogLevel();
    int evaluated = 0;
    auto sideEffect = [&] { return ++evaluated; };
    // Arguments are evaluated by the caller, but a "%s" of an invalid pointer must not be read.
    qz::writeLog(qz::LogLevel::Full, "%s %d", reinterpret_cast<const char*>(1), sideEffect());
    EXPECT_EQ(logText(), "");
    qz::writeLog(qz::LogLevel::Light, "kept");
    EXPECT_NE(logText().find(": kept\n"), std::string::npos);
}

TEST_F(DriverLogTest, NothingIsWrittenWithoutALoadedLevel) {
    writeIni("a=FULL");
    qz::writeLog(qz::LogLevel::Light, "never");
    EXPECT_FALSE(fs::exists(folder_ / "QuorvaneDrv.log"));
}

TEST_F(DriverLogTest, UnopenableLogDropsTheMessageSilently) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    fs::create_directory(folder_ / "QuorvaneDrv.log");
    ::testing::internal::CaptureStderr();
    qz::writeLog(qz::LogLevel::Light, "dropped");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DriverLogTest, WriteErrorIsReportedOnStandardError) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    fs::create_symlink("/dev/full", folder_ / "QuorvaneDrv.log");
    ::testing::internal::CaptureStderr();
    qz::writeLog(qz::LogLevel::Light, "lost");
    const std::string expected = "ERROR: PX9 PX7 PZ2 - " + (folder_ / "QuorvaneDrv.log").string() +
                                 ": " + std::strerror(ENOSPC) + "\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
}

TEST_F(DriverLogTest, ReportLogWriteErrorIsSilentForErrorNumberZero) {
    ::testing::internal::CaptureStderr();
    qz::reportLogWriteError("/x/QuorvaneDrv.log", 0);
    qz::reportLogWriteError("/x/QuorvaneDrv.log", EACCES);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("ERROR: PX9 PX7 PZ2 - /x/QuorvaneDrv.log: ") + std::strerror(EACCES) +
                  "\n");
}

TEST_F(DriverLogTest, LogPathIsCutTo1023Bytes) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    // A folder whose log path is 1030 bytes long: the writer opens the first 1023 bytes of it.
    fs::path deep = folder_;
    while (deep.string().size() + 1 + 200 < 1030 - 16) {
        deep /= std::string(200, 'd');
    }
    const std::size_t rest =
        1030 - std::string("/QuorvaneDrv.log").size() - deep.string().size() - 1;
    deep /= std::string(rest, 'e');
    fs::create_directories(deep);
    const std::string full = (deep / "QuorvaneDrv.log").string();
    ASSERT_EQ(full.size(), 1030u);
    setenv(qz::kDriverCachesDirVariable, deep.c_str(), 1);
    qz::writeLog(qz::LogLevel::Light, "cut");
    EXPECT_FALSE(fs::exists(full));
    const std::string cut = full.substr(0, 1023);
    ASSERT_TRUE(fs::exists(cut));
    std::ifstream in(cut);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find(": cut"), std::string::npos);
}

TEST(SecretItemNameTest, PasswordItemsAreSecret) {
    for (const char* name : {"loginpassword", "password", "adminpassword", "job-password-x",
                             "LoginPassword", "PASSWORD"}) {
        EXPECT_TRUE(qz::isSecretItemName(name)) << name;
    }
    for (const char* name : {"", "loginname", "passwd", "pass word", "media"}) {
        EXPECT_FALSE(qz::isSecretItemName(name)) << name;
    }
}

} // namespace
