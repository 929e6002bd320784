// The checks the text-entry controls apply to every keystroke and commit, apart from any view:
// the byte limit and pattern of string items, and for range items the formatter of the field
// (multiplier, digit counts, the user's decimal separator), the number pattern, the end-of-input
// test and the clamped form of a typed number.
#pragma once

#include "model/items/value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class NumberFormatter;
}

namespace qz {

class RangeItem;

// The number formatter of a range field: shows a stored integer as the real quantity and reads
// a typed quantity back to the stored scale.
class QVRangeFormatter {
public:
    // The formatter for the item: at least one integer digit, exactly exponent fraction digits,
    // multiplier 10^-exponent, and as many integer digits as the larger bound needs.
    explicit QVRangeFormatter(const RangeItem& item);

    // The stored number as text in the current locale.
    std::string stringFromNumber(double stored) const;
    // The typed text read as a number of the stored scale; nothing when the text is not a
    // number (empty, a lone minus, letters).
    std::optional<double> numberFromString(const std::string& text) const;

    const std::string& decimalSeparator() const;
    int maximumIntegerDigits() const { return maximumIntegerDigits_; }
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    double multiplier() const;

private:
    std::shared_ptr<platform::NumberFormatter> formatter_;
    int maximumIntegerDigits_;
    int maximumFractionDigits_;
};

// The keystroke and commit rules of the text fields and the combo box.
class QVTextEntryRules {
public:
    QVTextEntryRules() = delete;

    // The longest prefix of whole characters whose UTF-8 form has at most maxBytes bytes.
    static std::string cutToByteLimit(const std::string& text, std::int64_t maxBytes);
    // Whether the text passes the field's pattern (no pattern: always); the POSIX extended,
    // newline-sensitive pattern must match somewhere; one that does not compile fails all.
    [[nodiscard]] static bool isValidForRegex(const std::optional<std::string>& regex,
                                              const std::string& text);
    // The number-path keystroke test: sign, digits and one decimal separator in the current
    // locale, no more integer or fraction digits than the formatter shows.
    [[nodiscard]] static bool isValidRangeStr(const std::string& text, const RangeItem& item,
                                              const QVRangeFormatter& formatter);
    // Whether the typed number is complete enough to be replaced by its clamped form at once.
    [[nodiscard]] static bool isEndEditing(const std::string& text, const RangeItem& item,
                                           const QVRangeFormatter& formatter);
    // The typed text as a value of the item, clamped into its range (no number counts as 0).
    static ValuePtr clampedValue(const std::string& text, const RangeItem& item);
    // The clamped value's display text.
    static std::string clampedString(const std::string& text, const RangeItem& item);
};

} // namespace qz
