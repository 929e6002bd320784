// Cells of the toolkit: the value, title, image, state, tag and represented object a control
// shows, with copying (tables and matrices copy their prototype cells), the highlighted state
// of selected rows, the natural size a control fits to, and the cell's drawing.
#pragma once

#include "platform/foundation/classregistry.h"
#include "platform/foundation/geometry.h"
#include "platform/foundation/numberformatter.h"
#include "platform/foundation/object.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"

#include <memory>
#include <string>

namespace platform {

class NSView;

using NSControlStateValue = int;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;
inline constexpr NSControlStateValue NSMixedState = NSControlStateValueMixed;
inline constexpr NSControlStateValue NSOffState = NSControlStateValueOff;
inline constexpr NSControlStateValue NSOnState = NSControlStateValueOn;

using NSTextAlignment = TextAlignment;

class NSCell : public Object, public std::enable_shared_from_this<NSCell> {
public:
    NSCell() = default;
    explicit NSCell(std::string title);
    ~NSCell() override;

    std::string className() const override { return "NSCell"; }
    // An independent copy (the control view is not copied).
    virtual std::shared_ptr<NSCell> copy() const;

    // The value. objectValue is nil, a property-list value or an object; the typed forms
    // convert as the platform converts (texts to numbers by their leading number).
    virtual ObjectValue objectValue() const { return value_; }
    virtual void setObjectValue(const ObjectValue& value);
    virtual std::string stringValue() const;
    virtual void setStringValue(const std::string& text);
    int intValue() const;
    void setIntValue(int value);
    long integerValue() const;
    void setIntegerValue(long value);
    double doubleValue() const;
    void setDoubleValue(double value);
    // Writes numbers for the value and reads texts back into numbers; may be null.
    std::shared_ptr<NumberFormatter> formatter() const { return formatter_; }
    void setFormatter(std::shared_ptr<NumberFormatter> formatter) {
        formatter_ = std::move(formatter);
    }

    // The title (a button's label; for text cells the same as the string value).
    virtual std::string title() const { return title_; }
    virtual void setTitle(const std::string& title) { title_ = title; }
    std::shared_ptr<NSImage> image() const { return image_; }
    virtual void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }

    // On, off or mixed; a cell that does not allow mixed state turns mixed into on.
    NSControlStateValue state() const { return state_; }
    virtual void setState(NSControlStateValue state);
    bool allowsMixedState() const { return allowsMixedState_; }
    void setAllowsMixedState(bool allows) { allowsMixedState_ = allows; }
    // The state the cell takes when clicked (off -> on -> off; with mixed: mixed -> on).
    NSControlStateValue nextState() const;

    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered) { bordered_ = bordered; }
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool bezeled) { bezeled_ = bezeled; }
    virtual long tag() const { return 0; }
    virtual void setTag(long) {}
    const ObjectValue& representedObject() const { return representedObject_; }
    void setRepresentedObject(ObjectValue object) { representedObject_ = std::move(object); }

    NSFont font() const { return font_; }
    void setFont(const NSFont& font) { font_ = font; }
    NSTextAlignment alignment() const { return alignment_; }
    void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }

    // The view the cell draws in; may be null.
    std::shared_ptr<NSView> controlView() const { return controlView_.lock(); }
    void setControlView(const std::shared_ptr<NSView>& view) { controlView_ = view; }

    // The natural size of the cell's content (text and image with the cell's margins).
    virtual NSSize cellSize() const;
    // Draws the frame and then the interior.
    virtual void drawWithFrame(NSRect cellFrame, NSView& controlView);
    // Draws the content: the title or string value (and image).
    virtual void drawInteriorWithFrame(NSRect cellFrame, NSView& controlView);
    // The rectangle the text is drawn (and edited) in.
    virtual NSRect titleRectForBounds(NSRect bounds) const;

    // What a click does to the cell before the control sends its action (buttons toggle).
    virtual void performClickEffect() {}

protected:
    // Copies this cell's settings into `into` (derived cells add theirs).
    void copyInto(NSCell& into) const;
    // The text shown: the string value, or the title for cells that show a title.
    virtual std::string displayText() const { return stringValue(); }
    TextAttributes textAttributes() const;

private:
    ObjectValue value_;
    std::shared_ptr<NumberFormatter> formatter_;
    std::string title_;
    std::shared_ptr<NSImage> image_;
    NSControlStateValue state_ = NSControlStateValueOff;
    bool allowsMixedState_ = false;
    bool highlighted_ = false;
    bool enabled_ = true;
    bool editable_ = false;
    bool selectable_ = false;
    bool bordered_ = false;
    bool bezeled_ = false;
    ObjectValue representedObject_;
    NSFont font_ = NSFont::systemFontOfSize(0);
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
    LineBreakMode lineBreakMode_ = LineBreakMode::Clipping;
    std::weak_ptr<NSView> controlView_;
};

// A cell with its own target, action and tag (the cells of matrices and tables).
class NSActionCell : public NSCell {
public:
    using NSCell::NSCell;
    std::string className() const override { return "NSActionCell"; }
    std::shared_ptr<NSCell> copy() const override;

    std::shared_ptr<Object> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<Object>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }
    long tag() const override { return tag_; }
    void setTag(long tag) override { tag_ = tag; }

protected:
    void copyActionInto(NSActionCell& into) const;

private:
    std::weak_ptr<Object> target_;
    std::string action_;
    long tag_ = 0;
};

} // namespace platform
