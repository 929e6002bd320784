// Switching a panel area between the sub-views of nibs named by an item's value.
#include "dialog/controls/switchviewcontroller.h"

#include "base/driverlog.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"

#include <set>

namespace qz {

namespace {

// A null value and a value without a string form both give an empty text, so the nib name built
// from it is the prefix alone.
std::string storedText(const ValuePtr& value) {
    return value ? value->stringValue().value_or(std::string()) : std::string();
}

} // namespace

// The observer is registered before the first sub-view is shown. When the database or a shared
// owner is absent, initView still runs, but no later change of the item reaches this controller.
void SwitchViewController::awakeFromNib() {
    capsDB_ = QVDisplayTexts::capsDB();
    // Only a controller held by a shared pointer (as nibs hold theirs) can be observed weakly.
    if (auto self = weak_from_this().lock(); capsDB_ && self) {
        capsDB_->addItemObserver(self, &SwitchViewController::QV_onPSDItemValueChanged);
    }
    initView();
}

// With the prefix "Tray" and the stored value "Two" the nib "TrayTwo" is loaded. Without a
// database or such an item the value is null and the prefix alone is tried.
void SwitchViewController::initView() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(targetItem_) : nullptr;
    const ValuePtr value = item ? item->value() : nullptr;
    static_cast<void>(QV_switchViewWithNibName(prefix_ + storedText(value)));
    currentValue_ = value;
}

// Handles the first entry of the list that bears the target's name and then returns; entries of
// other items are passed over.
void SwitchViewController::QV_onPSDItemValueChanged(const PSDItemList& items) {
    for (const PSDItemPtr& item : items) {
        if (!item || item->name() != targetItem_) {
            continue;
        }
        const ValuePtr value = item->value();
        // This also ends the notice that putting back the old value below may raise, because the
        // item then equals currentValue_ again.
        if (valuesEqual(value, currentValue_)) {
            return;
        }
        const auto container = view();
        // The test runs over the container while the old sub-view is still in it, so its controls
        // can object before anything is replaced. Without closeCheck_ or a container the change
        // goes through unasked.
        if (closeCheck_ && container && !QV_shouldCloseView(*container)) {
            if (capsDB_) {
                static_cast<void>(capsDB_->setValue(currentValue_, targetItem_));
            }
            return;
        }
        const std::string nibName = prefix_ + storedText(value);
        // The sub-view shown already comes from this nib, so it stays in place and is not loaded
        // afresh.
        if (viewController_ && nibName == viewController_->nibName()) {
            return;
        }
        static_cast<void>(QV_switchViewWithNibName(nibName)); // the old view stays otherwise
        // Recorded even when the switch failed, so a repeated notice of the same value stops at
        // the comparison above and does not try the nib again.
        currentValue_ = value;
        return;
    }
}

// Everything that can fail comes first: the nib must exist and give a view before the member or
// the container is touched. Without a container the new controller is still kept and the result is
// true.
bool SwitchViewController::QV_switchViewWithNibName(const std::string& nibName) {
    const auto bundle = QVDisplayTexts::bundle();
    // A name built from a value: the bundle refuses "/" and "..".
    if (!bundle || bundle->pathForResource(nibName, "nib").empty()) {
        return false;
    }
    auto controller = std::make_shared<platform::NSViewController>(nibName, bundle);
    const auto subview = controller->view();
    if (!subview) {
        writeLog(LogLevel::Light, "ERROR: SwitchViewController: the nib %s gives no view: %s",
                 nibName.c_str(), controller->nibLoadError().c_str());
        return false;
    }
    // The member keeps the controller alive while its view is shown; the local pointer alone would
    // release it on return.
    viewController_ = std::move(controller);
    if (const auto container = view()) {
        // The list is copied because removing a child changes the container's own list during the
        // loop.
        const auto old = container->subviews();
        for (const auto& child : old) {
            child->removeFromSuperview();
        }
        container->addSubview(subview);
    }
    mendKeyViewLoop(subview);
    return true;
}

// Splices the sub-view's key views between the two outer ones. For the chain S, a, b, back to S,
// preKeyView leads to a and b leads to nextKeyView, so S itself is left out of the tab order.
void SwitchViewController::mendKeyViewLoop(const std::shared_ptr<platform::NSView>& subview) {
    const auto before = preKeyView();
    const auto after = nextKeyView();
    const auto first = subview->nextKeyView();
    // A sub-view without a successor has no chain to enter, so the outer views are joined directly
    // across it.
    if (!first) {
        if (before) {
            before->setNextKeyView(after);
        }
        return;
    }
    if (before) {
        before->setNextKeyView(first);
    }
    // Remembering the views passed makes the walk end on any loop, even one that does not return
    // to the sub-view: in S, a, b, a the link from b is the one redirected.
    std::set<const platform::NSView*> passed;
    auto current = subview;
    while (true) {
        passed.insert(current.get());
        const auto successor = current->nextKeyView();
        if (!successor || passed.count(successor.get()) != 0) {
            current->setNextKeyView(after);
            return;
        }
        current = successor;
    }
}

bool SwitchViewController::QV_shouldCloseView(platform::NSView& view) {
    return QV_shouldCloseViewTree(view, false);
}

namespace {

// Constructing this static object registers the class. The strings are the names under which the
// properties are reached, so they must stay in step with the nibs that set them.
const platform::ClassRegistrar kSwitchViewController(platform::describeClass<SwitchViewController>(
    SwitchViewControllerClassName, platform::RootClassName,
    {platform::property<SwitchViewController>("view", &SwitchViewController::view,
                                              &SwitchViewController::setView),
     platform::property<SwitchViewController>("targetItem", &SwitchViewController::targetItem,
                                              &SwitchViewController::setTargetItem),
     platform::property<SwitchViewController>("prefix", &SwitchViewController::prefix,
                                              &SwitchViewController::setPrefix),
     platform::property<SwitchViewController>("closeCheck", &SwitchViewController::closeCheck,
                                              &SwitchViewController::setCloseCheck),
     platform::property<SwitchViewController>("preKeyView", &SwitchViewController::preKeyView,
                                              &SwitchViewController::setPreKeyView),
     platform::property<SwitchViewController>("nextKeyView", &SwitchViewController::nextKeyView,
                                              &SwitchViewController::setNextKeyView)}));

} // namespace

} // namespace qz
