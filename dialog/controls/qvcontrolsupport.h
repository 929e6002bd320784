// What every bound control shares: the item-name and property-list attributes of the protocol,
// registration with the settings database's change notifier, the recursive closing test of OK
// buttons and switched views, and the standard warning alert of the dialog.
#pragma once

#include "dialog/controls/qvviewif.h"
#include "model/database/capsdb.h"
#include "platform/foundation/keyvalue.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class NSView;
}

namespace qz {

// The attributes of the bound-view protocol, held by the control.
class QVBoundView : public QVViewIF, public QVPlistNamed {
public:
    std::string itemName() const override { return itemName_; }
    void setItemName(std::string itemName) override { itemName_ = std::move(itemName); }
    std::string plistName() const override { return plistName_; }
    void setPlistName(std::string plistName) override { plistName_ = std::move(plistName); }

    // The attribute check hook of the awake sequence; checks nothing.
    virtual void QV_assertUserDefinedRuntimeAttributes() {}

protected:
    std::string itemName_;
    std::string plistName_;
};

// The nib attributes "itemName" and "plistName" of a bound control class T.
template <typename T> std::vector<platform::PropertyDescriptor> boundViewProperties() {
    return {platform::property<T>("itemName", &T::itemName, &T::setItemName),
            platform::property<T>("plistName", &T::plistName, &T::setPlistName)};
}

// The list of a class's properties followed by more.
inline std::vector<platform::PropertyDescriptor>
operator+(std::vector<platform::PropertyDescriptor> a,
          std::vector<platform::PropertyDescriptor> b) {
    for (auto& p : b) {
        a.push_back(std::move(p));
    }
    return a;
}

// Registers the control (held by a shared pointer) with the database's notifier; nothing when
// either is missing.
template <typename T, typename Self>
void QV_observeDatabase(const std::shared_ptr<CapsDB>& capsDB, Self& control,
                        void (T::*operation)(const PSDItemList&)) {
    if (!capsDB) {
        return;
    }
    if (auto self = std::dynamic_pointer_cast<T>(control.weak_from_this().lock())) {
        capsDB->addItemObserver(self, operation);
    }
}

// The closing test over a view's subtree: every subview is tested (its descendants first), then
// asked when it answers the veto; every one is asked even after a NO; the answer is the AND.
// With validate, the database validates at the start of every call (once per view visited).
[[nodiscard]] bool QV_shouldCloseViewTree(platform::NSView& view, bool validate);

// The dialog's warning alert: title "dialog_warning", one button "ok", caution icon, and the
// text as informative text.
void QV_showWarningAlert(const std::string& informativeText);

// The item of the shared context's database, or nullptr.
PSDItemPtr QV_sharedItem(const std::string& itemName);

} // namespace qz
