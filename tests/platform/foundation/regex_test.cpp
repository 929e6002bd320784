// The POSIX extended regex wrapper: groups, failed compiles, NUL bytes and line ends.
#include "platform/foundation/regex.h"

#include <gtest/gtest.h>

namespace {

TEST(Regex, MatchAnswersWholeMatchAndGroups) {
    auto regex = platform::Regex::compile("^([a-z]+)(=([0-9]*))?$");
    ASSERT_NE(regex, nullptr);
    // Groups are counted by their opening parentheses without the whole match, so match() answers
    // four texts: the whole first, then the groups.
    EXPECT_EQ(regex->groupCount(), 3u);
    auto parts = regex->match("abc=12");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(*parts, (std::vector<std::string>{"abc=12", "abc", "=12", "12"}));
    auto noOptional = regex->match("abc");
    ASSERT_TRUE(noOptional.has_value());
    // The optional group took no part in this match. It gives an empty text and keeps its place,
    // so later indexes do not shift.
    EXPECT_EQ((*noOptional)[2], "");
    EXPECT_FALSE(regex->match("ABC").has_value());
}

TEST(Regex, BadPatternsAndNulTextsFailCleanly) {
    EXPECT_EQ(platform::Regex::compile("(unclosed"), nullptr);
    EXPECT_EQ(platform::Regex::compile("[z-a]"), nullptr);
    auto regex = platform::Regex::compile("^a+$");
    ASSERT_NE(regex, nullptr);
    // The length of 5 keeps the NUL in the text. POSIX matching ends at a NUL, so it would see
    // only "aa" and match; the text has to be refused instead.
    EXPECT_FALSE(regex->match(std::string_view("aa\0aa", 5)).has_value());
}

TEST(Regex, NewlinesEndALine) {
    auto regex = platform::Regex::compile("^b$");
    ASSERT_NE(regex, nullptr);
    // "^" also matches right after a line end, so "b" is found on the second line.
    EXPECT_TRUE(regex->match("a\nb").has_value());
    auto dot = platform::Regex::compile("^a.b$");
    // For the same reason "." does not match a line end.
    EXPECT_FALSE(dot->match("a\nb").has_value());
}

} // namespace
