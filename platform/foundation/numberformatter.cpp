// Number formatting: the multiplier (exact for powers of ten), half-to-even rounding through
// std::to_chars (independent of the process locale), then digits, separators and sign.
#include "platform/foundation/numberformatter.h"

#include <charconv>
#include <cmath>

namespace platform {
namespace {

// number * multiplier, dividing instead when the multiplier is 10^-k so that 2105 * 0.1 is 210.5.
double applyMultiplier(double number, double multiplier) {
    // Zero, negative multipliers and those of 1 or more go straight to the product below.
    if (multiplier > 0 && multiplier < 1) {
        double inverse = std::round(1.0 / multiplier);
        double k = std::round(std::log10(inverse));
        // Powers of ten up to 10^22 are exact as doubles, hence the bound on k. 0.01 gives inverse
        // 100 and k 2, so the number is divided by 100. 0.25 gives 4 and k 1, and since 10 is not
        // 4 it is multiplied. 0.0999 also rounds to inverse 10, but 0.0999 * 10 misses 1 by 0.001,
        // so the last test turns it away.
        if (k >= 1 && k <= 22 && std::pow(10.0, k) == inverse &&
            std::fabs(multiplier * inverse - 1.0) < 1e-12) {
            return number / inverse;
        }
    }
    return number * multiplier;
}

// Rounds the decimal digits integerPart.fractionPart to keep fraction digits, ties to even.
void roundHalfEven(std::string& integerPart, std::string& fractionPart, std::size_t keep) {
    if (fractionPart.size() <= keep) {
        return;
    }
    std::string dropped = fractionPart.substr(keep);
    fractionPart.resize(keep);
    // A 5 followed by any other non-zero digit lies above the half: dropping "51" rounds up, while
    // "5" or "500" is a tie.
    bool above = dropped[0] > '5' ||
                 (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
    bool tie = dropped[0] == '5' && !above;
    // On a tie the last kept digit decides, which is an integer digit when no fraction is kept:
    // 2.5 stays 2 and 3.5 becomes 4.
    char last = keep > 0 ? fractionPart.back() : (integerPart.empty() ? '0' : integerPart.back());
    bool lastIsOdd = (last - '0') % 2 == 1;
    if (!(above || (tie && lastIsOdd))) {
        return;
    }
    // Both parts are joined so that a carry can cross the decimal point. 9.96 kept to one digit
    // gives "99", which turns to "00" and then "100"; splitting off one digit again leaves "10"
    // and "0".
    std::string all = integerPart + fractionPart;
    std::size_t i = all.size();
    while (i > 0) {
        --i;
        if (all[i] == '9') {
            all[i] = '0';
            if (i == 0) {
                all.insert(0, "1");
            }
        } else {
            ++all[i];
            break;
        }
    }
    std::size_t integerDigits = all.size() - keep;
    integerPart = all.substr(0, integerDigits);
    fractionPart = all.substr(integerDigits);
}

} // namespace

NumberFormatter::NumberFormatter() : NumberFormatter(Locale::current()) {}

NumberFormatter::NumberFormatter(Locale locale)
    : decimalSeparator_(locale.decimalSeparator), groupingSeparator_(locale.groupingSeparator) {}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    // Each of the two setters clamps to 0 to 40 and then moves the other limit if needed, so the
    // minimum never exceeds the maximum. The setter called last wins.
    minimumFractionDigits_ = digits < 0 ? 0 : (digits > 40 ? 40 : digits);
    if (maximumFractionDigits_ < minimumFractionDigits_) {
        maximumFractionDigits_ = minimumFractionDigits_;
    }
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    maximumFractionDigits_ = digits < 0 ? 0 : (digits > 40 ? 40 : digits);
    if (minimumFractionDigits_ > maximumFractionDigits_) {
        minimumFractionDigits_ = maximumFractionDigits_;
    }
}

std::string NumberFormatter::stringFromNumber(double number) const {
    double value = applyMultiplier(number, multiplier_);
    // The checks look at the product and not at the argument, so a finite number that overflows
    // through the multiplier also shows as infinity.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-\u221E" : "\u221E";
    }
    // The shortest decimal text that reads back as the value, rounded in decimal, so that 0.35
    // rounds like the number the user sees and not like its binary neighbour.
    char buffer[400];
    // The sign is left out here and put back at the end. A finite double needs at most 309 integer
    // digits or somewhat over 320 fraction digits in fixed form, so the buffer holds it.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return "NaN";
    }
    std::string digits(buffer, result.ptr);
    std::size_t point = digits.find('.');
    std::string integerPart = digits.substr(0, point);
    std::string fractionPart =
        point == std::string::npos ? std::string() : digits.substr(point + 1);
    roundHalfEven(integerPart, fractionPart, static_cast<std::size_t>(maximumFractionDigits_));
    // Rounding can leave zeros at the end: 1.999 with at most two digits becomes "2" and "00", and
    // both zeros go when the minimum is 0.
    while (static_cast<int>(fractionPart.size()) > minimumFractionDigits_ &&
           !fractionPart.empty() && fractionPart.back() == '0') {
        fractionPart.pop_back();
    }
    while (static_cast<int>(fractionPart.size()) < minimumFractionDigits_) {
        fractionPart += '0';
    }
    // The integer part: leading zeros dropped, then padded to the minimum digit count.
    std::size_t firstNonZero = integerPart.find_first_not_of('0');
    // A lone "0" becomes empty here, so 0.5 shows as ".5" when the minimum integer digit count is
    // 0, and as "0.5" when it is 1.
    integerPart =
        firstNonZero == std::string::npos ? std::string() : integerPart.substr(firstNonZero);
    while (static_cast<int>(integerPart.size()) < minimumIntegerDigits_) {
        integerPart.insert(0, "0");
    }
    if (usesGroupingSeparator_ && integerPart.size() > 3) {
        std::string grouped;
        std::size_t lead = integerPart.size() % 3;
        for (std::size_t i = 0; i < integerPart.size(); ++i) {
            // For "1234567" lead is 1, and separators go before positions 1 and 4. The test i >=
            // lead matters because the subtraction is unsigned: in "12345" lead is 2, and at
            // position 1 the difference wraps to a multiple of 3, which would add a separator
            // after the first digit.
            if (i > 0 && (i - lead) % 3 == 0 && i >= lead) {
                grouped += groupingSeparator_;
            }
            grouped += integerPart[i];
        }
        integerPart = grouped;
    }
    std::string text = integerPart;
    if (!fractionPart.empty()) {
        text += decimalSeparator_ + fractionPart;
    }
    // Reached with no digits at all when the minimum integer digit count is 0 and the value rounds
    // to zero.
    if (text.empty()) {
        text = "0";
    }
    bool isZero = integerPart.find_first_not_of("0") == std::string::npos &&
                  fractionPart.find_first_not_of('0') == std::string::npos;
    // With the default digit counts -0.4 rounds to "0" and gets no sign.
    if (value < 0 && !isZero) {
        text.insert(0, "-");
    }
    return text;
}

} // namespace platform
