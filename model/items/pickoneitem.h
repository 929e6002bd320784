// Pick-one items: one value chosen from an ordered list of choices, each of which its own
// constraints can make unavailable; the constraint pass moves the value to an available choice.
#pragma once

#include "model/items/commonitem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class Element;
using ElementPtr = std::shared_ptr<Element>;
using ElementList = std::vector<ElementPtr>;

// The index answered when no choice matches: the largest signed 64-bit number.
inline constexpr std::int64_t ElementNotFound = 9223372036854775807LL;

// One choice of a pick-one item.
class Element : public platform::Object {
public:
    // Keeps the value and the list themselves.
    Element(ValuePtr value, bool constrained, ConstraintList constraindList);
    // Not constrained, no constraints.
    explicit Element(ValuePtr value);
    static ElementPtr elementWithValue(ValuePtr value);

    std::string className() const override { return "QZ52M7K4_CLS_Element"; }
    // "<class>(<value>)".
    std::string description() const override;

    // The same value object and flag, a new list of the same constraints.
    ElementPtr copy() const;
    // Same object, or equal value, flag and constraint lists.
    [[nodiscard]] bool isEqual(const Element* other) const;
    [[nodiscard]] bool isEqual(const ElementPtr& other) const { return isEqual(other.get()); }

    // The constraint list itself.
    const ConstraintList& constraints() const { return constraintList_; }
    void addConstraint(ConstraintPtr constraint);
    const ConstraintList& constraintList() const { return constraintList_; }
    void setConstraintList(ConstraintList list) { constraintList_ = std::move(list); }
    ValuePtr value() const { return value_; }
    [[nodiscard]] bool isConstrained() const { return isConstrained_; }

    // The choice rule: constrained while one constraint is active; true when the flag changed.
    [[nodiscard]] bool applyConstraints(const PSDItemDict& items);

private:
    ValuePtr value_;
    bool isConstrained_;
    ConstraintList constraintList_;
};

class PickOneItem;
using PickOneItemPtr = std::shared_ptr<PickOneItem>;

// A settings item whose value is one of its choices.
class PickOneItem : public CommonItem {
public:
    // The common convenience form, then an empty choice list.
    PickOneItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                std::int32_t priority);
    static PickOneItemPtr pickOneItemWithName(std::string name, ValuePtr defaultValue,
                                              bool restorable, bool defaultHidden,
                                              std::int32_t priority);

    std::string className() const override { return "QZ52M7K4_CLS_PickOneItem"; }

    PSDItemPtr copy() const override;
    [[nodiscard]] bool isEqual(const PSDItem* other) const override;
    using PSDItem::isEqual;

    // The choice list itself.
    const ElementList& elementList() const { return elementList_; }
    void addElement(ElementPtr element);
    // Removes every choice equal to element.
    void removeElement(const ElementPtr& element);
    // Removes the choice at index; nothing when the index is out of range.
    void removeElementAtIndex(std::int64_t index);
    // Removes every choice whose value's display text equals title.
    void removeElementWithTitle(const std::string& title);
    // Removes the first choice whose value equals value.
    void removeElementWithValue(const ValuePtr& value);
    void removeAllElements() { elementList_.clear(); }

    // First index of an equal choice, of a choice with that value, of the current value's
    // stored text; ElementNotFound when none.
    std::int64_t indexOfElement(const ElementPtr& element) const;
    std::int64_t indexOfValue(const ValuePtr& value) const;
    std::int64_t indexOfSelectedValue() const;
    // The first choice whose stored text is text, or nullptr.
    ElementPtr elementByStringValue(const std::string& text) const;

    // The item rule, then every choice's rule, then the value check; true when anything changed.
    [[nodiscard]] bool applyConstraints(const PSDItemDict& items) override;
    // Keeps the value on an available choice: the undefined-value marker stays; a value that no
    // choice has falls back to the default; a value whose choice is constrained moves to the
    // first available choice. True when the value changed or the default has no choice.
    [[nodiscard]] bool QV_validateCurrentValue();

protected:
    PickOneItem(const PickOneItem& other);

private:
    std::int64_t indexOfStoredText(const std::optional<std::string>& text) const;

    ElementList elementList_;
};

} // namespace qz
