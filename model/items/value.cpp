// Settings values: factories, readings, equality and order, description text.
#include "model/items/value.h"

#include "platform/foundation/textnumbers.h"

#include <typeinfo>

namespace qz {

// Keeps a setting as two optional texts, one stored and one for display, and derives the rest from
// them on demand. The factories turn numbers into decimal text before construction, and the
// numeric readings parse that text again on each call, so no second copy of a number can drift
// from it. Equality and order look at the stored text alone; two values that differ just in
// display text are equal.
Value::Value(std::optional<std::string> stringValue, std::optional<std::string> localizedValue)
    : stringValue_(std::move(stringValue)), localizedValue_(std::move(localizedValue)) {}

ValuePtr Value::valueWithString(std::optional<std::string> stringValue) {
    return std::make_shared<Value>(std::move(stringValue));
}

ValuePtr Value::valueWithString(std::optional<std::string> stringValue,
                                std::optional<std::string> localizedValue) {
    return std::make_shared<Value>(std::move(stringValue), std::move(localizedValue));
}

ValuePtr Value::valueWithInteger(std::int32_t number) {
    return valueWithInteger(number, std::nullopt);
}

ValuePtr Value::valueWithInteger(std::int32_t number, std::optional<std::string> localizedValue) {
    return std::make_shared<Value>(std::to_string(number), std::move(localizedValue));
}

ValuePtr Value::valueWithLong(std::int64_t number) {
    return valueWithLong(number, std::nullopt);
}

ValuePtr Value::valueWithLong(std::int64_t number, std::optional<std::string> localizedValue) {
    return std::make_shared<Value>(std::to_string(number), std::move(localizedValue));
}

std::string Value::description() const {
    return className() + " { \"" + stringValue_.value_or("(null)") + "\" }";
}

std::int32_t Value::intValue() const {
    return stringValue_ ? platform::intValue(*stringValue_) : 0;
}

std::int64_t Value::integerValue() const {
    return stringValue_ ? platform::integerValue(*stringValue_) : 0;
}

long long Value::longLongValue() const {
    return stringValue_ ? platform::longLongValue(*stringValue_) : 0;
}

float Value::floatValue() const {
    return stringValue_ ? platform::floatValue(*stringValue_) : 0.0f;
}

double Value::doubleValue() const {
    return stringValue_ ? platform::doubleValue(*stringValue_) : 0.0;
}

// The match is exact and case-sensitive: "Yes", "1" and an absent text all read as false.
bool Value::boolValue() const {
    return stringValue_ && *stringValue_ == "yes";
}

bool Value::isEqual(const Value* other) const {
    if (other == this) {
        return true;
    }
    // The null test must come first, since typeid of a dereferenced null pointer throws. Comparing
    // dynamic types keeps the relation symmetric: a derived object and a plain Value with the same
    // text differ from either side.
    if (other == nullptr || typeid(*other) != typeid(*this)) {
        return false;
    }
    // Two separate objects without stored text are unequal here, although compare() ranks them the
    // same.
    return stringValue_ && other->stringValue_ && *stringValue_ == *other->stringValue_;
}

platform::ComparisonResult Value::compare(const Value& other) const {
    using platform::ComparisonResult;
    if (!stringValue_ || !other.stringValue_) {
        if (stringValue_.has_value() == other.stringValue_.has_value()) {
            return ComparisonResult::OrderedSame;
        }
        return stringValue_ ? ComparisonResult::OrderedDescending
                            : ComparisonResult::OrderedAscending;
    }
    // std::string::compare promises just the sign of its result, hence the mapping. The order is
    // by characters, not by number: "10" sorts before "9".
    int order = stringValue_->compare(*other.stringValue_);
    return order < 0    ? ComparisonResult::OrderedAscending
           : order == 0 ? ComparisonResult::OrderedSame
                        : ComparisonResult::OrderedDescending;
}

ValuePtr Value::copy() const {
    return std::make_shared<Value>(*this);
}

bool valuesEqual(const ValuePtr& a, const ValuePtr& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->isEqual(b);
}

std::string describeOrNull(const platform::Object* object) {
    return object ? object->description() : std::string("(null)");
}

} // namespace qz
