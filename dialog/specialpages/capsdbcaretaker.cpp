// The special-page windows' memento: snapshot at creation, restore on a close without
// confirmation, and the special-pages table rebuilt from the restored records.
#include "dialog/specialpages/capsdbcaretaker.h"

#include "base/driverlog.h"
#include "dialog/specialpages/spmodel.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/items/tableitem.h"
#include "qz/vocabulary.h"

namespace qz {

// Lets a window undo its changes to the settings database and the special-pages model. The
// constructor takes the backup, so the caretaker has to be created before the edits it should
// undo. When the window closes, QV_windowWillClose puts the backup back as long as isRestore_ is
// set; storeClosingWindow clears it to keep the changes. Either model may be absent, and its part
// is then skipped.
CapsDBCaretaker::CapsDBCaretaker(std::shared_ptr<CapsDB> capsDB, std::shared_ptr<SPModel> spModel)
    : capsDB_(std::move(capsDB)), spModel_(std::move(spModel)) {
    backupData_ = snapshot();
}

std::shared_ptr<CapsDBCaretaker> CapsDBCaretaker::caretaker() {
    const std::shared_ptr<Metadata> metadata = Metadata::sharedInstance();
    return std::make_shared<CapsDBCaretaker>(metadata->capsDB(), metadata->specialPagesModel());
}

CaretakerSnapshot CapsDBCaretaker::snapshot() const {
    CaretakerSnapshot result;
    if (capsDB_) {
        result.capsDB = capsDB_->createSnapshot();
    }
    if (spModel_) {
        result.spModel = spModel_->createSnapshot();
    }
    return result;
}

void CapsDBCaretaker::restoreWithSnapshot(const CaretakerSnapshot& snapshot) {
    if (capsDB_ && snapshot.capsDB) {
        static_cast<void>(capsDB_->restoreSnapshot(*snapshot.capsDB)); // always succeeds
    }
    if (!spModel_ || !snapshot.spModel) {
        return;
    }
    static_cast<void>(spModel_->restoreSnapshot(*snapshot.spModel)); // always succeeds
    if (!capsDB_) {
        return;
    }
    // The table value is built from the restored records and written after the database restore,
    // which would otherwise overwrite it. If the item is not a table, the factory receives
    // nullptr.
    const auto table = std::dynamic_pointer_cast<TableItem>(capsDB_->item(vocabulary::psd_pspList));
    const ValuePtr value =
        SPTableDataFactory::createValueForRecords(spModel_->allRecords(), table.get());
    if (!value || !capsDB_->setValue(value, vocabulary::psd_pspList)) {
        writeLog(LogLevel::Full,
                 "ERROR: CapsDBCaretaker: psp_list cannot show the restored records");
    }
}

void CapsDBCaretaker::restoreSnapshotWithClosingWindow() {
    // With a closer set, nothing is restored here; that is left to QV_windowWillClose when the
    // window closes. Without one, it is called directly.
    if (windowCloser_) {
        windowCloser_();
    } else {
        QV_windowWillClose();
    }
}

void CapsDBCaretaker::storeClosingWindow() {
    // Must come before the closer runs: if closing calls QV_windowWillClose at once, a flag still
    // set would discard the confirmed changes.
    isRestore_ = false;
    if (windowCloser_) {
        windowCloser_();
    }
}

void CapsDBCaretaker::QV_windowWillClose() {
    if (isRestore_) {
        restoreWithSnapshot(backupData_);
    }
}

} // namespace qz
