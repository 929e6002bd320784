// The label's title, accessibility links and fitting.
#include "maintenance/qvlabel.h"

#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/keyvalue.h"

namespace qz {

namespace {

// Lets "view" and "itemName" be reached by name, the two values a nib would connect on a label.
const platform::ClassRegistrar registrar(platform::describeClass<QVLabel>(
    "QVLabel", "NSTextField",
    {
        platform::property<QVLabel>("view", &QVLabel::view, &QVLabel::setView),
        platform::property<QVLabel>("itemName", &QVLabel::itemName, &QVLabel::setItemName),
    }));

} // namespace

QVLabel::QVLabel() : QVLabel(platform::NSRect{}) {}

// Turns the text field into plain static text. Being unselectable also makes acceptsFirstResponder
// answer false, so the label takes no keyboard focus.
QVLabel::QVLabel(platform::NSRect frame) : NSTextField(frame) {
    setEditable(false);
    setSelectable(false);
    setBezeled(false);
    setBordered(false);
    setDrawsBackground(false);
}

std::shared_ptr<QVLabel> QVLabel::labelWithItemName(const std::string& itemName,
                                                    const std::shared_ptr<platform::NSView>& view,
                                                    std::shared_ptr<platform::Bundle> bundle,
                                                    platform::NSRect frame) {
    auto label = std::make_shared<QVLabel>(frame);
    label->setItemName(itemName);
    label->setView(view);
    label->setBundle(std::move(bundle));
    // Must follow the three setters, since waking reads the item name, the view and the bundle.
    label->awakeFromNib();
    return label;
}

void QVLabel::awakeFromNib() {
    if (bundle_ && !itemName_.empty()) {
        const std::string title = bundle_->localizedString(itemName_, "");
        // An empty lookup leaves the text the label already has.
        if (!title.empty()) {
            setStringValue(title);
        }
    }
    // The link is made in both directions: the control names the label as its title, and the label
    // lists the control it serves.
    if (const std::shared_ptr<platform::NSView> labelled = view()) {
        labelled->setAccessibilityTitleUIElement(sharedAs<platform::NSView>());
        setAccessibilityServesAsTitleForUIElements({labelled});
    }
}

void QVLabel::setStringValue(const std::string& text) {
    NSTextField::setStringValue(text);
    // The text is set first so that the fit measures the new one. Other alignments keep the frame
    // their text is placed against.
    if (alignment() == platform::TextAlignment::Left ||
        alignment() == platform::TextAlignment::Natural) {
        sizeToFit();
    }
}

} // namespace qz
