// The value macros of defaults and fixed values: "@measure:<metric>,<non-metric>" picks a text
// by the user's locale, "@refitem:<name>" names an item whose current value is taken.
#pragma once

#include <optional>
#include <string>

namespace qz {

class PSDMacroParser {
public:
    // True when the text is not empty and begins with "@".
    [[nodiscard]] static bool isMacroString(const std::string& text);
    // The metric or non-metric text of the first "@measure:" (current locale decides), trimmed
    // of spaces and tabs; nothing without the macro or unless it has exactly two parts.
    static std::optional<std::string> parseMeasureMacroString(const std::string& text);
    // The trimmed text after the first "@refitem:"; nothing without the macro.
    static std::optional<std::string> parseRefitemMacroString(const std::string& text);
};

} // namespace qz
