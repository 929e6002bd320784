// Combo box entries and the combo box's operations on its two items.
#include "dialog/controls/cbobjectvalue.h"

#include "dialog/controls/displaytexts.h"
#include "model/constraints/constraint.h"
#include "model/database/capsdb.h"

namespace qz {

// Wraps a choice and its item name for a combo box list, and works on the two database items
// behind such a box. Texts come from the element's value, the shown one through QVDisplayTexts.
// The static operations look items up by name, and the two that change an item call updateItem
// only after a real change. User entries added by registerCustomElement come back from
// listElements like other choices, since that skips only the placeholder.
CBObjectValue::CBObjectValue(ElementPtr element, std::string itemName)
    : element_(std::move(element)), itemName_(std::move(itemName)) {}

std::shared_ptr<CBObjectValue> CBObjectValue::copy() const {
    return std::make_shared<CBObjectValue>(element_ ? element_->copy() : nullptr, itemName_);
}

std::string CBObjectValue::stringValue() const {
    const ValuePtr value = element_ ? element_->value() : nullptr;
    return value ? value->stringValue().value_or(std::string()) : std::string();
}

std::string CBObjectValue::localizedValue() const {
    return element_ ? QVDisplayTexts::choiceTextOfValue(itemName_, element_->value())
                    : std::string();
}

bool CBObjectValue::isConstrained() const {
    return element_ && element_->isConstrained();
}

void QVComboBoxItems::addPickOneConstraints(CapsDB& capsDB, const std::string& stringItemName,
                                            const std::string& pickOneName) {
    const PSDItemPtr stringItem = capsDB.item(stringItemName);
    const PSDItemPtr pickOne = capsDB.item(pickOneName);
    if (!stringItem || !pickOne) {
        return;
    }
    bool added = false;
    for (const ConstraintPtr& constraint : pickOne->constraints()) {
        bool present = false;
        // Constraints are compared by content through isEqual, so an equal constraint held as a
        // different object still counts as present.
        for (const ConstraintPtr& own : stringItem->constraints()) {
            present = present || own->isEqual(constraint);
        }
        if (!present) {
            stringItem->addConstraint(constraint);
            added = true;
        }
    }
    if (added) {
        capsDB.updateItem(stringItem);
    }
}

ElementList QVComboBoxItems::listElements(const CapsDB& capsDB, const std::string& pickOneName) {
    const PSDItemPtr item = capsDB.item(pickOneName);
    const auto* pickOne = dynamic_cast<const PickOneItem*>(item.get());
    // A missing item and an item of another kind both end here, since the cast gives null for
    // either.
    if (pickOne == nullptr) {
        return {};
    }
    ElementList entries;
    bool placeholderTaken = false;
    for (const ElementPtr& element : pickOne->elementList()) {
        const ValuePtr value = element->value();
        // Only the first placeholder is dropped: "+custom1", "A", "+custom1" gives "A",
        // "+custom1".
        if (!placeholderTaken && value && value->stringValue() == ComboCustomValue) {
            placeholderTaken = true;
            continue;
        }
        entries.push_back(element);
    }
    return entries;
}

void QVComboBoxItems::registerCustomElement(CapsDB& capsDB, const std::string& pickOneName,
                                            const std::string& text,
                                            std::int32_t maxCustomElements) {
    const PSDItemPtr item = capsDB.item(pickOneName);
    auto pickOne = std::dynamic_pointer_cast<PickOneItem>(item);
    if (!pickOne) {
        return;
    }
    const auto entry =
        Element::elementWithValue(Value::valueWithString(ComboUserEntryMark + text, text));
    std::int64_t userEntries = 0;
    ElementPtr firstUserEntry;
    for (const ElementPtr& element : pickOne->elementList()) {
        if (element->isEqual(entry)) {
            return;
        }
        const ValuePtr value = element->value();
        // rfind with position 0 tests for a prefix only, so "__abc" counts as a user entry and
        // "a__b" does not.
        if (value && value->stringValue() &&
            value->stringValue()->rfind(ComboUserEntryMark, 0) == 0) {
            ++userEntries;
            if (!firstUserEntry) {
                firstUserEntry = element;
            }
        }
    }
    pickOne->addElement(entry);
    // The count was taken before the new entry was added. With a limit of 3 and "__a", "__b",
    // "__c" present, adding "d" removes "__a" and leaves three. At most one entry goes per call,
    // so a list already over the limit keeps its length.
    if (userEntries >= maxCustomElements && firstUserEntry) {
        pickOne->removeElementAtIndex(pickOne->indexOfElement(firstUserEntry));
    }
    capsDB.updateItem(pickOne);
}

} // namespace qz
