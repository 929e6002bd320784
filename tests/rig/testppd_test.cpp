// Tests of the test-queue PPD writer: keyword replacement, removal and addition, values over
// several lines, *cupsFilter lines, refusal of text that would break the PPD, and that the
// written copy still opens with libcups.
#include "tests/rig/rigsupport.h"
#include "tests/rig/testppd.h"

// The PPD API is deprecated in libcups but is what CUPS itself reads queue PPDs with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz::rig {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each line serves a case of the table. A keyword named inside a *% comment must not match,
// QZPsdDirectory occurs twice with other lines between, QZBanner spans two lines and is closed by
// *End, the option keyword carries a translation after the slash, and the two filter kinds stand
// apart so that the place of their replacements shows.
const std::string Source = "*PPD-Adobe: \"4.3\"\n"
                           "*% comment *QZPsdDirectory: \"/in/a/comment\"\n"
                           "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n"
                           "*QZPsdDirectory: \"/old\"\n"
                           "*QZBanner: \"first\n"
                           "second\"\n"
                           "*End\n"
                           "*QZOIDInstallableOptions finisher/Finisher: \"QZFinisher=Staple\"\n"
                           "*cupsFilter2: \"text/plain printer/x 0 a\"\n"
                           "*QZPsdDirectory: \"/duplicate\"\n"
                           "*ModelName: \"M\"\n";

struct EditCase {
    const char* name;
    TestPpdSpec spec;
    // The whole resulting text, so a case also fails when an untouched line changes or moves.
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class PpdEditTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(PpdEditTable, GivesTheExpectedText) {
    EXPECT_EQ(editPpdText(Source, GetParam().spec), GetParam().expected);
}

// Setting either filter list drops the lines of both kinds: EmptyFilterListRemovesAll leaves
// cupsFilter2s unset, yet the *cupsFilter2 line goes too. With both lists set, the new lines stand
// together where the third line of Source was, *cupsFilter before *cupsFilter2, and nothing is
// left at the old *cupsFilter2 place. The lambda turns each name into the test's suffix, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edits, PpdEditTable,
    ::testing::Values(
        EditCase{"NothingChanges", {}, Source},
        EditCase{"ReplaceFirstDropDuplicatesKeepComment",
                 {{{"QZPsdDirectory", "\"/new\""}}},
                 "*PPD-Adobe: \"4.3\"\n"
                 "*% comment *QZPsdDirectory: \"/in/a/comment\"\n"
                 "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n"
                 "*QZPsdDirectory: \"/new\"\n"
                 "*QZBanner: \"first\n"
                 "second\"\n"
                 "*End\n"
                 "*QZOIDInstallableOptions finisher/Finisher: \"QZFinisher=Staple\"\n"
                 "*cupsFilter2: \"text/plain printer/x 0 a\"\n"
                 "*ModelName: \"M\"\n"},
        EditCase{"MultiLineValueReplacedWithItsContinuationAndEnd",
                 {{{"QZBanner", "\"one\""}}},
                 "*PPD-Adobe: \"4.3\"\n"
                 "*% comment *QZPsdDirectory: \"/in/a/comment\"\n"
                 "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n"
                 "*QZPsdDirectory: \"/old\"\n"
                 "*QZBanner: \"one\"\n"
                 "*QZOIDInstallableOptions finisher/Finisher: \"QZFinisher=Staple\"\n"
                 "*cupsFilter2: \"text/plain printer/x 0 a\"\n"
                 "*QZPsdDirectory: \"/duplicate\"\n"
                 "*ModelName: \"M\"\n"},
        EditCase{"OptionKeyMatchesDespiteTranslationAndRemoval",
                 {{{"QZOIDInstallableOptions finisher", std::nullopt}, {"QZBanner", std::nullopt}}},
                 "*PPD-Adobe: \"4.3\"\n"
                 "*% comment *QZPsdDirectory: \"/in/a/comment\"\n"
                 "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n"
                 "*QZPsdDirectory: \"/old\"\n"
                 "*cupsFilter2: \"text/plain printer/x 0 a\"\n"
                 "*QZPsdDirectory: \"/duplicate\"\n"
                 "*ModelName: \"M\"\n"},
        EditCase{"MissingKeyIsAppended",
                 {{{"QZOIDInstallableOptions punch", "\"QZPunch=Four\""}}},
                 Source + "*QZOIDInstallableOptions punch: \"QZPunch=Four\"\n"},
        EditCase{"FiltersReplaceBothKindsAtTheFirstOnesPlace",
                 {{},
                  std::vector<std::string>{"application/vnd.cups-command 0 capsquery"},
                  std::vector<std::string>{"application/postscript printer/q 0 jobenvelope"}},
                 "*PPD-Adobe: \"4.3\"\n"
                 "*% comment *QZPsdDirectory: \"/in/a/comment\"\n"
                 "*cupsFilter: \"application/vnd.cups-command 0 capsquery\"\n"
                 "*cupsFilter2: \"application/postscript printer/q 0 jobenvelope\"\n"
                 "*QZPsdDirectory: \"/old\"\n"
                 "*QZBanner: \"first\n"
                 "second\"\n"
                 "*End\n"
                 "*QZOIDInstallableOptions finisher/Finisher: \"QZFinisher=Staple\"\n"
                 "*QZPsdDirectory: \"/duplicate\"\n"
                 "*ModelName: \"M\"\n"},
        EditCase{"EmptyFilterListRemovesAll",
                 {{}, std::vector<std::string>{}, std::nullopt},
                 "*PPD-Adobe: \"4.3\"\n"
                 "*% comment *QZPsdDirectory: \"/in/a/comment\"\n"
                 "*QZPsdDirectory: \"/old\"\n"
                 "*QZBanner: \"first\n"
                 "second\"\n"
                 "*End\n"
                 "*QZOIDInstallableOptions finisher/Finisher: \"QZFinisher=Staple\"\n"
                 "*QZPsdDirectory: \"/duplicate\"\n"
                 "*ModelName: \"M\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdEdit, RefusesTextThatWouldBreakTheLineStructure) {
    // A colon ends the keyword in a PPD line, so the rest of this key would be read as part of the
    // value.
    EXPECT_THROW(editPpdText(Source, {{{"QZ:Key", "\"v\""}}}), RigError);
    // A line break in the key would start a second keyword line.
    EXPECT_THROW(editPpdText(Source, {{{"QZKey\n*Other", "\"v\""}}}), RigError);
    // Outside quotes a line break ends the value, so the second line would count as a *ModelName
    // keyword of its own; the quoted value at the end of this test may hold one.
    EXPECT_THROW(editPpdText(Source, {{{"QZKey", "v\n*ModelName: \"evil\""}}}), RigError);
    // An inner quote would close the PPD string early.
    EXPECT_THROW(ppdQuoted("a\"b"), RigError);
    EXPECT_EQ(ppdQuoted("a b"), "\"a b\"");
    // A quoted value may span lines.
    EXPECT_THAT(editPpdText(Source, {{{"QZKey", "\"a\nb\""}}}), HasSubstr("*QZKey: \"a\nb\"\n"));
}

// Goes through real files and libcups' own parser, where the table above compares text only.
TEST(PpdEdit, WrittenCopyOpensWithLibcupsAndCarriesTheChanges) {
    TempFolder folder;
    const std::string copy = folder.file("queue.ppd");
    // The spec leaves cupsFilter2s at its default, so the one *cupsFilter line given here is the
    // only filter line the copy should keep.
    writeTestPpd(std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd", copy,
                 {{{"QZPsdDirectory", ppdQuoted(folder.path())}, {"QZBanner", std::nullopt}},
                  std::vector<std::string>{"application/vnd.cups-command 0 qzrig_testfilter"}});
    ppd_file_t* ppd = ppdOpenFile(copy.c_str());
    // Stops here on null, since the lookups below need an open PPD; the copy's text is printed to
    // show what libcups refused.
    ASSERT_NE(ppd, nullptr) << readFile(copy);
    ppd_attr_t* psd = ppdFindAttr(ppd, "QZPsdDirectory", nullptr);
    ASSERT_NE(psd, nullptr);
    // libcups strips the quotes that ppdQuoted added, so the value compares equal to the bare
    // path.
    EXPECT_EQ(std::string(psd->value), folder.path());
    EXPECT_EQ(ppdFindAttr(ppd, "QZBanner", nullptr), nullptr);
    // Must hold before filters[0] is read, hence ASSERT and not EXPECT.
    ASSERT_EQ(ppd->num_filters, 1);
    EXPECT_STREQ(ppd->filters[0], "application/vnd.cups-command 0 qzrig_testfilter");
    // An option that no edit names still parses as an option.
    EXPECT_NE(ppdFindOption(ppd, "QZFinisher"), nullptr);
    // Frees the attributes too, so psd must not be used after this.
    ppdClose(ppd);
    // Searches the raw text, which also covers lines that libcups does not put in the filters
    // list.
    EXPECT_THAT(readFile(copy), Not(HasSubstr("vnd.cups-raw")));
}

// The output folder exists, so only the absent source can make the call throw.
TEST(PpdEdit, MissingSourceIsAnError) {
    TempFolder folder;
    EXPECT_THROW(writeTestPpd(folder.file("missing.ppd"), folder.file("out.ppd"), {}), RigError);
}

} // namespace
} // namespace qz::rig
