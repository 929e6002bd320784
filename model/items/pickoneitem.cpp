// Pick-one items and their choices: list operations, the choice rule and the check that keeps
// the value on an available choice.
#include "model/items/pickoneitem.h"

#include <algorithm>

namespace qz {

// Keeps an ordered list of choices beside the value inherited from CommonItem and brings the two
// into step. A constraint pass applies the item's own rule, then refreshes each choice's
// constrained flag, and last checks the value against those flags, so the check depends on the
// flags being current. The current value is matched to a choice by stored text, while whole
// choices and given values are matched with isEqual. Editing the list leaves the value alone; a
// later check deals with a value whose choice has gone.
Element::Element(ValuePtr value, bool constrained, ConstraintList constraindList)
    : value_(std::move(value)), isConstrained_(constrained),
      constraintList_(std::move(constraindList)) {}

Element::Element(ValuePtr value) : Element(std::move(value), false, ConstraintList()) {}

ElementPtr Element::elementWithValue(ValuePtr value) {
    return std::make_shared<Element>(std::move(value));
}

std::string Element::description() const {
    return className() + "(" + describeOrNull(value_.get()) + ")";
}

ElementPtr Element::copy() const {
    return std::make_shared<Element>(value_, isConstrained_, constraintList_);
}

bool Element::isEqual(const Element* other) const {
    if (other == this) {
        return true;
    }
    return other && valuesEqual(value_, other->value_) && isConstrained_ == other->isConstrained_ &&
           constraintListsEqual(constraintList_, other->constraintList_);
}

void Element::addConstraint(ConstraintPtr constraint) {
    if (constraint) {
        constraintList_.push_back(std::move(constraint));
    }
}

bool Element::applyConstraints(const PSDItemDict& items) {
    // An empty list gives false, so a choice built with the flag set but without constraints is
    // released by its first pass, which then reports a change.
    bool constrained = std::any_of(
        constraintList_.begin(), constraintList_.end(),
        [&items](const ConstraintPtr& constraint) { return constraint->isActiveForItems(items); });
    if (constrained == isConstrained_) {
        return false;
    }
    isConstrained_ = constrained;
    return true;
}

PickOneItem::PickOneItem(std::string name, ValuePtr defaultValue, bool restorable,
                         bool defaultHidden, std::int32_t priority)
    : CommonItem(std::move(name), std::move(defaultValue), restorable, defaultHidden, priority) {}

PickOneItem::PickOneItem(const PickOneItem& other)
    : CommonItem(other), elementList_(other.elementList_) {}

PickOneItemPtr PickOneItem::pickOneItemWithName(std::string name, ValuePtr defaultValue,
                                                bool restorable, bool defaultHidden,
                                                std::int32_t priority) {
    return std::make_shared<PickOneItem>(std::move(name), std::move(defaultValue), restorable,
                                         defaultHidden, priority);
}

PSDItemPtr PickOneItem::copy() const {
    // The copy constructor is protected, so make_shared can't be used here. The new item has its
    // own list but shares the Element objects, so a flag changed by a pass over one item shows in
    // the other.
    return std::shared_ptr<PickOneItem>(new PickOneItem(*this));
}

bool PickOneItem::isEqual(const PSDItem* other) const {
    if (other == this) {
        return true;
    }
    auto item = dynamic_cast<const PickOneItem*>(other);
    if (!item || !compare(*item) || elementList_.size() != item->elementList_.size()) {
        return false;
    }
    // Position matters: the same choices in another order are unequal. The size check above keeps
    // the index valid in both lists.
    for (std::size_t i = 0; i < elementList_.size(); ++i) {
        if (!elementList_[i]->isEqual(item->elementList_[i])) {
            return false;
        }
    }
    return true;
}

void PickOneItem::addElement(ElementPtr element) {
    // Absent choices are dropped because the searches and the constraint pass dereference entries
    // without checking them.
    if (element) {
        elementList_.push_back(std::move(element));
    }
}

void PickOneItem::removeElement(const ElementPtr& element) {
    std::erase_if(elementList_, [&element](const ElementPtr& e) { return e->isEqual(element); });
}

void PickOneItem::removeElementAtIndex(std::int64_t index) {
    // ElementNotFound is far beyond any real list size, so passing on a failed search result
    // removes nothing.
    if (index >= 0 && static_cast<std::uint64_t>(index) < elementList_.size()) {
        elementList_.erase(elementList_.begin() + index);
    }
}

void PickOneItem::removeElementWithTitle(const std::string& title) {
    // A choice without a value or display text doesn't match, even when the title is empty.
    std::erase_if(elementList_, [&title](const ElementPtr& e) {
        return e->value() && e->value()->localizedValue() && *e->value()->localizedValue() == title;
    });
}

void PickOneItem::removeElementWithValue(const ValuePtr& value) {
    std::int64_t index = indexOfValue(value);
    if (index != ElementNotFound) {
        elementList_.erase(elementList_.begin() + index);
    }
}

std::int64_t PickOneItem::indexOfElement(const ElementPtr& element) const {
    for (std::size_t i = 0; i < elementList_.size(); ++i) {
        if (elementList_[i]->isEqual(element)) {
            return static_cast<std::int64_t>(i);
        }
    }
    return ElementNotFound;
}

std::int64_t PickOneItem::indexOfValue(const ValuePtr& value) const {
    for (std::size_t i = 0; i < elementList_.size(); ++i) {
        if (elementList_[i]->value() && elementList_[i]->value()->isEqual(value)) {
            return static_cast<std::int64_t>(i);
        }
    }
    return ElementNotFound;
}

std::int64_t PickOneItem::indexOfStoredText(const std::optional<std::string>& text) const {
    if (!text) {
        return ElementNotFound;
    }
    for (std::size_t i = 0; i < elementList_.size(); ++i) {
        // Only the stored text is compared, and the first match wins, so a later choice with the
        // same text can't be reached this way.
        ValuePtr choice = elementList_[i]->value();
        if (choice && choice->stringValue() && *choice->stringValue() == *text) {
            return static_cast<std::int64_t>(i);
        }
    }
    return ElementNotFound;
}

std::int64_t PickOneItem::indexOfSelectedValue() const {
    return value() ? indexOfStoredText(value()->stringValue()) : ElementNotFound;
}

ElementPtr PickOneItem::elementByStringValue(const std::string& text) const {
    std::int64_t index = indexOfStoredText(text);
    return index == ElementNotFound ? nullptr : elementList_[static_cast<std::size_t>(index)];
}

bool PickOneItem::applyConstraints(const PSDItemDict& items) {
    bool changed = applyItemConstraints(items);
    for (const ElementPtr& element : elementList_) {
        // The call stands left of || so that a change already found can't short-circuit it and
        // leave this choice's flag stale.
        changed = element->applyConstraints(items) || changed;
    }
    return QV_validateCurrentValue() || changed;
}

bool PickOneItem::QV_validateCurrentValue() {
    if (value() && value()->stringValue() && *value()->stringValue() == ItemUndefinedValue) {
        return false; // the undefined-value marker stays in place
    }
    bool fellBack = false;
    std::int64_t index = indexOfSelectedValue();
    if (index == ElementNotFound) {
        // With choices A (constrained) and B, default A and value X, this stores A, finds it
        // constrained below and ends on B.
        setValue(defaultValue());
        fellBack = true;
        index = indexOfSelectedValue();
        if (index == ElementNotFound) {
            return true;
        }
    }
    if (!elementList_[static_cast<std::size_t>(index)]->isConstrained()) {
        return fellBack;
    }
    for (const ElementPtr& element : elementList_) {
        if (!element->isConstrained()) {
            setValue(element->value());
            return true;
        }
    }
    // Every choice is constrained, so the value stays where it is; only an earlier fallback to the
    // default counts as a change.
    return fellBack;
}

} // namespace qz
