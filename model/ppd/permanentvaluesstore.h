// The settings that belong to the queue rather than to a document: their names come from the
// bundle list "permanent_psditems", their values are kept in the PPD under "QZPSDValues",
// loaded into the settings database at start-up and stored on request.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class CapsDB;
class PPD;

// The private keyword of the permanent values.
inline constexpr const char* kPSDValuesKey = "QZPSDValues";

// Store of the permanent values of one queue.
class PSDValuePPDStore : public platform::Object {
public:
    // Keeps the wrapper and reads the name list from the property-list file (an array of
    // names); no list when the file is missing or unreadable or not an array (logged), entries
    // that are not names are skipped (logged).
    PSDValuePPDStore(std::shared_ptr<PPD> ppd, const std::string& plistPath);

    std::string className() const override { return "QZ52M7K4_CLS_PSDValuePPDStore"; }

    // Hands the stored values of the listed items to the database in one setValues call;
    // nothing when no values are stored or they are not a dictionary (logged). Values the
    // database refuses are dropped.
    void loadValuesToCapsDB(CapsDB& capsDB) const;
    // Sends the value texts of the listed items the database holds; true only when the command
    // job was sent.
    [[nodiscard]] bool storeValuesFromCapsDB(const CapsDB& capsDB) const;

    // The stored "QZPSDValues" value; nullopt when absent or unreadable.
    std::optional<platform::PropertyList> QV_loadPSDKeyValue() const;
    // Sends the dictionary under "QZPSDValues", titled "Updating PPD.", to the printer of the
    // shared context's host; false (nothing sent) without a printer, or when sending fails.
    [[nodiscard]] bool
    QV_writePPDwithPSDKeyValue(const platform::PropertyList::Dictionary& values) const;

    const std::shared_ptr<PPD>& ppd() const { return ppd_; }
    void setPpd(std::shared_ptr<PPD> ppd) { ppd_ = std::move(ppd); }
    const std::optional<std::vector<std::string>>& psdNameList() const { return psdNameList_; }
    void setPsdNameList(std::optional<std::vector<std::string>> list) {
        psdNameList_ = std::move(list);
    }

private:
    std::shared_ptr<PPD> ppd_;
    std::optional<std::vector<std::string>> psdNameList_;
};

} // namespace qz
