// Number-to-text formatting in the manner of the platform's number formatter: a multiplier,
// integer and fraction digit counts, the locale's decimal separator, optional grouping. The
// range items and the dialog's text fields show their numbers through it.
#pragma once

#include "platform/foundation/locale.h"
#include "platform/foundation/object.h"

#include <string>

namespace platform {

// Formats real numbers as text; rounding is half-to-even, as the platform's formatter does.
class NumberFormatter : public Object {
public:
    // A formatter with the current locale's separators, multiplier 1, no fraction digits.
    NumberFormatter();
    explicit NumberFormatter(Locale locale);

    std::string className() const override { return "NSNumberFormatter"; }

    void setMultiplier(double multiplier) { multiplier_ = multiplier; }
    double multiplier() const { return multiplier_; }
    void setMinimumIntegerDigits(int digits) { minimumIntegerDigits_ = digits < 0 ? 0 : digits; }
    int minimumIntegerDigits() const { return minimumIntegerDigits_; }
    void setMinimumFractionDigits(int digits);
    int minimumFractionDigits() const { return minimumFractionDigits_; }
    void setMaximumFractionDigits(int digits);
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    void setUsesGroupingSeparator(bool uses) { usesGroupingSeparator_ = uses; }
    [[nodiscard]] bool usesGroupingSeparator() const { return usesGroupingSeparator_; }
    void setDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }
    const std::string& decimalSeparator() const { return decimalSeparator_; }
    void setGroupingSeparator(std::string separator) { groupingSeparator_ = std::move(separator); }
    const std::string& groupingSeparator() const { return groupingSeparator_; }

    // The text of number times the multiplier; "NaN", "∞" or "-∞" for values that are not finite.
    std::string stringFromNumber(double number) const;

private:
    double multiplier_ = 1.0;
    int minimumIntegerDigits_ = 1;
    int minimumFractionDigits_ = 0;
    int maximumFractionDigits_ = 0;
    bool usesGroupingSeparator_ = false;
    std::string decimalSeparator_;
    std::string groupingSeparator_;
};

} // namespace platform
