// Tests of the generator's text helpers and of the table value decoding.
#include "platform/tqg/tableitemutl.h"
#include "platform/tqg/textconversion.h"

#include <gtest/gtest.h>

namespace {

using quorvane_driver::TableItemUtl;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
using quorvane_driver::toWstringFromInt;
using Rows = std::vector<std::vector<std::wstring>>;

TEST(TextConversion, RoundTripsEveryUtf8Length) {
    // The sequences are 1, 2, 3, 4 and 1 bytes long. A hex escape takes in every hex digit after
    // it, so the last letter must lie outside a-f to stay a character of its own.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z
    // 0x1F600 as a single element needs a wchar_t wider than 16 bits.
    EXPECT_EQ(toWideString(text), (std::wstring{L'a', 0xE9, 0x20AC, 0x1F600, L'z'}));
    EXPECT_EQ(toUtf8String(toWideString(text)), text);
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        // Decoding resumes right after a rejected byte: in E2 28 A1 the lead byte fails alone, 28
        // survives as "(", and the stray A1 fails in turn.
        std::wstring wide;
    } cases[] = {
        {"\xFF", {0xFFFD}},
        {"a\xC3", {L'a', 0xFFFD}},                  // cut multi-byte sequence
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},             // over-long form
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // encoded surrogate
        {"\xE2\x28\xA1", {0xFFFD, L'(', 0xFFFD}},   // bad continuation byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toWideString(c.utf8), c.wide) << c.utf8.size();
    }
    // A lone surrogate and a value just past the last code point, 0x10FFFF, each become U+FFFD (EF
    // BF BD); the x shows that conversion goes on.
    EXPECT_EQ(toUtf8String(std::wstring{static_cast<wchar_t>(0xD800), L'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(toUtf8String(std::wstring{static_cast<wchar_t>(0x110000)}), "\xEF\xBF\xBD");
}

TEST(TextConversion, IntegersAsWideDecimal) {
    EXPECT_EQ(toWstringFromInt(0), L"0");
    EXPECT_EQ(toWstringFromInt(-12), L"-12");
    EXPECT_EQ(toWstringFromInt(9223372036854775807LL), L"9223372036854775807");
}

TEST(DecodeTable, TableOfEscapingCases) {
    struct Case {
        std::wstring value;
        // Escapes are resolved in one pass from left to right: C\c\\scans\sx gives ":" for \c, "\"
        // for \\, then a plain "scans", and ";" for \s. Replacing \s separately first would break
        // "\\scans".
        Rows rows;
    } cases[] = {
        {L"", {}},
        {L"Custom 1:2100:mm;Custom 2:1480:mm;",
         {{L"Custom 1", L"2100", L"mm"}, {L"Custom 2", L"1480", L"mm"}}},
        {L"a:b;c:d", {{L"a", L"b"}, {L"c", L"d"}}}, // no final ";"
        {L"A\\cB:10;", {{L"A:B", L"10"}}},
        {L"C\\c\\\\scans\\sx;", {{L"C:\\scans;x"}}},
        {L"end\\", {{L"end\\"}}},        // a lone backslash stays
        {L"x\\q:y;", {{L"x\\q", L"y"}}}, // unknown escape copied as is
        {L"\\\\c;", {{L"\\c"}}},         // escaped backslash, then a plain c
        {L":;", {{L"", L""}}},
        {L";", {{L""}}},
        {L";;", {{L""}, {L""}}},
        {L"1:mm:210:297;2:inch:8.5:11;",
         {{L"1", L"mm", L"210", L"297"}, {L"2", L"inch", L"8.5", L"11"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableItemUtl::DecodeTable(c.value), c.rows) << toUtf8String(c.value);
    }
}

} // namespace
