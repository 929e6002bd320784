// The memento of the special-page windows: a snapshot of the settings database and the
// special-pages model taken when a window opens, restored when the window is closed without
// confirmation. The window itself is reached through a hook the window controller installs.
#pragma once

#include "platform/foundation/object.h"

#include <functional>
#include <memory>

namespace qz {

class CapsDB;
class CDBSnapshot;
class SPModel;
class SPMSnapshot;

// What the caretaker keeps: either part is absent when its snapshot could not be taken.
struct CaretakerSnapshot {
    std::shared_ptr<CDBSnapshot> capsDB;  // under "QZ52M7K4_CLS_CapsDB"
    std::shared_ptr<SPMSnapshot> spModel; // under "QZ52M7K4_CLS_SPModel"
};

class CapsDBCaretaker : public platform::Object {
public:
    // A caretaker of the database and model (either may be null), armed, with their snapshot.
    CapsDBCaretaker(std::shared_ptr<CapsDB> capsDB, std::shared_ptr<SPModel> spModel);
    // A caretaker of the shared context's database and special-pages model.
    static std::shared_ptr<CapsDBCaretaker> caretaker();

    std::string className() const override { return "QZ52M7K4_CLS_CapsDBCaretaker"; }

    // Snapshots of the database and the model, as they are now.
    CaretakerSnapshot snapshot() const;
    // Restores the database and, when present, the model, then rebuilds psp_list from the
    // model's records; a missing part is skipped.
    void restoreWithSnapshot(const CaretakerSnapshot& snapshot);

    // Cancel: closes the window, whose closing restores. Without a window hook it restores
    // directly.
    void restoreSnapshotWithClosingWindow();
    // OK: disarms the caretaker for good, then closes the window (nothing is restored).
    void storeClosingWindow();
    // The window's will-close handler: restores the creation snapshot while armed.
    void QV_windowWillClose();

    // The window hook: closes the caretaker's window (which then calls QV_windowWillClose).
    void setWindowCloser(std::function<void()> closer) { windowCloser_ = std::move(closer); }
    const CaretakerSnapshot& backupData() const { return backupData_; }
    void setBackupData(CaretakerSnapshot snapshot) { backupData_ = std::move(snapshot); }
    [[nodiscard]] bool isRestore() const { return isRestore_; }

private:
    std::shared_ptr<CapsDB> capsDB_;
    std::shared_ptr<SPModel> spModel_;
    std::function<void()> windowCloser_;
    CaretakerSnapshot backupData_;
    bool isRestore_ = true;
};

} // namespace qz
