// The rules of papercabinet's restricted number fields: which typed contents are accepted (a
// pattern with the user's decimal separator, a byte limit), the clamping of a finished value to
// the field's range and the stepper's steps. The text field applies them as the user types.
#pragma once

#include <string>

namespace qz {

// The nib-set limits of one field. min and max are integers in steps of the magnification
// (0.1 to the power magnification); both 0 means no range.
struct RestrictedNumberRules {
    std::string regex;
    long maxBytes = 0;
    long min = 0;
    long max = 0;
    long magnification = 0;
};

// The placeholder of a pattern that stands for the user's decimal separator.
inline constexpr const char* kDecimalSeparatorMacro = "@decimalSeparator@";

// True when the pattern, with the placeholder replaced by the user's decimal separator, matches
// somewhere in the content (POSIX extended, newline-sensitive); an empty pattern accepts all,
// one that does not compile refuses all.
[[nodiscard]] bool QV_isValidForUDRARegex(const std::string& regex, const std::string& content);

// True when the content passes the pattern and the byte limit (0: none).
[[nodiscard]] bool isAcceptedContent(const RestrictedNumberRules& rules,
                                     const std::string& content);

// The step of a magnification: 0.1 (taken in single precision) to that power.
double magnificationStep(long magnification);

// The content a finished edit leaves: with a range, the number read in the user's format (0 when
// it does not read) clamped to [min, max] steps and written with magnification fraction digits;
// without a range the content itself.
std::string clampedContent(const RestrictedNumberRules& rules, const std::string& content);

// The content after one stepper click (up adds one step, down takes one away), clamped.
std::string steppedContent(const RestrictedNumberRules& rules, const std::string& content, bool up);

} // namespace qz
