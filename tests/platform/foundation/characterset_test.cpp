// Code-point character sets and the UTF-8 decoding that checks texts against them.
#include "platform/foundation/characterset.h"

#include <gtest/gtest.h>

namespace {

// decodeUtf8 turns bytes into code points and puts the replacement character where they are
// malformed. CharacterSet checks texts through the same decoding, so a malformed text passes only
// if the set holds that character.
TEST(Utf8, DecodesValidTextAndReplacesEachMalformedSequence) {
    EXPECT_EQ(platform::decodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
    // In order: a cut sequence, an overlong slash, the surrogate 0xD800, 0x110000 just past the
    // last code point, a byte UTF-8 never uses, and a lone continuation byte.
    const char* malformed[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                               "\xFF", "\x80"};
    for (const char* text : malformed) {
        std::u32string decoded = platform::decodeUtf8(text);
        ASSERT_FALSE(decoded.empty()) << text;
        for (char32_t cp : decoded) {
            EXPECT_EQ(cp, platform::ReplacementCharacter);
        }
    }
    // The broken lead byte must not swallow the valid letter after it.
    EXPECT_EQ(platform::decodeUtf8("\xC3z"),
              (std::u32string{platform::ReplacementCharacter, U'z'}));
}

TEST(CharacterSet, RangesMergeAndAnswerMembership) {
    platform::CharacterSet set = platform::CharacterSet::withCharacters("ca");
    // Both ends of a range belong to it.
    set.addRange(U'x', U'z');
    set.addCharacter(U'b');
    set.addRange(10, 5); // empty range adds nothing
    for (char32_t cp : {U'a', U'b', U'c', U'x', U'y', U'z'}) {
        EXPECT_TRUE(set.characterIsMember(cp)) << static_cast<unsigned>(cp);
    }
    // These are neighbours just outside the ranges, and 7, which the reversed range 10 to 5 must
    // not have added.
    for (char32_t cp : {U'd', U'w', U'{', char32_t(7)}) {
        EXPECT_FALSE(set.characterIsMember(cp)) << static_cast<unsigned>(cp);
    }
    EXPECT_TRUE(set.containsAllCharactersOf("abczy"));
    EXPECT_TRUE(set.containsAllCharactersOf(""));
    EXPECT_FALSE(set.containsAllCharactersOf("abd"));
}

TEST(CharacterSet, AllHoldsEveryCodePointAndMalformedText) {
    platform::CharacterSet all = platform::CharacterSet::all();
    EXPECT_TRUE(all.containsAllCharactersOf("\xE6\x97\xA5\xE6\x9C\xAC\xFF"));
    EXPECT_TRUE(all.characterIsMember(0x10FFFF));
    platform::CharacterSet ascii = platform::CharacterSet::withRange(0x20, 0x7E);
    // The byte 0xFF decodes to the replacement character, which lies outside 0x20 to 0x7E.
    EXPECT_FALSE(ascii.containsAllCharactersOf("ok\xFF"));
}

} // namespace
