// Tests of capsquery's command-file parser in-process: the grammar (comments, blank lines,
// letter case, missing values, unknown directives, no final line end), the dispatch to the
// stores and the auto-configuration, and the stop flag.
#include "base/stopsignals.h"
#include "devquery/autoconfigure.h"
#include "devquery/commandparser.h"
#include "devquery/snmpoids.h"
#include "qz/buildconstants.h"
#include "tests/devquery/fakewalker.h"
#include "tests/devquery/statuslines.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using platform::PropertyList;

namespace {

const std::string kFixtures = QZ_FIXTURES_DIR;
const std::string kPrefix = qz::VendorCommandPrefix;
const std::string kPresetXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><array><string>one</string></array>"
                               "</plist>\n";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 0x7f.
std::string lowered(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The status starts at -1, a value that none of the tests expects, so a result that was never
// filled in cannot pass for a success or a refusal.
struct RunResult {
    int status = -1;
    std::string out;
};

// Runs the parser on a command file with the autoconfigure fixture PPD (or none) and TMPDIR.
RunResult runParser(const std::string& commandFile,
                    const std::shared_ptr<qztest::FakeWalker>& walker, bool withPpd = true) {
    // The folder lives until the function returns, so the command file and TMPDIR exist for the
    // whole run of the parser.
    qztest::ScratchFolder folder;
    const std::string path = folder.file("command");
    qztest::writeText(path, commandFile);
    if (withPpd) {
        setenv("PPD", (kFixtures + "/devquery/autoconfigure.ppd").c_str(), 1);
    } else {
        // A PPD variable inherited from the caller's environment would otherwise turn the run
        // without a PPD into one with it.
        unsetenv("PPD");
    }
    setenv("TMPDIR", folder.path().c_str(), 1);
    std::ostringstream status;
    // These are the seven entries CUPS passes with a file argument: the program name, job, user,
    // title, copies, options and file. The parser is given the count 7 to match.
    const char* argv[] = {"capsquery", "1", "user", "title", "1", "", path.c_str()};
    RunResult result;
    {
        // The inner block destroys the parser before the status text is taken, so anything it
        // still writes while ending is part of the result.
        qz::QVCommandParser parser(7, argv, {walker, &status});
        result.status = parser.parse();
    }
    result.out = status.str();
    // The environment belongs to the whole test program, so both variables are removed again
    // before another test runs.
    unsetenv("PPD");
    unsetenv("TMPDIR");
    return result;
}

// GoogleTest builds a new fixture object for each test, so the scripted answers and the list of
// walked objects start empty each time.
class CommandParserTest : public ::testing::Test {
protected:
    std::shared_ptr<qztest::FakeWalker> walker_ = std::make_shared<qztest::FakeWalker>();
};

// One row of the grammar table. The name becomes the suffix of the test's name, so it must be
// unique and made of letters and digits.
struct GrammarCase {
    const char* name;
    std::string file;
    int status;
    // The key whose store must appear ("" for no "PPD: " line at all).
    std::string storedKey;
};

class CommandGrammarTest : public CommandParserTest,
                           public ::testing::WithParamInterface<GrammarCase> {};

// A row without a stored key must give no "PPD: " line. Otherwise there must be exactly one store,
// and the loop checks that no line belongs to another key.
TEST_P(CommandGrammarTest, Directive) {
    const GrammarCase& c = GetParam();
    const RunResult result = runParser(c.file, walker_);
    EXPECT_EQ(result.status, c.status) << result.out;
    if (c.storedKey.empty()) {
        EXPECT_TRUE(qztest::ppdLines(result.out).empty()) << result.out;
    } else {
        EXPECT_EQ(qztest::storeCount(result.out, c.storedKey), 1) << result.out;
        for (const auto& line : qztest::ppdLines(result.out)) {
            // rfind with position 0 is a prefix test. The dot is part of the prefix:
            // "QZColorPresets.1" and "QZColorPresets.num" match, while a longer key that merely
            // begins with the same letters does not.
            EXPECT_EQ(line.first.rfind(c.storedKey + ".", 0), 0u) << line.first;
        }
    }
}

// Status 0 with an empty key means the text was passed over, as for an unknown word or a directive
// without the prefix. Status 1 with an empty key means a known directive was refused. In
// StoreEndsTheRun the second directive stands after the first one's XML, so it is data of the
// first store and QZWatermarkPresets must not appear as a key. NotUtf8Refused builds its two bytes
// with an explicit length and shows that the data is checked as well as the key.
INSTANTIATE_TEST_SUITE_P(
    Grammar, CommandGrammarTest,
    ::testing::Values(
        GrammarCase{"OnlyUnknownWord", "#CUPS-COMMAND\nReportLevels\n", 0, ""},
        GrammarCase{"EmptyFile", "", 0, ""},
        GrammarCase{"StorePresets", kPrefix + ".StoreUserPresets QZColorPresets\n" + kPresetXml, 0,
                    "QZColorPresets"},
        GrammarCase{"LowerCaseWithPrefix",
                    lowered(kPrefix + ".StoreUserPresets") + " QZColorPresets\n" + kPresetXml, 0,
                    "QZColorPresets"},
        GrammarCase{"KeyFollowedByComment",
                    kPrefix + ".StoreUserPresets   QZColorPresets   # the list\n" + kPresetXml, 0,
                    "QZColorPresets"},
        GrammarCase{"SkippedLinesBeforeTheStore",
                    "#CUPS-COMMAND\n\n   \n# note\nUnknownWord value\n" + kPrefix +
                        ".StoreUserPresets QZColorPresets\n" + kPresetXml,
                    0, "QZColorPresets"},
        GrammarCase{"KeyWithoutFinalLineEnd", kPrefix + ".StoreUserPresets QZColorPresets", 0,
                    "QZColorPresets"},
        GrammarCase{"StoreWithoutKey", kPrefix + ".StoreUserPresets\n" + kPresetXml, 1, ""},
        GrammarCase{"KeyOnlyAComment", kPrefix + ".StoreUserPresets #QZColorPresets\n", 1, ""},
        GrammarCase{"KeyRefused", kPrefix + ".StoreUserPresets QZMedia.0\n" + kPresetXml, 1, ""},
        GrammarCase{"KeyWithBlanksRefused",
                    kPrefix + ".StoreUserPresets QZPreset List\n" + kPresetXml, 1, ""},
        GrammarCase{"KeyWithEqualsRefused", kPrefix + ".StoreUserPresets QZPreset=x\n" + kPresetXml,
                    1, ""},
        GrammarCase{"DirectiveWithoutPrefixIsUnknown", "StoreUserPresets QZColorPresets\n", 0, ""},
        GrammarCase{"NotUtf8Refused",
                    kPrefix + ".StoreUserPresets QZColorPresets\n" + std::string("\xff\xfe", 2), 1,
                    ""},
        GrammarCase{"SpecialPagesWithoutUuid", kPrefix + ".StoreSpecialPages\n", 1, ""},
        GrammarCase{"StoreEndsTheRun",
                    kPrefix + ".StoreUserPresets QZColorPresets\n" + kPresetXml + kPrefix +
                        ".StoreUserPresets QZWatermarkPresets\n",
                    0, "QZColorPresets"}),
    [](const auto& info) { return std::string(info.param.name); });

// The directive's own line is cut off and the remaining text is read as a property list, so the
// array with the single string "one" comes back.
TEST_F(CommandParserTest, StoredPresetIsTheRestOfTheFile) {
    const RunResult result =
        runParser(kPrefix + ".StoreUserPresets QZColorPresets\n" + kPresetXml, walker_);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(qztest::storedValue(result.out, "QZColorPresets"),
              PropertyList(PropertyList::Array{"one"}));
}

// An empty value still makes one numbered piece: an empty ".1" line, then ".num" with the count 1.
// A reader can thus tell a store of empty data from no store at all.
TEST_F(CommandParserTest, KeyWithNothingAfterStoresEmptyData) {
    const RunResult result = runParser(kPrefix + ".StoreUserPresets QZWatermarkPresets\n", walker_);
    EXPECT_EQ(result.status, 0);
    const auto lines = qztest::ppdLines(result.out);
    // Fatal on failure, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], (std::pair<std::string, std::string>{"QZWatermarkPresets.1", ""}));
    EXPECT_EQ(lines[2], (std::pair<std::string, std::string>{"QZWatermarkPresets.num", "1"}));
}

// The key contains a double quote. The error line must come first and no part of a store may
// follow or precede it.
TEST_F(CommandParserTest, RefusedKeyPrintsAnErrorLine) {
    const RunResult result = runParser(kPrefix + ".StoreUserPresets QZ\"x\n" + kPresetXml, walker_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("ERROR: ", 0), 0u) << result.out;
    EXPECT_EQ(result.out.find("PPD: "), std::string::npos);
}

TEST_F(CommandParserTest, AutoConfigureWithTrailingCommentAndOtherCase) {
    // The fake walker answers a walk of the installed-options object with one row. The script
    // stays in place, so both rounds of the loop read the same answer.
    walker_->scripts[qz::installedOptionsOid()].values = {
        {qz::installedOptionsOid() + ".1", "UnitBQ"}};
    // The first form has a trailing comment, the second is all lower case. Both must lead to the
    // same run.
    for (const std::string directive : {"AutoConfigure # from the tool", "autoconfigure"}) {
        SCOPED_TRACE(directive);
        const RunResult result = runParser("#CUPS-COMMAND\n" + directive + "\n", walker_);
        // No capability text: the SNMP keywords arrive, the run fails.
        EXPECT_EQ(result.status, 1);
        // The defaults and the stored function type are written although the run ends with 1, so a
        // failure does not take back what was already reported.
        EXPECT_EQ(qztest::defaultLines(result.out), (std::vector<std::string>{"A=X", "B=Q"}));
        EXPECT_TRUE(qztest::storedValue(result.out, "QZGenericFunctionType"));
    }
}

// The missing PPD is noticed before the printer is asked: the walker's list of walked objects
// stays empty.
TEST_F(CommandParserTest, AutoConfigureWithoutPpdFails) {
    const RunResult result = runParser("AutoConfigure\n", walker_, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: No PPD to configure\n");
    EXPECT_TRUE(walker_->walked.empty());
}

// Storing a preset needs neither a PPD nor the printer, so the missing variable that fails
// AutoConfigure has no effect here.
TEST_F(CommandParserTest, StoresWorkWithoutPpd) {
    const RunResult result =
        runParser(kPrefix + ".StoreUserPresets QZColorPresets\n" + kPresetXml, walker_, false);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(qztest::storeCount(result.out, "QZColorPresets"), 1);
}

// With five entries the parser returns 0 before it needs a walker, which is why a null one can be
// passed.
TEST(CommandParserArgumentsTest, WrongArgumentCountReadsNothing) {
    std::ostringstream status;
    const char* few[] = {"capsquery", "1", "user", "title", "1"};
    EXPECT_EQ(qz::QVCommandParser(5, few, {nullptr, &status}).parse(), 0);
    EXPECT_EQ(status.str(), "");
}

// The same message as the whole program prints, here checked on the stream handed to the parser.
TEST(CommandParserArgumentsTest, ACommandFileThatCannotBeOpenedFailsWithAnErrorLine) {
    std::ostringstream status;
    const char* missing[] = {"capsquery", "1", "user", "title", "1", "", "/nonexistent/command"};
    EXPECT_EQ(qz::QVCommandParser(7, missing, {nullptr, &status}).parse(), 1);
    EXPECT_EQ(status.str(),
              "ERROR: The command file cannot be opened: No such file or directory\n");
}

// The last pair is the UTF-8 form of a capital and a small A with diaeresis. Their second bytes,
// 0x84 and 0xa4, differ by 0x20 just as ASCII letters of different case do, so a compare that
// ignored that bit for all bytes would wrongly call them equal.
TEST(CommandParserArgumentsTest, CaseInsensitiveCompareIsAsciiOnly) {
    EXPECT_TRUE(qz::equalsIgnoringCase("AutoConfigure", "AUTOCONFIGURE"));
    EXPECT_FALSE(qz::equalsIgnoringCase("AutoConfigure", "AutoConfigur"));
    EXPECT_FALSE(qz::equalsIgnoringCase("AutoConfigure", "AutoConfigures"));
    EXPECT_FALSE(qz::equalsIgnoringCase("\xc3\x84", "\xc3\xa4"));
}

// The stop flag is process-wide and never cleared, so these run in child processes.
TEST(CommandParserStopTest, StopFlagBeforeTheFirstDirectiveStoresNothing) {
    // In this style GoogleTest starts the test program anew for the child instead of going on in a
    // plain fork, so threads of the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto walker = std::make_shared<qztest::FakeWalker>();
    // The handler must be in place before the signal is raised, or SIGTERM would end the child and
    // it would have no exit code. The child turns its checks into the exit code: 0 if the run
    // returned 0 and wrote nothing, 3 if not.
    EXPECT_EXIT(
        {
            qz::setupSignalHandlers();
            std::raise(SIGTERM);
            const RunResult result =
                runParser(kPrefix + ".StoreUserPresets QZColorPresets\n" + kPresetXml, walker);
            std::exit(result.status == 0 && result.out.empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CommandParserStopTest, AutoConfigureStopsAfterReadingTheCapabilities) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto walker = std::make_shared<qztest::FakeWalker>();
    // The signal arrives after the object is built and before it runs. A canceled configuration
    // counts as a failure, with result 1 and one error line, whereas a parser stopped before its
    // first directive returns 0. The empty list of walked objects shows that no SNMP walk was
    // begun.
    EXPECT_EXIT(
        {
            qz::setupSignalHandlers();
            qztest::ScratchFolder folder;
            qztest::writeText(folder.file("caps"), "<DeviceCap/>");
            ppd_file_t* ppd = ppdOpenFile((kFixtures + "/devquery/autoconfigure.ppd").c_str());
            cups_file_t* file = cupsFileOpen(folder.file("caps").c_str(), "r");
            std::ostringstream status;
            qz::QVAutoConfigure configure(ppd, walker, status);
            std::raise(SIGTERM);
            const int result = configure.autoconfigure(file);
            const bool nothing = status.str() == "ERROR: The auto-configuration was canceled\n" &&
                                 walker->walked.empty();
            std::exit(result == 1 && nothing ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
