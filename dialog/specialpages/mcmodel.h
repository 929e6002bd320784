// The printer's media catalog as the dialog shows it: one row of 18 display cells per entry the
// auto-configuration stored in the queue's PPD, built once per loaded PPD and never changed.
// The catalog table, the media selection check and the cell-size calculator read it.
#pragma once

#include "model/items/tableitem.h"
#include "model/ppd/ppdhandle.h"
#include "platform/foundation/object.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class MediaCatalogEntry;
class PPD;

// The catalog rows of one PPD; the row list is fixed at creation.
class MCModel : public platform::Object {
public:
    // A model of the catalog of a PPD handle (wrapped first); a null handle gives no rows.
    static std::shared_ptr<MCModel> modelWithPPD(ppd_file_t* ppdFile,
                                                 std::shared_ptr<platform::Bundle> bundle);
    // A model of the catalog of a PPD wrapper; a null wrapper gives no rows.
    static std::shared_ptr<MCModel> modelWithPPDObject(const std::shared_ptr<PPD>& ppdObject,
                                                       std::shared_ptr<platform::Bundle> bundle);
    // Reads the rows of the wrapper's catalog and keeps the bundle.
    MCModel(const std::shared_ptr<PPD>& ppdObject, std::shared_ptr<platform::Bundle> bundle);

    std::string className() const override { return "QZ52M7K4_CLS_MCModel"; }

    // The rows of the PPD's "QZMedia" entries in stored order; no rows (the reader logs why)
    // when the keyword is absent, undecodable or not an array; badly shaped entries are left out.
    static TableRowList QV_loadMediaCatalogListFromPPD(const PPD* ppd,
                                                       const platform::Bundle* bundle);
    // The row of one checked entry.
    static TableRow rowForEntry(const MediaCatalogEntry& entry, const PPD* ppd,
                                const platform::Bundle* bundle);

    // The rows, in stored order; the bundle given at creation.
    const TableRowList& mediacatalogList() const { return mediacatalogList_; }
    const std::shared_ptr<platform::Bundle>& bundle() const { return bundle_; }
    void setBundle(std::shared_ptr<platform::Bundle> bundle) { bundle_ = std::move(bundle); }

    // The stored texts of the "pmc_name" cells in row order (rows without one are skipped).
    std::vector<std::string> validMediaNames() const;
    // True when a row's "pmc_name" cell stores exactly this name.
    [[nodiscard]] bool isValidMediaName(const std::string& name) const;
    // Same object; else another model whose rows hold the very same cell objects.
    [[nodiscard]] bool isEqual(const platform::Object* other) const;

private:
    TableRowList mediacatalogList_;
    std::shared_ptr<platform::Bundle> bundle_;
};

} // namespace qz
