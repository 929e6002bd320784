// capsquery as CUPS runs it: the filter arguments, the command file on standard input or as the
// file argument, status lines only on standard error, nothing on standard output, exit 0 or 1.
#include "model/ppd/specialpagesplist.h"
#include "qz/buildconstants.h"
#include "tests/devquery/statuslines.h"
#include "tests/rig/childprocess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kPrefix = qz::VendorCommandPrefix;
const std::string kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                         "<array><string>a</string></array></plist>\n";

// Each test gets a scratch folder of its own, which serves as the temporary folder and as the
// driver's cache folder of the child, so nothing stored by one test is seen by the next.
class CapsqueryProcess : public ::testing::Test {
protected:
    // The program path goes first, so args start at argv[1]. With the default /dev/null a command
    // read from standard input is empty at once and the child cannot wait for a terminal.
    qz::rig::ProcessResult run(const std::vector<std::string>& args,
                               const std::string& stdinPath = "/dev/null") {
        std::vector<std::string> argv{QZ_CAPSQUERY_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return qz::rig::runProgram(
            argv,
            {"TMPDIR=" + folder_.path(),
             "PPD=" + std::string(QZ_FIXTURES_DIR) + "/devquery/autoconfigure.ppd",
             "QZ_DRIVER_CACHES_DIR=" + folder_.path()},
            std::chrono::milliseconds(20000), stdinPath);
    }
    // The file name is fixed, so a second call in one test overwrites the first command. The
    // returned path serves either as standard input or as the last argument.
    std::string command(const std::string& text) {
        qztest::writeText(folder_.file("command"), text);
        return folder_.file("command");
    }
    qztest::ScratchFolder folder_;
};

// Five arguments and no file argument make the command come from standard input.
TEST_F(CapsqueryProcess, PresetFromStandardInput) {
    const std::string file = command(kPrefix + ".StoreUserPresets QZColorPresets\n" + kXml);
    const auto result = run({"7", "user", "title", "1", "media=A4"}, file);
    EXPECT_TRUE(result.ok()) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(qztest::storedValue(result.err, "QZColorPresets"),
              platform::PropertyList(platform::PropertyList::Array{"a"}));
}

// The title argument carries the uuid here, and the result is a file named after it, uuid +
// ".plist", in the scratch folder. The empty fifth argument keeps the command file in sixth place.
TEST_F(CapsqueryProcess, SpecialPagesFromTheFileArgument) {
    const std::string uuid = "0B0C1D2E-3F40-4152-8364-758697A8B9CA";
    const qz::SpecialPageRecordDictionary record{{qz::kSpecialPageRecordTypeKey, "backcover"}};
    const std::string file = command(*qz::storeSpecialPagesCommandText(uuid, {record}));
    const auto result = run({"7", "user", uuid, "1", "", file});
    EXPECT_TRUE(result.ok()) << result.err;
    // Special pages go to a file, so even standard error stays empty, unlike the preset store,
    // which reports through it.
    EXPECT_EQ(result.out + result.err, "");
    const auto stored =
        qz::readSpecialPagesPropertyList(qztest::fileText(folder_.file(uuid + ".plist")));
    // Fatal on failure, because the next check dereferences the result.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->records, std::vector<qz::SpecialPageRecordDictionary>{record});
}

TEST_F(CapsqueryProcess, RefusedKeyExitsOneWithAnErrorLine) {
    const auto result =
        run({"7", "user", "t", "1", "", command(kPrefix + ".StoreUserPresets Bad\n" + kXml)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, StartsWith("ERROR: "));
    // A refused key must not leave a partly written store behind the error line.
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("PPD: ")));
    EXPECT_EQ(result.out, "");
}

// Four arguments are one too few, and this counts as nothing to do: exit 0 without a message.
TEST_F(CapsqueryProcess, WrongArgumentsDoNothing) {
    const auto result = run({"7", "user", "t", "1"});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.out + result.err, "");
}

// The path is formed but no file is written there, so the open fails inside an existing folder.
TEST_F(CapsqueryProcess, ACommandFileThatCannotBeOpenedExitsOneWithAnErrorLine) {
    const auto result = run({"7", "user", "t", "1", "", folder_.file("no-such-command")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ERROR: The command file cannot be opened: No such file or directory\n");
    EXPECT_EQ(result.out, "");
}

} // namespace
