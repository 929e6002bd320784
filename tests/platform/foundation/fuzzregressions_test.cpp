// Regression tests of inputs the fuzz targets found: property lists from outside (a special-pages
// file, a stored PPD value) that once aborted the reading program instead of being refused.
#include "platform/foundation/plist.h"
#include "tests/platform/foundation/hostileplists.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using qztest::fromHex;

struct HostileList {
    const char* name;
    std::string bytes;
};

// Test names show the case, not the raw bytes.
void PrintTo(const HostileList& value, std::ostream* out) {
    *out << value.name;
}

class HostilePropertyListTest : public ::testing::TestWithParam<HostileList> {};

// A string or key holding a NUL byte cannot be a text of this system; it is refused (and the
// reading must not end the process).
TEST_P(HostilePropertyListTest, StringsWithNulBytesAreRefusedNotFatal) {
    EXPECT_FALSE(platform::propertyListFromData(GetParam().bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostilePropertyListTest,
    ::testing::Values(
        // bplist00 "a\0b" as an ASCII string object
        HostileList{"binaryAsciiString",
                    fromHex("62706c69737430305361006208000000000000010100000000"
                            "000000010000000000000000000000000000000c")},
        // bplist00 "a\0b" as a UTF-16 string object
        HostileList{"binaryUtf16String",
                    fromHex("62706c69737430306300610000006208000000000000010100000000000000010000"
                            "000000000000000000000000000f")},
        // bplist00 ["a\0b"] (UTF-16)
        HostileList{"binaryUtf16ArrayString",
                    fromHex("62706c6973743030a10163006100000062080a0000000000000101000000000000"
                            "000200000000000000000000000000000011")},
        // bplist00 {"a\0": "x"} (UTF-16 key)
        HostileList{"binaryUtf16DictionaryKey", qztest::utf16NulKeyList()},
        // bplist00 {"a\0b": "x"} (ASCII key)
        HostileList{"binaryAsciiDictionaryKey",
                    fromHex("62706c6973743030d10102536100625178080b0f000000000000010100000000000000"
                            "0300000000000000000000000000000011")},
        HostileList{
            "xmlCharacterReferenceInString",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a&#0;b</string></plist>"},
        HostileList{"xmlCharacterReferenceInKey",
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a&#0;b</key>"
                    "<string>x</string></dict></plist>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text with the same characters minus the NUL still reads, so the refusal is about the NUL only.
TEST(HostilePropertyListTest, SameShapesWithoutNulRead) {
    const auto value = platform::propertyListFromData(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ab</key>"
        "<string>a&#65;b</string></dict></plist>");
    ASSERT_TRUE(value.has_value());
    ASSERT_NE(value->dictionary(), nullptr);
    const auto* entry = value->dictionary()->find("ab");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->string(), nullptr);
    EXPECT_EQ(*entry->string(), "aAb");
}

} // namespace
