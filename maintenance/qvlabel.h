// papercabinet's label: a text field that takes its title from the application bundle's text
// for its item name, names the control it labels to accessibility, and fits its text when it
// is left-aligned.
#pragma once

#include "platform/appkit/textfield.h"

#include <memory>
#include <string>

namespace platform {
class Bundle;
}

namespace qz {

class QVLabel : public platform::NSTextField {
public:
    QVLabel();
    explicit QVLabel(platform::NSRect frame);
    std::string className() const override { return "QVLabel"; }

    // A label of the bundle's text for itemName, labelling view; set up as the nib's awake does.
    static std::shared_ptr<QVLabel> labelWithItemName(const std::string& itemName,
                                                      const std::shared_ptr<platform::NSView>& view,
                                                      std::shared_ptr<platform::Bundle> bundle,
                                                      platform::NSRect frame);

    // Takes the localised text of itemName as the title when there is one, then links the label
    // and its control for accessibility.
    void awakeFromNib();
    // Sets the text; a left or natural aligned label is resized to fit it.
    void setStringValue(const std::string& text) override;
    bool acceptsFirstResponder() const override { return isSelectable(); }

    std::shared_ptr<platform::NSView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<platform::NSView>& view) { view_ = view; }
    const std::string& itemName() const { return itemName_; }
    void setItemName(std::string name) { itemName_ = std::move(name); }
    void setBundle(std::shared_ptr<platform::Bundle> bundle) { bundle_ = std::move(bundle); }

private:
    std::weak_ptr<platform::NSView> view_;
    std::string itemName_;
    std::shared_ptr<platform::Bundle> bundle_;
};

} // namespace qz
