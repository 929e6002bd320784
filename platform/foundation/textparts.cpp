// Splitting and trimming of settings texts for the model's parsers (macros, conditions, table
// rows, character-type texts).
#include "platform/foundation/textparts.h"

namespace platform {

// Cuts a text into parts at a separator and strips blanks from the ends of a text, returning new
// strings that do not depend on the input's storage. The two functions share no state and can be
// used in either order.
std::vector<std::string> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // Adds what follows the last separator. For "a," start is 2, the text's size, so substr gives
    // the empty last part.
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string trimSpacesAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace platform
