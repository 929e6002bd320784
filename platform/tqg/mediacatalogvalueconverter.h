// Conversion of one media catalog entry (the 22 keys the queue's media catalog stores per media)
// into the attribute names and values of a media group in the ticket data.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorvane_driver {

// Media catalog keys and values to ticket attribute names and values.
class MediaCatalogValueConverter {
public:
    // The entry's attributes as ticket attribute names and values; keys without a ticket name
    // are left out. Never fails.
    static std::map<std::wstring, std::wstring>
    convertAttribute(const std::map<std::string, std::string>& entry);
    // The ticket attribute name of a catalog key; "" when the key has none.
    static std::wstring convertPPDKeyToTQGKey(const std::string& key);
    // The ticket value of a catalog value: lengths and weights as plain decimal numbers in
    // points and grams (text that is no number stays as it is), every other value unchanged.
    static std::wstring convertPPDValueToTQGValue(const std::string& key, const std::string& value);
    // Every ticket attribute name, in catalog key order. Never fails.
    static const std::vector<std::wstring>& ticketAttributeNames();
};

} // namespace quorvane_driver
