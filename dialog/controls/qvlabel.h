// Labels bound to an item or to the control they name: the item's display name (or short name
// and value), greyed while the linked control's item is constrained, with the accessibility
// link between label and control; the trim-size label set once per nib load, and the scroll
// view that draws a focus ring while the focus is inside it.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/scrollview.h"
#include "platform/appkit/textfield.h"
#include "platform/graphics/color.h"

#include <memory>
#include <string>

namespace qz {

class QVLabel : public platform::NSTextField, public QVBoundView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVLabel"; }

    // Keeps the nib colour, takes the linked control's item name when it has none, shows the
    // item's name, links accessibility, loads, then observes.
    void awakeFromNib() override;
    bool acceptsFirstResponder() const override { return isSelectable(); }
    // Sets the text; a value label marks its frame for display; left and natural labels size
    // themselves to the text.
    void setStringValue(const std::string& text) override;
    // The value texts and the colour of the linked control's constrained state.
    void QV_loadCapsDB();
    void QV_setupLinkedWidgetVoiceOver();
    void QV_setupMyselfVoiceOver();
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);

    std::shared_ptr<platform::NSView> view() const { return view_.lock(); }
    void setView(std::shared_ptr<platform::NSView> view) { view_ = view; }
    [[nodiscard]] bool showValue() const { return showValue_; }
    void setShowValue(bool show) { showValue_ = show; }
    [[nodiscard]] bool showNameValue() const { return showNameValue_; }
    void setShowNameValue(bool show) { showNameValue_ = show; }
    const platform::NSColor& ibTextColor() const { return ibTextColor_; }

private:
    std::weak_ptr<platform::NSView> view_;
    bool showValue_ = false;
    bool showNameValue_ = false;
    platform::NSColor ibTextColor_;
};

// Sets its label to the display text of an item's stored value once, when the nib loads.
class TrimSizeLabelController : public platform::Object, public platform::NibAwaking {
public:
    std::string className() const override { return "QZ52M7K4_CLS_TrimSizeLabelController"; }
    void awakeFromNib() override;
    void initView();

    const std::string& itemName() const { return itemName_; }
    void setItemName(std::string name) { itemName_ = std::move(name); }
    std::shared_ptr<platform::NSTextField> label() const { return label_.lock(); }
    void setLabel(std::shared_ptr<platform::NSTextField> label) { label_ = label; }
    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }

private:
    std::string itemName_;
    std::weak_ptr<platform::NSTextField> label_;
    std::shared_ptr<CapsDB> capsDB_;
};

// A scroll view that draws the keyboard focus ring around itself while the first responder of
// its key window lies inside it.
class FocusScrollView : public platform::NSScrollView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_FocusScrollView"; }
    // Decides the ring from the key window's first responder; always true.
    bool needsDisplay() const override;
    void drawRect(platform::NSRect dirtyRect) override;
    [[nodiscard]] bool shouldDrawFocusRing() const { return shouldDrawFocusRing_; }

private:
    mutable bool shouldDrawFocusRing_ = false;
};

} // namespace qz
