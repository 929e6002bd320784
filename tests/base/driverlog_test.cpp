// Tests of the driver log: caches path, ini level words, the line format, the path cut, write
// errors, debug mode and the secret-item names.
#include "base/driverlog.h"
#include "tests/base/drivercaches_testsupport.h"
#include "tests/rig/filetext.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the driver log from outside: a test puts ini bytes into its private caches folder, has
// loadLogLevel read them, writes messages and compares the log file's text. The loaded level is
// state of the whole process and a later load does not replace it, which is why the fixture resets
// it around each test. The order matters, since a message written before a level is loaded is
// dropped. Debug mode and the log path, in contrast, are worked out afresh from the ini file and
// the environment at each call. The last tests need no folder and check how secret values are
// masked.
class DriverLogTest : public qztest::PrivateDriverCachesTest<> {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it. A second call replaces the earlier content.
    void writeIni(const std::string& bytes) {
        std::ofstream(folder_ / "QuorvaneDrv.ini", std::ios::binary) << bytes;
    }
    std::string logText() const {
        return qz::rig::fileText((folder_ / "QuorvaneDrv.log").string());
    }
};

TEST_F(DriverLogTest, CachesPathFollowsTheEnvironmentAndJoinsAsPathComponents) {
    // The fixture has pointed the variable at folder_; the later steps override it, and TearDown
    // unsets it whatever value is left.
    EXPECT_EQ(qz::driverCachesPath("QuorvaneDrv.log"), (folder_ / "QuorvaneDrv.log").string());
    setenv(qz::kDriverCachesDirVariable, "/var/tmp/x//", 1);
    // Surplus slashes at the end of the folder and a slash at the start of the name collapse into
    // one separator, so an absolute-looking name still lands inside the folder.
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/var/tmp/x/a.ini");
    EXPECT_EQ(qz::driverCachesPath("/a.ini"), "/var/tmp/x/a.ini");
    setenv(qz::kDriverCachesDirVariable, "/", 1);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/a.ini");
    // An empty variable counts as unset, so both cases give the built-in folder.
    setenv(qz::kDriverCachesDirVariable, "", 1);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/var/cache/quorvane-driver/a.ini");
    unsetenv(qz::kDriverCachesDirVariable);
    EXPECT_EQ(qz::driverCachesPath("a.ini"), "/var/cache/quorvane-driver/a.ini");
}

// One ini content and the level it must give, as the number behind qz::LogLevel: -1 is Off, 0
// Light and 1 Full. The text is a std::string because the UTF-16 cases contain zero bytes.
struct IniCase {
    // Becomes part of the generated test name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::string text;
    int level;
};

// DriverLogTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class IniLevelTest : public DriverLogTest, public ::testing::WithParamInterface<IniCase> {};

// The text is cut at its equal signs and the second piece, without surrounding blanks, is the
// word: "a=LIGHT=FULL=x" gives LIGHT, while "a==FULL" has an empty second piece and leaves logging
// off. The word must be in capitals.
TEST_P(IniLevelTest, LevelWordBetweenFirstAndSecondEqualSign) {
    writeIni(GetParam().text);
    qz::loadLogLevel();
    EXPECT_EQ(static_cast<int>(qz::currentLogLevel()), GetParam().level);
    // Whatever the word, a file that reads as text switches the debug mode.
    EXPECT_TRUE(qz::isDebugMode());
}

// The UTF-16 texts are built with explicit lengths, since a plain literal would end at its first
// zero byte: 2 bytes of mark and 8 characters of 2 bytes make 18. The length must be adapted
// whenever such a text is changed.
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
    // FULL stands readable after the equal sign, so Off shows that one bad byte makes the whole
    // text count as unreadable.
    qz::loadLogLevel();
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Off);
    EXPECT_FALSE(qz::isDebugMode());
    // The length 7 includes the zero byte after the six characters; that byte alone makes the file
    // fail as text.
    writeIni(std::string("a=FULL\0", 7));
    EXPECT_FALSE(qz::isDebugMode());
}

TEST_F(DriverLogTest, DebugModeIsEvaluatedAtEveryCall) {
    EXPECT_FALSE(qz::isDebugMode());
    // The content has no level word at all: debug mode depends on the file being readable, not on
    // the level, and needs no loadLogLevel.
    writeIni("x");
    EXPECT_TRUE(qz::isDebugMode());
    fs::remove(folder_ / "QuorvaneDrv.ini");
    EXPECT_FALSE(qz::isDebugMode());
}

TEST_F(DriverLogTest, LevelIsSetOnceAndNotChangedByALaterIni) {
    writeIni("a=LIGHT");
    qz::loadLogLevel();
    // If the second load took effect the level would be Full, so Light shows that the first one
    // stays.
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
    // regex_match has to cover the whole log, so an additional line or a changed order of the two
    // fails as well. Level Full lets messages of both levels through.
    EXPECT_TRUE(std::regex_match(logText(), line)) << logText();
}

TEST_F(DriverLogTest, LongMessagesAreWrittenWhole) {
    writeIni("a=LIGHT");
    qz::loadLogLevel();
    // 70000 bytes exceed a 64 KiB buffer, so a writer that formats into a fixed buffer of that
    // size would cut the message and lose the newline searched for below.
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
    // The text is empty as well when no log file was created, so this holds whether or not the
    // refused message opened the log.
    EXPECT_EQ(logText(), "");
    qz::writeLog(qz::LogLevel::Light, "kept");
    EXPECT_NE(logText().find(": kept\n"), std::string::npos);
}

TEST_F(DriverLogTest, NothingIsWrittenWithoutALoadedLevel) {
    writeIni("a=FULL");
    // The ini file asks for FULL, but writeLog does not load it by itself; the level is still Off
    // from the fixture's reset, and not even an empty log may appear.
    qz::writeLog(qz::LogLevel::Light, "never");
    EXPECT_FALSE(fs::exists(folder_ / "QuorvaneDrv.log"));
}

TEST_F(DriverLogTest, UnopenableLogDropsTheMessageSilently) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    // A folder under the log's name makes the open fail even for root, which a file without
    // permissions would not.
    fs::create_directory(folder_ / "QuorvaneDrv.log");
    ::testing::internal::CaptureStderr();
    qz::writeLog(qz::LogLevel::Light, "dropped");
    // A failed open stays silent, unlike a failed write to an open log, which the next test
    // expects to be reported.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DriverLogTest, WriteErrorIsReportedOnStandardError) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    // A file size limit at the log's present size makes the next append fail with EFBIG; the
    // first line is long enough for the captured error text to stay below the limit.
    qz::writeLog(qz::LogLevel::Light, "%s", std::string(4096, 'f').c_str());
    const auto size = static_cast<rlim_t>(fs::file_size(folder_ / "QuorvaneDrv.log"));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    limited.rlim_cur = size;
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, write returns EFBIG instead.
    void (*oldAction)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ::testing::internal::CaptureStderr();
    qz::writeLog(qz::LogLevel::Light, "lost");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The limit covers every file the process writes, the test program's own output included, so
    // it is lifted before anything is compared or printed.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldAction);
    const std::string expected = "ERROR: PX9 PX7 PZ2 - " + (folder_ / "QuorvaneDrv.log").string() +
                                 ": " + std::strerror(EFBIG) + "\n";
    EXPECT_EQ(printed, expected);
}

// The caches folder may be shared: a link or a file that someone else planted under the log's
// name is never written through, and the log the driver creates is its own (0600, folder 0700).
TEST_F(DriverLogTest, PlantedLogsAreRefusedAndTheLogIsCreatedPrivate) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    const fs::path log = folder_ / "QuorvaneDrv.log";
    const fs::path target = folder_ / "elsewhere";
    struct Plant {
        const char* name;
        // Puts the obstacle under the log's name. It runs inside the loop, after the target has
        // been written.
        std::function<void()> make;
    };
    const std::vector<Plant> plants = {
        {"symbolic link to a file", [&] { fs::create_symlink(target, log); }},
        {"dangling symbolic link",
         [&] {
             // With the target gone, a writer that follows the link would create it, and the check
             // in the loop would find text other than "untouched".
             fs::remove(target);
             fs::create_symlink(target, log);
         }},
        {"world-writable file of another user",
         [&] {
             std::ofstream(log) << "";
             // Giving a file to another user takes root rights, so this case passes only when the
             // tests run with them.
             ASSERT_EQ(chown(log.c_str(), 65534, 65534), 0);
             ASSERT_EQ(chmod(log.c_str(), 0666), 0);
         }},
        {"hard link to another file", [&] { fs::create_hard_link(target, log); }},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        // Written anew for each obstacle, because the dangling link case removes the target.
        std::ofstream(target) << "untouched\n";
        plant.make();
        qz::writeLog(qz::LogLevel::Light, "secret-bearing line");
        EXPECT_EQ(qz::rig::fileText(target.string()), fs::exists(target) ? "untouched\n" : "");
        // symlink_status looks at the name itself without following a link. The test keeps reading
        // to regular files because opening the FIFO for reading would block with no writer.
        if (fs::is_regular_file(fs::symlink_status(log))) {
            EXPECT_EQ(qz::rig::fileText(log.string()).find("secret-bearing"), std::string::npos);
        }
        fs::remove(log);
    }
    fs::remove(target);

    // A missing caches folder is made for the owner only, and so is the log.
    const fs::path fresh = folder_ / "fresh";
    setenv(qz::kDriverCachesDirVariable, fresh.c_str(), 1);
    // The level loaded above still applies; only the folder has changed, and writeLog finds it
    // because the path is worked out for each message.
    qz::writeLog(qz::LogLevel::Light, "first line");
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    // The mask removes the file type bits and keeps the permission bits with setuid, setgid and
    // sticky, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((fresh / "QuorvaneDrv.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(qz::rig::fileText((fresh / "QuorvaneDrv.log").string()).find(": first line\n"),
              std::string::npos);
}

TEST_F(DriverLogTest, IniBehindASymbolicLinkIsNotRead) {
    const fs::path real = folder_ / "planted.ini";
    std::ofstream(real) << "a=FULL";
    // The target is a readable file in the same folder that would give Full, so the link alone is
    // the reason for Off.
    fs::create_symlink(real, folder_ / "QuorvaneDrv.ini");
    qz::loadLogLevel();
    EXPECT_EQ(qz::currentLogLevel(), qz::LogLevel::Off);
    EXPECT_FALSE(qz::isDebugMode());
}

// Values with line ends (a job option, a title) cannot forge a line of their own.
TEST_F(DriverLogTest, ControlCharactersAreEscapedSoOneMessageIsOneLine) {
    writeIni("a=FULL");
    qz::loadLogLevel();
    qz::writeLog(qz::LogLevel::Light, "title >%s<",
                 "x\nPID1_2026-01-01T00:00:00: forged\r\x1b[2J\x7f\tend");
    const std::string text = logText();
    // The one line end allowed is the one writeLog adds itself. The line end inside the value must
    // appear as a backslash and an n; other control characters become \x and two capital hex
    // digits, and a tab is left as it is.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(": title >x\\nPID1_2026-01-01T00:00:00: forged\\r\\x1B[2J\\x7F\tend<\n"),
              std::string::npos)
        << text;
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
    // Folder names are limited to 255 bytes, so the depth is built from names of 200. From a
    // folder of 30 bytes the path grows to 231, 432, 633 and 834 and stops there; the rest is then
    // 1030 - 16 - 834 - 1 = 179, which gives a folder of 1014 bytes and a log path of 1030.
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
    // Cutting 7 of the 1030 bytes removes "Drv.log", so the writer creates a file named "Quorvane"
    // in the same folder.
    const std::string cut = full.substr(0, 1023);
    ASSERT_TRUE(fs::exists(cut));
    std::ifstream in(cut);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find(": cut"), std::string::npos);
}

// The one filter of every place that writes values or option strings to a log, a dump or a
// status line.
TEST(SecretItemNameTest, LoggableValuesAndOptionStringsNeverCarryASecret) {
    EXPECT_EQ(qz::loggableValue("loginpassword", "hunter2"), "(secret)");
    // The name is judged before the value and without regard to case, so a missing secret is
    // masked like a present one and the log does not tell them apart.
    EXPECT_EQ(qz::loggableValue("LoginPassword", nullptr), "(secret)");
    EXPECT_EQ(qz::loggableValue("media", "A4"), "A4");
    EXPECT_EQ(qz::loggableValue("media", nullptr), "(null)");
    struct Case {
        const char* options;
        const char* logged;
    };
    const Case cases[] = {
        {"", ""},
        // as CUPS parses them: sorted by name
        {"media=A4 loginpassword=hunter2", "loginpassword=(secret) media=A4"},
        {"loginpassword='two words' Duplex=None", "Duplex=None loginpassword=(secret)"},
        {"loginpassword=\"q\\\"uoted\" x=1", "loginpassword=(secret) x=1"},
        {"com.quorvane.printer.setting.mailpassword={a=b c=d}",
         "com.quorvane.printer.setting.mailpassword=(secret)"},
        {"LOGINPASSWORD=abc nolandscape", "landscape=false LOGINPASSWORD=(secret)"},
    };
    // Sorting ignores case: "landscape" comes before "LOGINPASSWORD", though plain byte order
    // would put the capitals first. Quoted, escaped and braced values are replaced as a whole, so
    // no tail such as "words" or "c=d}" is left over.
    for (const Case& c : cases) {
        EXPECT_EQ(qz::loggableOptions(c.options), c.logged) << c.options;
    }
    EXPECT_EQ(qz::loggableOptions(nullptr), "");
}

// A name is secret when it contains "password" anywhere, in any letter case. Other spellings such
// as "passwd" are not covered, and neither is the empty name.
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
