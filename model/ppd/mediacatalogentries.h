// The media catalog entries kept in the queue's PPD under "QZMedia", as every program that shows
// or uses the catalog reads them back: the entry keys, the readers' limits and the type- and
// length-checked reader. capsquery's auto-configuration writes them (devquery/mediacatalog.h).
#pragma once

#include "platform/foundation/plist.h"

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
