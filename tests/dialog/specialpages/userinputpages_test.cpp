// Page-range input of the special-page windows: typed texts to pages or error codes, the text a
// field stores after cleaning and merging, the chapter start list, the message texts for bad
// input, the page-range value object and the page-position texts built from the model.
#include "dialog/specialpages/qvpagerange.h"
#include "dialog/specialpages/spuserrange.h"
#include "dialog/specialpages/userinputpages.h"
#include "model/database/capsdb.h"
#include "model/items/commonitem.h"
#include "tests/dialog/specialpages/sprecordnotation.h"

#include <gtest/gtest.h>

namespace {

using platform::NSMakeRange;
using platform::NSNotFound;
using qz::PageInputError;

// Runs typed page-range texts through the parser, the field cleaner and the message builders, and
// checks the QVPageRange object and the SPUserRange texts made from a chapter model. The text
// tables share one pattern: a small case struct, a PrintTo overload for failure output, a
// parameterized fixture and one test body that compares the result with a literal. Ranges are
// NSRange-like pairs of first page and page count, where a count of 0 stands for an open end. Most
// expectations are written as range text, so they check the parser and the text writer together.
struct ParseCase {
    const char* typed;
    const char* pages; // the ranges in typed order, as range text
    // A set, so neither the order nor the number of repeated codes is checked; an empty set means
    // the text was accepted.
    std::set<PageInputError> errors;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << "\"" << c.typed << "\"";
}

class ParsingPages : public ::testing::TestWithParam<ParseCase> {};

// Both results are compared because empty range text alone is ambiguous: " , , " gives no ranges
// and no error, while "5-3" gives no ranges and the Reversed code.
TEST_P(ParsingPages, GivesRangesOrErrorCodes) {
    const qz::UserInputPages input(GetParam().typed);
    EXPECT_EQ(qz::QV_rangeStringFromRanges(input.pageRanges()), GetParam().pages);
    EXPECT_EQ(input.parseErrors(), GetParam().errors);
}

constexpr auto kReversed = PageInputError::Reversed;
constexpr auto kInvalid = PageInputError::InvalidInput;
constexpr auto kTooLarge = PageInputError::TooLarge;
constexpr auto kBelowOne = PageInputError::BelowOne;

// A missing start counts as page 1, so "-5" becomes "1-5". A missing or zero end leaves the range
// open, so "5-0" becomes "5-" and "-0" becomes "1-". Spaces are dropped before the number is read,
// which turns "1 2" into page 12. Typed order and overlaps are kept here; sorting and merging
// belong to QV_cleanPageRange. The highest page is 2147483647, and one more gives TooLarge.
INSTANTIATE_TEST_SUITE_P(
    Typed, ParsingPages,
    ::testing::Values(
        ParseCase{",, 1 - 3 , 5,", "1-3,5", {}}, ParseCase{"7,1-3,3", "7,1-3,3", {}},
        ParseCase{"1-3,2-5", "1-3,2-5", {}}, ParseCase{"-5", "1-5", {}}, ParseCase{"-0", "1-", {}},
        ParseCase{"1-", "1-", {}}, ParseCase{"5-0", "5-", {}}, ParseCase{"+5", "5", {}},
        ParseCase{"1 2", "12", {}}, ParseCase{"2147483647", "2147483647", {}},
        ParseCase{"", "", {}}, ParseCase{" , , ", "", {}}, ParseCase{"5-3", "", {kReversed}},
        ParseCase{"1-2-3", "", {kInvalid}}, ParseCase{"-", "", {kInvalid}},
        ParseCase{"0", "", {kBelowOne}}, ParseCase{"0-4", "", {kBelowOne}},
        ParseCase{"2147483648", "", {kTooLarge}}, ParseCase{"3000000000", "", {kTooLarge}},
        ParseCase{"3000000000-", "", {kTooLarge}}, ParseCase{"5-3000000000", "", {kTooLarge}},
        ParseCase{"-3000000000", "", {kBelowOne}},
        ParseCase{"99999999999999999999999", "", {kTooLarge}}, ParseCase{"abc", "", {kBelowOne}},
        // A text that is no number never reads as 0, which would make the range open.
        ParseCase{"5-abc", "", {kBelowOne}}, ParseCase{"-abc", "", {kBelowOne}},
        ParseCase{"5abc", "", {kBelowOne}},
        // Full-width digits are not read as page numbers (and so never misread as an open range).
        ParseCase{"\xEF\xBC\x91-\xEF\xBC\x93", "", {kBelowOne}},
        ParseCase{"1-\xEF\xBC\x95", "", {kBelowOne}},
        ParseCase{"\xE3\x80\x80"
                  "5",
                  "",
                  {kBelowOne}},
        // One bad part drops every range.
        ParseCase{"1,0,5-3", "", {kReversed, kBelowOne}}));

struct CleanCase {
    const char* typed;
    // Joins ranges that overlap or touch: "1-3,4-5" becomes "1-5", but "1-3,5" stays as it is
    // because page 4 lies between them.
    bool merge;
    // Keeps the typed order, so "7,1-3,3" comes back unchanged; with both flags false the same
    // text is sorted to "1-3,3,7".
    bool registerFromLeft;
    const char* stored;
};

void PrintTo(const CleanCase& c, std::ostream* os) {
    *os << "\"" << c.typed << "\" merge " << c.merge << " fromLeft " << c.registerFromLeft;
}

class CleaningPages : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleaningPages, StoresTheFieldsText) {
    const CleanCase& c = GetParam();
    EXPECT_EQ(qz::QV_cleanPageRange(c.typed, c.merge, c.registerFromLeft), c.stored);
}

// Without merging, exact repeats still collapse ("5,5,5" to "5"), but a page inside another range
// stays. When ranges are joined the larger end has to win: "2-3,1-8" gives "1-8", although the
// range that starts later ends at 3. A text that does not parse, such as "3-1", is stored as empty
// text, just like an empty field.
INSTANTIATE_TEST_SUITE_P(
    Typed, CleaningPages,
    ::testing::Values(
        CleanCase{"7,1-3,3", false, false, "1-3,3,7"}, CleanCase{"7,1-3,3", true, false, "1-3,7"},
        CleanCase{"7,1-3,3", false, true, "7,1-3,3"}, CleanCase{"5,5,5", false, false, "5"},
        CleanCase{"1-3,4-5", true, false, "1-5"}, CleanCase{"1-3,5", true, false, "1-3,5"},
        CleanCase{"4-9,1-5", true, false, "1-9"}, CleanCase{"2-3,1-8", true, false, "1-8"},
        // An open range takes in what follows it and what it touches.
        CleanCase{"1-3,2-", true, false, "1-"}, CleanCase{"2-,3-4", true, false, "2-"},
        CleanCase{"1-3,4-", true, false, "1-"}, CleanCase{"1-3,5-", true, false, "1-3,5-"},
        CleanCase{"", true, false, ""}, CleanCase{"3-1", true, false, ""}));

// Called directly with no ranges, the case in which there is no first range to start merging from.
TEST(MergingPages, KeepsAnEmptyList) {
    EXPECT_TRUE(qz::QV_mergePageRanges({}).empty());
}

// Page 1 is put in when absent and not doubled when typed. The rest is sorted by number, not as
// text: "10,2" gives "1,2,10", where a text sort would put 10 before 2. Repeats and empty parts
// drop out.
TEST(ChapterStartPages, AlwaysBeginWithPageOne) {
    EXPECT_EQ(qz::QV_addPage1ToRange("9, 5,5"), "1,5,9");
    EXPECT_EQ(qz::QV_addPage1ToRange("5,3,3"), "1,3,5");
    EXPECT_EQ(qz::QV_addPage1ToRange("1,,5"), "1,5");
    EXPECT_EQ(qz::QV_addPage1ToRange("10,2"), "1,2,10");
    EXPECT_EQ(qz::QV_addPage1ToRange(" ,1, "), "1");
    EXPECT_EQ(qz::QV_addPage1ToRange(""), "1");
}

// Keys whose texts are the keys themselves (no bundle), so the messages show which key was used.
const qz::PageRangeMessageKeys kKeys{"empty",           "reversed", "invalid",
                                     "range $min-$max", "start",    "end"};

struct MessageCase {
    const char* typed;
    // The exact text, line ends included; an empty one means that the typed text is accepted.
    const char* message;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << "\"" << c.typed << "\"";
}

class PageRangeMessages : public ::testing::TestWithParam<MessageCase> {};

// Every message ends with a line break, and a problem that occurs twice is named twice, unlike in
// the parser's error set. BelowOne and TooLarge share the range message, so "0,3000000000" gives
// the same line two times, with $min and $max filled in as 1 and 2147483647. Separators alone
// count as invalid here, although the parser reports no error code for them.
TEST_P(PageRangeMessages, NameEveryProblemOnItsLine) {
    EXPECT_EQ(qz::pageRangeErrorMessage(GetParam().typed, kKeys, nullptr), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, PageRangeMessages,
    ::testing::Values(MessageCase{"", "empty\n"}, MessageCase{"5-3", "reversed\n"},
                      MessageCase{"1-2-3", "invalid\n"},
                      MessageCase{"0,3000000000", "range 1-2147483647\nrange 1-2147483647\n"},
                      MessageCase{"5-3,1-2-3,0", "reversed\ninvalid\nrange 1-2147483647\n"},
                      MessageCase{" , ", "invalid\n"},
                      MessageCase{"\xEF\xBC\x95", "range 1-2147483647\n"},
                      MessageCase{"1-3,5,7-", ""}, MessageCase{"-5", ""}));

// A fixture of its own, although the case type is the same: GoogleTest ties a table to a fixture
// name, and these rows must not run against the body of PageRangeMessages.
class SpecialPageRangeMessages : public ::testing::TestWithParam<MessageCase> {};

// One message without a line break, in contrast to pageRangeErrorMessage.
TEST_P(SpecialPageRangeMessages, NameTheFirstProblemOnly) {
    EXPECT_EQ(qz::specialPageRangeErrorMessage(GetParam().typed, kKeys, nullptr),
              GetParam().message);
}

// First means first in rank, not in typing: "1-2-3,5-3" reports the reversed part although the
// invalid one stands before it. Ranges with an open start or end, which the general message
// accepts, are refused here, and "3-1,5-" shows that a reversed range is named before an open one.
INSTANTIATE_TEST_SUITE_P(
    Typed, SpecialPageRangeMessages,
    ::testing::Values(MessageCase{"", "empty"}, MessageCase{"5-", "end"},
                      MessageCase{"-5", "start"}, MessageCase{"3-1,5-", "reversed"},
                      MessageCase{"1-2-3,5-3", "reversed"}, MessageCase{"1-2-3,0", "invalid"},
                      MessageCase{"0", "range 1-2147483647"}, MessageCase{", ,", "invalid"},
                      MessageCase{"2,-5", "start"}, MessageCase{"5-,-3", "end"},
                      MessageCase{"1-3,5", ""}));

TEST(QVPageRange, AcceptsOnlyValidPages) {
    struct Case {
        // 64 bits wide so that a page above the limit, 2147483648, can be passed in and refused.
        std::int64_t start, end;
        const char* text; // nullptr: not valid
        // The first page, counted from 1, and the number of pages: 3 to 7 gives location 3 and
        // length 7 - 3 + 1 = 5. An open range has length 0.
        std::uint64_t location, length;
    };
    // A zero on one side means that this side was left out: a zero start becomes page 1, a zero
    // end leaves the range open. Zero on both sides is refused.
    const Case cases[] = {
        {0, 5, "1-5", 1, 5},
        {5, 0, "5-", 5, 0},
        {3, 3, "3", 3, 1},
        {3, 7, "3-7", 3, 5},
        {0, 0, nullptr, 0, 0},
        {5, 3, nullptr, 0, 0},
        {-1, 3, nullptr, 0, 0},
        {1, 2147483648, nullptr, 0, 0},
        {2147483647, 0, "2147483647-", 2147483647, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.end));
        const qz::QVPageRangePtr range = qz::QVPageRange::pageRangeWithStartPage(c.start, c.end);
        if (c.text == nullptr) {
            EXPECT_EQ(range, nullptr);
            // The checks below dereference the range, so a case that expects null has to leave the
            // loop body here.
            continue;
        }
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->stringValue(), c.text);
        EXPECT_EQ(range->location(), c.location);
        EXPECT_EQ(range->length(), c.length);
    }
}

TEST(QVPageRange, FromPageRangesAndBack) {
    // NSNotFound as location means no range, whatever the length says.
    EXPECT_EQ(qz::QVPageRange::pageRangeWithRange(NSMakeRange(NSNotFound, 0)), nullptr);
    EXPECT_EQ(qz::QVPageRange::pageRangeWithRange(NSMakeRange(NSNotFound, 2)), nullptr);
    EXPECT_EQ(qz::QVPageRange::pageRangeWithRange(NSMakeRange(1, 0))->stringValue(), "1-");
    const auto range = qz::QVPageRange::pageRangeWithRange(NSMakeRange(3, 5));
    EXPECT_TRUE(platform::NSEqualRanges(range->rangeValue(), NSMakeRange(3, 5)));
    // The dictionary stores first and last page instead of location and length: location 3 with
    // length 5 ends at 3 + 5 - 1 = 7. Going through copy() checks that the copy carries the same
    // pages.
    const auto dictionary = range->copy()->dictionary();
    EXPECT_EQ(*dictionary.find(qz::startPageKey)->integer(), 3);
    EXPECT_EQ(*dictionary.find(qz::endPageKey)->integer(), 7);
    EXPECT_TRUE(qz::QVPageRange::pageRangesCharacterSet().containsAllCharactersOf("1-3,5"));
    EXPECT_FALSE(qz::QVPageRange::pageRangesCharacterSet().containsAllCharactersOf("1 a"));
    EXPECT_FALSE(qz::QVPageRange::chapterStartPagesCharacterSet().containsAllCharactersOf("1,5"));
}

// Holds a small settings database with the items that choose where pages are inserted. GoogleTest
// builds a new fixture object per test, so values set in one test do not reach another.
class PagePositionTexts : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"psp_insert_pageposition", "psp_insert_pageposition_manual",
                                 "psp_insert_pageposition_beforeorafter"}) {
            capsDB.addItem(qz::CommonItem::commonItemWithName(name, qz::Value::valueWithString(""),
                                                              true, false, 0));
        }
    }
    // The ASSERT leaves only this helper, not the calling test; the test is marked as failed but
    // runs on with the old value.
    void set(const char* item, const char* value) {
        ASSERT_TRUE(capsDB.setValue(qz::Value::valueWithString(value), item));
    }
    // Passes the item that names the source, the two values with a special meaning, and the item
    // that holds the manual text. The before-or-after item is not passed, yet setting it changes
    // the result, so the callee looks it up in the database by itself.
    std::optional<std::string> text(const qz::SPModel& model) {
        return qz::SPUserRange::rangeStringForCapsDB(capsDB, model, "psp_insert_pageposition",
                                                     "custom", "all_chapters",
                                                     "psp_insert_pageposition_manual");
    }

    qz::CapsDB capsDB;
};

TEST_F(PagePositionTexts, ComeFromTheChosenSource) {
    const auto chapters = sptest::modelWith("C1- C5- C12-");
    // A chapter ends on the page before the next one starts, and the last stays open: starts 1, 5
    // and 12 give 1-4, 5-11 and 12-.
    EXPECT_EQ(qz::SPUserRange::QV_rangeStringForAllChaptersInSPModel(*chapters), "1-4,5-11,12-");
    // A chapter of one page is written as "1", not "1-1", and the E4 record adds no range.
    EXPECT_EQ(qz::SPUserRange::QV_rangeStringForAllChaptersInSPModel(
                  *sptest::modelWith("C1- C2- C10- E4")),
              "1,2-9,10-");
    EXPECT_EQ(qz::SPUserRange::QV_rangeStringForAllChaptersInSPModel(*qz::SPModel::model()), "");

    set("psp_insert_pageposition", "all_chapters");
    EXPECT_EQ(text(*chapters), "1-4,5-11,12-");
    const auto one = sptest::modelWith("C1-");
    EXPECT_EQ(text(*one), "1-");
    set("psp_insert_pageposition_beforeorafter", "insert_afterpage");
    // With insertion after the page, a single open chapter gives no text at all, which differs
    // from empty text; the next check shows that three chapters are unaffected.
    EXPECT_EQ(text(*one), std::nullopt);
    EXPECT_EQ(text(*chapters), "1-4,5-11,12-");

    set("psp_insert_pageposition", "custom");
    set("psp_insert_pageposition_manual", " 3, 5 ");
    // The manual text is handed over as stored, spaces included; no cleaning takes place on this
    // path.
    EXPECT_EQ(text(*chapters), " 3, 5 ");
    set("psp_insert_pageposition", " 5-11,");
    // A value that is neither of the two special ones is taken as page ranges itself and is
    // cleaned, so the space and the trailing comma go.
    EXPECT_EQ(text(*chapters), "5-11");
    EXPECT_EQ(qz::SPUserRange::rangeStringForCapsDB(capsDB, *chapters, "missing", "custom",
                                                    "all_chapters",
                                                    "psp_insert_pageposition_manual"),
              std::nullopt);
}

// The part after the last comma is cut together with the comma; a text without a comma is a single
// part, so nothing is left.
TEST(PagePositionTrimming, DropsTheLastPart) {
    EXPECT_EQ(qz::SPUserRange::rangeStringByTrimmingLastOne("1-4,5-11,12-"), "1-4,5-11");
    EXPECT_EQ(qz::SPUserRange::rangeStringByTrimmingLastOne("5"), "");
}

} // namespace
