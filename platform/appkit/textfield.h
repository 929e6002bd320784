// Text fields: labels and editable fields with the platform's editing. While a field is being
// edited, its window's shared field editor (a text view inside a clip view inside the field) is
// first responder and holds the text; editing ends when another view becomes first responder,
// on Tab, or when ended explicitly, and the field then takes the editor's text. The secure
// field shows bullets instead of its text.
#pragma once

#include "platform/appkit/control.h"
#include "platform/appkit/textview.h"
#include "platform/graphics/color.h"

#include <memory>
#include <string>

namespace platform {

class NSClipView;
class NSTextField;

// Notifications of text fields; their object is the field, their user info names the editor.
inline constexpr const char* NSControlTextDidBeginEditingNotification =
    "NSControlTextDidBeginEditingNotification";
inline constexpr const char* NSControlTextDidChangeNotification =
    "NSControlTextDidChangeNotification";
inline constexpr const char* NSControlTextDidEndEditingNotification =
    "NSControlTextDidEndEditingNotification";

// What a text field's delegate hears.
class NSTextFieldDelegate {
public:
    virtual ~NSTextFieldDelegate() = default;
    virtual void controlTextDidBeginEditing(const Notification& notification) {
        (void)notification;
    }
    virtual void controlTextDidChange(const Notification& notification) { (void)notification; }
    virtual void controlTextDidEndEditing(const Notification& notification) { (void)notification; }
    // Whether editing of the field may end with the text in the editor; true by default.
    virtual bool controlTextShouldEndEditing(NSTextField& control, NSTextView& fieldEditor) {
        (void)control;
        (void)fieldEditor;
        return true;
    }
};

class NSTextFieldCell : public NSActionCell {
public:
    NSTextFieldCell();
    explicit NSTextFieldCell(std::string text);
    std::string className() const override { return "NSTextFieldCell"; }
    std::shared_ptr<NSCell> copy() const override;

    std::string title() const override { return stringValue(); }
    void setTitle(const std::string& title) override { setStringValue(title); }
    NSColor textColor() const { return textColor_; }
    void setTextColor(const NSColor& color) { textColor_ = color; }
    NSColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColor& color) { backgroundColor_ = color; }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
    const std::string& placeholderString() const { return placeholder_; }
    void setPlaceholderString(std::string text) { placeholder_ = std::move(text); }

    NSSize cellSize() const override;
    void drawWithFrame(NSRect cellFrame, NSView& controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView& controlView) override;
    NSRect titleRectForBounds(NSRect bounds) const override;

protected:
    void copyTextInto(NSTextFieldCell& into) const;

private:
    NSColor textColor_ = NSColor::controlTextColor();
    NSColor backgroundColor_ = NSColor::textBackgroundColor();
    bool drawsBackground_ = false;
    std::string placeholder_;
};

class NSTextField : public NSControl, public NSTextDelegate {
public:
    NSTextField();
    explicit NSTextField(NSRect frame);
    ~NSTextField() override;
    // A non-editable, borderless label showing the text.
    static std::shared_ptr<NSTextField> labelWithString(const std::string& text);

    std::string className() const override { return "NSTextField"; }

    std::shared_ptr<NSTextFieldCell> textFieldCell() const;
    bool isEditable() const { return cell()->isEditable(); }
    void setEditable(bool editable);
    bool isSelectable() const { return cell()->isSelectable(); }
    void setSelectable(bool selectable);
    bool isBezeled() const { return cell()->isBezeled(); }
    void setBezeled(bool bezeled);
    bool isBordered() const { return cell()->isBordered(); }
    void setBordered(bool bordered);
    bool drawsBackground() const;
    void setDrawsBackground(bool draws);
    NSColor textColor() const;
    void setTextColor(const NSColor& color);
    NSColor backgroundColor() const;
    void setBackgroundColor(const NSColor& color);
    std::string placeholderString() const;
    void setPlaceholderString(const std::string& text);

    std::shared_ptr<NSTextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTextFieldDelegate>& delegate) { delegate_ = delegate; }

    // While editing, the value is the editor's text and setting it replaces the editor's text.
    ObjectValue objectValue() const override;
    void setObjectValue(const ObjectValue& value) override;
    std::string stringValue() const override;
    void setStringValue(const std::string& text) override;

    // Editing.
    std::shared_ptr<NSTextView> currentEditor() const override;
    void validateEditing() override;
    bool abortEditing() override;
    // Starts editing with the whole text selected (the field must be in a window and
    // selectable); nothing otherwise.
    void selectText(const std::shared_ptr<Object>& sender);

    bool acceptsFirstResponder() const override { return isSelectable() && isEnabled(); }
    bool becomeFirstResponder() override;

    // The field editor's reports; the platform's handling (derived fields call it first).
    bool textShouldBeginEditing(NSTextView& textView) override;
    bool textShouldEndEditing(NSTextView& textView) override;
    void textDidBeginEditing(const Notification& notification) override;
    void textDidChange(const Notification& notification) override;
    void textDidEndEditing(const Notification& notification) override;

    void mouseDown(const NSEvent& event) override;
    void sizeToFit() override;

protected:
    std::shared_ptr<NSCell> makeCell() const override;
    std::string defaultAccessibilityRole() const override;
    std::string defaultAccessibilityTitle() const override;
    // The text the editor shows for the value (the secure field shows the same text; only
    // drawing differs).
    void attachEditor(const std::shared_ptr<NSTextView>& editor);
    void detachEditor();

private:
    void postControlNotification(const char* name);

    std::weak_ptr<NSTextFieldDelegate> delegate_;
    std::shared_ptr<NSClipView> editorClip_;
    std::shared_ptr<NSTextView> editor_;
};

class NSSecureTextFieldCell : public NSTextFieldCell {
public:
    using NSTextFieldCell::NSTextFieldCell;
    std::string className() const override { return "NSSecureTextFieldCell"; }
    std::shared_ptr<NSCell> copy() const override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView& controlView) override;
};

class NSSecureTextField : public NSTextField {
public:
    NSSecureTextField();
    explicit NSSecureTextField(NSRect frame);
    std::string className() const override { return "NSSecureTextField"; }

protected:
    std::shared_ptr<NSCell> makeCell() const override;
};

} // namespace platform
