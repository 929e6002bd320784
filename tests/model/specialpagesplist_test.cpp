// Tests of the special-pages exchange text: the record dictionary of every kind with its
// position keys, the property list's exact form, the command text, and the readers on good,
// truncated and ill-typed input.
#include "model/ppd/specialpagesplist.h"
#include "qz/buildconstants.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::NSMakeRange;
using platform::NSNotFound;
using qz::SpecialPageKind;
using qz::SpecialPageRecordDictionary;

// Takes special-page settings through the whole exchange and back. specialPageRecordDictionary
// turns a kind, its items and a page range into a record of strings; the property list writer
// turns records into text, and the command writer puts a header and a UUID in front. The parser
// and the reader undo these two steps, and the tests compare their results with the original
// records. One table, recordCases, feeds both the dictionary test and the round trip, so a row
// added there is checked in both. The remaining tests cover input that a writer or reader must
// refuse or read only in part.
qz::SpecialPageItems items(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    qz::SpecialPageItems result;
    for (const auto& [name, value] : pairs) {
        result.setObject(qz::Value::valueWithString(std::string(value)), name);
    }
    return result;
}

// Turns a record into a plain map, so that comparisons cover every key and failures print
// readably. A value that is not a string fails the test, but gets a placeholder so that the null
// pointer is not dereferenced. EXPECT is used because the ASSERT macros return without a value and
// do not compile in a function that returns a map.
std::map<std::string, std::string> asMap(const SpecialPageRecordDictionary& record) {
    std::map<std::string, std::string> map;
    for (const auto& [key, value] : record) {
        EXPECT_NE(value.string(), nullptr) << key;
        map[key] = value.string() ? *value.string() : "<not a string>";
    }
    return map;
}

// One row of the dictionary table: the input for one record and the complete set of keys it must
// produce. An unexpected extra key fails as much as a missing one.
struct RecordCase {
    const char* name;
    SpecialPageKind kind;
    qz::SpecialPageItems items;
    // Location is the first page and length the number of pages. Length 0 stands for an open end,
    // and NSNotFound as location for no pages at all.
    platform::NSRange range;
    std::map<std::string, std::string> expected;
};

// Builds the table anew on each call, so a caller can use its rows without affecting another test.
// Some kinds appear in several rows because their position keys depend on the range.
std::vector<RecordCase> recordCases() {
    // Exceptions and chapters get start and end keys, with end = location + length - 1: (3, 5)
    // gives 3 to 7 and (2, 3) gives 2 to 4. An open range writes end "0", and NSNotFound writes
    // "0" for both. The other kinds ignore the range, as the insertion with (99, 1) shows. Tab
    // stock overwrites three settings: media catalog as paper source, tab printing on, one sheet.
    // The record type always follows the kind, even if an item already uses that key.
    return {
        {"ExceptionClosed",
         SpecialPageKind::Exception,
         items(
             {{"psp_exception_pagerange_value", "3-7"}, {"psp_exception_mediacatalog_name", "m1"}}),
         NSMakeRange(3, 5),
         {{"psp_exception_pagerange_value", "3-7"},
          {"psp_exception_mediacatalog_name", "m1"},
          {"qv_specialpage_recordtype", "exception"},
          {"psp_exception_pagerange_start", "3"},
          {"psp_exception_pagerange_end", "7"}}},
        {"ExceptionOpen",
         SpecialPageKind::Exception,
         items({{"psp_exception_pagerange_value", "5-"}}),
         NSMakeRange(5, 0),
         {{"psp_exception_pagerange_value", "5-"},
          {"qv_specialpage_recordtype", "exception"},
          {"psp_exception_pagerange_start", "5"},
          {"psp_exception_pagerange_end", "0"}}},
        {"ExceptionWithoutPages",
         SpecialPageKind::Exception,
         items({}),
         NSMakeRange(NSNotFound, 0),
         {{"qv_specialpage_recordtype", "exception"},
          {"psp_exception_pagerange_start", "0"},
          {"psp_exception_pagerange_end", "0"}}},
        {"ChapterOpenAtFive",
         SpecialPageKind::Chapter,
         items({{"psp_chapter_staple", "topleft"}}),
         NSMakeRange(5, 0),
         {{"psp_chapter_staple", "topleft"},
          {"qv_specialpage_recordtype", "chapter"},
          {"psp_chapter_pagerange_start", "5"},
          {"psp_chapter_pagerange_end", "0"}}},
        {"ChapterWithLength",
         SpecialPageKind::Chapter,
         items({}),
         NSMakeRange(2, 3),
         {{"qv_specialpage_recordtype", "chapter"},
          {"psp_chapter_pagerange_start", "2"},
          {"psp_chapter_pagerange_end", "4"}}},
        {"Insertion",
         SpecialPageKind::Insertion,
         items({{"psp_insert_pageposition_value", "4"},
                {"psp_insert_pageposition_beforeorafter", "before"},
                {"psp_insert_paperselectiontype", "tray"}}),
         NSMakeRange(99, 1),
         {{"psp_insert_pageposition_value", "4"},
          {"psp_insert_pageposition_beforeorafter", "before"},
          {"psp_insert_paperselectiontype", "tray"},
          {"qv_specialpage_recordtype", "insertion"}}},
        {"TabStockAlwaysFromTheMediaCatalog",
         SpecialPageKind::TabStock,
         items({{"psp_insert_pageposition_value", "12"},
                {"psp_insert_paperselectiontype", "tray"},
                {"psp_tabstock_printtab", "off"},
                {"psp_insert_insertsheets", "3"}}),
         NSMakeRange(0, 0),
         {{"psp_insert_pageposition_value", "12"},
          {"psp_insert_paperselectiontype", "mediacatalog"},
          {"psp_tabstock_printtab", "on"},
          {"psp_insert_insertsheets", "1"},
          {"qv_specialpage_recordtype", "tabstock"}}},
        {"FrontCover",
         SpecialPageKind::FrontCover,
         items({{"sp_frontcover_printmode", "bothsides"},
                {"psp_frontcover_mediacatalog_name", "Gloss 300"}}),
         NSMakeRange(1, 2),
         {{"sp_frontcover_printmode", "bothsides"},
          {"psp_frontcover_mediacatalog_name", "Gloss 300"},
          {"qv_specialpage_recordtype", "frontcover"}}},
        {"BackCoverReplacesARegisteredRecordType",
         SpecialPageKind::BackCover,
         items({{"qv_specialpage_recordtype", "frontcover"}, {"sp_backcover_printmode", "x"}}),
         NSMakeRange(0, 0),
         {{"qv_specialpage_recordtype", "backcover"}, {"sp_backcover_printmode", "x"}}},
    };
}

TEST(SpecialPageRecordDictionary, EveryKindWritesItsItemsTypeAndPositionKeys) {
    for (const RecordCase& c : recordCases()) {
        EXPECT_EQ(asMap(qz::specialPageRecordDictionary(c.kind, c.items, c.range)), c.expected)
            << c.name;
    }
}

TEST(SpecialPageRecordDictionary, ItemsWithoutStoredTextAreLeftOut) {
    qz::SpecialPageItems record = items({{"a", "1"}});
    // Two ways of having no text: a value object that holds none, and a null pointer. Both keys
    // must be absent from the record, not present with an empty string.
    record.setObject(std::make_shared<qz::Value>(), "nothing");
    record.setObject(nullptr, "null");
    // The call leaves out the range, which an insertion does not need. The parentheses around the
    // expected map keep the commas inside its braces from splitting the macro's arguments.
    EXPECT_EQ(asMap(qz::specialPageRecordDictionary(SpecialPageKind::Insertion, record)),
              (std::map<std::string, std::string>{{"a", "1"},
                                                  {"qv_specialpage_recordtype", "insertion"}}));
}

TEST(SpecialPageRecordType, NamesAndKindsMapBothWays) {
    // Written out by hand, so a kind left out of this table is not checked in either direction.
    const std::pair<SpecialPageKind, const char*> table[] = {
        {SpecialPageKind::Exception, "exception"},   {SpecialPageKind::Chapter, "chapter"},
        {SpecialPageKind::Insertion, "insertion"},   {SpecialPageKind::TabStock, "tabstock"},
        {SpecialPageKind::FrontCover, "frontcover"}, {SpecialPageKind::BackCover, "backcover"},
    };
    for (const auto& [kind, type] : table) {
        // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(qz::specialPageRecordType(kind), type);
        EXPECT_EQ(qz::specialPageKindForRecordType(type), kind);
    }
    // The lookup is case-sensitive and answers an unknown name with no value instead of a default
    // kind.
    EXPECT_EQ(qz::specialPageKindForRecordType("Exception"), std::nullopt);
    EXPECT_EQ(qz::specialPageKindForRecordType(""), std::nullopt);
}

// Records of every row in the table, in table order. All their values are strings, which the
// property list writer requires.
std::vector<SpecialPageRecordDictionary> allKinds() {
    std::vector<SpecialPageRecordDictionary> records;
    for (const RecordCase& c : recordCases()) {
        records.push_back(qz::specialPageRecordDictionary(c.kind, c.items, c.range));
    }
    return records;
}

// Groups of 8, 4, 4, 4 and 12 hexadecimal digits, joined by hyphens. Most of the refused texts in
// the UUID test are small variations of this one.
constexpr const char* kUuid = "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8";

TEST(SpecialPagesCommand, RoundTripOfEveryKindThroughTheCommandText) {
    const std::vector<SpecialPageRecordDictionary> records = allKinds();
    const std::optional<std::string> command = qz::storeSpecialPagesCommandText(kUuid, records);
    ASSERT_TRUE(command);
    // The command text is line based: the CUPS marker, the command name with the vendor prefix,
    // the UUID, and then the property list up to the end.
    const std::string head = std::string("#CUPS-COMMAND\n") + qz::VendorCommandPrefix +
                             ".StoreSpecialPages\n" + kUuid + "\n";
    ASSERT_EQ(command->substr(0, head.size()), head);

    const auto parsed = qz::parseStoreSpecialPagesCommand(*command);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuid, kUuid);
    // The parser must hand over the property list byte for byte. It is compared with a second run
    // of the writer, so this also needs the writer to give the same text each time.
    EXPECT_EQ(parsed->fileContent, *qz::specialPagesPropertyListText(records));

    const auto content = qz::readSpecialPagesPropertyList(parsed->fileContent);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->complete);
    // Has to stop the test on a mismatch, because the loop indexes the read records by the count
    // of the written ones.
    ASSERT_EQ(content->records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(asMap(content->records[i]), asMap(records[i])) << i;
    }
}

// Pins the text down to tabs and line ends, so a change of layout fails here even if the reader
// would still accept it. Keys are sorted at each level: private before public, and pagerange_end
// before pagerange_start. The range (5, 0) appears as the strings 5 and 0, not as integer
// elements.
TEST(SpecialPagesPropertyList, ExactTextWithSortedKeysAndOnlyStrings) {
    const auto text = qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
        SpecialPageKind::Chapter, items({{"psp_chapter_staple", "on"}}), NSMakeRange(5, 0))});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n"
                     "<dict>\n"
                     "\t<key>private</key>\n"
                     "\t<dict/>\n"
                     "\t<key>public</key>\n"
                     "\t<array>\n"
                     "\t\t<dict>\n"
                     "\t\t\t<key>psp_chapter_pagerange_end</key>\n"
                     "\t\t\t<string>0</string>\n"
                     "\t\t\t<key>psp_chapter_pagerange_start</key>\n"
                     "\t\t\t<string>5</string>\n"
                     "\t\t\t<key>psp_chapter_staple</key>\n"
                     "\t\t\t<string>on</string>\n"
                     "\t\t\t<key>qv_specialpage_recordtype</key>\n"
                     "\t\t\t<string>chapter</string>\n"
                     "\t\t</dict>\n"
                     "\t</array>\n"
                     "</dict>\n"
                     "</plist>\n");
}

TEST(SpecialPagesPropertyList, SameRecordsGiveTheSameBytesWhateverTheItemOrder) {
    const auto a = qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
        SpecialPageKind::Insertion, items({{"b", "2"}, {"a", "1"}, {"c", "3"}}))});
    const auto b = qz::specialPagesPropertyListText({qz::specialPageRecordDictionary(
        SpecialPageKind::Insertion, items({{"c", "3"}, {"a", "1"}, {"b", "2"}}))});
    // Two missing results would also compare equal, so the first must be shown to hold text before
    // the comparison means anything.
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
}

// The ampersand and the less-than sign cannot stand unescaped in XML text, nor can the sequence at
// the end of this name; the two-byte letter checks UTF-8. The test compares what is read back, not
// the written text, so it does not prescribe a form of escaping.
TEST(SpecialPagesPropertyList, TextsWithMarkupAndNonAsciiSurvive) {
    const auto records = std::vector<SpecialPageRecordDictionary>{qz::specialPageRecordDictionary(
        SpecialPageKind::FrontCover,
        items({{"psp_frontcover_mediacatalog_name", "A&B <\"Gl\xc3\xa4nzend\"> ]]>"}}))};
    const auto text = qz::specialPagesPropertyListText(records);
    ASSERT_TRUE(text);
    const auto content = qz::readSpecialPagesPropertyList(*text);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->records.size(), 1u);
    EXPECT_EQ(asMap(content->records[0]), asMap(records[0]));
}

// The writers answer with no value instead of an empty list. The command writer follows the
// property list writer in this, so a caller has to check the result before using it.
TEST(SpecialPagesPropertyList, NothingIsWrittenForNoRecordsOrNonStringValues) {
    EXPECT_EQ(qz::specialPagesPropertyListText({}), std::nullopt);
    EXPECT_EQ(qz::storeSpecialPagesCommandText(kUuid, {}), std::nullopt);
    SpecialPageRecordDictionary withNumber;
    // An integer is not converted to "4"; it makes the writer give up the whole list.
    withNumber.set("psp_insert_pageposition_value", platform::PropertyList(4));
    EXPECT_EQ(qz::specialPagesPropertyListText({withNumber}), std::nullopt);
}

TEST(SpecialPagesCommand, OnlyAStandardUuidIsWritten) {
    const auto records = allKinds();
    // Each text breaks the form in its own way, among them missing hyphens, a last group one digit
    // short, a G in place of a digit, and an underscore for a hyphen. The one with a line feed
    // matters because the UUID has a line of its own in the command: an extra line end would shift
    // where the property list starts.
    for (const char* bad :
         {"", "../../etc/passwd", "6F16C16A984E80825805340C4BB97CD1",
          "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E", "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7EG",
          "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8\n", "6F1C2A3B_4D5E-4F60-8172-93A4B5C6D7E8"}) {
        EXPECT_FALSE(qz::isStandardUuidText(bad)) << bad;
        // The command writer must apply the same check itself; the records are good, so only the
        // UUID can be the reason for refusing.
        EXPECT_EQ(qz::storeSpecialPagesCommandText(bad, records), std::nullopt) << bad;
    }
    // Lower-case digits are as good as the upper-case ones of the constant.
    EXPECT_TRUE(qz::isStandardUuidText("6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8"));
}

// This check is looser than isStandardUuidText: it looks at the characters and not at length or
// grouping, so a run of 23 characters with a single hyphen at the end passes.
TEST(SpecialPagesUuidTest, HexDigitsAndHyphensOnly) {
    EXPECT_TRUE(qz::isSpecialPagesUuid("0123456789abcdefABCDEF-"));
    EXPECT_FALSE(qz::isSpecialPagesUuid(""));
    EXPECT_FALSE(qz::isSpecialPagesUuid("abc/"));
    EXPECT_FALSE(qz::isSpecialPagesUuid("\xc3\xa4"));
}

TEST(SpecialPagesCommand, ParserRefusesOtherTexts) {
    const std::string name = std::string(qz::VendorCommandPrefix) + ".StoreSpecialPages";
    // The marker and the command name must match exactly; a space after the marker is enough to be
    // refused. The UUID line also needs its line end, so a text that stops right after the UUID
    // counts as cut off.
    const std::string cases[] = {
        "",
        "#CUPS-COMMAND",
        "#CUPS-COMMAND\n",
        "#CUPS-COMMAND\n" + name,
        "#CUPS-COMMAND\n" + name + "\n",
        "#CUPS-COMMAND\n" + name + "\n" + kUuid,
        "#CUPS-COMMAND\n" + std::string(qz::VendorCommandPrefix) + ".StoreUserPresets\nx\ny",
        "#CUPS-COMMAND \n" + name + "\n" + kUuid + "\n<plist/>",
        "AutoConfigure\n" + name + "\n" + kUuid + "\n<plist/>",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(qz::parseStoreSpecialPagesCommand(text), std::nullopt) << text;
    }
    // Shows what the parser leaves to others: "abc" is not a standard UUID and there is no
    // property list, yet the text parses. A caller that needs either has to check for it.
    const auto empty = qz::parseStoreSpecialPagesCommand("#CUPS-COMMAND\n" + name + "\nabc\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->uuid, "abc");
    EXPECT_EQ(empty->fileContent, "");
}

// Wraps a body in the XML header and the plist element. It leaves out the DOCTYPE line that the
// writer produces, so the reader has to manage without it.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

TEST(SpecialPagesReader, StopsAtTheFirstBadRecordAndKeepsThoseBefore) {
    struct Case {
        const char* name;
        std::string text;
        // Tells whether the reader returns a result at all. The flag complete is a separate
        // matter: it says whether that result covers everything the list held.
        bool parses;
        std::size_t records;
        bool complete;
    };
    // The smallest record these cases count as good: a record type alone, without the position
    // keys that the writer adds for a chapter.
    const std::string good = "<dict><key>qv_specialpage_recordtype</key><string>chapter</string>"
                             "</dict>";
    // Three outcomes: no result when the text is no property list or its root is not a dictionary;
    // an incomplete result when public or one of its elements has the wrong type; otherwise a
    // complete one, even if public is absent. In NumberInSecond the good third record is not read
    // either, so the count is 1 and not 2. The truncated text ends after 80 bytes, in the middle
    // of the closing tag of the key public.
    const Case cases[] = {
        {"NotXml", "not a plist", false, 0, false},
        {"RootArray", plist("<array/>"), false, 0, false},
        {"NoPublic", plist("<dict><key>private</key><dict/></dict>"), true, 0, true},
        {"PublicNotArray", plist("<dict><key>public</key><string>x</string></dict>"), true, 0,
         false},
        {"TwoGood", plist("<dict><key>public</key><array>" + good + good + "</array></dict>"), true,
         2, true},
        {"NumberInSecond",
         plist("<dict><key>public</key><array>" + good +
               "<dict><key>a</key><integer>4</integer></dict>" + good + "</array></dict>"),
         true, 1, false},
        {"StringElement",
         plist("<dict><key>public</key><array><string>x</string>" + good + "</array></dict>"), true,
         0, false},
        {"Truncated", plist("<dict><key>public</key><array>" + good).substr(0, 80), false, 0,
         false},
    };
    for (const Case& c : cases) {
        const auto content = qz::readSpecialPagesPropertyList(c.text);
        // Stops on a wrong outcome. Rows that expect no result then skip the block below, so their
        // record count and complete flag are not looked at.
        ASSERT_EQ(content.has_value(), c.parses) << c.name;
        if (content) {
            EXPECT_EQ(content->records.size(), c.records) << c.name;
            EXPECT_EQ(content->complete, c.complete) << c.name;
        }
    }
}

} // namespace
