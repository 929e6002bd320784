// Item names and messages in the user's language: the long and short display names of settings
// items with the range placeholders "$min" and "$max" filled in, localised messages with the
// same placeholders, and the number formatter that shows a range item's scaled integers.
#pragma once

#include "model/items/psditem.h"

#include <memory>
#include <string>

namespace platform {
class NumberFormatter;
}

namespace qz {

class RangeItem;

// Class operations only; the bundle is the shared context's.
class ZADILocalizer {
public:
    ZADILocalizer() = delete;

    // The long display name: the bundle's text for the item name with "$min" and "$max" filled.
    static std::string localizedNameForItem(const PSDItem& item);
    // The short display name: the long name's first line, cut before "(" (not for the tab-stock
    // button), trimmed of blanks and then of colons.
    static std::string localizedShortNameForItem(const PSDItem& item);
    // The localised message with every "$min" and "$max" replaced by the given texts.
    static std::string localizedMessage(const std::string& key, const std::string& min,
                                        const std::string& max);
    // A new formatter of the current locale for the item's scaled integers.
    static std::shared_ptr<platform::NumberFormatter> formatterWithRangeItem(const RangeItem& item);

    // Every "$min" ("$max") replaced by the item's formatted minimum (maximum); the text
    // unchanged when it holds no placeholder or the item is not a range item.
    static std::string QV_replaceMacroMin(const std::string& text, const PSDItem& item);
    static std::string QV_replaceMacroMax(const std::string& text, const PSDItem& item);
    // The same with a given replacement text.
    static std::string QV_replaceMacroMinStr(const std::string& text, const std::string& min);
    static std::string QV_replaceMacroMaxStr(const std::string& text, const std::string& max);
};

} // namespace qz
