// Range items: range check of set values, scaling between stored and real numbers, the clamp
// of the dialog's text fields and the locale-formatted display text.
#include "model/items/rangeitem.h"

#include "platform/foundation/numberformatter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz {
namespace {

// Works on numbers kept as scaled integers, where the stored number divided by 10 to the exponent
// is the real quantity. A set value is tested against min and max in stored units and goes on to
// CommonItem only when it lies inside. valueWithDouble runs the other way, from a real quantity to
// a stored integer with its display text; it does not look at the range, so clamping is the
// separate job of validValue. Reading, writing and display all take their factor from scaleOf and
// so agree on the scale. The step takes part in equality but not in the range check.
double storedNumber(const ValuePtr& value) {
    return value ? value->doubleValue() : 0.0;
}

// 10 to the power exponent, kept finite for absurd exponents.
double scaleOf(std::int64_t exponent) {
    // A double reaches about 1.8e308, so 300 keeps the power finite, and -300 keeps it above zero
    // for the callers that divide by it.
    if (exponent > 300) {
        exponent = 300;
    } else if (exponent < -300) {
        exponent = -300;
    }
    return std::pow(10.0, static_cast<double>(exponent));
}

std::int32_t saturatingInt32(double number) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(number)) {
        return 0;
    }
    // The limits are compared as doubles because casting a number outside the target range is
    // undefined; 3e9, for example, gives 2147483647. The final cast drops the fraction, so a
    // caller that wants rounding must round before.
    if (number >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (number <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(number);
}

} // namespace

RangeItem::RangeItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                     std::int32_t priority, std::int64_t min, std::int64_t max, std::int64_t step,
                     std::int64_t exponent)
    : CommonItem(std::move(name), std::move(defaultValue), restorable, defaultHidden, priority),
      min_(min), max_(max), step_(step), exponent_(exponent) {}

RangeItemPtr RangeItem::rangeItemWithName(std::string name, ValuePtr defaultValue, bool restorable,
                                          bool defaultHidden, std::int32_t priority,
                                          std::int64_t min, std::int64_t max, std::int64_t step,
                                          std::int64_t exponent) {
    return std::make_shared<RangeItem>(std::move(name), std::move(defaultValue), restorable,
                                       defaultHidden, priority, min, max, step, exponent);
}

PSDItemPtr RangeItem::copy() const {
    // The copy constructor is protected and out of reach for make_shared, hence the plain new
    // inside a member.
    return std::shared_ptr<RangeItem>(new RangeItem(*this));
}

bool RangeItem::isEqual(const PSDItem* other) const {
    if (other == this) {
        return true;
    }
    auto item = dynamic_cast<const RangeItem*>(other);
    return item && compare(*item) && min_ == item->min_ && max_ == item->max_ &&
           step_ == item->step_ && exponent_ == item->exponent_;
}

void RangeItem::setValue(const ValuePtr& value) {
    if (!value) {
        return;
    }
    double number = value->doubleValue();
    // Both bounds are inclusive and in stored units: with exponent 2 and max 500, the number 250
    // passes and stands for 2.5. NaN fails both comparisons, so it is never stored.
    if (number >= static_cast<double>(min_) && number <= static_cast<double>(max_)) {
        CommonItem::setValue(value);
    }
}

double RangeItem::realValue() const {
    return realValue(value());
}

double RangeItem::realValue(const ValuePtr& value) const {
    return storedNumber(value) / scaleOf(exponent_);
}

ValuePtr RangeItem::valueWithDouble(double quantity, const platform::Bundle* bundle) const {
    // With exponent 1, a quantity of 1.25 becomes 12.5, rounds to 13 and is stored as "13", which
    // displays as 1.3.
    std::int32_t n = saturatingInt32(std::round(quantity * scaleOf(exponent_)));
    ValuePtr stored = Value::valueWithInteger(n);
    return Value::valueWithString(stored->stringValue(), localizeValue(stored, bundle));
}

ValuePtr RangeItem::validValue(const ValuePtr& value) const {
    if (!value) {
        return value;
    }
    std::int64_t n = value->integerValue();
    if (n >= min_ && n <= max_) {
        return value;
    }
    // With a range of 0 to 500, 700 becomes 500 and -3 becomes 0.
    return Value::valueWithLong(n < min_ ? min_ : max_, value->localizedValue());
}

std::string RangeItem::localizeValue(const ValuePtr& value, const platform::Bundle*) const {
    if (!value) {
        return std::string();
    }
    platform::NumberFormatter formatter;
    formatter.setUsesGroupingSeparator(false);
    formatter.setMinimumIntegerDigits(1);
    // A zero or negative exponent shows whole numbers. The cap at 40 is applied in 64 bits, before
    // the narrowing to int.
    int digits = exponent_ > 0 ? static_cast<int>(std::min<std::int64_t>(exponent_, 40)) : 0;
    formatter.setMinimumFractionDigits(digits);
    formatter.setMaximumFractionDigits(digits);
    // The formatter does the scaling: with exponent 2, stored 250 is multiplied by 0.01 and shown
    // with two digits, as 2.50 where the locale uses a point. Equal minimum and maximum digits
    // keep the trailing zero.
    formatter.setMultiplier(1.0 / scaleOf(exponent_));
    return formatter.stringFromNumber(storedNumber(value));
}

} // namespace qz
