// The texts the bound controls show for item names and values, through the localised strings
// of the dialog's bundle: control titles, label names, display values of items and the choice
// texts of values (own display text, "item_value" key, bare value key, the value itself).
#pragma once

#include "model/items/psditem.h"
#include "model/items/value.h"

#include <memory>
#include <string>

namespace platform {
class Bundle;
}

namespace qz {

class CapsDB;

// Display-text rules shared by every bound control; the bundle is the shared context's.
class QVDisplayTexts {
public:
    QVDisplayTexts() = delete;

    // The shared context's bundle (never null: a bundle of the driver's data folder).
    static std::shared_ptr<platform::Bundle> bundle();
    // The shared context's settings database, or nullptr before the context is set up.
    static std::shared_ptr<CapsDB> capsDB();
    // The bundle's text for key; the key itself when the strings table has none.
    static std::string localizedString(const std::string& key);
    // Title of a button, box or check box bound to the item name.
    static std::string controlTitleForItemName(const std::string& itemName);
    // The name a label shows: the item's long display name when the database has the item,
    // else the bundle's text for the name.
    static std::string labelNameForItemName(const std::string& itemName);
    // The item's current value as shown: the item's own display text, or the bundle's text for
    // the stored string when that display text is the stored string itself.
    static std::string displayValueOfItem(const PSDItem& item);
    // The choice text of a value of the named item: its own display text, else the text of the
    // key "<item>_<value>", else the text of the stored value.
    static std::string choiceTextOfValue(const std::string& itemName, const ValuePtr& value);
};

} // namespace qz
