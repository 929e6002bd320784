// The media catalog entries kept in the queue's PPD under "QZMedia", built here from the
// "job-media" device capability by the auto-configuration; the entry keys and the checked reader
// that every program uses are the settings model's (model/ppd/mediacatalogentries.h).
#pragma once

#include "model/ppd/mediacatalogentries.h"
#include "platform/devtalk/devicecap.h"
#include "platform/foundation/plist.h"
#include "platform/tqapi/tqapi.h"

#include <string>
#include <utility>
#include <vector>

namespace qz {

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
[[nodiscard]] bool isValidMedia(const platform::PropertyList::Dictionary& entry);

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

} // namespace qz
