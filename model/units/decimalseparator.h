// Number text in the user's locale: parsing with the locale's decimal separator, swapping it
// with ".", and fixed-decimals formatting, as the size and range fields of the dialog show them.
#pragma once

#include <optional>
#include <string>

namespace qz {

// The text read as a number in the current locale (optional sign, digits, at most one locale
// decimal separator, the whole text); nullopt when it is not such a number.
std::optional<double> QV_numberValue(const std::string& text);

// A copy with every occurrence of the current locale's decimal separator replaced by ".".
std::string QV_replaceDecimalSeparatorWithPeriod(const std::string& text);

// A copy with every "." replaced by the current locale's decimal separator.
std::string QV_replacePeriodWithDecimalSeparator(const std::string& text);

// Decimal text without grouping, at least one integer digit and exactly fractionDigits
// fraction digits (negative counts as 0), in the current locale ("NaN" or "∞" when not finite).
std::string QV_stringValueForDoubleValue(double value, int fractionDigits);

} // namespace qz
