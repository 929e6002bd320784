// The text view: text, selection, typing with its notifications, and the field editor's part
// in ending a text field's edit.
#include "platform/appkit/textview.h"

#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>

namespace platform {

namespace {
// The byte length of the UTF-8 character that ends at `end`.
std::size_t lastCharacterLength(const std::string& text, std::size_t end) {
    // Steps back over continuation bytes until a lead byte is found. In "aé", bytes 61 C3 A9,
    // starting from 3 it passes A9 and stops at C3, giving 2. An end of 0 gives 0.
    std::size_t start = end;
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
            break;
        }
    }
    return end - start;
}

std::size_t characterCount(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte, the same rule the secure cell uses,
    // so the number of bullets is the same during an edit and after it.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}
} // namespace

NSTextView::NSTextView() = default;

NSTextView::NSTextView(NSRect frame) : NSView(frame) {}

// Replaces the text from code: no session begins and nothing is posted. The insertion point goes
// to the end, so callers wanting another selection must set it afterwards.
void NSTextView::setString(const std::string& text) {
    text_ = text;
    selection_ = NSMakeRange(text_.size(), 0);
    setNeedsDisplay(true);
}

void NSTextView::setSelectedRange(NSRange range) {
    // Ranges are in bytes and are cut to the text. With 5 bytes, {3, 10} becomes {3, 2} and {9, 4}
    // becomes {5, 0}. The location is limited first so that the subtraction cannot wrap around.
    const std::uint64_t size = text_.size();
    range.location = std::min<std::uint64_t>(range.location, size);
    range.length = std::min<std::uint64_t>(range.length, size - range.location);
    selection_ = range;
}

void NSTextView::selectAll() {
    selection_ = NSMakeRange(0, text_.size());
}

// Tells the delegate directly, then the notification center. A name that matches none of the three
// branches reaches only the center.
void NSTextView::post(const char* name, const PropertyListDictionary& info) {
    Notification note{name, sharedAs<Object>(), info};
    if (auto delegate = this->delegate()) {
        const std::string which = name;
        if (which == NSTextDidBeginEditingNotification) {
            delegate->textDidBeginEditing(note);
        } else if (which == NSTextDidChangeNotification) {
            delegate->textDidChange(note);
        } else if (which == NSTextDidEndEditingNotification) {
            delegate->textDidEndEditing(note);
        }
    }
    NotificationCenter::defaultCenter().postNotification(note);
}

// Opens a session at the first change, not when focus arrives. If the delegate refuses, the flag
// stays off and the next change asks again.
bool NSTextView::beginIfNeeded() {
    if (sessionBegun_) {
        return true;
    }
    if (auto delegate = this->delegate();
        delegate != nullptr && !delegate->textShouldBeginEditing(*this)) {
        return false;
    }
    // Set before posting, so that a handler which changes the text does not begin a second
    // session.
    sessionBegun_ = true;
    post(NSTextDidBeginEditingNotification);
    return true;
}

bool NSTextView::insertText(const std::string& text) {
    if (!editable_) {
        return false;
    }
    // Handlers run by the calls below may drop other references to the view; this one keeps it
    // alive until the method returns.
    const auto self = sharedAs<NSTextView>();
    if (!beginIfNeeded()) {
        return false;
    }
    // Handlers called while the session began may have changed the text, so the selection is
    // limited again; replace throws if the position lies past the end.
    setSelectedRange(selection_);
    text_.replace(selection_.location, selection_.length, text);
    // Leaves the insertion point after the new text. Typing "ipp" over {1, 3} in "hello" gives
    // "hippo" and the selection {4, 0}.
    selection_ = NSMakeRange(selection_.location + text.size(), 0);
    setNeedsDisplay(true);
    post(NSTextDidChangeNotification);
    return true;
}

bool NSTextView::deleteBackward() {
    if (!editable_) {
        return false;
    }
    setSelectedRange(selection_);
    // Nothing lies before the insertion point, so this returns before a session could begin.
    if (selection_.length == 0 && selection_.location == 0) {
        return false;
    }
    const auto self = sharedAs<NSTextView>();
    if (!beginIfNeeded()) {
        return false;
    }
    if (selection_.length == 0) {
        const std::size_t length = lastCharacterLength(text_, selection_.location);
        // Turns an insertion point into a selection of the character before it. In "aé" at 3 the
        // length is 2, the range becomes {1, 2}, and erasing it leaves "a" with the insertion
        // point at 1.
        selection_ = NSMakeRange(selection_.location - length, length);
    }
    text_.erase(selection_.location, selection_.length);
    selection_.length = 0;
    setNeedsDisplay(true);
    post(NSTextDidChangeNotification);
    return true;
}

void NSTextView::endEditingSession(NSTextMovement movement, bool always) {
    if (!sessionBegun_ && !always) {
        return;
    }
    // Cleared before posting, so a change made by a handler starts a new session.
    sessionBegun_ = false;
    PropertyListDictionary info;
    info.set(NSTextMovementUserInfoKey, PropertyList(static_cast<int>(movement)));
    post(NSTextDidEndEditingNotification, info);
}

bool NSTextView::resignFirstResponder() {
    // Reached when the end is already being handled, as when the field detaches the editor;
    // agreeing at once avoids a second report.
    if (ending_) {
        return true;
    }
    const auto self = sharedAs<NSTextView>();
    if (auto delegate = this->delegate();
        delegate != nullptr && !delegate->textShouldEndEditing(*this)) {
        pendingMovement_ = NSTextMovement::Other;
        return false;
    }
    // Taken and reset together, so the key that caused this end is not reported again for a later
    // one.
    const NSTextMovement movement = pendingMovement_;
    pendingMovement_ = NSTextMovement::Other;
    ending_ = true;
    // A plain text view reports the end of a session only when one began; a field editor
    // always reports, so that its field takes the text back.
    endEditingSession(movement, fieldEditor_);
    ending_ = false;
    return true;
}

void NSTextView::keyDown(const NSEvent& event) {
    const std::string& chars = event.characters();
    const auto window = this->window();
    // For a field editor the delegate is the field being edited. It is fetched now because ending
    // the edit clears the delegate.
    const auto delegateView = std::dynamic_pointer_cast<NSView>(delegate());
    if (chars == "\t" || chars == "\x19") {
        const bool back =
            chars == "\x19" || (event.modifierFlags() & NSEventModifierFlagShift) != 0;
        if (!fieldEditor_ || window == nullptr) {
            (void)insertText("\t");
            return;
        }
        // Set before the window moves focus, because that makes the editor resign and report this
        // movement. It is reset afterwards in case no resignation used it up.
        pendingMovement_ = back ? NSTextMovement::Backtab : NSTextMovement::Tab;
        if (back) {
            window->selectKeyViewPrecedingView(delegateView);
        } else {
            window->selectKeyViewFollowingView(delegateView);
        }
        pendingMovement_ = NSTextMovement::Other;
        return;
    }
    if (chars == "\r" || chars == "\n" || chars == "\x03") {
        if (!fieldEditor_ || window == nullptr) {
            (void)insertText("\n");
            return;
        }
        pendingMovement_ = NSTextMovement::Return;
        const auto field = delegateView;
        // Ending the edit first commits the text, so the action sees the new value. If the
        // delegate refuses the end, no action is sent and the edit goes on.
        if (window->makeFirstResponder(nullptr) && field != nullptr) {
            if (auto* control = dynamic_cast<NSControl*>(field.get())) {
                (void)control->sendAction(control->action(), control->target());
            }
            // The field stays focused with its text selected, as after a Return.
            if (field->window() == window) {
                (void)window->makeFirstResponder(field);
            }
        }
        pendingMovement_ = NSTextMovement::Other;
        return;
    }
    if (chars == "\b" || chars == "\x7f") {
        (void)deleteBackward();
        return;
    }
    // Events without characters are ignored, so they do not open a session.
    if (!chars.empty()) {
        (void)insertText(chars);
    }
}

void NSTextView::drawRect(NSRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    if (drawsBackground_) {
        context->saveGraphicsState();
        context->setFillColor(NSColor::textBackgroundColor());
        context->fillRect(bounds());
        context->restoreGraphicsState();
    }
    std::string shown = text_;
    // Only the drawn copy is turned into bullets; text_ keeps the real characters for the field to
    // take back.
    if (secure_) {
        shown.clear();
        for (std::size_t i = 0, n = characterCount(text_); i < n; ++i) {
            shown += "\xE2\x80\xA2";
        }
    }
    if (!shown.empty()) {
        TextAttributes attributes;
        attributes.font = font_;
        attributes.foregroundColor = textColor_;
        // A field editor stays on one line and clips what does not fit, while a plain text view
        // wraps at words.
        attributes.paragraphStyle =
            ParagraphStyle{TextAlignment::Left,
                           fieldEditor_ ? LineBreakMode::Clipping : LineBreakMode::WordWrapping};
        context->drawAttributedStringInRect(AttributedString(shown, attributes), bounds());
    }
}

namespace {
// The parent named here is NSView, so the view's properties are not repeated in this list.
const ClassRegistrar textViewRegistrar(describeClass<NSTextView>(
    "NSTextView", "NSView",
    {
        property<NSTextView>("string", &NSTextView::string, &NSTextView::setString),
        interfaceProperty<NSTextView, NSTextDelegate>("delegate", &NSTextView::delegate,
                                                      &NSTextView::setDelegate),
        property<NSTextView>("editable", &NSTextView::isEditable, &NSTextView::setEditable,
                             "isEditable"),
        property<NSTextView>("selectable", &NSTextView::isSelectable, &NSTextView::setSelectable,
                             "isSelectable"),
        property<NSTextView>("drawsBackground", &NSTextView::drawsBackground,
                             &NSTextView::setDrawsBackground),
    }));
} // namespace

} // namespace platform
