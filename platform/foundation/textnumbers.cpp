// Locale-independent number readings of text: a small scanner finds the number at the start of
// the text, std::from_chars converts it, overflow saturates.
#include "platform/foundation/textnumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips white space and reads the sign; the rest of the text is left for the caller.
std::string_view afterBlanksAndSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

template <typename Int> Int integerReading(std::string_view text) {
    bool negative = false;
    std::string_view rest = afterBlanksAndSign(text, negative);
    std::size_t n = 0;
    while (n < rest.size() && isDigit(rest[n])) {
        ++n;
    }
    if (n == 0) {
        return 0;
    }
    // Accumulate towards the sign so that the minimum of the type is reachable.
    Int value = 0;
    const Int limit = negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
    for (std::size_t i = 0; i < n; ++i) {
        Int digit = static_cast<Int>(rest[i] - '0');
        if (negative) {
            if (value < (limit + digit) / 10) {
                return limit;
            }
            value = value * 10 - digit;
        } else {
            if (value > (limit - digit) / 10) {
                return limit;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

// Length of the decimal number at the start of text: digits [. digits] [e [sign] digits].
std::size_t realLength(std::string_view text) {
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
            ++fraction;
        }
        if (mantissaDigits + fraction > 0) {
            i = j;
            mantissaDigits += fraction;
        }
    }
    if (mantissaDigits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        std::size_t exponentStart = j;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
        }
        if (j > exponentStart) {
            i = j;
        }
    }
    return i;
}

// Whether a decimal number that is out of range is below the range (else above it): the decimal
// order of its first significant digit plus its exponent.
bool isTinyMagnitude(std::string_view number) {
    std::size_t exponentAt = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, exponentAt);
    std::size_t point = mantissa.find('.');
    std::size_t integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    std::size_t firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string_view::npos) {
        return true;
    }
    long long order = firstSignificant < integerDigits
                          ? static_cast<long long>(integerDigits - firstSignificant)
                          : -static_cast<long long>(firstSignificant - integerDigits - 1);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        exponent = integerReading<long long>(number.substr(exponentAt + 1));
        exponent = std::max(-100000LL, std::min(100000LL, exponent));
    }
    return order + exponent <= 0;
}

template <typename Real> Real realReading(std::string_view text) {
    bool negative = false;
    std::string_view rest = afterBlanksAndSign(text, negative);
    std::size_t n = realLength(rest);
    if (n == 0) {
        return 0;
    }
    Real value = 0;
    auto result = std::from_chars(rest.data(), rest.data() + n, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value =
            isTinyMagnitude(rest.substr(0, n)) ? Real(0) : std::numeric_limits<Real>::infinity();
    } else if (result.ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

} // namespace

std::int32_t intValue(std::string_view text) {
    return integerReading<std::int32_t>(text);
}

std::int64_t integerValue(std::string_view text) {
    return integerReading<std::int64_t>(text);
}

long long longLongValue(std::string_view text) {
    return integerReading<long long>(text);
}

float floatValue(std::string_view text) {
    return realReading<float>(text);
}

double doubleValue(std::string_view text) {
    return realReading<double>(text);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace platform
