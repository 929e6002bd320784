// Text fields with the field editor: starting an edit, what the editor reports, committing
// and ending; their cells' drawing and natural size; the secure field.
#include "platform/appkit/textfield.h"

#include "platform/appkit/bindings.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/scrollview.h"
#include "platform/appkit/window.h"
#include "platform/graphics/graphicscontext.h"

namespace platform {

// --- cells ---------------------------------------------------------------------------------

NSTextFieldCell::NSTextFieldCell() {
    // A new cell starts with an empty string as its value, so the drawing and sizing code below
    // takes the placeholder path until text is set.
    setObjectValue(ObjectValue(std::string()));
}

NSTextFieldCell::NSTextFieldCell(std::string text) {
    setStringValue(text);
}

// Makes the copy as this exact class and lets copyTextInto fill it. The secure cell overrides this
// with its own type, so a copied secure cell goes on drawing bullets.
std::shared_ptr<NSCell> NSTextFieldCell::copy() const {
    auto cell = std::make_shared<NSTextFieldCell>();
    copyTextInto(*cell);
    return cell;
}

// The part both copy() methods share: the inherited state first, then the fields this class adds.
// A new field must be added here too, or copies will come out with its default value.
void NSTextFieldCell::copyTextInto(NSTextFieldCell& into) const {
    copyInto(into);
    copyActionInto(into);
    into.textColor_ = textColor_;
    into.backgroundColor_ = backgroundColor_;
    into.drawsBackground_ = drawsBackground_;
    into.placeholder_ = placeholder_;
}

NSSize NSTextFieldCell::cellSize() const {
    // An empty cell is measured by its placeholder, so a field sized to fit has room for the hint
    // it draws.
    const std::string text = stringValue().empty() ? placeholder_ : stringValue();
    TextAttributes attributes = textAttributes();
    // With neither text nor placeholder the width is zero, but the height is still one line of the
    // font, so an empty field does not collapse.
    NSSize size = text.empty() ? NSMakeSize(0, font().defaultLineHeight())
                               : sizeWithAttributes(text, attributes);
    // Two points of padding inside, and the bezel around when there is one.
    size.width += 4;
    // The padding added here must equal the insets of titleRectForBounds. Text of 50 by 14 gives
    // 54 by 16 when plain and 58 by 20 with a bezel or border; insetting those by 2 and 1, or by 4
    // and 3, on each side leaves 50 by 14 again.
    size.height += isBezeled() || isBordered() ? 6 : 2;
    if (isBezeled() || isBordered()) {
        size.width += 4;
    }
    return size;
}

// The area for text inside the frame, used for drawing and also by attachEditor to place the
// editor, so text does not shift when an edit starts. Change the insets together with the padding
// in cellSize.
NSRect NSTextFieldCell::titleRectForBounds(NSRect bounds) const {
    return isBezeled() || isBordered() ? NSInsetRect(bounds, 4, 3) : NSInsetRect(bounds, 2, 1);
}

// Paints background and border, then hands the text to drawInteriorWithFrame. That call is
// virtual, so the secure cell replaces only the text and keeps this frame.
void NSTextFieldCell::drawWithFrame(NSRect cellFrame, NSView& controlView) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    context->saveGraphicsState();
    if (drawsBackground_ || isBezeled()) {
        // A bezel brings its own fill with the standard text background; backgroundColor_ is used
        // only for a cell without a bezel whose drawsBackground_ is set.
        context->setFillColor(isBezeled() ? NSColor::textBackgroundColor() : backgroundColor_);
        context->fillRect(cellFrame);
    }
    if (isBezeled() || isBordered()) {
        context->setStrokeColor(NSColor::grayColor());
        // A stroke straddles its path, so moving the path in by half a point keeps a one-point
        // line within the frame.
        context->strokeRect(NSInsetRect(cellFrame, 0.5, 0.5));
    }
    // Restored before the interior is drawn, so the fill and stroke colours set above do not leak
    // into the text drawing.
    context->restoreGraphicsState();
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSTextFieldCell::drawInteriorWithFrame(NSRect cellFrame, NSView&) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    std::string text = stringValue();
    TextAttributes attributes = textAttributes();
    attributes.foregroundColor = isEnabled() ? textColor_ : NSColor::disabledControlTextColor();
    // The placeholder stands in only while the value is empty, and its gray replaces the enabled
    // or disabled colour chosen above.
    if (text.empty()) {
        if (placeholder_.empty()) {
            return;
        }
        text = placeholder_;
        attributes.foregroundColor = NSColor::grayColor();
    }
    context->drawAttributedStringInRect(AttributedString(text, attributes),
                                        titleRectForBounds(cellFrame));
}

std::shared_ptr<NSCell> NSSecureTextFieldCell::copy() const {
    auto cell = std::make_shared<NSSecureTextFieldCell>();
    copyTextInto(*cell);
    return cell;
}

// Draws one bullet for each character of the value, so the text itself never reaches the graphics
// context. An empty value draws nothing.
void NSSecureTextFieldCell::drawInteriorWithFrame(NSRect cellFrame, NSView&) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    std::string bullets;
    const std::string text = stringValue();
    for (char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so bullets count
        // characters, not bytes. For "é", stored as C3 A9, C3 adds a bullet and A9 does not.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            bullets += "\xE2\x80\xA2";
        }
    }
    if (bullets.empty()) {
        return;
    }
    TextAttributes attributes = textAttributes();
    attributes.foregroundColor = textColor();
    context->drawAttributedStringInRect(AttributedString(bullets, attributes),
                                        titleRectForBounds(cellFrame));
}

// --- fields --------------------------------------------------------------------------------

NSTextField::NSTextField() {
    installStandardCell();
    cell()->setEditable(true);
    cell()->setBezeled(true);
}

NSTextField::NSTextField(NSRect frame) : NSControl(frame) {
    installStandardCell();
    cell()->setEditable(true);
    cell()->setBezeled(true);
}

NSTextField::~NSTextField() = default;

// Builds an ordinary field and switches off what the constructor turned on. sizeToFit has to come
// last, because the size depends on both the text and the absence of a bezel.
std::shared_ptr<NSTextField> NSTextField::labelWithString(const std::string& text) {
    auto label = std::make_shared<NSTextField>();
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setBordered(false);
    label->setDrawsBackground(false);
    label->setStringValue(text);
    label->sizeToFit();
    return label;
}

std::shared_ptr<NSCell> NSTextField::makeCell() const {
    return std::make_shared<NSTextFieldCell>();
}

// Null when the field has been given a cell of another kind. The accessors below rely on this
// check: getters then return a standard default and setters leave the cell alone.
std::shared_ptr<NSTextFieldCell> NSTextField::textFieldCell() const {
    return std::dynamic_pointer_cast<NSTextFieldCell>(cell());
}

// Changes the cell only. An editor already attached keeps the flag attachEditor gave it, while
// textShouldBeginEditing reads the new value the next time a session is about to begin.
void NSTextField::setEditable(bool editable) {
    cell()->setEditable(editable);
}

void NSTextField::setSelectable(bool selectable) {
    cell()->setSelectable(selectable);
}

void NSTextField::setBezeled(bool bezeled) {
    cell()->setBezeled(bezeled);
    setNeedsDisplay(true);
}

void NSTextField::setBordered(bool bordered) {
    cell()->setBordered(bordered);
    setNeedsDisplay(true);
}

bool NSTextField::drawsBackground() const {
    auto c = textFieldCell();
    return c != nullptr && c->drawsBackground();
}

void NSTextField::setDrawsBackground(bool draws) {
    if (auto c = textFieldCell()) {
        c->setDrawsBackground(draws);
    }
}

NSColor NSTextField::textColor() const {
    auto c = textFieldCell();
    return c != nullptr ? c->textColor() : NSColor::controlTextColor();
}

void NSTextField::setTextColor(const NSColor& color) {
    if (auto c = textFieldCell()) {
        c->setTextColor(color);
    }
    // During an edit the editor draws the text with a colour of its own, so it has to be told as
    // well.
    if (editor_ != nullptr) {
        editor_->setTextColor(color);
    }
    setNeedsDisplay(true);
}

NSColor NSTextField::backgroundColor() const {
    auto c = textFieldCell();
    return c != nullptr ? c->backgroundColor() : NSColor::textBackgroundColor();
}

void NSTextField::setBackgroundColor(const NSColor& color) {
    if (auto c = textFieldCell()) {
        c->setBackgroundColor(color);
    }
}

std::string NSTextField::placeholderString() const {
    auto c = textFieldCell();
    return c != nullptr ? c->placeholderString() : std::string();
}

void NSTextField::setPlaceholderString(const std::string& text) {
    if (auto c = textFieldCell()) {
        c->setPlaceholderString(text);
    }
}

ObjectValue NSTextField::objectValue() const {
    if (editor_ != nullptr) {
        // Text being typed has not reached the cell yet. A temporary cell with the same formatter
        // converts it to a value, leaving the field's own cell untouched until the edit is
        // committed.
        NSCell probe;
        probe.setFormatter(cell()->formatter());
        probe.setStringValue(editor_->string());
        return probe.objectValue();
    }
    return NSControl::objectValue();
}

void NSTextField::setObjectValue(const ObjectValue& value) {
    // The cell takes the value first, so that the editor can then be given the cell's string form
    // of it.
    NSControl::setObjectValue(value);
    if (editor_ != nullptr) {
        editor_->setString(cell()->stringValue());
    }
}

std::string NSTextField::stringValue() const {
    if (editor_ != nullptr) {
        return editor_->string();
    }
    return NSControl::stringValue();
}

// Updates the cell as well as the editor, so the new text survives even if the edit is later
// aborted.
void NSTextField::setStringValue(const std::string& text) {
    NSControl::setStringValue(text);
    if (editor_ != nullptr) {
        editor_->setString(text);
    }
}

std::shared_ptr<NSTextView> NSTextField::currentEditor() const {
    return editor_;
}

void NSTextField::validateEditing() {
    if (editor_ != nullptr) {
        // Calls the base version on purpose: the field's own setStringValue would also write the
        // text back into the editor and move its selection to the end.
        NSControl::setStringValue(editor_->string());
    }
}

// Drops the edit without committing: the cell keeps the value it had, and no end-of-editing
// notification is posted. Returns false when no edit is running.
bool NSTextField::abortEditing() {
    if (editor_ == nullptr) {
        return false;
    }
    auto editor = editor_;
    const auto window = this->window();
    // Must be set before anything is detached. While the flag is on, the editor's
    // resignFirstResponder agrees at once, without asking the delegate or reporting an end that
    // would commit the text.
    editor->setEndingEditing(true);
    detachEditor();
    editor->resetEditingSession();
    if (window != nullptr && window->firstResponder() == editor) {
        (void)window->makeFirstResponder(nullptr);
    }
    // The editor is shared by the window's fields, so the flag must be cleared, or the next
    // field's edit would end without being reported.
    editor->setEndingEditing(false);
    return true;
}

// Sets the shared editor up for this field and places it in a clip view over the cell's text area.
// Attaching the editor already in use does nothing, which keeps its text and selection.
void NSTextField::attachEditor(const std::shared_ptr<NSTextView>& editor) {
    if (editor_ == editor) {
        return;
    }
    editor_ = editor;
    const NSRect area = cell()->titleRectForBounds(bounds());
    editorClip_ = std::make_shared<NSClipView>(area);
    editor->setFrame(NSMakeRect(0, 0, area.size.width, area.size.height));
    editor->setFont(font());
    editor->setTextColor(textColor());
    editor->setFieldEditor(true);
    editor->setEditable(isEditable());
    editor->setSelectable(true);
    // Set on every attach, to true or false, because the same editor may have served a field of
    // the other kind just before.
    editor->setSecureEntry(dynamic_cast<NSSecureTextField*>(this) != nullptr);
    editor->setDrawsBackground(true);
    // A session left over from the previous field must not count for this one, or the first change
    // here would not announce that editing began.
    editor->resetEditingSession();
    // The base version reads the cell. The field's own stringValue would return the editor's text,
    // since editor_ is already set, and that may still be the previous field's.
    editor->setString(NSControl::stringValue());
    editor->selectAll();
    // From here on the editor reports to this field. The delegate also tells selectText and the
    // editor's keyDown which field is being edited.
    editor->setDelegate(sharedAs<NSTextField>());
    editorClip_->setDocumentView(editor);
    addSubview(editorClip_);
}

void NSTextField::detachEditor() {
    if (editor_ == nullptr) {
        return;
    }
    // The members are emptied before any view is touched, so a nested call returns early and
    // stringValue already reads from the cell.
    auto editor = std::move(editor_);
    auto clip = std::move(editorClip_);
    editor_.reset();
    editorClip_.reset();
    // The old state is put back at the end because callers may be in the middle of ending:
    // abortEditing has the flag on, and so has the editor when its resignFirstResponder leads here
    // through textDidEndEditing.
    const bool wasEnding = editor->isEndingEditing();
    editor->setEndingEditing(true);
    if (clip != nullptr) {
        clip->removeFromSuperview();
    }
    editor->removeFromSuperview();
    editor->setDelegate(nullptr);
    editor->setEndingEditing(wasEnding);
    setNeedsDisplay(true);
}

// Starts an edit, or selects the whole text again if this field is already being edited. Focus
// then moves to the editor, not to the field.
void NSTextField::selectText(const std::shared_ptr<Object>&) {
    const auto window = this->window();
    if (window == nullptr || !isSelectable()) {
        return;
    }
    auto editor = window->fieldEditor(true, this);
    if (editor == nullptr) {
        return;
    }
    if (editor_ != editor) {
        // The shared editor may still serve another field: that edit ends first.
        if (auto other = std::dynamic_pointer_cast<NSTextField>(editor->delegate());
            other != nullptr && other.get() != this) {
            // Has to happen before attachEditor, which overwrites the editor's text and delegate;
            // the other field would otherwise lose what was typed and still hold the editor.
            window->endEditingFor(other.get());
        }
        attachEditor(editor);
    } else {
        editor->selectAll();
    }
    (void)window->makeFirstResponder(editor);
}

// The field passes focus straight on: selectText makes the editor first responder from within this
// call.
bool NSTextField::becomeFirstResponder() {
    if (!isSelectable()) {
        return false;
    }
    selectText(nullptr);
    return true;
}

// Asked by the editor before the first change of a session. A field that is selectable but not
// editable can thus show a selection and still refuse typing.
bool NSTextField::textShouldBeginEditing(NSTextView&) {
    return isEditable() && isEnabled();
}

// Returning false makes the editor refuse to resign, so focus and the uncommitted text stay where
// they are.
bool NSTextField::textShouldEndEditing(NSTextView& textView) {
    if (auto delegate = this->delegate()) {
        return delegate->controlTextShouldEndEditing(*this, textView);
    }
    return true;
}

// The delegate hears first, then the notification center. Any name other than the first two goes
// to controlTextDidEndEditing, so a new kind of notification needs its own branch.
void NSTextField::postControlNotification(const char* name) {
    Notification note{name, sharedAs<Object>(), {}};
    if (auto delegate = this->delegate()) {
        const std::string which = name;
        if (which == NSControlTextDidBeginEditingNotification) {
            delegate->controlTextDidBeginEditing(note);
        } else if (which == NSControlTextDidChangeNotification) {
            delegate->controlTextDidChange(note);
        } else {
            delegate->controlTextDidEndEditing(note);
        }
    }
    NotificationCenter::defaultCenter().postNotification(note);
}

void NSTextField::textDidBeginEditing(const Notification&) {
    postControlNotification(NSControlTextDidBeginEditingNotification);
}

void NSTextField::textDidChange(const Notification&) {
    postControlNotification(NSControlTextDidChangeNotification);
}

// The order matters. validateEditing needs the editor still attached to copy its text into the
// cell; once it is detached, the binding and the listeners read the committed value from the cell.
void NSTextField::textDidEndEditing(const Notification&) {
    // Keeps the field alive to the end of the method, even if a handler releases the last other
    // reference.
    const auto self = sharedAs<NSTextField>();
    validateEditing();
    detachEditor();
    boundValueDidChange(*this);
    postControlNotification(NSControlTextDidEndEditingNotification);
}

void NSTextField::mouseDown(const NSEvent&) {
    // Becoming first responder (the window's part of the click) started the edit.
}

// Measures the cell, so text typed in a running edit does not count until it is committed.
void NSTextField::sizeToFit() {
    setFrameSize(cell()->cellSize());
}

std::string NSTextField::defaultAccessibilityRole() const {
    return isEditable() ? NSAccessibilityTextFieldRole : NSAccessibilityStaticTextRole;
}

std::string NSTextField::defaultAccessibilityTitle() const {
    // A label's text serves as its title. An editable field's text is its content, so its title is
    // left empty.
    return isEditable() ? std::string() : NSControl::stringValue();
}

NSSecureTextField::NSSecureTextField() {
    // Virtual calls made while the base constructor ran could not reach this class's makeCell, so
    // the cell installed there was a plain one. It is replaced here, and the new cell needs both
    // settings again.
    installStandardCell();
    cell()->setEditable(true);
    cell()->setBezeled(true);
}

NSSecureTextField::NSSecureTextField(NSRect frame) : NSTextField(frame) {
    installStandardCell();
    cell()->setEditable(true);
    cell()->setBezeled(true);
}

std::shared_ptr<NSCell> NSSecureTextField::makeCell() const {
    return std::make_shared<NSSecureTextFieldCell>();
}

namespace {
// Registration takes effect when these constants are initialised, with no explicit call. The
// second string names the parent class and should follow the C++ base.
const ClassRegistrar textFieldCellRegistrar(describeClass<NSTextFieldCell>(
    "NSTextFieldCell", "NSActionCell",
    {
        property<NSTextFieldCell>("placeholderString", &NSTextFieldCell::placeholderString,
                                  &NSTextFieldCell::setPlaceholderString),
        property<NSTextFieldCell>("drawsBackground", &NSTextFieldCell::drawsBackground,
                                  &NSTextFieldCell::setDrawsBackground),
    }));
const ClassRegistrar secureCellRegistrar(
    describeClass<NSSecureTextFieldCell>("NSSecureTextFieldCell", "NSTextFieldCell"));

// The delegate is registered through interfaceProperty because it is an object implementing
// NSTextFieldDelegate, unlike the plain values after it.
const ClassRegistrar textFieldRegistrar(describeClass<NSTextField>(
    "NSTextField", "NSControl",
    {
        interfaceProperty<NSTextField, NSTextFieldDelegate>("delegate", &NSTextField::delegate,
                                                            &NSTextField::setDelegate),
        property<NSTextField>("editable", &NSTextField::isEditable, &NSTextField::setEditable,
                              "isEditable"),
        property<NSTextField>("selectable", &NSTextField::isSelectable, &NSTextField::setSelectable,
                              "isSelectable"),
        property<NSTextField>("bezeled", &NSTextField::isBezeled, &NSTextField::setBezeled,
                              "isBezeled"),
        property<NSTextField>("bordered", &NSTextField::isBordered, &NSTextField::setBordered,
                              "isBordered"),
        property<NSTextField>("drawsBackground", &NSTextField::drawsBackground,
                              &NSTextField::setDrawsBackground),
        property<NSTextField>("placeholderString", &NSTextField::placeholderString,
                              &NSTextField::setPlaceholderString),
    },
    {
        action<NSTextField>("selectText:", &NSTextField::selectText),
    }));
const ClassRegistrar secureFieldRegistrar(describeClass<NSSecureTextField>("NSSecureTextField",
                                                                           "NSTextField"));
} // namespace

} // namespace platform
