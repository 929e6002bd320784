// Long and short display names of settings items and localised messages with range
// placeholders, from the shared context's bundle.
#include "dialog/controls/zadilocalizer.h"

#include "dialog/controls/displaytexts.h"
#include "model/items/rangeitem.h"
#include "platform/foundation/numberformatter.h"
#include "qz/vocabulary.h"

#include <array>
#include <cmath>
#include <string_view>

namespace qz {

namespace {

// Builds display texts by looking up the localised text, filling in "$min" and "$max" and, for
// short names, cutting and trimming the result. The bounds of a range item pass through
// formatterWithRangeItem, so they appear scaled like the item's values; for other items the
// placeholders stay in the text. The short name starts from the finished long name, so its cuts
// also see the text that was filled in. Nothing is kept between calls.
constexpr std::string_view kMinMacro = "$min";
constexpr std::string_view kMaxMacro = "$max";

// Some marks take several bytes in UTF-8, so these lists hold strings and the helpers compare and
// erase whole marks rather than single chars.
constexpr std::array<std::string_view, 2> kOpeningParentheses = {"(", "\xEF\xBC\x88"};
constexpr std::array<std::string_view, 2> kBlanks = {" ", "\xE3\x80\x80"};
constexpr std::array<std::string_view, 2> kColons = {":", "\xEF\xBC\x9A"};

std::string replaceAll(std::string text, std::string_view what, const std::string& with) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        // Continuing behind the inserted text keeps a replacement that itself contains the
        // placeholder from being replaced again without end.
        at += with.size();
    }
    return text;
}

// The text cut before the first occurrence of any of the marks.
template <std::size_t N>
std::string cutBeforeFirst(const std::string& text, const std::array<std::string_view, N>& marks) {
    std::size_t cut = std::string::npos;
    for (const auto mark : marks) {
        // npos is the largest size value, so a mark that is not found never wins the minimum.
        // "Size (A4)" is cut at 5 and gives "Size ", whose blank the caller trims.
        cut = std::min(cut, text.find(mark));
    }
    return cut == std::string::npos ? text : text.substr(0, cut);
}

// The text without any of the characters at either end.
template <std::size_t N>
std::string trimBoth(std::string text, const std::array<std::string_view, N>& characters) {
    // Passes repeat until one removes nothing, so runs that mix the given characters go
    // completely.
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (const auto c : characters) {
            if (text.size() >= c.size() && std::string_view(text).substr(0, c.size()) == c) {
                text.erase(0, c.size());
                trimmed = true;
            }
            // The size is tested again because the erase at the front may have shortened the text:
            // a lone blank is already gone here.
            if (text.size() >= c.size() &&
                std::string_view(text).substr(text.size() - c.size()) == c) {
                text.erase(text.size() - c.size());
                trimmed = true;
            }
        }
    }
    return text;
}

std::string formattedBound(const RangeItem& item, std::int64_t bound) {
    return ZADILocalizer::formatterWithRangeItem(item)->stringFromNumber(
        static_cast<double>(bound));
}

} // namespace

std::string ZADILocalizer::localizedNameForItem(const PSDItem& item) {
    const std::string name = QVDisplayTexts::localizedString(item.name());
    return QV_replaceMacroMax(QV_replaceMacroMin(name, item), item);
}

std::string ZADILocalizer::localizedShortNameForItem(const PSDItem& item) {
    std::string name = localizedNameForItem(item);
    // Without a line break find gives npos, and substr then keeps the whole name.
    name = name.substr(0, name.find('\n'));
    if (item.name() != vocabulary::psd_btnPspTabstock) {
        name = cutBeforeFirst(name, kOpeningParentheses);
    }
    // Blanks have to go first: "Size: " becomes "Size:" and then "Size". Trimming colons first
    // would find the blank at the end and leave the colon.
    return trimBoth(trimBoth(name, kBlanks), kColons);
}

std::string ZADILocalizer::localizedMessage(const std::string& key, const std::string& min,
                                            const std::string& max) {
    return QV_replaceMacroMaxStr(QV_replaceMacroMinStr(QVDisplayTexts::localizedString(key), min),
                                 max);
}

std::shared_ptr<platform::NumberFormatter>
ZADILocalizer::formatterWithRangeItem(const RangeItem& item) {
    auto formatter = std::make_shared<platform::NumberFormatter>();
    const int digits = static_cast<int>(item.exponent());
    formatter->setMinimumIntegerDigits(1);
    formatter->setMinimumFractionDigits(digits);
    formatter->setMaximumFractionDigits(digits);
    // The multiplier undoes the item's scaling, and the equal fraction limits fix the number of
    // decimals: with exponent 2 the integer 1050 is multiplied by 0.01 and shown with two
    // decimals, as 10.50 in a locale with a decimal point.
    formatter->setMultiplier(std::pow(10.0, -static_cast<double>(item.exponent())));
    return formatter;
}

std::string ZADILocalizer::QV_replaceMacroMin(const std::string& text, const PSDItem& item) {
    // The pointer form of the cast gives nullptr for other kinds of item instead of throwing. The
    // formatter is created only when there is a placeholder to fill.
    const auto* range = dynamic_cast<const RangeItem*>(&item);
    if (text.find(kMinMacro) == std::string::npos || range == nullptr) {
        return text;
    }
    return QV_replaceMacroMinStr(text, formattedBound(*range, range->min()));
}

std::string ZADILocalizer::QV_replaceMacroMax(const std::string& text, const PSDItem& item) {
    const auto* range = dynamic_cast<const RangeItem*>(&item);
    if (text.find(kMaxMacro) == std::string::npos || range == nullptr) {
        return text;
    }
    return QV_replaceMacroMaxStr(text, formattedBound(*range, range->max()));
}

std::string ZADILocalizer::QV_replaceMacroMinStr(const std::string& text, const std::string& min) {
    return replaceAll(text, kMinMacro, min);
}

std::string ZADILocalizer::QV_replaceMacroMaxStr(const std::string& text, const std::string& max) {
    return replaceAll(text, kMaxMacro, max);
}

} // namespace qz
