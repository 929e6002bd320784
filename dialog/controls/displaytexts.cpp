// Display texts of item names and values for the bound controls, from the shared context's
// bundle (a key without translation comes back as the key).
#include "dialog/controls/displaytexts.h"

#include "dialog/controls/zadilocalizer.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "platform/foundation/bundle.h"

namespace qz {

// Turns item names and values into display texts, asking the shared Metadata for its bundle and
// database on each call and keeping nothing in between. The lookups end in localizedString, which
// gives back the key when there is no translation; choiceTextOfValue relies on that to notice a
// miss and try a plainer key.
std::shared_ptr<platform::Bundle> QVDisplayTexts::bundle() {
    return Metadata::sharedInstance()->bundle();
}

std::shared_ptr<CapsDB> QVDisplayTexts::capsDB() {
    return Metadata::sharedInstance()->capsDB();
}

std::string QVDisplayTexts::localizedString(const std::string& key) {
    const auto b = bundle();
    return b ? b->localizedString(key, "") : key;
}

std::string QVDisplayTexts::controlTitleForItemName(const std::string& itemName) {
    return localizedString(itemName);
}

std::string QVDisplayTexts::labelNameForItemName(const std::string& itemName) {
    const auto db = capsDB();
    if (db) {
        if (const PSDItemPtr item = db->item(itemName)) {
            return ZADILocalizer::localizedNameForItem(*item);
        }
    }
    return localizedString(itemName);
}

std::string QVDisplayTexts::displayValueOfItem(const PSDItem& item) {
    const ValuePtr value = item.value();
    const auto b = bundle();
    const std::string shown = item.localizeValue(value, b.get());
    const std::string stored = value ? value->stringValue().value_or(std::string()) : std::string();
    // Equal texts mean the item offered no wording of its own, so the bare stored string is tried
    // as a key.
    if (shown == stored) {
        return localizedString(stored);
    }
    return shown;
}

std::string QVDisplayTexts::choiceTextOfValue(const std::string& itemName, const ValuePtr& value) {
    if (!value) {
        return std::string();
    }
    if (value->localizedValue()) {
        return *value->localizedValue();
    }
    const std::string stored = value->stringValue().value_or(std::string());
    const std::string key = itemName + "_" + stored;
    const std::string text = localizedString(key);
    // For item "Tray" and value "1", "Tray_1" coming back unchanged leads to a lookup of "1",
    // which is itself shown if untranslated.
    if (text == key) {
        return localizedString(stored);
    }
    return text;
}

} // namespace qz
