// The printer fonts the watermark and stamp settings name, with whether each one is bold and
// whether it is italic: the previews draw in the system font and only take these two traits.
#pragma once

#include <map>
#include <string>

namespace qz {

// The two traits of one printer font value name.
struct PsFontTraits {
    bool bold = false;
    bool italic = false;
};

// The fixed table of printer font value names; class operations only.
class PsFontRepository {
public:
    PsFontRepository() = delete;

    // The whole table: font value name -> traits (141 entries, built once).
    static const std::map<std::string, PsFontTraits>& dictFontdata();
    // Whether the named font is bold; false for a name not in the table (case-sensitive).
    static bool isBold(const std::string& fontName);
    // Whether the named font is italic; false for a name not in the table (case-sensitive).
    static bool isItalic(const std::string& fontName);
};

} // namespace qz
