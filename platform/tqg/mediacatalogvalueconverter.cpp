// The media catalog key table of the ticket data and its value normalisation.
#include "platform/tqg/mediacatalogvalueconverter.h"

#include "platform/tqg/textconversion.h"

#include <charconv>
#include <cmath>

namespace quorvane_driver {
namespace {

// Links a catalog key to its ticket name. The number flag decides whether
// convertPPDValueToTQGValue rewrites the value or passes it on as it came.
struct CatalogKey {
    const char* catalogKey;
    const char* ticketName;
    bool number; // a length in points or a weight: normalised as a decimal number
};

// The order of the rows is visible outside, because ticketAttributeNames returns the ticket names
// in this order; lookups do not depend on it as long as the catalog keys are distinct.
constexpr CatalogKey kCatalogKeys[] = {
    {"media-color", "color", false},
    {"media-color-details", "color_details", false},
    {"media-feed-edge", "feed_edge", false},
    {"media-front-coatings", "front_coatings", false},
    {"media-front-coating-detail", "front_coating_detail", false},
    {"media-hole-count", "hole_count", false},
    {"media-id", "name", false},
    {"media-input-tray-name", "tray", false},
    {"media-opacity", "opacity", false},
    {"media-preprinted", "preprinted", false},
    {"media-recycled-percentage", "recycled_percentage", false},
    {"media-set-count", "tab_number", false},
    {"media-tab-extension", "tab_length", true},
    {"media-tab-offset", "tab_offset", true},
    {"media-tab-shift", "tab_shift", true},
    {"media-tab-width", "tab_width", true},
    {"media-type-details", "mediatype", false},
    {"media-units", "unit", false},
    {"media-weight", "weight", true},
    {"media-x-dimension", "width", true},
    {"media-y-dimension", "length", true},
    {"media-operator-intervention-for-custom-dimension", "operator_intervention", false},
};

// The key must match exactly, including case. The pointer refers to the constant table and stays
// valid for the whole run; null means the key is not in it.
const CatalogKey* findKey(const std::string& key) {
    for (const CatalogKey& entry : kCatalogKeys) {
        if (key == entry.catalogKey) {
            return &entry;
        }
    }
    return nullptr;
}

// The value as the shortest decimal text that reads back to the same number; the text itself
// when it is not a finite number as a whole.
std::string normalisedNumber(const std::string& text) {
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Three cases keep the original text: no number at the start (also an empty text), characters
    // left over as in "12pt", and "inf" or "nan", which from_chars accepts as numbers.
    if (error != std::errc() || stop != end || !std::isfinite(number)) {
        return text;
    }
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back to the same
    // double, so "612.00" becomes "612" and "0.50" becomes "0.5". That takes far fewer than 64
    // characters, so the error code needs no check. The result has no terminating zero, hence the
    // string built from two pointers.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, written.ptr);
}

} // namespace

std::map<std::wstring, std::wstring>
MediaCatalogValueConverter::convertAttribute(const std::map<std::string, std::string>& entry) {
    std::map<std::wstring, std::wstring> out;
    for (const auto& [key, value] : entry) {
        const std::wstring name = convertPPDKeyToTQGKey(key);
        // An empty name marks a key without a ticket name, so a table row must not have an empty
        // ticketName or its attribute would be dropped here.
        if (!name.empty()) {
            out.emplace(name, convertPPDValueToTQGValue(key, value));
        }
    }
    return out;
}

std::wstring MediaCatalogValueConverter::convertPPDKeyToTQGKey(const std::string& key) {
    const CatalogKey* found = findKey(key);
    return found == nullptr ? std::wstring() : toWideString(found->ticketName);
}

// The value is looked up by its catalog key, not by the ticket name. A key outside the table is no
// error here: its value is just widened.
std::wstring MediaCatalogValueConverter::convertPPDValueToTQGValue(const std::string& key,
                                                                   const std::string& value) {
    const CatalogKey* found = findKey(key);
    if (found != nullptr && found->number) {
        return toWideString(normalisedNumber(value));
    }
    return toWideString(value);
}

// The list is built on the first call and shared after that, so callers get a reference that stays
// valid and must not be changed.
const std::vector<std::wstring>& MediaCatalogValueConverter::ticketAttributeNames() {
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> out;
        for (const CatalogKey& entry : kCatalogKeys) {
            out.push_back(toWideString(entry.ticketName));
        }
        return out;
    }();
    return names;
}

} // namespace quorvane_driver
