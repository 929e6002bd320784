// The media catalog entries kept in the queue's PPD under "QZMedia": built here from the
// "job-media" device capability by the auto-configuration, and read back here (type- and
// length-checked) by every program that shows or uses the catalog.
#pragma once

#include "platform/devtalk/devicecap.h"
#include "platform/foundation/plist.h"
#include "platform/tqapi/tqapi.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class DynamicPPDReader;

// The private PPD keyword of the media catalog.
inline constexpr const char* kMediaCatalogPPDKey = "QZMedia";

// The 22 keys of every catalog entry.
inline constexpr std::array<const char*, 22> kMediaCatalogKeys = {
    "media-color",
    "media-color-details",
    "media-feed-edge",
    "media-front-coatings",
    "media-front-coating-detail",
    "media-hole-count",
    "media-id",
    "media-input-tray-name",
    "media-opacity",
    "media-preprinted",
    "media-recycled-percentage",
    "media-set-count",
    "media-tab-extension",
    "media-tab-offset",
    "media-tab-shift",
    "media-tab-width",
    "media-type-details",
    "media-units",
    "media-weight",
    "media-x-dimension",
    "media-y-dimension",
    "media-operator-intervention-for-custom-dimension",
};

// Longest value of one entry key that a reader accepts, and most entries read from a PPD.
inline constexpr std::size_t kMaxMediaValueLength = 1024;
inline constexpr std::size_t kMaxMediaCatalogEntries = 4096;

// One media-type pattern: the name it gives "media-type-details" when every listed attribute
// equals the entry's value.
struct MediaTypePattern {
    const char* name;
    std::vector<std::pair<const char*, const char*>> attributes;
};

// The 14 patterns in the order they are tried: every specific stationery kind before the plain
// "Stationery" row, which comes last.
const std::vector<MediaTypePattern>& mediaTypePatterns();

// The input trays a catalog entry may name: "Tray-1" to "Tray-8" and "velocarta:Tray-A".
const std::vector<std::string>& validInputTrays();

// True when "media-id" is a non-empty string and every non-empty ","-separated part of
// "media-input-tray-name" is one of validInputTrays() (an absent or empty tray name passes).
bool isValidMedia(const platform::PropertyList::Dictionary& entry);

// The value form of one media attribute: text values joined by ",", the first integer in
// decimal, the first real with 6 significant digits (841.89, 612, 1.23457e+06); "" when the
// attribute is missing, has no value or has another type (that last case is logged).
std::string mediaAttributeValue(tqapi::TqMedia* media, const std::string& name);

// The entry of one cloned media: the 22 keys, the media-type pattern, the tab-stock width and
// the emptied tab keys of other types. Never fails (missing values are "").
platform::PropertyList::Dictionary mediaCatalogEntry(tqapi::TqMedia* media);

// The catalog of a "job-media" capability: the valid entries sorted by "media-id" (ties keep
// the device's order). Media that cannot be cloned are skipped and logged.
platform::PropertyList::Array mediaCatalog(const devtalk::CapAttribute& jobMedia);

// One catalog entry as read back from the PPD.
class MediaCatalogEntry {
public:
    // The value of one of kMediaCatalogKeys ("" for any other key).
    const std::string& value(std::string_view key) const;
    // The entry's "media-id" (never empty in an entry that was read).
    const std::string& mediaId() const { return value("media-id"); }

    // The entry of a stored dictionary; nullopt (logged) when the value is not a dictionary,
    // its "media-id" is missing or empty, or a key holds a non-string or a text longer than
    // kMaxMediaValueLength. Missing keys read as "", unknown keys are ignored.
    static std::optional<MediaCatalogEntry> fromPropertyList(const platform::PropertyList& value);

private:
    std::array<std::string, kMediaCatalogKeys.size()> values_;
};

// The stored catalog of a PPD in stored order; empty (logged) when "QZMedia" is absent or not
// an array, entries of a bad shape are dropped and logged, and at most kMaxMediaCatalogEntries
// are read.
std::vector<MediaCatalogEntry> readMediaCatalog(const DynamicPPDReader& reader);

} // namespace qz
