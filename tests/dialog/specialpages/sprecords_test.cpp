// The special-page records: what the model's list becomes when a record is added to it (order
// and collision rules between every pair of kinds, page arithmetic at the limits), the order
// itself, range texts, record dictionaries and the special-pages table rows.
#include "dialog/specialpages/coverrecords.h"
#include "dialog/specialpages/pagerangerecords.h"
#include "dialog/specialpages/sheetrecords.h"
#include "model/database/capsdb.h"
#include "model/items/commonitem.h"
#include "platform/foundation/bundle.h"
#include "tests/dialog/specialpages/sprecordnotation.h"
#include "tests/rig/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using platform::ComparisonResult;
using platform::NSMakeRange;
using platform::NSNotFound;
using qz::TableRow;
using sptest::describe;
using sptest::modelWith;
using sptest::record;

// The three texts use the short notation, so a failing case can be read without a debugger. The
// tags tell pieces of records apart: in "E1-2#old E3-8#new E9-10#old" both outer ranges visibly
// come from the one old exception.
struct AddCase {
    // These go through addRecord as well, so the rules already act while the starting list is
    // built. With "C1-#a C5-#b" the second chapter takes over the tag "a" of the chapter it
    // splits, before the record under test arrives. An empty text gives an empty model.
    const char* existing; // records added one by one, in this order
    const char* added;
    // Compared as exact text, so the order of records and the single blanks between them count. It
    // must use the form that describe writes: an exception of one page is "E3", not "E3-3", while
    // a closed chapter of one page stays "C1-1".
    const char* expected; // the model's list afterwards
};

// GoogleTest finds this overload through the namespace of AddCase, so it has to stay beside the
// type. Without it a failed case would be printed as the raw bytes of its three pointers.
void PrintTo(const AddCase& c, std::ostream* os) {
    *os << "[" << c.existing << "] + " << c.added;
}

// An empty fixture that only carries the parameter type. The groups Exceptions, Chapters, Sheets
// and Covers are all instantiated on it and run the same test body, so a new rule needs a new line
// in a table and no new code.
class AddingARecord : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddingARecord, GivesTheListOfTheRules) {
    const AddCase& c = GetParam();
    auto model = modelWith(c.existing);
    // The new record takes the same path as the ones of the starting list. A typing error in a
    // table makes record() throw std::invalid_argument, which GoogleTest reports as a failure of
    // that case.
    model->addRecord(record(c.added));
    // One comparison of the whole list covers kinds, pages, order and tags together, so a record
    // that is left over, lost or misplaced also fails the case.
    EXPECT_EQ(describe(model->recordList()), c.expected);
}

// Exceptions among themselves: the old one loses the new one's pages.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, AddingARecord,
    ::testing::Values(AddCase{"", "E3-8", "E3-8"},
                      AddCase{"E1-10#old", "E3-8#new", "E1-2#old E3-8#new E9-10#old"},
                      AddCase{"E3-8#old", "E1-10#new", "E1-10#new"},
                      AddCase{"E7-12#old", "E5-9#new", "E5-9#new E10-12#old"},
                      AddCase{"E5-9#old", "E7-12#new", "E5-6#old E7-12#new"},
                      AddCase{"E3-8", "E5-", "E3-8 E5-"}, AddCase{"E5-", "E3-8", "E3-8 E5-"},
                      // Two open exceptions at the same page never collide; they compare as same.
                      AddCase{"E3-#a", "E3-#b", "E3-#a E3-#b"}, AddCase{"E3-8", "B", "E3-8 B"},
                      // Unsigned page arithmetic at the parser's limit.
                      AddCase{"E1-2147483647#old", "E2147483647#new",
                              "E1-2147483646#old E2147483647#new"},
                      AddCase{"E1-2147483647#old", "E1#new", "E1#new E2-2147483647#old"}));

// Chapters: split at a new start inside them, exceptions cut at their boundaries.
INSTANTIATE_TEST_SUITE_P(
    Chapters, AddingARecord,
    ::testing::Values(AddCase{"C1-#a C5-#b", "C9-#c", "C1-4#a C5-8#a C9-#a"},
                      AddCase{"C1-#a C5-#b", "C5-#z", "C1-4#a C5-#a"},
                      AddCase{"C1-10#a", "C4-#b", "C1-3#a C4-10#a"},
                      AddCase{"C5-#a", "C3-#b", "C3-#b C5-#a"},
                      AddCase{"C1- C5- C9-", "E7-12#x", "C1-4 C5-8 E7-8#x C9- E9-12#x"},
                      AddCase{"C1-4", "E3-3", "C1-4 E3"}, AddCase{"C3-", "E3-5", "C3- E3-5"},
                      AddCase{"C1-4 C5-", "E3-", "C1-4 E3- C5-"},
                      AddCase{"E1-12#x", "C5-8", "E1-4#x C5-8 E5-8#x E9-12#x"},
                      AddCase{"E3-6#x", "C5-8", "E3-4#x C5-8 E5-6#x"},
                      AddCase{"E6-12#x", "C5-8", "C5-8 E6-8#x E9-12#x"},
                      AddCase{"E6-7#x", "C5-8", "C5-8 E6-7#x"},
                      AddCase{"C5-8", "E3-6#x", "E3-4#x C5-8 E5-6#x"},
                      AddCase{"C5-8", "I<6", "C5-8 I<6"}, AddCase{"C5-8", "B", "C5-8 B"},
                      // An open chapter counts as 2^32 - 1 pages: a start beyond that is no split.
                      AddCase{"C1-", "C4294967296-", "C1- C4294967296-"},
                      AddCase{"C1-", "C2147483647-", "C1-2147483646 C2147483647-"}));

// Sheets: they cut exceptions and make a both-sides cover print one side.
INSTANTIATE_TEST_SUITE_P(
    Sheets, AddingARecord,
    ::testing::Values(AddCase{"E3-8#e", "I<5", "E3-4#e I<5 E5-8#e"},
                      AddCase{"E3-8#e", "I>5", "E3-5#e I>5 E6-8#e"},
                      AddCase{"E3-8#e", "T<5", "E3-4#e T<5 E5-8#e"},
                      AddCase{"E3-8", "I<3", "I<3 E3-8"}, AddCase{"E3-8", "I>8", "E3-8 I>8"},
                      AddCase{"E3-8#e", "I>3", "E3#e I>3 E4-8#e"}, AddCase{"E5-", "I<7", "E5- I<7"},
                      AddCase{"I<5#e", "E3-8#x", "E3-4#x I<5#e E5-8#x"},
                      AddCase{"F:bothsides", "I>1", "F:frontside I>1"},
                      AddCase{"F:bothsides", "T<2", "F:frontside T<2"},
                      AddCase{"F:bothsides", "I<1", "I<1 F:bothsides"},
                      AddCase{"F:bothsides", "I>2", "F:bothsides I>2"},
                      AddCase{"F:frontside", "I>1", "F:frontside I>1"},
                      AddCase{"I<5#a", "I<5#b", "I<5#a I<5#b"},
                      AddCase{"I<5#a", "T<5#b", "I<5#a T<5#b"}, AddCase{"I>5", "I<5", "I<5 I>5"},
                      AddCase{"C1- I<1", "I>1", "C1- I<1 I>1"}));

// Covers: a new front cover trims exceptions and removes sheets between its two pages.
INSTANTIATE_TEST_SUITE_P(
    Covers, AddingARecord,
    ::testing::Values(
        AddCase{"F:bothsides", "E1-3", "F:leaveblank E1-3"},
        AddCase{"F:bothsides", "E2-4", "F:frontside E2-4"},
        AddCase{"F:frontside", "E2-4", "F:frontside E2-4"},
        AddCase{"F:leaveblank", "E1-4", "F:leaveblank E1-4"},
        AddCase{"E2-5#e", "F:bothsides", "F:bothsides E3-5#e"},
        AddCase{"E1-2", "F:bothsides", "F:bothsides"},
        AddCase{"E3-5", "F:bothsides", "F:bothsides E3-5"},
        AddCase{"E1-4#e", "F:frontside", "F:frontside E2-4#e"},
        AddCase{"E2-4", "F:frontside", "F:frontside E2-4"},
        AddCase{"E1-4#e", "F:backside", "F:backside E2-4#e"},
        AddCase{"E1-4", "F:leaveblank", "F:leaveblank E1-4"},
        // An open exception runs to the last page: it keeps its pages after the cover, still open.
        AddCase{"E1-#e", "F:frontside", "F:frontside E2-#e"},
        AddCase{"E2-#e", "F:bothsides", "F:bothsides E3-#e"},
        AddCase{"I<1 I>1 T<2", "F:bothsides", "I<1 F:bothsides"},
        AddCase{"C2-", "F:bothsides", "F:frontside C2-"},
        AddCase{"C1-", "F:bothsides", "C1- F:bothsides"},
        AddCase{"F:bothsides", "C1-1", "C1-1 F:frontside"},
        AddCase{"F:bothsides", "C2-", "F:frontside C2-"},
        AddCase{"C2-", "F:leaveblank", "F:leaveblank C2-"},
        AddCase{"C1-", "F:leaveblank", "C1- F:leaveblank"},
        AddCase{"F:frontside#old", "F:bothsides#new", "F:bothsides#new"},
        AddCase{"F:bothsides E3-5 B", "F:frontside", "F:frontside E3-5 B"},
        AddCase{"B#old", "B#new", "B#new"}, AddCase{"B", "F:frontside", "F:frontside B"}));

// Both records are given in the notation. Tags play no part in these cases, as only the place of a
// record in the list is compared.
struct OrderCase {
    const char* a;
    const char* b;
    // The place of a relative to b: OrderedAscending means that a comes first. The opposite
    // direction is derived in the test and must not be listed as a case of its own.
    ComparisonResult order;
};

// Names both records in a failure message, which matters because the test makes two comparisons
// per case.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.a << " vs " << c.b;
}

// Kept apart from AddingARecord because the order is tested on two lone records, with no model and
// therefore no cutting or splitting involved.
class RecordOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RecordOrder, FollowsTheKindsRulesBothWays) {
    const OrderCase& c = GetParam();
    const qz::SPRecordPtr a = record(c.a);
    const qz::SPRecordPtr b = record(c.b);
    EXPECT_EQ(a->compare(*b), c.order);
    // The second call runs the comparison from the other record's side, which for mixed kinds
    // means another kind's rule. A pair that answered "after" both ways would pass one of the two
    // checks but not both. For OrderedSame both directions must give the same answer.
    EXPECT_EQ(b->compare(*a), qz::inverseOrder(c.order));
}

// Around page 5 the cases add up to the order I>4, C5-, I<5, E5-9, I>5: a sheet after page 4 still
// belongs before the chapter that starts on page 5, while a sheet before page 5 already lies
// inside it. A front cover that leaves its pages blank sorts ahead of "I<1", one that prints sorts
// behind it. OrderedSame says only that two records share a place, as "I<5" and "T<5" do, not that
// they are equal.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordOrder,
    ::testing::Values(
        OrderCase{"C1-", "F:leaveblank", ComparisonResult::OrderedAscending},
        OrderCase{"F:leaveblank", "C2-", ComparisonResult::OrderedAscending},
        OrderCase{"C1-", "F:frontside", ComparisonResult::OrderedAscending},
        OrderCase{"F:leaveblank", "I<1", ComparisonResult::OrderedAscending},
        OrderCase{"I<1", "F:frontside", ComparisonResult::OrderedAscending},
        OrderCase{"F:frontside", "I>1", ComparisonResult::OrderedAscending},
        OrderCase{"F:frontside", "E1-3", ComparisonResult::OrderedAscending},
        OrderCase{"F:frontside", "B", ComparisonResult::OrderedAscending},
        OrderCase{"E9", "B", ComparisonResult::OrderedAscending},
        OrderCase{"C5-", "I<5", ComparisonResult::OrderedAscending},
        OrderCase{"C5-", "I>4", ComparisonResult::OrderedDescending},
        OrderCase{"C5-", "E5-6", ComparisonResult::OrderedAscending},
        OrderCase{"E4", "C5-", ComparisonResult::OrderedAscending},
        OrderCase{"I<5", "E5-9", ComparisonResult::OrderedAscending},
        OrderCase{"E5-9", "I>5", ComparisonResult::OrderedAscending},
        OrderCase{"E4-9", "I<5", ComparisonResult::OrderedAscending},
        OrderCase{"I<5", "I>5", ComparisonResult::OrderedAscending},
        OrderCase{"I>4", "T<5", ComparisonResult::OrderedAscending},
        OrderCase{"I<5", "I<5", ComparisonResult::OrderedSame},
        OrderCase{"I<5", "T<5", ComparisonResult::OrderedSame},
        // Equal first pages of exceptions and chapters are the same place, not "after" both ways.
        OrderCase{"E3-", "E3-5", ComparisonResult::OrderedSame},
        OrderCase{"C3-", "C3-5", ComparisonResult::OrderedSame},
        OrderCase{"B", "B", ComparisonResult::OrderedSame},
        OrderCase{"F:frontside", "F:bothsides", ComparisonResult::OrderedSame}));

// The two functions read their second number differently: rangeStringWithBegin takes the last
// page, rangeStringWithRange a length. So (3, 7) in the first and a range of (3, 5) in the second
// both give "3-7", since 3 + 5 - 1 = 7.
TEST(RangeStrings, GiveTheTextsOfBeginAndEnd) {
    // A begin of 0 stands for no pages and wins over the end, so the 9 is ignored.
    EXPECT_EQ(qz::SPRecord::rangeStringWithBegin(0, 9), "");
    // An end of 0 means open, not a range that runs backwards, and leaves the dash without a
    // number.
    EXPECT_EQ(qz::SPRecord::rangeStringWithBegin(5, 0), "5-");
    EXPECT_EQ(qz::SPRecord::rangeStringWithBegin(3, 3), "3");
    EXPECT_EQ(qz::SPRecord::rangeStringWithBegin(3, 7), "3-7");
    // Here the missing position is NSNotFound instead of 0. The length of 0 must not turn it into
    // an open range, so the position has to be looked at before the length.
    EXPECT_EQ(qz::SPRecord::rangeStringWithRange(NSMakeRange(NSNotFound, 0)), "");
    EXPECT_EQ(qz::SPRecord::rangeStringWithRange(NSMakeRange(5, 0)), "5-");
    EXPECT_EQ(qz::SPRecord::rangeStringWithRange(NSMakeRange(3, 5)), "3-7");
}

// The record takes a position and a length but keeps page numbers and a text made from them. The
// checks read the range back through pageRange, the items and the position text to see that these
// forms agree.
TEST(ExceptionRecord, KeepsItsRangeAsFirstAndLastPage) {
    auto open = qz::ExceptionRecord::recordWithPageRange(NSMakeRange(5, 0));
    EXPECT_TRUE(platform::NSEqualRanges(open->pageRange(), NSMakeRange(5, 0)));
    EXPECT_EQ(*open->objectForKey("psp_exception_pagerange_value")->stringValue(), "5-");
    // The position text writes the stored end as it is, so an open range reads "5-0" here and "5-"
    // in the value item above.
    EXPECT_EQ(open->pagePositionValueString(), "5-0");
    // No pages at all is stored as page 0, never as the NSNotFound number.
    auto none = qz::ExceptionRecord::recordWithPageRange(NSMakeRange(NSNotFound, 0));
    EXPECT_TRUE(platform::NSEqualRanges(none->pageRange(), NSMakeRange(0, 0)));
    // string() gives a pointer to the text, so [0] is the whole string and not its first
    // character.
    EXPECT_EQ(none->serializableDictionary().find("psp_exception_pagerange_start")->string()[0],
              "0");
    auto range = qz::ExceptionRecord::recordWithPageRange(NSMakeRange(3, 5));
    EXPECT_EQ(range->pagePositionValueString(), "3-7");
    // Changing the range must renew the derived text along with the page numbers. A setter that
    // left the old text alone would still give "3-7" in the last check. A length of 1 also drops
    // the dash, giving "4" and not "4-4".
    range->setPageRange(NSMakeRange(4, 1));
    EXPECT_EQ(range->pagePositionValueString(), "4");
    EXPECT_EQ(*range->objectForKey("psp_exception_pagerange_value")->stringValue(), "4");
}

// Equality is a separate question from order and differs by kind: exceptions and chapters go by
// their pages, sheets by identity, front covers by the pages they take up, and back covers are
// equal to one another. Other items, such as the tag, do not count.
TEST(RecordEquality, FollowsEachKindsRule) {
    EXPECT_TRUE(record("E3-8#a")->isEqual(record("E3-8#b")));
    EXPECT_FALSE(record("E3-8")->isEqual(record("E3-9")));
    EXPECT_FALSE(record("E3-8")->isEqual(record("C3-8")));
    EXPECT_TRUE(record("C5-")->isEqual(record("C5-#x")));
    const qz::SPRecordPtr sheet = record("I<5");
    EXPECT_TRUE(sheet->isEqual(sheet));
    // Two sheets at the same place are two separate insertions, so matching content is not enough.
    // Code that looks for a sheet in a list has to hold the very object, as even a copy does not
    // match.
    EXPECT_FALSE(sheet->isEqual(record("I<5")));
    EXPECT_FALSE(sheet->isEqual(sheet->copy()));
    // Both modes take up page 1 alone, so the covers are equal although they print on different
    // sides. The both-sides mode takes pages 1-2 and differs.
    EXPECT_TRUE(record("F:frontside")->isEqual(record("F:backside")));
    EXPECT_FALSE(record("F:frontside")->isEqual(record("F:bothsides")));
    EXPECT_TRUE(record("B#a")->isEqual(record("B#b")));
    // A null pointer is a permitted argument and simply compares as unequal.
    EXPECT_FALSE(record("B")->isEqual(nullptr));
}

TEST(RecordCopy, IsOfTheSameKindWithItsOwnItems) {
    const qz::SPRecordPtr original = record("I>12#a");
    // These values are kept apart from the ordinary items, so a copy that handled only the items
    // would lose them without changing the text from describe. The count at the end of the test
    // checks for that.
    original->psdOnlyValues().setObject(qz::Value::valueWithString("x"), "only");
    const qz::SPRecordPtr copy = original->copy();
    EXPECT_EQ(describe(*copy), "I>12#a");
    // Changing the copy shows whether the items are shared. If they were, the original would now
    // read "I>12#b".
    copy->setObject(qz::Value::valueWithString("b"), sptest::kTag);
    EXPECT_EQ(describe(*original), "I>12#a");
    EXPECT_EQ(copy->psdOnlyValues().count(), 1U);
}

TEST(FrontcoverRecord, TakesItsPagesFromThePrintMode) {
    // The cast is valid because the notation "F" creates a FrontcoverRecord; record() itself
    // returns only the base pointer.
    EXPECT_TRUE(platform::NSEqualRanges(
        std::static_pointer_cast<qz::FrontcoverRecord>(record("F:backside"))->pageRange(),
        NSMakeRange(1, 1)));
    // A cover without a print mode has no pages, told by NSNotFound and not by page 0.
    EXPECT_TRUE(platform::NSEqualRanges(
        std::static_pointer_cast<qz::FrontcoverRecord>(record("F"))->pageRange(),
        NSMakeRange(NSNotFound, 0)));
    auto cover = std::static_pointer_cast<qz::FrontcoverRecord>(record("F:backside"));
    // Setting a range does not undo reading one. The back side mode gives page 1, but page 1 set
    // again selects the front side, because the range cannot say which side prints. Reading the
    // range of a cover and writing it back can therefore change its mode.
    cover->setPageRange(NSMakeRange(1, 1));
    EXPECT_EQ(describe(*cover), "F:frontside");
    // Pages 2 to 4 do not begin at the cover's first page, and the mode falls to leaving the cover
    // blank.
    cover->setPageRange(NSMakeRange(2, 3));
    EXPECT_EQ(describe(*cover), "F:leaveblank");
}

// The ranges stand for chapters 1-4, 5-8 and an open one from page 9. The flag chooses the side:
// false places sheets after a chapter's last page, true before its first page.
TEST(SheetRecords, ComeFromChapterRanges) {
    const std::vector<platform::NSRange> chapters{NSMakeRange(1, 4), NSMakeRange(5, 4),
                                                  NSMakeRange(9, 0)};
    qz::SPRecordList after;
    for (const auto& r : qz::InsertionRecord::recordsWithChapterPageRanges(chapters, false)) {
        after.push_back(r);
    }
    // Two sheets for three chapters: the last pages are 1 + 4 - 1 = 4 and 5 + 4 - 1 = 8, while the
    // open chapter has no known last page and is left out.
    EXPECT_EQ(describe(after), "I>4 I>8");
    qz::SPRecordList before;
    for (const auto& r : qz::IndexRecord::recordsWithChapterPageRanges(chapters, true)) {
        before.push_back(r);
    }
    // Before the first page an open chapter is no obstacle, so page 9 gets its tab as well.
    EXPECT_EQ(describe(before), "T<1 T<5 T<9");
}

TEST(RecordDictionary, CarriesTheItemsTypeAndPositionKeys) {
    const qz::SPRecordPtr tab = record("T<3");
    // The item says "manual", but the dictionary of this tab, which also has a catalog name, must
    // report "mediacatalog". The dictionary is thus not a plain copy of the items.
    tab->setObject(qz::Value::valueWithString("manual"), "psp_insert_paperselectiontype");
    tab->setObject(qz::Value::valueWithString("Tabs"), "psp_insert_mediacatalog_name");
    const auto dictionary = tab->serializableDictionary();
    EXPECT_EQ(*dictionary.find("psp_insert_paperselectiontype")->string(), "mediacatalog");
    // The test never sets this key or the sheet count below; both come with the tab stock record
    // itself.
    EXPECT_EQ(*dictionary.find("psp_tabstock_printtab")->string(), "on");
    EXPECT_EQ(*dictionary.find("psp_insert_insertsheets")->string(), "1");
    EXPECT_EQ(*dictionary.find("psp_insert_pageposition_value")->string(), "3");
    EXPECT_EQ(*dictionary.find("qv_specialpage_recordtype")->string(), "tabstock");

    const auto chapter = record("C5-")->serializableDictionary();
    EXPECT_EQ(*chapter.find("psp_chapter_pagerange_start")->string(), "5");
    // An open chapter writes its end as "0" and keeps the key, so a reader has to take 0 as "to
    // the last page" and not as a page number.
    EXPECT_EQ(*chapter.find("psp_chapter_pagerange_end")->string(), "0");
    const auto closed = record("C5-8")->serializableDictionary();
    EXPECT_EQ(*closed.find("psp_chapter_pagerange_end")->string(), "8");

    const auto exception = record("E3-7")->serializableDictionary();
    EXPECT_EQ(*exception.find("psp_exception_pagerange_start")->string(), "3");
    EXPECT_EQ(*exception.find("psp_exception_pagerange_end")->string(), "7");
    EXPECT_EQ(*exception.find("psp_exception_pagerange_value")->string(), "3-7");

    const auto cover = record("F:bothsides")->serializableDictionary();
    // The exact size makes the test fail as soon as a cover writes a further key. The print mode
    // takes one of the two places.
    EXPECT_EQ(cover.size(), 2U);
    EXPECT_EQ(*cover.find("sp_frontcover_printmode")->string(), "bothsides");
}

// A bundle folder whose English strings table holds the given text.
class RecordTexts : public ::testing::Test {
protected:
    // The order matters: the folder must exist before the stream opens a file in it, and the
    // temporary stream closes at the end of its statement, so the table is completely written when
    // the bundle is created.
    void SetUp() override {
        std::filesystem::create_directories(folder.file("en.lproj"));
        // The doubled escapes leave a backslash and the letter n in the value, not a line break.
        // The bytes EF BC 9A are a full-width colon in UTF-8. The literal is split after them
        // because a hex escape takes in following hex digits, such as the "b" of "by".
        std::ofstream(folder.file("en.lproj/Localizable.strings"))
            << "\"sp_exception_duplex\" = \"Duplex:\";\n"
               "\"sp_exception_reduceenlarge\" = \"Zoom\\\\n(percent)\";\n"
               "\"sp_exception_shiftimage\" = \"Shift\xEF\xBC\x9A"
               "x:y\";\n"
               "\"psp_exception_rotated\" = \"Rotate\xEF\xBC\x9A"
               "by\";\n"
               "\"sp_exception_duplex_on\" = \"Two-sided\";\n"
               "\"psp_type_exception\" = \"Exception\";\n";
        bundle = std::make_shared<platform::Bundle>(folder.path());
        capsDB = std::make_shared<qz::CapsDB>();
        // Each of these settings gets the default "off", so a test sets "off" for a default value
        // and another text for a changed one.
        for (const char* name :
             {"sp_exception_duplex", "sp_exception_mediaweight", "psp_exception_paperselectiontype",
              "sp_exception_mediaweight_type", "sp_exception_color_setting"}) {
            capsDB->addItem(qz::CommonItem::commonItemWithName(
                name, qz::Value::valueWithString("off"), true, false, 0));
        }
    }

    // Declared first and so destroyed last, after the bundle that was opened on its path.
    qz::rig::TempFolder folder{"qzsp-bundle"};
    std::shared_ptr<platform::Bundle> bundle;
    // GoogleTest builds a new fixture for each test, so an item that one test adds here does not
    // reach the others.
    std::shared_ptr<qz::CapsDB> capsDB;
};

TEST_F(RecordTexts, ItemNamesAreCutAtEscapesAndColons) {
    EXPECT_EQ(qz::SPRecord::localizedNameForItemName("sp_exception_duplex", bundle.get()),
              "Duplex");
    // The cut comes at the backslash, so the unit in brackets does not show up in the name.
    EXPECT_EQ(qz::SPRecord::localizedNameForItemName("sp_exception_reduceenlarge", bundle.get()),
              "Zoom");
    // An ASCII colon cuts first, even when a full-width one comes before it.
    EXPECT_EQ(qz::SPRecord::localizedNameForItemName("sp_exception_shiftimage", bundle.get()),
              "Shift\xEF\xBC\x9A"
              "x");
    // With no ASCII colon in the text, the full-width one is where the name ends.
    EXPECT_EQ(qz::SPRecord::localizedNameForItemName("psp_exception_rotated", bundle.get()),
              "Rotate");
    // A missing name stays missing and does not become an empty text.
    EXPECT_EQ(qz::SPRecord::localizedNameForItemName(std::nullopt, bundle.get()), std::nullopt);
}

TEST_F(RecordTexts, DisplaySettingsShowValuesOtherThanTheDefault) {
    auto exception = qz::ExceptionRecord::recordWithPageRange(NSMakeRange(3, 5));
    exception->setObject(qz::Value::valueWithString("off"), "sp_exception_duplex");
    exception->setObject(qz::Value::valueWithString("off"), "sp_exception_color_setting");
    exception->setObject(qz::Value::valueWithString("manual"), "psp_exception_paperselectiontype");
    exception->setObject(qz::Value::valueWithString("off"), "sp_exception_mediaweight");
    exception->setObject(qz::Value::valueWithString("usersetting"),
                         "sp_exception_mediaweight_type");
    // Defaults are shown only by the setting marked "display" (the media weight).
    TableRow row = exception->rowForSPTable(capsDB.get(), bundle.get());
    // Only the media weight appears. Duplex and colour equal their defaults, and the paper
    // selection type is left out although "manual" differs from its "off". The weight has no entry
    // in the strings table, so its key stands in for the name.
    EXPECT_EQ(*row["psp_items"]->stringValue(), "sp_exception_mediaweight=off");
    EXPECT_EQ(*row["psp_page"]->stringValue(), " 3-7");
    EXPECT_EQ(*row["psp_type"]->localizedValue(), "Exception");
    // A column without a setting holds a dash, not an empty text.
    EXPECT_EQ(*row["psp_fold"]->stringValue(), "-");

    exception->setObject(qz::Value::valueWithString("on"), "sp_exception_duplex");
    // The type decides whether the weight is shown at all: with "jobsetting" it disappears from
    // the text, although its own value has not changed. The duplex setting now differs from its
    // default and appears with both name and value localized.
    exception->setObject(qz::Value::valueWithString("jobsetting"), "sp_exception_mediaweight_type");
    row = exception->rowForSPTable(capsDB.get(), bundle.get());
    EXPECT_EQ(*row["psp_items"]->stringValue(), "Duplex=Two-sided");
}

TEST_F(RecordTexts, PageTextsOfEveryKind) {
    // The row is a temporary that ends with the return statement. The lambda's plain return type
    // makes it hand back a copy of the text, not a reference into that row.
    auto page = [&](const char* notation) {
        return *record(notation)
                    ->rowForSPTable(capsDB.get(), bundle.get())["psp_page"]
                    ->stringValue();
    };
    EXPECT_EQ(page("E5-"), " 5-");
    EXPECT_EQ(page("E5"), " 5");
    // The underscore marks the side of the page where the sheet goes: behind the number for after,
    // in front for before. In front it takes the place of the leading blank, so the number starts
    // at the second character either way.
    EXPECT_EQ(page("I>12"), " 12_");
    EXPECT_EQ(page("T<12"), "_12");
    EXPECT_EQ(page("F:bothsides"), " 1-2");
    EXPECT_EQ(page("F:frontside"), " 1");
    EXPECT_EQ(page("F:leaveblank"), "");
    EXPECT_EQ(page("B"), "");
    // The plain value of a chapter is its first page only. The range is in the localized value,
    // which the next check therefore reads directly instead of through the lambda.
    EXPECT_EQ(page("C5-8"), "5");
    EXPECT_EQ(
        *record("C5-")->rowForSPTable(capsDB.get(), bundle.get())["psp_page"]->localizedValue(),
        " 5-");
}

TEST_F(RecordTexts, ChapterFinishingShowsOnlyWhenAppliedPerChapter) {
    auto chapter = record("C1-4");
    // The second argument is the display text, which comes back below through localizedValue.
    chapter->setObject(qz::Value::valueWithString("on", "Staple"), "psp_chapter_staple");
    EXPECT_EQ(*chapter->rowForSPTable(capsDB.get(), bundle.get())["psp_staple"]->stringValue(),
              "-");
    // Finishing per chapter depends on this item of the capabilities, not on the chapter. The
    // chapter stays unchanged between the two rows, yet its staple column goes from "-" to
    // "Staple".
    capsDB->addItem(qz::CommonItem::commonItemWithName(
        "applyfinishingper", qz::Value::valueWithString("chapter"), true, false, 0));
    const TableRow row = chapter->rowForSPTable(capsDB.get(), bundle.get());
    EXPECT_EQ(*row.at("psp_staple")->localizedValue(), "Staple");
    // The staple has a column of its own and must not be repeated among the items. The row is
    // const here, hence at() instead of the index operator.
    EXPECT_EQ(*row.at("psp_items")->stringValue(), "-");
}

} // namespace
