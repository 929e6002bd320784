// Character sets by Unicode code point and the one UTF-8 decoder and encoder of the driver; the
// string items use the sets for their accepted character types.
#pragma once

#include "platform/foundation/object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The code point that stands for a malformed UTF-8 sequence.
inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// Decodes UTF-8 text into code points; a byte that does not start a well-formed sequence gives
// one ReplacementCharacter and decoding goes on at the next byte, so decoding never fails.
std::u32string decodeUtf8(std::string_view text);
// Whether the text is well-formed UTF-8 (no malformed, overlong or surrogate sequence).
[[nodiscard]] bool isValidUtf8(std::string_view text);
// Appends a code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes
// ReplacementCharacter.
void appendUtf8(std::string& out, char32_t cp);

// A set of code points held as closed ranges.
class CharacterSet : public Object {
public:
    // The empty set.
    CharacterSet() = default;
    // Every code point.
    static CharacterSet all();
    // The characters of a UTF-8 text.
    static CharacterSet withCharacters(std::string_view characters);
    // The code points first..last, both included (empty when first > last).
    static CharacterSet withRange(char32_t first, char32_t last);

    std::string className() const override { return "NSCharacterSet"; }

    // Adds one code point or a closed range.
    void addCharacter(char32_t cp) { addRange(cp, cp); }
    void addRange(char32_t first, char32_t last);
    // Adds every code point of another set.
    void formUnion(const CharacterSet& other);

    [[nodiscard]] bool characterIsMember(char32_t cp) const;
    // Whether every code point of the UTF-8 text is in the set (true for the empty text).
    [[nodiscard]] bool containsAllCharactersOf(std::string_view text) const;

private:
    std::vector<std::pair<char32_t, char32_t>> ranges_; // sorted, disjoint, not touching
};

} // namespace platform
