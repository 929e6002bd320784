// Number readings of text with the platform's rules: optional leading white space and sign, then
// the longest number that follows; 0 when the text does not begin with a number. The readings
// never depend on the process locale and saturate at the type's limits on overflow.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// 32-bit reading; INT32_MAX / INT32_MIN when the digits overflow, 0 when there is no number.
std::int32_t intValue(std::string_view text);
// 64-bit reading; INT64_MAX / INT64_MIN when the digits overflow, 0 when there is no number.
std::int64_t integerValue(std::string_view text);
// 64-bit reading, the same as integerValue.
long long longLongValue(std::string_view text);
// Decimal real reading ("12", "-1.5", ".5", "2e3"); +-HUGE_VALF beyond range, 0 without number.
float floatValue(std::string_view text);
// Decimal real reading ("12", "-1.5", ".5", "2e3"); +-HUGE_VAL beyond range, 0 without number.
double doubleValue(std::string_view text);

// The value of one hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int hexDigitValue(char c);

} // namespace platform
