// Range items: a number stored as a scaled integer text (real quantity times 10 to the power
// exponent) between a minimum and a maximum, shown with the locale's decimal separator.
#pragma once

#include "model/items/commonitem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

class RangeItem;
using RangeItemPtr = std::shared_ptr<RangeItem>;

class RangeItem : public CommonItem {
public:
    RangeItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
              std::int32_t priority, std::int64_t min, std::int64_t max, std::int64_t step,
              std::int64_t exponent);
    static RangeItemPtr rangeItemWithName(std::string name, ValuePtr defaultValue, bool restorable,
                                          bool defaultHidden, std::int32_t priority,
                                          std::int64_t min, std::int64_t max, std::int64_t step,
                                          std::int64_t exponent);

    std::string className() const override { return "QZ52M7K4_CLS_RangeItem"; }

    PSDItemPtr copy() const override;
    [[nodiscard]] bool isEqual(const PSDItem* other) const override;
    using PSDItem::isEqual;

    // Keeps the value when its stored text read as a number lies in [min, max]; text unchanged.
    void setValue(const ValuePtr& value) override;
    // The current value as the real quantity (stored number / 10^exponent); 0 without a value.
    double realValue() const;
    double realValue(const ValuePtr& value) const;
    // The value of a real quantity: rounded half away from zero in the scaled unit and cut to
    // 32 bits (saturating; NaN gives 0), with its display text.
    ValuePtr valueWithDouble(double quantity, const platform::Bundle* bundle) const;
    // The value itself when its number lies in [min, max], else a value of min or max that
    // keeps the given value's display text.
    ValuePtr validValue(const ValuePtr& value) const;
    // The stored number formatted with exactly exponent fraction digits in the current locale.
    std::string localizeValue(const ValuePtr& value, const platform::Bundle* bundle) const override;

    std::int64_t min() const { return min_; }
    std::int64_t max() const { return max_; }
    std::int64_t step() const { return step_; }
    std::int64_t exponent() const { return exponent_; }

protected:
    RangeItem(const RangeItem& other) = default;

private:
    std::int64_t min_;
    std::int64_t max_;
    std::int64_t step_;
    std::int64_t exponent_;
};

} // namespace qz
