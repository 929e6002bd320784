// Keystroke and commit rules of the text-entry controls: byte limits on whole characters,
// patterns, and the number path of range items in the user's locale.
#include "dialog/controls/textentryrules.h"

#include "dialog/controls/displaytexts.h"
#include "model/items/rangeitem.h"
#include "model/units/decimalseparator.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/numberformatter.h"
#include "platform/foundation/regex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace qz {

namespace {

// Number of UTF-8 characters (lead bytes) of the text.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the top bits 10 and are skipped, so "é", stored as C3 A9,
        // counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string removeAll(std::string text, std::string_view what) {
    // An empty search text is found at position 0 every time and would keep the loop below running
    // forever.
    if (what.empty()) {
        return text;
    }
    for (std::size_t at; (at = text.find(what)) != std::string::npos;) {
        text.erase(at, what.size());
    }
    return text;
}

// A pattern piece that matches the separator literally.
std::string literalPattern(const std::string& text) {
    // Punctuation is escaped, so "." becomes "(\.)" and does not match any character. Bytes from
    // 0x80 up belong to longer characters and stay as they are. The parentheses let a following
    // "?" apply to a separator of several bytes as a whole.
    std::string pattern;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte)) {
            pattern += '\\';
        }
        pattern += c;
    }
    return "(" + pattern + ")";
}

// Digits before the separator for the bound of larger magnitude. With the range -50 to 12345 and
// exponent 2, 12345 / 100 is cut to 123, and floor(log10(123)) + 1 gives 3.
int integerDigitsFor(const RangeItem& item) {
    const double scale = std::pow(10.0, static_cast<double>(item.exponent()));
    const double largest = std::max(std::fabs(static_cast<double>(item.min())),
                                    std::fabs(static_cast<double>(item.max())));
    const double whole = std::trunc(largest / scale);
    // Bounds below one unit still show a leading zero; this also keeps log10 away from 0.
    if (whole < 1) {
        return 1;
    }
    return static_cast<int>(std::floor(std::log10(whole))) + 1;
}

} // namespace

// With exponent 2 the multiplier is 0.01, so a stored 1250 is shown as 12.50 with the locale's
// separator. Equal minimum and maximum fraction digits keep trailing zeros. The integer digit
// limit is not set on the formatter; the entry rules read it from here.
QVRangeFormatter::QVRangeFormatter(const RangeItem& item)
    : formatter_(std::make_shared<platform::NumberFormatter>()),
      maximumIntegerDigits_(integerDigitsFor(item)),
      maximumFractionDigits_(static_cast<int>(item.exponent())) {
    formatter_->setMinimumIntegerDigits(1);
    formatter_->setMinimumFractionDigits(maximumFractionDigits_);
    formatter_->setMaximumFractionDigits(maximumFractionDigits_);
    formatter_->setMultiplier(std::pow(10.0, -static_cast<double>(item.exponent())));
}

std::string QVRangeFormatter::stringFromNumber(double stored) const {
    return formatter_->stringFromNumber(stored);
}

// Rewrites the text with "." as separator and converts that. With "," as separator and exponent 2,
// "-12,5" becomes "-12.5" and, divided by 0.01, about -1250. Spaces, grouping marks and a second
// separator give nothing. The result is neither rounded nor clamped.
std::optional<double> QVRangeFormatter::numberFromString(const std::string& text) const {
    const std::string& separator = decimalSeparator();
    std::size_t at = 0;
    std::string number;
    if (at < text.size() && text[at] == '-') {
        number += '-';
        ++at;
    }
    bool digits = false;
    bool fraction = false;
    while (at < text.size()) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
            ++at;
        } else if (!fraction && !separator.empty() &&
                   text.compare(at, separator.size(), separator) == 0) {
            number += '.';
            fraction = true;
            at += separator.size();
        } else {
            return std::nullopt;
        }
    }
    // A lone minus or separator gets this far without a digit and is no number, while "5," and
    // ",5" are.
    if (!digits) {
        return std::nullopt;
    }
    return std::strtod(number.c_str(), nullptr) / multiplier();
}

const std::string& QVRangeFormatter::decimalSeparator() const {
    return formatter_->decimalSeparator();
}

double QVRangeFormatter::multiplier() const {
    return formatter_->multiplier();
}

std::string QVTextEntryRules::cutToByteLimit(const std::string& text, std::int64_t maxBytes) {
    if (maxBytes < 0) {
        return std::string();
    }
    if (text.size() <= static_cast<std::uint64_t>(maxBytes)) {
        return text;
    }
    // The text is longer than the limit here, so text[cut] is a valid byte: the first one that
    // would be dropped. For "aé" (61 C3 A9) and limit 2 that is A9, a continuation byte, so the
    // cut moves back to 1 and "a" remains.
    std::size_t cut = static_cast<std::size_t>(maxBytes);
    // Back off to the start of the character that the limit splits.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

bool QVTextEntryRules::isValidForRegex(const std::optional<std::string>& regex,
                                       const std::string& text) {
    if (!regex) {
        return true;
    }
    const auto compiled = platform::Regex::compile(*regex);
    // A match anywhere is enough, so a pattern meant for the whole text has to bring its own "^"
    // and "$", as those of isValidRangeStr do.
    return compiled && compiled->match(text).has_value();
}

bool QVTextEntryRules::isValidRangeStr(const std::string& text, const RangeItem& item,
                                       const QVRangeFormatter& formatter) {
    const std::string separator = platform::Locale::current().decimalSeparator;
    // An item without fraction digits accepts no separator at all. Each digit run may be empty, so
    // that input can be typed piece by piece.
    const std::string pattern = item.exponent() == 0
                                    ? "^[-]?[0-9]*$"
                                    : "^[-]?[0-9]*" + literalPattern(separator) + "?[0-9]*$";
    if (!isValidForRegex(pattern, text)) {
        return false;
    }
    const std::optional<double> number = formatter.numberFromString(text);
    // Text that fits the pattern but is no number yet, such as "" or "-", must pass, or the user
    // could not start typing.
    if (!number) {
        return true;
    }
    const std::size_t at = text.find(formatter.decimalSeparator());
    // Digits are counted here only once a separator is present; the length of a plain integer is
    // measured by isEndEditing.
    if (formatter.decimalSeparator().empty() || at == std::string::npos) {
        return true;
    }
    const double real = *number * formatter.multiplier();
    // The clamp comes before the cast because converting a double outside the range of int32 is
    // undefined. The absolute value is then taken in 64 bits, where -2147483648 has a positive
    // counterpart.
    const auto whole =
        static_cast<std::int32_t>(std::clamp(std::trunc(real), -2147483648.0, 2147483647.0));
    if (whole != 0 && std::to_string(std::abs(static_cast<std::int64_t>(whole))).size() >
                          static_cast<std::size_t>(formatter.maximumIntegerDigits())) {
        return false;
    }
    // Counted in the typed text and not in the number, so with two fraction digits "1,500" is
    // refused although it equals "1,5".
    const std::string fraction = text.substr(at + formatter.decimalSeparator().size());
    return characterCount(fraction) <= static_cast<std::size_t>(formatter.maximumFractionDigits());
}

// True once the text has more digits than the field can show, or a number with a separator exceeds
// the maximum. With 3 integer and 2 fraction digits, "123456" ends the input. A number below the
// minimum does not, since further digits may still raise it.
bool QVTextEntryRules::isEndEditing(const std::string& text, const RangeItem& item,
                                    const QVRangeFormatter& formatter) {
    const std::string digitsOnly =
        removeAll(removeAll(text, "-"), platform::Locale::current().decimalSeparator);
    if (characterCount(digitsOnly) > static_cast<std::size_t>(formatter.maximumIntegerDigits() +
                                                              formatter.maximumFractionDigits())) {
        return true;
    }
    if (formatter.decimalSeparator().empty() ||
        text.find(formatter.decimalSeparator()) == std::string::npos) {
        return false;
    }
    const std::optional<double> number = formatter.numberFromString(text);
    if (!number) {
        return false;
    }
    // Both sides are in the stored scale: with exponent 2 and maximum 12345, "200,5" reads as
    // about 20050 and is over.
    return *number > static_cast<double>(item.max());
}

// Range checking comes last, so the 0 taken for unreadable text is also brought into a range that
// excludes it. The local bundle pointer keeps the bundle alive while its raw pointer is in use.
ValuePtr QVTextEntryRules::clampedValue(const std::string& text, const RangeItem& item) {
    const double quantity = QV_numberValue(text).value_or(0.0);
    const auto bundle = QVDisplayTexts::bundle();
    return item.validValue(item.valueWithDouble(quantity, bundle.get()));
}

// Built on clampedValue, so the text shown and the value obtained from the same input agree.
std::string QVTextEntryRules::clampedString(const std::string& text, const RangeItem& item) {
    const auto bundle = QVDisplayTexts::bundle();
    return item.localizeValue(clampedValue(text, item), bundle.get());
}

} // namespace qz
