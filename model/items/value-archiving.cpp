// Archiving of settings values: the dictionary form kept by presets and dumps, with the keys
// "string" (stored text) and "localizedString" (display text).
#include "model/items/value.h"

namespace qz {
namespace {

constexpr const char* StringKey = "string";
constexpr const char* LocalizedStringKey = "localizedString";

// Reads one optional text key; false when the key holds something that is not a string.
bool readText(const platform::PropertyList::Dictionary& dict, const char* key,
              std::optional<std::string>& out) {
    const platform::PropertyList* entry = dict.find(key);
    if (entry == nullptr) {
        return true;
    }
    const std::string* text = entry->string();
    if (text == nullptr) {
        return false;
    }
    out = *text;
    return true;
}

} // namespace

platform::PropertyList Value::archive() const {
    platform::PropertyList::Dictionary dict;
    if (stringValue_) {
        dict.set(StringKey, *stringValue_);
    }
    if (localizedValue_) {
        dict.set(LocalizedStringKey, *localizedValue_);
    }
    return dict;
}

ValuePtr Value::valueWithArchive(const platform::PropertyList& archive) {
    const platform::PropertyList::Dictionary* dict = archive.dictionary();
    if (dict == nullptr) {
        return nullptr;
    }
    std::optional<std::string> stored;
    std::optional<std::string> localized;
    if (!readText(*dict, StringKey, stored) || !readText(*dict, LocalizedStringKey, localized)) {
        return nullptr;
    }
    return std::make_shared<Value>(std::move(stored), std::move(localized));
}

} // namespace qz
