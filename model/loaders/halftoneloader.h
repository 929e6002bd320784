// Adds the halftone (screening) names that the auto-configuration stored under "QZHalftone" as
// choices of the pick-one item "phlftn_set"; run once when the dialog starts.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class CapsDB;
class PPD;

// Loader of the halftone names of one PPD.
class HalftoneLoader : public platform::Object {
public:
    explicit HalftoneLoader(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "QZ52M7K4_CLS_HalftoneLoader"; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }

    // Appends one choice per name of the first stored list to "phlftn_set" (no constraint pass);
    // nothing when the key is absent, the item is missing or not a pick-one item, or the stored
    // value is not a list of lists (logged). Entries that are not text are skipped (logged).
    void updateCapsDB(CapsDB& capsDB) const;

    // The stored "QZHalftone" value; nullopt when absent or unreadable.
    static std::optional<platform::PropertyList> QV_loadHalftoneNameFromPPD(const PPD& ppd);
    // The known halftone names, each to its lower-case display-name key.
    static const std::map<std::string, std::string>& QV_dictPPDtoPSD();

private:
    std::shared_ptr<PPD> ppd_;
};

} // namespace qz
