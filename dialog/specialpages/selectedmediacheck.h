// Keeps the settings that take their paper from the media catalog pointing at media the queue's
// catalog holds: the pairs of media-name and paper-selection-type items, the test of one name
// against the shared catalog, and the reset after the settings came from the print settings.
#pragma once

#include "model/database/itemchangenotifier.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class CapsDB;
class PPD;

// One media-name item and the paper-selection-type item that says whether it is used.
using MediaNameAndInputType = std::pair<const char*, const char*>;

// The class operations of the media selection check (the window side comes with the dialog).
class SelectedMediaCheck {
public:
    SelectedMediaCheck() = delete;

    // True when the media catalog model of the shared context holds the name; false (logged)
    // when the context has no model.
    [[nodiscard]] static bool isValidMediaName(const std::string& name);
    // The six fixed pairs, media-name item -> paper-selection-type item, in table order.
    static const std::vector<MediaNameAndInputType>& mediaNameAndInputTypeMap();
    // Puts back to its default every paper-selection-type item that chooses "mediacatalog" while
    // its media-name item names a medium missing from the PPD's own catalog (read afresh);
    // answers the items reset, then those that refused their default. Media names stay.
    static PSDItemList
    validateMediaCatalogSettingsWithCapsDB(CapsDB& capsDB, const std::shared_ptr<PPD>& ppdObject,
                                           std::shared_ptr<platform::Bundle> bundle);
};

} // namespace qz
