// Locale-aware number text; the locale comes from platform::Locale and the process locale is
// never consulted, so the reading of "." is the same in every program.
#include "model/units/decimalseparator.h"

#include "platform/foundation/locale.h"
#include "platform/foundation/numberformatter.h"

#include <cctype>
#include <charconv>

namespace qz {

namespace {

// Scans left to right and does not search the inserted text again, so a replacement that contains
// the searched text cannot loop. An empty search text would match at every position without moving
// on, hence the early copy.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) {
        return text;
    }
    std::string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos;
         start = found + from.size()) {
        result.append(text, start, found - start);
        result += to;
    }
    result.append(text, start, std::string::npos);
    return result;
}

} // namespace

// Rebuilds the text in the form std::from_chars reads, with "." as separator, and converts that.
// Where the locale separator is ",", the text "-1,5" becomes "-1.5" and gives -1.5, while "1.5"
// stops at the "." and gives nullopt.
std::optional<double> QV_numberValue(const std::string& text) {
    const std::string separator = platform::Locale::current().decimalSeparator;
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        // std::from_chars takes a leading minus but no leading plus, so a plus is consumed without
        // being copied.
        if (text[i] == '-') {
            plain += '-';
        }
        ++i;
    }
    bool digits = false;
    bool fraction = false;
    while (i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            plain += text[i++];
            digits = true;
        } else if (!fraction && !separator.empty() &&
                   text.compare(i, separator.size(), separator) == 0) {
            plain += '.';
            i += separator.size();
            fraction = true;
        } else {
            return std::nullopt;
        }
    }
    // Rejects an empty text, a lone sign and a lone separator. Digits on one side of the separator
    // are enough, so ",5" and "5," both pass in a comma locale.
    if (!digits) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Digits alone do not guarantee a result: a number beyond the range of double reports an error
    // here and also gives nullopt.
    if (error != std::errc() || end != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return value;
}

std::string QV_replaceDecimalSeparatorWithPeriod(const std::string& text) {
    return replaceAll(text, platform::Locale::current().decimalSeparator, ".");
}

std::string QV_replacePeriodWithDecimalSeparator(const std::string& text) {
    return replaceAll(text, ".", platform::Locale::current().decimalSeparator);
}

std::string QV_stringValueForDoubleValue(double value, int fractionDigits) {
    platform::NumberFormatter formatter;
    formatter.setUsesGroupingSeparator(false);
    formatter.setMinimumIntegerDigits(1);
    formatter.setMinimumFractionDigits(fractionDigits);
    formatter.setMaximumFractionDigits(fractionDigits);
    return formatter.stringFromNumber(value);
}

} // namespace qz
