// The list side of the combo box with user entries: the object the box hands out for each list
// entry (a choice and the item whose texts it shows), and the operations on the two bound
// items: the string item taking the pick-one item's constraints once, the entries offered, and
// the user's own texts remembered as further choices.
#pragma once

#include "model/items/pickoneitem.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

class CapsDB;

// Value of the placeholder choice that stands for a text of the user's own.
inline constexpr const char* ComboCustomValue = "+custom1";
// Stored values of the user's own entries begin with this mark.
inline constexpr const char* ComboUserEntryMark = "__";

// One entry of the combo box list.
class CBObjectValue : public platform::Object {
public:
    CBObjectValue(ElementPtr element, std::string itemName);
    std::string className() const override { return "QZ52M7K4_CLS_CBObjectValue"; }
    // What the list shows: the localized value.
    std::string description() const override { return localizedValue(); }
    // A copy with a copy of the element and the same item name.
    std::shared_ptr<CBObjectValue> copy() const;

    // The element's stored value text.
    std::string stringValue() const;
    // The choice text of the element's value under the item name.
    std::string localizedValue() const;
    [[nodiscard]] bool isConstrained() const;

    const ElementPtr& element() const { return element_; }
    void setElement(ElementPtr element) { element_ = std::move(element); }
    const std::string& itemName() const { return itemName_; }
    void setItemName(std::string itemName) { itemName_ = std::move(itemName); }

private:
    ElementPtr element_;
    std::string itemName_;
};

// The operations of the combo box on its string item and pick-one item.
class QVComboBoxItems {
public:
    QVComboBoxItems() = delete;

    // Gives the string item every constraint of the pick-one item it does not have yet (so a
    // box awakened again adds nothing); nothing when either item is missing.
    static void addPickOneConstraints(CapsDB& capsDB, const std::string& stringItemName,
                                      const std::string& pickOneName);
    // The pick-one item's choices without its first placeholder, in order.
    static ElementList listElements(const CapsDB& capsDB, const std::string& pickOneName);
    // Remembers a text as the user entry "__<text>" (shown as the text) unless an equal entry
    // exists; the oldest user entry goes when maxCustomElements were kept already. No notice.
    static void registerCustomElement(CapsDB& capsDB, const std::string& pickOneName,
                                      const std::string& text, std::int32_t maxCustomElements);
};

} // namespace qz
