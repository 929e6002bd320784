// Constraint activity, the two value conditions, and their equality and description texts.
#include "model/constraints/constraint.h"

namespace qz {
namespace {

// The current value of the named item, or nullptr when the item or its value is absent.
ValuePtr currentValueOf(const PSDItemDict& items, const std::string& name) {
    PSDItemPtr item = items.objectForKey(name);
    return item ? item->value() : nullptr;
}

std::string conditionDescription(const Condition& condition) {
    return condition.className() + " {name:\"" + condition.name() + "\", value:\"" +
           describeOrNull(condition.value().get()) + "\"}";
}

} // namespace

ValueCondition::ValueCondition(std::string name, ValuePtr value)
    : name_(std::move(name)), value_(std::move(value)) {}

std::string ValueCondition::description() const {
    return conditionDescription(*this);
}

bool ValueCondition::hasSameNameAndValue(const ValueCondition& other) const {
    return name_ == other.name_ && valuesEqual(value_, other.value_);
}

std::shared_ptr<Equal> Equal::equalWithName(std::string name, ValuePtr value) {
    return std::make_shared<Equal>(std::move(name), std::move(value));
}

// An item without a value never matches, even when the condition's own value is absent too. This
// differs from valuesEqual, which treats two absent values as equal.
bool Equal::isActiveForItems(const PSDItemDict& items) const {
    if (!items.containsKey(name())) {
        return false;
    }
    ValuePtr current = currentValueOf(items, name());
    return current && current->isEqual(value());
}

bool Equal::isEqual(const Condition* other) const {
    if (other == this) {
        return true;
    }
    // The cast yields nullptr for a null argument and for another kind of condition, so an Equal
    // and a NotEqual with the same name and value are different.
    auto equal = dynamic_cast<const Equal*>(other);
    return equal && hasSameNameAndValue(*equal);
}

std::shared_ptr<NotEqual> NotEqual::notEqualWithName(std::string name, ValuePtr value) {
    return std::make_shared<NotEqual>(std::move(name), std::move(value));
}

// The opposite of Equal::isActiveForItems, so no separate check for a missing item is needed: its
// null value makes the condition hold. With the value "A3", an item at "A4" or no item at all
// holds, and an item at "A3" does not.
bool NotEqual::isActiveForItems(const PSDItemDict& items) const {
    ValuePtr current = currentValueOf(items, name());
    return !(current && current->isEqual(value()));
}

bool NotEqual::isEqual(const Condition* other) const {
    if (other == this) {
        return true;
    }
    auto notEqual = dynamic_cast<const NotEqual*>(other);
    return notEqual && hasSameNameAndValue(*notEqual);
}

Constraint::Constraint(ValuePtr fixedValue, bool hidden)
    : hidden_(hidden), fixedValue_(std::move(fixedValue)) {}

ConstraintPtr Constraint::constraintWithFixedValue(ValuePtr fixedValue, bool hidden) {
    return std::make_shared<Constraint>(std::move(fixedValue), hidden);
}

std::string Constraint::description() const {
    return className() + " {fixedValue:\"" + describeOrNull(fixedValue_.get()) +
           "\", conditions:" + describeList(conditionList_) + "}";
}

void Constraint::addCondition(ConditionPtr condition) {
    // Null conditions are dropped because isActiveForItems and isEqual call through each entry
    // without a check. setConditionList does not filter, so its callers must pass a list without
    // nulls.
    if (condition) {
        conditionList_.push_back(std::move(condition));
    }
}

// A constraint without conditions is active for every dictionary, since the loop finds nothing
// that fails.
bool Constraint::isActiveForItems(const PSDItemDict& items) const {
    for (const ConditionPtr& condition : conditionList_) {
        if (!condition->isActiveForItems(items)) {
            return false;
        }
    }
    return true;
}

bool Constraint::isEqual(const Constraint* other) const {
    if (other == this) {
        return true;
    }
    if (other == nullptr || hidden_ != other->hidden_ ||
        !valuesEqual(fixedValue_, other->fixedValue_)) {
        return false;
    }
    // The sizes must match before the loop indexes both lists. Conditions are compared by
    // position, so the same ones in another order make the constraints unequal.
    if (conditionList_.size() != other->conditionList_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < conditionList_.size(); ++i) {
        if (!conditionList_[i]->isEqual(other->conditionList_[i].get())) {
            return false;
        }
    }
    return true;
}

bool constraintListsEqual(const ConstraintList& a, const ConstraintList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The pointer comparison settles shared constraints and two nulls at once. A null on the
        // left alone fails the second test, and a null on the right alone is refused by
        // Constraint::isEqual.
        if (a[i] != b[i] && !(a[i] && a[i]->isEqual(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace qz
