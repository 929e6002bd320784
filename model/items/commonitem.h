// The base settings item: name, default, value, priority, hidden and constrained flags and the
// item's constraints, with the constraint rule and the display text of values. Used as is for
// items of type "none"; the pick-one, range, string and table items derive from it.
#pragma once

#include "model/constraints/constraint.h"
#include "model/items/psditem.h"
#include "model/items/value.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

class CommonItem;
using CommonItemPtr = std::shared_ptr<CommonItem>;

class CommonItem : public PSDItem {
public:
    // Stores every argument itself (values and the constraint list are shared, not copied).
    CommonItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
               std::int32_t priority, ValuePtr value, bool hidden, bool isConstrained,
               ConstraintList constraintList);
    // The definition reader's form: a "@measure:" default is resolved for the current locale
    // (any other macro gives a default without stored text); the value is the default itself.
    CommonItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
               std::int32_t priority);
    static CommonItemPtr commonItemWithName(std::string name, ValuePtr defaultValue,
                                            bool restorable, bool defaultHidden,
                                            std::int32_t priority);

    std::string className() const override { return "QZ52M7K4_CLS_CommonItem"; }
    // "<class> {name:"<name>", value:"<value>", constraints:<list>}".
    std::string description() const override;

    ConstraintList constraints() const override { return constraintList_; }
    void addConstraint(ConstraintPtr constraint) override;
    [[nodiscard]] bool applyConstraints(const PSDItemDict& items) override;
    std::string localizeValue(const ValuePtr& value, const platform::Bundle* bundle) const override;
    void restoreDefault() override;
    void setValueIgnoreConstraint(const ValuePtr& value) override;
    const std::string& name() const override { return name_; }
    ValuePtr defaultValue() const override { return defaultValue_; }
    [[nodiscard]] bool defaultHidden() const override { return defaultHidden_; }
    [[nodiscard]] bool restorable() const override { return restorable_; }
    ValuePtr value() const override { return value_; }
    // Stores the value object itself; an absent value is ignored.
    void setValue(const ValuePtr& value) override;
    std::int32_t priority() const override { return priority_; }
    [[nodiscard]] bool hidden() const override { return hidden_; }
    [[nodiscard]] bool isConstrained() const override { return isConstrained_; }

    void setHidden(bool hidden) { hidden_ = hidden; }
    void setIsConstrained(bool constrained) { isConstrained_ = constrained; }
    const ConstraintList& constraintList() const { return constraintList_; }
    void setConstraintList(ConstraintList list) { constraintList_ = std::move(list); }

    PSDItemPtr copy() const override;
    // Same object, or a CommonItem (or derived) for which compare answers true.
    [[nodiscard]] bool isEqual(const PSDItem* other) const override;
    using PSDItem::isEqual;
    // True when name, default, default-hidden, restorable, value, priority, hidden and the
    // constraint lists are equal (the constrained flag is not compared).
    [[nodiscard]] bool compare(const CommonItem& other) const;

    // The value a fixed value stands for: itself, the "@measure:" text, the current value of
    // the "@refitem:" item (nullptr when missing), or nullptr for any other macro.
    static ValuePtr QV_applyMacroFromValue(const ValuePtr& value, const PSDItemDict& psdItemDict);

protected:
    // Copies of name, default and value, the same flags, a new list of the same constraints.
    CommonItem(const CommonItem& other);
    // The item rule alone: first active constraint, flags, fixed value.
    [[nodiscard]] bool applyItemConstraints(const PSDItemDict& items);
    // Replaces the value object without any check.
    void storeValue(ValuePtr value) { value_ = std::move(value); }
    // The display-text rule shared by the common, pick-one and table items.
    std::string localizedTextOfValue(const ValuePtr& value, const platform::Bundle* bundle) const;

private:
    std::string name_;
    ValuePtr defaultValue_;
    bool defaultHidden_;
    bool restorable_;
    ValuePtr value_;
    std::int32_t priority_;
    bool hidden_;
    bool isConstrained_;
    ConstraintList constraintList_;
};

} // namespace qz
