// Text helpers the special-pages sources share (private to this folder): localized lookups with
// the key as fallback, trimming and removing characters.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Bundle;
}

namespace qz {

// The bundle's text for key in its default table; the key itself without a bundle or a text.
std::string localizedText(const std::string& key, const platform::Bundle* bundle);
// The text without white space and line breaks at both ends.
std::string trimmedWhiteSpaceAndNewlines(std::string_view text);
// The text without the given (ASCII) characters at both ends.
std::string trimmedCharacters(std::string_view text, std::string_view characters);
// The text without any of the given (ASCII) characters.
std::string withoutCharacters(std::string_view text, std::string_view characters);

} // namespace qz
