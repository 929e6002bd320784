// Sets "specialtoner_bidistatus" to the special toner name that the auto-configuration stored
// under "QZSpecialTonerName"; run once when the dialog starts.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {

class CapsDB;
class PPD;

// Loader of the special toner name of one PPD.
class QVSpecialTonerNameLoader : public platform::Object {
public:
    explicit QVSpecialTonerNameLoader(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "QZ52M7K4_CLS_QVSpecialTonerNameLoader"; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }

    // Sets the item to the first stored name (constraint pass and notification); nothing when
    // the key is absent or empty, or its value is not a list starting with a name (logged).
    void updateCapsDB(CapsDB& capsDB) const;

    // The stored "QZSpecialTonerName" value; nullopt when absent or unreadable.
    static std::optional<platform::PropertyList> QV_loadSpecialTonerNameFromPPD(const PPD& ppd);

private:
    std::shared_ptr<PPD> ppd_;
};

} // namespace qz
