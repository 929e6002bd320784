// A settings value: the stored text that is compared and written to PPD options, print settings
// and job options, plus an optional display text. Values are copied, never changed in place by
// the model: an item's value is replaced by a new object.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qz {

// Stored text of a value that means "no value chosen"; pick-one validation leaves it in place.
inline constexpr const char* ItemUndefinedValue = "quorvane_driver_item_undefined_value";

class Value;
using ValuePtr = std::shared_ptr<Value>;

// One settings value; the stored text may be absent (then it equals only itself).
class Value : public platform::Object {
public:
    // A value without stored and display text.
    Value() = default;
    // A value with the stored text and the display text (both copied).
    explicit Value(std::optional<std::string> stringValue,
                   std::optional<std::string> localizedValue = std::nullopt);

    // Factories; never fail.
    static ValuePtr valueWithString(std::optional<std::string> stringValue);
    static ValuePtr valueWithString(std::optional<std::string> stringValue,
                                    std::optional<std::string> localizedValue);
    // Stored text "%d" of a 32-bit number.
    static ValuePtr valueWithInteger(std::int32_t number);
    static ValuePtr valueWithInteger(std::int32_t number,
                                     std::optional<std::string> localizedValue);
    // Stored text "%ld" of a 64-bit number.
    static ValuePtr valueWithLong(std::int64_t number);
    static ValuePtr valueWithLong(std::int64_t number, std::optional<std::string> localizedValue);

    std::string className() const override { return "QZ52M7K4_CLS_Value"; }
    // "QZ52M7K4_CLS_Value { "<stored text>" }" ("(null)" for an absent text).
    std::string description() const override;

    const std::optional<std::string>& stringValue() const { return stringValue_; }
    void setStringValue(std::optional<std::string> text) { stringValue_ = std::move(text); }
    const std::optional<std::string>& localizedValue() const { return localizedValue_; }
    void setLocalizedValue(std::optional<std::string> text) { localizedValue_ = std::move(text); }

    // Readings of the stored text (leading white space and sign; 0 without a number).
    std::int32_t intValue() const;
    std::int64_t integerValue() const;
    long long longLongValue() const;
    float floatValue() const;
    double doubleValue() const;
    // True only for the stored text "yes".
    [[nodiscard]] bool boolValue() const;

    // Same object, or an object of exactly this class with the same present stored text.
    [[nodiscard]] bool isEqual(const Value* other) const;
    [[nodiscard]] bool isEqual(const ValuePtr& other) const { return isEqual(other.get()); }
    // Text order of the stored texts; an absent text sorts before every present one.
    platform::ComparisonResult compare(const Value& other) const;

    // A new value with copies of both texts.
    ValuePtr copy() const;

    // The archived form: a dictionary with "string" and "localizedString" for the texts present.
    platform::PropertyList archive() const;
    // A value read back from its archived form; nullptr when it is not a dictionary or a text
    // key holds something other than a string.
    static ValuePtr valueWithArchive(const platform::PropertyList& archive);

private:
    std::optional<std::string> stringValue_;
    std::optional<std::string> localizedValue_;
};

// Whether two possibly absent values are equal by value equality (two absent values are).
[[nodiscard]] bool valuesEqual(const ValuePtr& a, const ValuePtr& b);

// "%@" of an object pointer: its description, or "(null)" when it is absent.
std::string describeOrNull(const platform::Object* object);

} // namespace qz
