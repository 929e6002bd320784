// Ranges of pages and characters: a pair (location, length) of unsigned 64-bit numbers with the
// platform's "not found" marker, as the special pages and text scanning use them.
#pragma once

#include <cstdint>

namespace platform {

// The "no such position" marker: the largest signed 64-bit number.
inline constexpr std::uint64_t NSNotFound = 9223372036854775807ULL;

// A range: first position and count. A page range counts pages from 1; length 0 means "to the
// end of the document"; location NSNotFound means "no pages".
struct NSRange {
    std::uint64_t location = 0;
    std::uint64_t length = 0;
};

// A range built from its two numbers.
constexpr NSRange NSMakeRange(std::uint64_t location, std::uint64_t length) {
    return NSRange{location, length};
}

// Whether two ranges hold the same numbers.
[[nodiscard]] constexpr bool NSEqualRanges(NSRange a, NSRange b) {
    return a.location == b.location && a.length == b.length;
}

} // namespace platform
