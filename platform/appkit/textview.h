// The text view: editable text with a selection, the text notifications (did begin, did change,
// did end editing) and its delegate. A window's shared field editor is a text view too: it
// edits a text field's text while the field is being edited and reports to the field.
#pragma once

#include "platform/appkit/view.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/range.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

#include <memory>
#include <string>

namespace platform {

// Notifications of text views; their object is the text view.
inline constexpr const char* NSTextDidBeginEditingNotification =
    "NSTextDidBeginEditingNotification";
inline constexpr const char* NSTextDidChangeNotification = "NSTextDidChangeNotification";
inline constexpr const char* NSTextDidEndEditingNotification = "NSTextDidEndEditingNotification";
// The user-info key of the end notification that says how editing ended.
inline constexpr const char* NSTextMovementUserInfoKey = "NSTextMovement";

// How editing ended (the value of NSTextMovementUserInfoKey).
enum class NSTextMovement { Other = 0, Return = 0x10, Tab = 0x11, Backtab = 0x12, Cancel = 0x17 };

class NSTextView;

// What a text view's delegate hears (a text field hears this from its field editor).
class NSTextDelegate {
public:
    virtual ~NSTextDelegate() = default;
    // Whether the text may start to change / editing may end; true by default.
    virtual bool textShouldBeginEditing(NSTextView& textView) {
        (void)textView;
        return true;
    }
    virtual bool textShouldEndEditing(NSTextView& textView) {
        (void)textView;
        return true;
    }
    virtual void textDidBeginEditing(const Notification& notification) { (void)notification; }
    virtual void textDidChange(const Notification& notification) { (void)notification; }
    virtual void textDidEndEditing(const Notification& notification) { (void)notification; }
};

class NSTextView : public NSView {
public:
    NSTextView();
    explicit NSTextView(NSRect frame);
    std::string className() const override { return "NSTextView"; }

    const std::string& string() const { return text_; }
    // Replaces the whole text (no notification) and puts the insertion point at the end.
    void setString(const std::string& text);
    // Replaces the selection by the text as typed: the first change of an editing session
    // posts did-begin, every change posts did-change; false when the delegate refused the
    // begin or the view is not editable.
    bool insertText(const std::string& text);
    // Deletes the selection, or the character before the insertion point; false when there was
    // nothing to delete.
    bool deleteBackward();
    // Byte range of the selection.
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);
    void selectAll();

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isFieldEditor() const { return fieldEditor_; }
    void setFieldEditor(bool flag) { fieldEditor_ = flag; }
    NSFont font() const { return font_; }
    void setFont(const NSFont& font) { font_ = font; }
    NSColor textColor() const { return textColor_; }
    void setTextColor(const NSColor& color) { textColor_ = color; }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
    // Whether the view grows with its text (recorded; the headless view keeps its frame).
    bool isHorizontallyResizable() const { return horizontallyResizable_; }
    void setHorizontallyResizable(bool flag) { horizontallyResizable_ = flag; }
    bool isVerticallyResizable() const { return verticallyResizable_; }
    void setVerticallyResizable(bool flag) { verticallyResizable_ = flag; }

    // The delegate (weak); a text field while this view is its field editor.
    std::shared_ptr<NSTextDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTextDelegate>& delegate) { delegate_ = delegate; }

    // Ends the current editing session: posts did-end with the movement (when a session had
    // begun or `always` is set) and tells the delegate.
    void endEditingSession(NSTextMovement movement, bool always);
    // Whether a did-begin was posted and no did-end yet.
    bool isInEditingSession() const { return sessionBegun_; }
    // Starts a new session (the field editor is handed to another field).
    void resetEditingSession() { sessionBegun_ = false; }
    // While set, the view is leaving first responder as part of ending an edit: resigning
    // answers true at once and the view tree does not end the edit a second time.
    bool isEndingEditing() const { return ending_; }
    void setEndingEditing(bool ending) { ending_ = ending; }
    // How the next resignation ends the edit (Tab, Return, ...); reset to Other after it.
    void setPendingMovement(NSTextMovement movement) { pendingMovement_ = movement; }
    // Draws bullets instead of the characters (the editor of a secure field).
    bool isSecureEntry() const { return secure_; }
    void setSecureEntry(bool secure) { secure_ = secure; }

    bool acceptsFirstResponder() const override { return isSelectable(); }
    bool resignFirstResponder() override;
    // Typing: Tab and Backtab move focus, Return ends a field editor's editing in a window
    // without default button, other characters are inserted.
    void keyDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;
    bool isFlipped() const override { return true; }

protected:
    std::string defaultAccessibilityRole() const override { return NSAccessibilityTextAreaRole; }

private:
    void post(const char* name, const PropertyListDictionary& info = {});
    bool beginIfNeeded();

    std::string text_;
    NSRange selection_{0, 0};
    bool editable_ = true;
    bool selectable_ = true;
    bool fieldEditor_ = false;
    bool sessionBegun_ = false;
    bool ending_ = false;
    bool secure_ = false;
    NSTextMovement pendingMovement_ = NSTextMovement::Other;
    NSFont font_ = NSFont::systemFontOfSize(0);
    NSColor textColor_ = NSColor::textColor();
    bool drawsBackground_ = true;
    bool horizontallyResizable_ = false;
    bool verticallyResizable_ = true;
    std::weak_ptr<NSTextDelegate> delegate_;
};

} // namespace platform
