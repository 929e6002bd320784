// Building the "QZMedia" entries from the device's media: value forms, media-type patterns,
// tab-stock correction, validity and order.
#include "devquery/mediacatalog.h"

#include "base/driverlog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace qz {

namespace {

using Dictionary = platform::PropertyList::Dictionary;

// std::to_chars ignores the locale, so the decimal separator is a point on every system. A result
// that does not fit the 64 characters gives "" instead of a cut number. With fixed and precision
// 6, 612 becomes "612.000000".
std::string formatted(double value, std::chars_format format, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// Answers by reference, so a missing key or a value that is not a string is answered with a static
// empty text that outlives the call. Callers can therefore compare without null checks, but cannot
// tell a missing value from an empty one.
const std::string& entryValue(const Dictionary& entry, std::string_view key) {
    static const std::string empty;
    const platform::PropertyList* value = entry.find(key);
    const std::string* text = value != nullptr ? value->string() : nullptr;
    return text != nullptr ? *text : empty;
}

// The leading number of a text as a single-precision value; 0 when it does not start with one.
float leadingFloat(const std::string& text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand: " +612" reads as 612.
    while (begin != end && (*begin == ' ' || *begin == '\t')) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
    }
    float value = 0.0f;
    // Text after the number is ignored ("36 pt" gives 36). A number outside the range of float is
    // an error here too and answers 0.
    if (std::from_chars(begin, end, value).ec != std::errc()) {
        return 0.0f;
    }
    return value;
}

// The first matching pattern wins. Returning at once matters because set replaces the very
// "media-type-details" the later patterns test. An entry that matches none keeps the device's own
// type name.
void applyMediaTypePattern(Dictionary& entry) {
    for (const MediaTypePattern& pattern : mediaTypePatterns()) {
        // An attribute the entry lacks reads as "", which equals none of the listed values, so an
        // absent attribute makes the pattern fail.
        const bool matches =
            std::all_of(pattern.attributes.begin(), pattern.attributes.end(),
                        [&](const auto& a) { return entryValue(entry, a.first) == a.second; });
        if (matches) {
            entry.set("media-type-details", pattern.name);
            return;
        }
    }
}

constexpr std::array<const char*, 5> kTabKeys = {"media-set-count", "media-tab-shift",
                                                 "media-tab-width", "media-tab-extension",
                                                 "media-tab-offset"};

// Other types get the five tab keys emptied and keep their width. For tab stock the width is
// reduced by the tab, so a second run on the same entry would subtract it again.
void applyTabCorrection(Dictionary& entry) {
    if (entryValue(entry, "media-type-details") != "TabStock") {
        for (const char* key : kTabKeys) {
            entry.set(key, "");
        }
        return;
    }
    const float width = leadingFloat(entryValue(entry, "media-x-dimension"));
    const float extension = leadingFloat(entryValue(entry, "media-tab-extension"));
    // A missing, unreadable or zero extension counts as 36. A width of 648 becomes 612 with no
    // extension given, and 630 with an extension of 18.
    const float corrected = extension == 0.0f ? width - 36.0f : width - extension;
    entry.set("media-x-dimension",
              formatted(static_cast<double>(corrected), std::chars_format::fixed, 6));
}

} // namespace

const std::vector<MediaTypePattern>& mediaTypePatterns() {
    // Order decides when several rows fit: "Stationery" with opacity "3" and recycled percentage
    // "100" is named "Translucent", because that row comes before "Recycled". A new specific row
    // has to go above the plain "Stationery" row or it can't be reached for that type.
    static const std::vector<MediaTypePattern> patterns = {
        {"NoCarbonRequired", {{"media-type-details", "velocarta:NoCarbonRequired"}}},
        {"MetallicPearl",
         {{"media-type-details", "Stationery"},
          {"media-front-coatings", "2"},
          {"media-front-coating-detail", "2"}}},
        {"Magnetic",
         {{"media-type-details", "Stationery"},
          {"media-front-coatings", "2"},
          {"media-front-coating-detail", "1"}}},
        {"PlasticFolder", {{"media-type-details", "velocarta:PlasticFolder"}}},
        {"Artificial", {{"media-type-details", "velocarta:Artificial"}}},
        {"Translucent", {{"media-type-details", "Stationery"}, {"media-opacity", "3"}}},
        {"Recycled", {{"media-type-details", "Stationery"}, {"media-recycled-percentage", "100"}}},
        {"PrePrinted", {{"media-type-details", "Stationery"}, {"media-preprinted", "1"}}},
        {"Letterhead", {{"media-type-details", "Letterhead"}}},
        {"TabStock", {{"media-type-details", "TabStock"}}},
        {"Labels", {{"media-type-details", "Labels"}}},
        {"Envelope", {{"media-type-details", "Envelope"}}},
        {"Transparency", {{"media-type-details", "Transparency"}, {"media-opacity", "2"}}},
        {"Stationery", {{"media-type-details", "Stationery"}}},
    };
    return patterns;
}

const std::vector<std::string>& validInputTrays() {
    static const std::vector<std::string> trays = {"Tray-1", "Tray-2", "Tray-3",
                                                   "Tray-4", "Tray-5", "Tray-6",
                                                   "Tray-7", "Tray-8", "velocarta:Tray-A"};
    return trays;
}

// Tray names are compared exactly, without trimming: "Tray-1, Tray-2" is refused because its
// second part starts with a space. In "Tray-1,,Tray-9" the empty part is passed over and "Tray-9"
// refuses the entry.
bool isValidMedia(const Dictionary& entry) {
    if (entryValue(entry, "media-id").empty()) {
        return false;
    }
    const std::string& trays = entryValue(entry, "media-input-tray-name");
    std::size_t start = 0;
    while (start <= trays.size()) {
        // For the last part find answers npos, which is clipped to the text's length. Unclipped,
        // the step to comma + 1 would wrap round to 0 and the loop would start over without end.
        const std::size_t comma = std::min(trays.find(',', start), trays.size());
        const std::string part = trays.substr(start, comma - start);
        if (!part.empty() && std::find(validInputTrays().begin(), validInputTrays().end(), part) ==
                                 validInputTrays().end()) {
            return false;
        }
        start = comma + 1;
    }
    return true;
}

std::string mediaAttributeValue(tqapi::TqMedia* media, const std::string& name) {
    tqapi::TqMediaAttribute* attribute = tqapi::get(media, name.c_str());
    if (attribute == nullptr) {
        return "";
    }
    std::string text;
    const std::string type = tqapi::getValueType(attribute);
    // Tested before the type, so an attribute of an unknown type is logged only when it has a
    // value to lose.
    if (tqapi::hasNextValue(attribute) == 0) {
        // No value: the empty text whatever the type.
    } else if (type == "S") {
        // A flag rather than a test for empty text, so that empty or null values keep their place:
        // "a", null, "b" gives "a,,b".
        bool first = true;
        while (tqapi::hasNextValue(attribute) != 0) {
            const auto* value = static_cast<const char*>(tqapi::nextValue(attribute));
            if (!first) {
                text += ",";
            }
            text += value != nullptr ? value : "";
            first = false;
        }
    } else if (type == "I") {
        const auto* value = static_cast<const int*>(tqapi::nextValue(attribute));
        text = value != nullptr ? std::to_string(*value) : "";
    } else if (type == "D") {
        const auto* value = static_cast<const double*>(tqapi::nextValue(attribute));
        text = value != nullptr ? formatted(*value, std::chars_format::general, 6) : "";
    } else {
        writeLog(LogLevel::Light, "%s: unimplemented value type \"%s\" for \"%s\"", "stringValue",
                 type.c_str(), name.c_str());
    }
    // Every branch above falls through to this release; an early return added among them would
    // leak the attribute.
    tqapi::destroyAttribute(attribute);
    return text;
}

Dictionary mediaCatalogEntry(tqapi::TqMedia* media) {
    Dictionary entry;
    for (const char* key : kMediaCatalogKeys) {
        entry.set(key, mediaAttributeValue(media, key));
    }
    // This order is needed: the tab step decides by the type name that the pattern step may have
    // just replaced.
    applyMediaTypePattern(entry);
    applyTabCorrection(entry);
    return entry;
}

platform::PropertyList::Array mediaCatalog(const devtalk::CapAttribute& jobMedia) {
    std::vector<Dictionary> entries;
    for (const devtalk::MediaEntry& media : jobMedia.getMediaEntries()) {
        tqapi::MediaHandle handle;
        std::memset(&handle, 0, sizeof handle);
        if (tqapi::cloneMedia(&handle, &media) != 0) {
            writeLog(LogLevel::Full, "%s: a media of job-media cannot be read", "updateMedia");
            continue;
        }
        Dictionary entry = mediaCatalogEntry(handle.media);
        // Released before the checks below, so refused media are freed as well. The entry was
        // built from text copies and does not need the clone.
        tqapi::destroy(handle.media);
        // An entry the readers would refuse (a value over their length limit) is not stored:
        // it would only vanish again on every read.
        if (isValidMedia(entry) && MediaCatalogEntry::fromPropertyList(entry)) {
            entries.push_back(std::move(entry));
        }
    }
    // Ids are compared as text, not as numbers, so "10" comes before "9".
    std::stable_sort(entries.begin(), entries.end(), [](const Dictionary& a, const Dictionary& b) {
        return entryValue(a, "media-id") < entryValue(b, "media-id");
    });
    // Cut after sorting, so the entries dropped are those with the highest ids, whatever order the
    // device listed them in.
    if (entries.size() > kMaxMediaCatalogEntries) {
        writeLog(LogLevel::Full, "%s: %zu media, only the first %zu are stored", "updateMedia",
                 entries.size(), kMaxMediaCatalogEntries);
        entries.resize(kMaxMediaCatalogEntries);
    }
    platform::PropertyList::Array catalog;
    catalog.reserve(entries.size());
    for (Dictionary& entry : entries) {
        catalog.emplace_back(std::move(entry));
    }
    return catalog;
}

} // namespace qz
