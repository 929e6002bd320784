// Character sets as sorted code-point ranges, and a strict UTF-8 decoder.
#include "platform/foundation/characterset.h"

#include <algorithm>

namespace platform {

// Converts between UTF-8 and code points and keeps sets of code points as ranges. decodeUtf8 never
// fails: what it cannot accept becomes ReplacementCharacter, and isValidUtf8 finds malformed text
// by decoding and encoding again with appendUtf8. The text methods of CharacterSet go through the
// same decoder, so malformed bytes count as ReplacementCharacter there. addRange keeps the ranges
// sorted and disjoint, which the binary search in characterIsMember depends on.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size()); // never more code points than bytes
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            out += ReplacementCharacter;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts with 2, then becomes 0x82 and
            // finally 0x20AC.
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // The minimum refuses overlong forms: C0 AF would give 0x2F, which fits in one byte.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // One replacement for the lead byte; decoding goes on at the next byte.
            out += ReplacementCharacter;
            // Moves past the lead byte only, so a valid character behind a broken sequence is not
            // swallowed. E2 82 at the end of the text gives two replacements, one for each byte.
            ++i;
            continue;
        }
        out += cp;
        i = j;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    const std::u32string decoded = decodeUtf8(text);
    if (decoded.find(ReplacementCharacter) == std::u32string::npos) {
        return true;
    }
    // A replacement character may also stand in the text itself; re-encoding tells the two apart.
    std::string again;
    // appendUtf8 writes well-formed sequences only, so the result can equal the input only if the
    // input was well formed.
    for (char32_t cp : decoded) {
        appendUtf8(again, cp);
    }
    return again == text;
}

// Surrogates and values above 0x10FFFF have no UTF-8 form and are written as ReplacementCharacter,
// so the output stays valid. The size of cp picks the length: 0xE9 becomes C3 A9, 0x20AC becomes
// E2 82 AC and 0x1F600 becomes F0 9F 98 80.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = ReplacementCharacter;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One range that also spans the surrogates, although decodeUtf8 never yields them.
CharacterSet CharacterSet::all() {
    return withRange(0, 0x10FFFF);
}

// Order and repetition of the characters do not matter. Malformed bytes put ReplacementCharacter
// into the set.
CharacterSet CharacterSet::withCharacters(std::string_view characters) {
    CharacterSet set;
    for (char32_t cp : decodeUtf8(characters)) {
        set.addCharacter(cp);
    }
    return set;
}

CharacterSet CharacterSet::withRange(char32_t first, char32_t last) {
    CharacterSet set;
    set.addRange(first, last);
    return set;
}

// Adds the range at the end, sorts by start and rebuilds the list in one pass. A reversed range is
// ignored without an error.
void CharacterSet::addRange(char32_t first, char32_t last) {
    if (first > last) {
        return;
    }
    ranges_.emplace_back(first, last);
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<char32_t, char32_t>> merged;
    for (const auto& range : ranges_) {
        // The + 1 also joins ranges that merely touch: 0x41-0x43 and 0x44-0x46 become 0x41-0x46.
        // Taking the larger end matters when one range lies inside the other, as 20-30 within
        // 10-50.
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    ranges_ = std::move(merged);
}

void CharacterSet::formUnion(const CharacterSet& other) {
    for (const auto& range : other.ranges_) {
        addRange(range.first, range.second);
    }
}

// upper_bound finds the first range that starts after cp, so only the one before it can hold cp.
// With 0x30-0x39 and 0x41-0x5A, 0x3A leads back to the first range and fails against its end 0x39.
// An empty set ends at the begin test.
bool CharacterSet::characterIsMember(char32_t cp) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), cp,
                               [](char32_t c, const auto& range) { return c < range.first; });
    if (it == ranges_.begin()) {
        return false;
    }
    --it;
    return cp <= it->second;
}

// An empty text gives true, for an empty set as well.
bool CharacterSet::containsAllCharactersOf(std::string_view text) const {
    for (char32_t cp : decodeUtf8(text)) {
        if (!characterIsMember(cp)) {
            return false;
        }
    }
    return true;
}

} // namespace platform
