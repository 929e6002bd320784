// Text helpers of the special-pages sources: localized lookups, trimming and removing characters.
#include "dialog/specialpages/sptext.h"

#include "platform/foundation/bundle.h"

namespace qz {

// Looks up localized texts and strips characters from strings for the special-pages sources;
// localizedText answers the key itself without a bundle, so a caller can compare the two to detect
// a missing text.
std::string localizedText(const std::string& key, const platform::Bundle* bundle) {
    return bundle != nullptr ? bundle->localizedString(key, "") : key;
}

std::string trimmedWhiteSpaceAndNewlines(std::string_view text) {
    return trimmedCharacters(text, " \t\n\r\v\f");
}

std::string trimmedCharacters(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    // Covers empty text and text made up of stripped characters alone; substr would throw for such
    // a start position.
    if (first == std::string_view::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::string withoutCharacters(std::string_view text, std::string_view characters) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (characters.find(c) == std::string_view::npos) {
            out += c;
        }
    }
    return out;
}

} // namespace qz
