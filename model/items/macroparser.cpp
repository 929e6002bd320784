// The "@measure:" and "@refitem:" macros of defaults and fixed values.
#include "model/items/macroparser.h"

#include "platform/foundation/locale.h"
#include "platform/foundation/textparts.h"

#include <vector>

namespace qz {

// Recognises macro texts by their leading "@" and pulls out the locale-dependent or item-name part
// by plain text search, each parser answering nothing when its own macro is missing, so a caller
// can try one after the other.
bool PSDMacroParser::isMacroString(const std::string& text) {
    return !text.empty() && text[0] == '@';
}

std::optional<std::string> PSDMacroParser::parseMeasureMacroString(const std::string& text) {
    static const std::string macro = "@measure:";
    std::size_t at = text.find(macro);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts = platform::splitAt(text.substr(at + macro.size()), ",");
    if (parts.size() != 2) {
        return std::nullopt;
    }
    // With "@measure: 20 , 68" a metric locale gives "20" and a non-metric one "68"; the part
    // count is checked first, so both indexes exist.
    bool metric = platform::Locale::current().usesMetricSystem;
    return platform::trimSpacesAndTabs(metric ? parts[0] : parts[1]);
}

std::optional<std::string> PSDMacroParser::parseRefitemMacroString(const std::string& text) {
    static const std::string macro = "@refitem:";
    std::size_t at = text.find(macro);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return platform::trimSpacesAndTabs(text.substr(at + macro.size()));
}

} // namespace qz
