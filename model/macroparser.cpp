// The "@measure:" and "@refitem:" macros of defaults and fixed values.
#include "model/macroparser.h"

#include "platform/foundation/locale.h"

#include <vector>

namespace qz {
namespace {

// Extracts the text that follows a macro marker, in two separate parsers that share no state. Each
// one searches for its marker anywhere in the text and takes what comes after the first
// occurrence; the test for a leading '@' is a question of its own that neither parser asks. The
// measure parser also splits at commas and lets the current locale pick the half. Trimming removes
// spaces and tabs, so a line break stays in the result.
std::string trimSpacesAndTabs(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Empty pieces are kept: "a," gives "a" and "", and an empty text gives one empty piece, so the
// result has at least one element.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

bool PSDMacroParser::isMacroString(const std::string& text) {
    return !text.empty() && text[0] == '@';
}

std::optional<std::string> PSDMacroParser::parseMeasureMacroString(const std::string& text) {
    static const std::string macro = "@measure:";
    std::size_t at = text.find(macro);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // Exactly one comma is needed: "@measure: 210 , 8.5" gives "210" for a metric locale and "8.5"
    // otherwise, while "1,2,3" gives nullopt.
    std::vector<std::string> parts = splitAt(text.substr(at + macro.size()), ',');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool metric = platform::Locale::current().usesMetricSystem;
    return trimSpacesAndTabs(metric ? parts[0] : parts[1]);
}

std::optional<std::string> PSDMacroParser::parseRefitemMacroString(const std::string& text) {
    static const std::string macro = "@refitem:";
    std::size_t at = text.find(macro);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return trimSpacesAndTabs(text.substr(at + macro.size()));
}

} // namespace qz
