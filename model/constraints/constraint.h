// Constraints and their conditions: a constraint is active while all its conditions hold for
// the live item dictionary; the first active one marks its item constrained, may hide it and
// may force a fixed value. Constraints and conditions are shared between item copies.
#pragma once

#include "model/items/psditem.h"
#include "model/items/value.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

// A test of one named item's current value.
class Condition : public platform::Object {
public:
    // Whether the condition holds for the live dictionary.
    [[nodiscard]] virtual bool isActiveForItems(const PSDItemDict& items) const = 0;
    virtual const std::string& name() const = 0;
    virtual ValuePtr value() const = 0;
    // Condition equality of the receiver's kind.
    [[nodiscard]] virtual bool isEqual(const Condition* other) const = 0;
};
using ConditionPtr = std::shared_ptr<Condition>;
using ConditionList = std::vector<ConditionPtr>;

// A condition on one named item's value: the name, the value and the description text that
// both value conditions share.
class ValueCondition : public Condition {
public:
    ValueCondition(std::string name, ValuePtr value);

    // "<class> {name:"<name>", value:"<value>"}".
    std::string description() const override;
    const std::string& name() const override { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    ValuePtr value() const override { return value_; }
    void setValue(ValuePtr value) { value_ = std::move(value); }

protected:
    // Same name and equal value (two absent values are equal).
    [[nodiscard]] bool hasSameNameAndValue(const ValueCondition& other) const;

private:
    std::string name_;
    ValuePtr value_;
};

// Holds when the named item exists and its value equals the given value (stored texts).
class Equal : public ValueCondition {
public:
    using ValueCondition::ValueCondition;
    static std::shared_ptr<Equal> equalWithName(std::string name, ValuePtr value);

    std::string className() const override { return "QZ52M7K4_CLS_Equal"; }
    [[nodiscard]] bool isActiveForItems(const PSDItemDict& items) const override;
    [[nodiscard]] bool isEqual(const Condition* other) const override;
};

// Holds unless the named item exists and its value equals the given value.
class NotEqual : public ValueCondition {
public:
    using ValueCondition::ValueCondition;
    static std::shared_ptr<NotEqual> notEqualWithName(std::string name, ValuePtr value);

    std::string className() const override { return "QZ52M7K4_CLS_NotEqual"; }
    [[nodiscard]] bool isActiveForItems(const PSDItemDict& items) const override;
    [[nodiscard]] bool isEqual(const Condition* other) const override;
};

// A fixed value (may be absent or a macro), a hidden flag and conditions that must all hold.
class Constraint : public platform::Object {
public:
    // Keeps the fixed value itself; starts without conditions.
    Constraint(ValuePtr fixedValue, bool hidden);
    static ConstraintPtr constraintWithFixedValue(ValuePtr fixedValue, bool hidden);

    std::string className() const override { return "QZ52M7K4_CLS_Constraint"; }
    // "<class> {fixedValue:"<value>", conditions:<list>}".
    std::string description() const override;

    // Appends a condition (no duplicate check).
    void addCondition(ConditionPtr condition);
    // A copy of the condition list holding the same conditions.
    ConditionList conditions() const { return conditionList_; }
    const ConditionList& conditionList() const { return conditionList_; }
    void setConditionList(ConditionList list) { conditionList_ = std::move(list); }
    [[nodiscard]] bool hidden() const { return hidden_; }
    ValuePtr fixedValue() const { return fixedValue_; }

    // True when every condition holds (asked in order, stopping at the first that does not).
    [[nodiscard]] bool isActiveForItems(const PSDItemDict& items) const;
    // Same object, or one of this class with equal flag, fixed value and conditions.
    [[nodiscard]] bool isEqual(const Constraint* other) const;
    [[nodiscard]] bool isEqual(const ConstraintPtr& other) const { return isEqual(other.get()); }

private:
    bool hidden_;
    ValuePtr fixedValue_;
    ConditionList conditionList_;
};

// Whether two constraint lists are element-wise equal.
[[nodiscard]] bool constraintListsEqual(const ConstraintList& a, const ConstraintList& b);
// "(\n    a,\n    b\n)" description of a list of objects, "(\n)" when empty.
template <typename T> std::string describeList(const std::vector<std::shared_ptr<T>>& list) {
    if (list.empty()) {
        return "(\n)";
    }
    std::string text = "(\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        text += "    " + describeOrNull(list[i].get()) + (i + 1 < list.size() ? ",\n" : "\n");
    }
    return text + ")";
}

} // namespace qz
