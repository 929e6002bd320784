// Tests of the text splitting and trimming that the settings model's parsers share: empty parts
// kept at either end and between separators, separators longer than one byte, blanks trimmed.
#include "platform/foundation/textparts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::string>;

struct SplitCase {
    const char* text;
    const char* separator;
    Parts parts;
};

TEST(TextParts, SplitAtKeepsEveryPartInOrder) {
    const SplitCase cases[] = {
        {"a;b;c", ";", {"a", "b", "c"}},
        {"", ";", {""}},
        {"abc", ";", {"abc"}},
        {";a;;b;", ";", {"", "a", "", "b", ""}},
        {"item == value", "==", {"item ", " value"}},
        {"a===b", "==", {"a", "=b"}},
        {"a;b", "", {"a;b"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(platform::splitAt(c.text, c.separator), c.parts)
            << '"' << c.text << "\" at \"" << c.separator << '"';
    }
}

TEST(TextParts, TrimSpacesAndTabsLeavesOtherWhiteSpace) {
    EXPECT_EQ(platform::trimSpacesAndTabs(" \t a b\t "), "a b");
    EXPECT_EQ(platform::trimSpacesAndTabs(" \t "), "");
    EXPECT_EQ(platform::trimSpacesAndTabs(""), "");
    EXPECT_EQ(platform::trimSpacesAndTabs("\na\n"), "\na\n");
}

} // namespace
