// View switching without code in the panels: a nib object keeps one area of a panel filled with
// the sub-view of the nib named by a prefix and the current value of an item, and can refuse a
// change while the sub-view's controls do not agree to close (then the old value goes back).
#pragma once

#include "model/database/itemchangenotifier.h"
#include "model/items/value.h"
#include "platform/appkit/controllers.h"
#include "platform/appkit/nibsupport.h"
#include "platform/appkit/view.h"

#include <memory>
#include <string>

namespace qz {

class CapsDB;

class SwitchViewController : public platform::Object,
                             public platform::NibAwaking,
                             public std::enable_shared_from_this<SwitchViewController> {
public:
    std::string className() const override { return SwitchViewControllerClassName; }

    // Takes the shared database, observes it and shows the first sub-view.
    void awakeFromNib() override;
    // Shows the nib of the item's current value; the value is kept even without such a nib.
    void initView();
    // Observer operation (called after every other observer of a change).
    void QV_onPSDItemValueChanged(const PSDItemList& items);
    // Loads the nib and makes its view the container's only subview; false (nothing changed)
    // when the bundle has no such nib or it gives no view.
    [[nodiscard]] bool QV_switchViewWithNibName(const std::string& nibName);
    // The closing test over a view's subtree.
    [[nodiscard]] bool QV_shouldCloseView(platform::NSView& view);

    std::shared_ptr<platform::NSView> view() const { return view_.lock(); }
    void setView(std::shared_ptr<platform::NSView> view) { view_ = view; }
    const std::string& targetItem() const { return targetItem_; }
    void setTargetItem(std::string name) { targetItem_ = std::move(name); }
    const std::string& prefix() const { return prefix_; }
    void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    [[nodiscard]] bool closeCheck() const { return closeCheck_; }
    void setCloseCheck(bool check) { closeCheck_ = check; }
    std::shared_ptr<platform::NSView> preKeyView() const { return preKeyView_.lock(); }
    void setPreKeyView(std::shared_ptr<platform::NSView> view) { preKeyView_ = view; }
    std::shared_ptr<platform::NSView> nextKeyView() const { return nextKeyView_.lock(); }
    void setNextKeyView(std::shared_ptr<platform::NSView> view) { nextKeyView_ = view; }

    const std::shared_ptr<platform::NSViewController>& viewController() const {
        return viewController_;
    }
    const ValuePtr& currentValue() const { return currentValue_; }

private:
    void mendKeyViewLoop(const std::shared_ptr<platform::NSView>& subview);

    std::weak_ptr<platform::NSView> view_;
    std::string targetItem_;
    std::string prefix_;
    bool closeCheck_ = false;
    std::weak_ptr<platform::NSView> preKeyView_;
    std::weak_ptr<platform::NSView> nextKeyView_;
    std::shared_ptr<CapsDB> capsDB_;
    std::shared_ptr<platform::NSViewController> viewController_;
    ValuePtr currentValue_;
};

} // namespace qz
