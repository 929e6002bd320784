// Pattern, byte-limit, clamp and step rules of the restricted number fields.
#include "maintenance/restrictednumber.h"

#include "model/units/decimalseparator.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/regex.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

// Text that is not a number, such as an empty field, counts as 0.
double numberOrZero(const std::string& content) {
    return QV_numberValue(content).value_or(0.0);
}

std::string written(const RestrictedNumberRules& rules, double value) {
    return QV_stringValueForDoubleValue(value, static_cast<int>(rules.magnification));
}

} // namespace

// An empty pattern accepts everything, while one that does not compile rejects everything.
bool QV_isValidForUDRARegex(const std::string& regex, const std::string& content) {
    if (regex.empty()) {
        return true;
    }
    std::string pattern = regex;
    const std::string separator = platform::Locale::current().decimalSeparator;
    const std::string macro = kDecimalSeparatorMacro;
    // The search resumes behind the inserted separator, so replaced text is not scanned again. The
    // separator goes in unescaped; kSizeFieldPattern has it within brackets, where a dot stands
    // for itself.
    for (std::size_t at = pattern.find(macro); at != std::string::npos;
         at = pattern.find(macro, at + separator.size())) {
        pattern.replace(at, macro.size(), separator);
    }
    const std::unique_ptr<platform::Regex> compiled = platform::Regex::compile(pattern);
    return compiled != nullptr && compiled->match(content).has_value();
}

bool isAcceptedContent(const RestrictedNumberRules& rules, const std::string& content) {
    if (!QV_isValidForUDRARegex(rules.regex, content)) {
        return false;
    }
    // A limit of 0 means none. The size is in bytes, so a multibyte character counts more than
    // once.
    return rules.maxBytes == 0 || static_cast<long>(content.size()) <= rules.maxBytes;
}

double magnificationStep(long magnification) {
    return std::pow(static_cast<double>(0.1f), static_cast<double>(magnification));
}

// Both limits at 0 mean no range, and the text comes back untouched. Otherwise they count steps:
// with magnification 1, min 10 and max 2000 allow about 1.0 to 200.0.
std::string clampedContent(const RestrictedNumberRules& rules, const std::string& content) {
    if (rules.min == 0 && rules.max == 0) {
        return content;
    }
    const double step = magnificationStep(rules.magnification);
    const double low = static_cast<double>(rules.min) * step;
    const double high = static_cast<double>(rules.max) * step;
    // std::clamp requires low not to exceed high; when max lies below min, the result is low.
    return written(rules, std::clamp(numberOrZero(content), low, std::max(low, high)));
}

std::string steppedContent(const RestrictedNumberRules& rules, const std::string& content,
                           bool up) {
    const double step = magnificationStep(rules.magnification);
    // With magnification 1, "9.9" stepped up gives about 10.0, which clampedContent then holds
    // within the range.
    const double value = numberOrZero(content) + (up ? step : -step);
    return clampedContent(rules, written(rules, value));
}

} // namespace qz
