// Windows: frames, showing and closing, first responder and the field editor, event dispatch
// (mouse by hit testing, keys through key equivalents, the default button and the first
// responder), key-view movement, sheets and drawing.
#include "platform/appkit/window.h"

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/textview.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>

namespace platform {

namespace {
// The room the close, minimise and zoom buttons and the margins take in a title bar.
constexpr double TitleBarButtonsWidth = 70.0;
// Added once to the total, so it covers both sides of the title together. It also counts when the
// title is empty or the style has no buttons.
constexpr double TitleMargin = 20.0;
// center() measures against this fixed rectangle and asks no display for its size.
const NSRect ScreenFrame = NSMakeRect(0, 0, 1440, 900);

// Searches depth first, a view before its subviews, and stops at the first button that takes the
// key. A hidden view cuts off its whole subtree, so a visible button inside a hidden box does not
// answer.
bool performKeyEquivalentInTree(NSView& view, const NSEvent& event) {
    if (view.isHidden()) {
        return false;
    }
    if (auto* button = dynamic_cast<NSButton*>(&view);
        button != nullptr && button->performKeyEquivalent(event)) {
        return true;
    }
    // The loop walks a copy that shares ownership of the subviews: a button's action may add or
    // remove views while this search is still on the stack.
    for (const auto& subview : std::vector<std::shared_ptr<NSView>>(view.subviews())) {
        if (performKeyEquivalentInTree(*subview, event)) {
            return true;
        }
    }
    return false;
}

// Hidden views are marked too, and a false flag clears the marks of the whole tree.
void markTree(NSView& view, bool flag) {
    view.setNeedsDisplay(flag);
    for (const auto& subview : view.subviews()) {
        markTree(*subview, flag);
    }
}
} // namespace

NSWindow::NSWindow() : NSWindow(NSMakeRect(0, 0, 400, 300)) {}

// The rectangle describes the content, and the frame grows from it: 400 by 300 with a title bar
// gives a frame of 400 by 322 at the same origin, with a content view of 400 by 300 at (0, 0).
NSWindow::NSWindow(NSRect contentRect, NSWindowStyleMask style)
    : style_(style), frame_(frameRectForContentRect(contentRect, style)),
      contentView_(std::make_shared<NSView>(
          NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height))) {}

NSWindow::~NSWindow() = default;

void NSWindow::setStyleMask(NSWindowStyleMask style) {
    // The content rectangle must be taken while style_ still holds the old mask. A titled frame
    // 322 high then becomes 300 high when made borderless, and the content view needs no resizing.
    const NSRect content = contentRectForFrameRect(frame_);
    style_ = style;
    frame_ = frameRectForContentRect(content);
}

std::shared_ptr<NSView> NSWindow::contentView() const {
    // The content view learns its window on first use (a constructor cannot hand it over).
    if (contentView_ != nullptr && contentView_->window_.expired()) {
        // The lock yields null when no shared_ptr owns the window yet. The link then stays unset
        // and the next call tries again. The cast is needed because a const method only gets a
        // pointer to const.
        if (auto self = std::const_pointer_cast<NSResponder>(weak_from_this().lock())) {
            contentView_->window_ = std::static_pointer_cast<NSWindow>(self);
        }
    }
    return contentView_;
}

void NSWindow::setContentView(const std::shared_ptr<NSView>& view) {
    // A null view is ignored rather than clearing the content, which lets orderFront use
    // contentView_ without a check.
    if (view == nullptr || view == contentView_) {
        return;
    }
    if (contentView_ != nullptr) {
        // Editing ends while the old tree is still in the window, so the edited field takes its
        // text before it is detached.
        endEditingFor(nullptr);
        contentView_->setWindowOfContentView(nullptr);
    }
    if (view->superview() != nullptr) {
        view->removeFromSuperview();
    }
    contentView_ = view;
    const NSRect content = contentRectForFrameRect(frame_);
    // The new view is fitted to the window and loses the frame it had: in a titled window with a
    // frame of 400 by 322 it becomes 400 by 300 at (0, 0).
    contentView_->setFrame(NSMakeRect(0, 0, content.size.width, content.size.height));
    contentView_->setWindowOfContentView(sharedAs<NSWindow>());
}

NSRect NSWindow::frameRectForContentRect(NSRect content, NSWindowStyleMask style) {
    if ((style & NSWindowStyleMaskTitled) != 0) {
        // Only the height changes. The origin is the lower-left corner and the bar sits on top, so
        // the content stays where it is on screen.
        content.size.height += TitleBarHeight;
    }
    return content;
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame, NSWindowStyleMask style) {
    if ((style & NSWindowStyleMaskTitled) != 0) {
        // Clamped so that a frame lower than the bar gives an empty content rectangle: a height of
        // 10 becomes 0, not -12. Converting back then gives 22, so the two conversions are inverse
        // only from 22 upwards.
        frame.size.height = std::max(0.0, frame.size.height - TitleBarHeight);
    }
    return frame;
}

NSRect NSWindow::frameRectForContentRect(NSRect content) const {
    return frameRectForContentRect(content, style_);
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame) const {
    return contentRectForFrameRect(frame, style_);
}

double NSWindow::minFrameWidthWithTitle(const std::string& title, NSWindowStyleMask style) {
    TextAttributes attributes;
    // This is the font displayFrame draws the title with, so the measured width matches the drawn
    // one. An empty title needs 90 in a titled style and 20 without a title bar.
    attributes.font = NSFont::systemFontOfSize(0);
    const double titleWidth = title.empty() ? 0 : sizeWithAttributes(title, attributes).width;
    const double buttons = (style & NSWindowStyleMaskTitled) != 0 ? TitleBarButtonsWidth : 0;
    return titleWidth + buttons + TitleMargin;
}

void NSWindow::setFrame(NSRect frame, bool display) {
    frame_ = frame;
    const NSRect content = contentRectForFrameRect(frame_);
    if (contentView_ != nullptr) {
        contentView_->setFrame(NSMakeRect(0, 0, content.size.width, content.size.height));
    }
    if (display) {
        setViewsNeedDisplay(true);
    }
}

void NSWindow::setFrameOrigin(NSPoint origin) {
    // A move leaves the size alone, so the content view keeps its frame and no view is marked for
    // display.
    frame_.origin = origin;
}

void NSWindow::setContentSize(NSSize size) {
    NSRect content = contentRectForFrameRect(frame_);
    // The content keeps its origin, so the window grows up and to the right. A size of 500 by 200
    // gives a titled frame of 500 by 222.
    content.size = size;
    setFrame(frameRectForContentRect(content), true);
}

void NSWindow::center() {
    frame_.origin.x = NSMidX(ScreenFrame) - frame_.size.width / 2;
    // The extra sixth of the screen height, 150, lifts the window above the middle. A frame of 400
    // by 322 lands at x = 720 - 200 = 520 and y = 450 - 161 + 150 = 439.
    frame_.origin.y = NSMidY(ScreenFrame) - frame_.size.height / 2 + ScreenFrame.size.height / 6;
}

void NSWindow::makeKeyAndOrderFront(const std::shared_ptr<Object>& sender) {
    // Ordering in comes first: it clears the closed state, links the views to the window and tells
    // the application about the window before key status is requested.
    orderFront(sender);
    makeKeyWindow();
}

void NSWindow::orderFront(const std::shared_ptr<Object>&) {
    const auto self = sharedAs<NSWindow>();
    closed_ = false;
    // Repeated at each showing because the constructor could not set the link. It comes before the
    // initial first responder is chosen, so that views can reach their window when they take
    // focus.
    contentView_->setWindowOfContentView(self);
    const bool wasVisible = visible_;
    visible_ = true;
    NSApplication::sharedApplication()->windowDidOrderIn(self);
    if (!wasVisible) {
        // The initial responder is used only when a hidden window appears with no focus set.
        // Ordering out does not clear focus, so a window shown again keeps the responder it had,
        // and raising a visible one moves nothing.
        if (firstResponder_.expired()) {
            if (auto initial = initialFirstResponder()) {
                (void)makeFirstResponder(initial);
            }
        }
    }
}

void NSWindow::orderOut(const std::shared_ptr<Object>&) {
    if (!visible_) {
        return;
    }
    // Holds a reference so that the window outlives this call even if the application lets go of
    // it.
    const auto self = sharedAs<NSWindow>();
    visible_ = false;
    NSApplication::sharedApplication()->windowDidOrderOut(*this);
}

bool NSWindow::isKeyWindow() const {
    // Key status is not stored in the window. The application holds the one key window, so two
    // windows can never both answer true.
    return NSApplication::sharedApplication()->keyWindow().get() == this;
}

void NSWindow::makeKeyWindow() {
    if (!canBecomeKeyWindow()) {
        return;
    }
    NSApplication::sharedApplication()->setKeyWindow(sharedAs<NSWindow>());
}

// The delegate hears of the change before the observers do, with the same notification. The views
// are marked last, after the listeners have made their changes.
void NSWindow::becameKey() {
    const auto self = sharedAs<NSWindow>();
    Notification note{NSWindowDidBecomeKeyNotification, self, {}};
    if (auto d = delegate()) {
        d->windowDidBecomeKey(note);
    }
    NotificationCenter::defaultCenter().postNotification(note);
    setViewsNeedDisplay(true);
}

// Mirrors becameKey. The first responder is left alone, so focus within the window is still there
// when it becomes key again.
void NSWindow::resignedKey() {
    const auto self = sharedAs<NSWindow>();
    Notification note{NSWindowDidResignKeyNotification, self, {}};
    if (auto d = delegate()) {
        d->windowDidResignKey(note);
    }
    NotificationCenter::defaultCenter().postNotification(note);
    setViewsNeedDisplay(true);
}

void NSWindow::close() {
    if (closed_) {
        return;
    }
    // The delegate, the observers or the application may drop their references during the close;
    // this one keeps the window alive to the end.
    const auto self = sharedAs<NSWindow>();
    // The edit in progress ends first, so that its field has its text before the window goes.
    if (!makeFirstResponder(nullptr)) {
        // Reached when the current responder refuses to resign. The edit is then ended by force,
        // and the refusal does not stop the close.
        endEditingFor(nullptr);
    }
    Notification note{NSWindowWillCloseNotification, self, {}};
    if (auto d = delegate()) {
        d->windowWillClose(note);
    }
    NotificationCenter::defaultCenter().postNotification(note);
    if (attachedSheet_ != nullptr) {
        attachedSheet_->close();
    }
    closed_ = true;
    if (auto app = NSApplication::sharedApplication()) {
        // A window that is already hidden skips the order-out step but still reports its closing,
        // so the application hears of it either way.
        if (visible_) {
            visible_ = false;
            app->windowDidOrderOut(*this);
        }
        app->windowDidClose(*this);
    }
}

void NSWindow::performClose(const std::shared_ptr<Object>&) {
    if ((style_ & NSWindowStyleMaskClosable) == 0) {
        return;
    }
    const auto self = sharedAs<NSWindow>();
    // Only this path asks the delegate; a direct call of close() goes ahead without the question.
    if (auto d = delegate(); d != nullptr && !d->windowShouldClose(*this)) {
        return;
    }
    close();
}

std::shared_ptr<NSResponder> NSWindow::firstResponder() const {
    if (auto responder = firstResponder_.lock()) {
        return responder;
    }
    return std::const_pointer_cast<NSResponder>(weak_from_this().lock());
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSResponder>& responder) {
    const auto self = sharedAs<NSWindow>();
    // The window as first responder is stored as an empty pointer. Passing the window itself
    // therefore equals passing null, and it is never asked to resign or become first responder
    // here.
    const std::shared_ptr<NSResponder> target =
        responder != nullptr && responder.get() != this ? responder : nullptr;
    const auto current = firstResponder_.lock();
    // Choosing the current responder again succeeds without any resign or become call. Code that
    // wants to restart an edit must clear the focus first, as the key-view methods do.
    if (current == target) {
        return true;
    }
    if (current != nullptr && !current->resignFirstResponder()) {
        return false;
    }
    // Resigning may already have moved focus (a field taking its text back); the new
    // responder still gets its turn.
    firstResponder_ = target;
    if (target != nullptr && !target->becomeFirstResponder()) {
        // Becoming first responder may itself move focus, so the slot is cleared only while the
        // refusing responder still holds it. A newer choice is left in place.
        if (firstResponder_.lock() == target) {
            firstResponder_.reset();
        }
        return false;
    }
    setViewsNeedDisplay(true);
    return true;
}

// One editor serves the whole window, so the object asking for it is ignored. It is made on the
// first call with create set; until then a call without it returns null.
std::shared_ptr<NSTextView> NSWindow::fieldEditor(bool create, const Object*) {
    if (fieldEditor_ == nullptr && create) {
        fieldEditor_ = std::make_shared<NSTextView>();
        fieldEditor_->setFieldEditor(true);
    }
    return fieldEditor_;
}

void NSWindow::endEditingFor(const Object* object) {
    // Ending an edit can change focus and lead back here. The flag set below makes such a nested
    // call return at once, so the session ends only once.
    if (fieldEditor_ == nullptr || fieldEditor_->isEndingEditing()) {
        return;
    }
    const auto editor = fieldEditor_;
    // The field being edited is the editor's delegate. With no text field there, no edit is in
    // progress and nothing needs ending.
    const auto field = std::dynamic_pointer_cast<NSTextField>(editor->delegate());
    if (field == nullptr || (object != nullptr && object != field.get())) {
        return;
    }
    const auto self = sharedAs<NSWindow>();
    editor->setEndingEditing(true);
    // Forced: the field takes the editor's text whether or not it would let editing end.
    editor->endEditingSession(NSTextMovement::Other, true);
    editor->setEndingEditing(false);
    // The field may have moved focus while the session ended; focus falls back to the window only
    // if the editor still has it.
    if (firstResponder_.lock() == editor) {
        firstResponder_.reset();
    }
    setViewsNeedDisplay(true);
}

void NSWindow::selectKeyViewFollowingView(const std::shared_ptr<NSView>& view) {
    std::shared_ptr<NSView> from = view;
    if (from == nullptr) {
        // A first responder that is not a view counts as no starting point, and the search then
        // falls through to the initial first responder.
        from = std::dynamic_pointer_cast<NSView>(firstResponder_.lock());
    }
    std::shared_ptr<NSView> next = from != nullptr ? from->nextValidKeyView() : nullptr;
    if (next == nullptr && from != nullptr && from->canBecomeKeyView()) {
        next = from; // the loop holds only this view: it is selected again
    }
    if (next == nullptr) {
        if (auto initial = initialFirstResponder();
            initial != nullptr && initial->canBecomeKeyView()) {
            next = initial;
        }
    }
    if (next == nullptr) {
        (void)makeFirstResponder(nullptr);
        return;
    }
    // makeFirstResponder does nothing for the responder already in place, hence the clearing
    // first. The comparison with from covers a starting view whose focus is held by another
    // responder, such as the field editor.
    if (next == firstResponder_.lock() || next == from) {
        // Selecting the same field again ends its edit and starts a new one.
        (void)makeFirstResponder(nullptr);
    }
    (void)makeFirstResponder(next);
}

void NSWindow::selectKeyViewPrecedingView(const std::shared_ptr<NSView>& view) {
    std::shared_ptr<NSView> from = view;
    if (from == nullptr) {
        from = std::dynamic_pointer_cast<NSView>(firstResponder_.lock());
    }
    std::shared_ptr<NSView> previous = from != nullptr ? from->previousValidKeyView() : nullptr;
    if (previous == nullptr && from != nullptr && from->canBecomeKeyView()) {
        previous = from;
    }
    // There is no fallback to the initial first responder here, unlike in the forward direction:
    // with no view to go back to, focus goes to the window.
    if (previous == nullptr) {
        (void)makeFirstResponder(nullptr);
        return;
    }
    if (previous == from) {
        (void)makeFirstResponder(nullptr);
    }
    (void)makeFirstResponder(previous);
}

void NSWindow::selectNextKeyView(const std::shared_ptr<Object>&) {
    selectKeyViewFollowingView(nullptr);
}

void NSWindow::selectPreviousKeyView(const std::shared_ptr<Object>&) {
    selectKeyViewPrecedingView(nullptr);
}

void NSWindow::sendEvent(const std::shared_ptr<NSEvent>& event) {
    if (event == nullptr) {
        return;
    }
    // Handlers may close the window or release it, so a reference is held until the dispatch
    // returns. Types other than the three below are dropped.
    const auto self = sharedAs<NSWindow>();
    switch (event->type()) {
    case NSEventType::LeftMouseDown:
    case NSEventType::RightMouseDown:
        dispatchMouse(event);
        break;
    case NSEventType::KeyDown:
        dispatchKey(event);
        break;
    default:
        break;
    }
}

void NSWindow::dispatchMouse(const std::shared_ptr<NSEvent>& event) {
    if (contentView_ == nullptr) {
        return;
    }
    // The point is passed on unconverted, since the content view sits at (0, 0) of the window.
    auto hit = contentView_->hitTest(event->locationInWindow());
    if (hit == nullptr) {
        return;
    }
    // Only a press that hits a view makes the window key; one that hits nothing has no effect at
    // all.
    if (!isKeyWindow()) {
        makeKeyWindow();
    }
    // A right press may make the window key but leaves the first responder as it is, so it does
    // not end an edit.
    if (event->type() == NSEventType::RightMouseDown) {
        hit->rightMouseDown(*event);
        return;
    }
    if (hit->acceptsFirstResponder() && firstResponder_.lock() != hit) {
        // A view that takes focus gets it with the press (a field starts editing); the press
        // still reaches the view when it refuses.
        (void)makeFirstResponder(hit);
    }
    hit->mouseDown(*event);
}

void NSWindow::dispatchKey(const std::shared_ptr<NSEvent>& event) {
    // Key equivalents come first: the default button answers Return while a field is being
    // edited, and the edit goes on. A plain character is typed into the text being edited
    // rather than taken as a key equivalent (unless Command is held).
    auto responder = firstResponder_.lock();
    const std::string& chars = event->characters();
    // With a text view in focus, "a" counts as typing, while Return (0x0d), Delete (0x7f) and
    // Command with "a" do not and are offered as key equivalents first. The cast to unsigned char
    // matters for UTF-8: the lead byte 0xC3 of an accented letter would be negative as a signed
    // char and fail the test.
    const bool typing = dynamic_cast<NSTextView*>(responder.get()) != nullptr &&
                        (event->modifierFlags() & NSEventModifierFlagCommand) == 0 &&
                        !chars.empty() && static_cast<unsigned char>(chars[0]) >= 0x20 &&
                        chars[0] != 0x7f;
    if (!typing && performKeyEquivalent(*event)) {
        return;
    }
    // With no view in focus, Tab and backward Tab still move it, so the keyboard can enter the
    // window. Other keys are dropped.
    if (responder == nullptr) {
        if (chars == "\t") {
            selectKeyViewFollowingView(nullptr);
        } else if (chars == "\x19") {
            selectKeyViewPrecedingView(nullptr);
        }
        return;
    }
    // A text view gets its Tab through keyDown below and decides itself what it means. For other
    // responders the window moves the focus.
    if (dynamic_cast<NSTextView*>(responder.get()) == nullptr &&
        (chars == "\t" || chars == "\x19")) {
        // Shift-Tab can arrive as "\x19" or as "\t" with the Shift flag; both go backwards.
        if (chars == "\t" && (event->modifierFlags() & NSEventModifierFlagShift) == 0) {
            selectKeyViewFollowingView(nullptr);
        } else {
            selectKeyViewPrecedingView(nullptr);
        }
        return;
    }
    responder->keyDown(*event);
}

bool NSWindow::performKeyEquivalent(const NSEvent& event) {
    if (contentView_ != nullptr && performKeyEquivalentInTree(*contentView_, event)) {
        return true;
    }
    if (auto cell = defaultButtonCell(); cell != nullptr && event.characters() == "\r") {
        // The cell is only held weakly and its button may have changed since it was set, so it
        // must still be in this window, enabled and visible. When a test fails the answer is
        // false, and dispatchKey hands Return to the first responder.
        if (auto button = std::dynamic_pointer_cast<NSButton>(cell->controlView());
            button != nullptr && button->window().get() == this && button->isEnabled() &&
            !button->isHiddenOrHasHiddenAncestor()) {
            button->performClick(button);
            return true;
        }
    }
    return false;
}

std::shared_ptr<NSButtonCell> NSWindow::defaultButtonCell() const {
    // The window does not keep the button alive; once its cell is gone there is simply no default
    // button.
    auto cell = defaultButtonCell_.lock();
    // A cell that no longer answers Return is no longer the default button.
    return cell != nullptr && cell->keyEquivalent() == "\r" ? cell : nullptr;
}

void NSWindow::setDefaultButtonCell(const std::shared_ptr<NSButtonCell>& cell) {
    // The old cell gives up Return so that two buttons do not compete for it. Asking through
    // defaultButtonCell() spares a cell whose key equivalent was changed meanwhile: one now set to
    // "x" keeps it.
    if (auto old = defaultButtonCell(); old != nullptr && old != cell) {
        old->setKeyEquivalent("");
    }
    defaultButtonCell_ = cell;
    if (cell != nullptr) {
        cell->setKeyEquivalent("\r");
    }
}

void NSWindow::beginSheet(const std::shared_ptr<NSWindow>& sheet,
                          std::function<void(NSModalResponse)> completionHandler) {
    if (sheet == nullptr) {
        return;
    }
    const auto self = sharedAs<NSWindow>();
    attachedSheet_ = sheet;
    // Both links and the handler are in place before the sheet is shown, so code that runs during
    // the showing already sees it as a sheet and can end it.
    sheet->sheetParent_ = self;
    sheet->sheetHandler_ = std::move(completionHandler);
    sheet->makeKeyAndOrderFront(nullptr);
    auto& hooks = headlessHooks();
    // Without a script hook the sheet stays attached after this call, until someone calls
    // endSheet.
    if (!hooks.runModalScript) {
        return;
    }
    bool ran = false;
    bool threw = false;
    try {
        ran = hooks.runModalScript(sheet);
    } catch (...) {
        reportHeadlessFailure("the script of the sheet \"" + sheet->title() + "\" threw");
        threw = true;
    }
    // A script that ended the sheet has already cleared attachedSheet_, so nothing is left to do.
    // One that ran but left it open is reported, and one that threw was reported above; both have
    // the sheet ended here so that the handler still gets a code. When no script ran, the sheet
    // stays open.
    if ((ran || threw) && attachedSheet_ == sheet) {
        if (!threw) {
            reportHeadlessFailure("the script of the sheet \"" + sheet->title() +
                                  "\" ended without ending the sheet");
        }
        endSheet(sheet, NSModalResponseUnscripted);
    }
}

void NSWindow::endSheet(const std::shared_ptr<NSWindow>& sheet, NSModalResponse returnCode) {
    // Ending a sheet that is no longer attached does nothing, so a second call cannot run the
    // handler again.
    if (sheet == nullptr || attachedSheet_ != sheet) {
        return;
    }
    const auto self = sharedAs<NSWindow>();
    auto handler = std::move(sheet->sheetHandler_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    sheet->sheetHandler_ = nullptr;
    attachedSheet_.reset();
    sheet->sheetParent_.reset();
    // The sheet is ordered out, not closed: no will-close notification is sent, and the same
    // window can be attached again later.
    sheet->orderOut(nullptr);
    if (visible_) {
        makeKeyWindow();
    }
    // The handler runs last, when the links are cleared and key status has been requested for a
    // visible parent, so it can begin another sheet on this window straight away.
    if (handler) {
        handler(returnCode);
    }
}

void NSWindow::endSheet(const std::shared_ptr<NSWindow>& sheet) {
    endSheet(sheet, NSModalResponseStop);
}

void NSWindow::display() {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr || contentView_ == nullptr) {
        return;
    }
    // Saving and restoring keeps the background colour from leaking into the drawing of the views.
    context->saveGraphicsState();
    context->setFillColor(NSColor::windowBackgroundColor());
    context->fillRect(contentView_->frame());
    context->restoreGraphicsState();
    contentView_->displayInContext(*context);
}

void NSWindow::displayFrame() {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    const NSRect content = contentRectForFrameRect(frame_);
    if ((style_ & NSWindowStyleMaskTitled) != 0) {
        // The bar starts where the content ends: for a titled frame of 400 by 322 it covers y from
        // 300 to 322.
        const NSRect bar = NSMakeRect(0, content.size.height, frame_.size.width, TitleBarHeight);
        context->saveGraphicsState();
        context->setFillColor(NSColor::colorWithWhite(isKeyWindow() ? 0.85 : 0.93));
        context->fillRect(bar);
        context->setStrokeColor(NSColor::grayColor());
        // The half-unit inset keeps a line one unit wide wholly inside the frame instead of
        // straddling its edge.
        context->strokeRect(NSMakeRect(0.5, 0.5, frame_.size.width - 1, frame_.size.height - 1));
        if ((style_ & NSWindowStyleMaskClosable) != 0) {
            context->setFillColor(NSColor::colorWithSRGB(0.93, 0.33, 0.31));
            // The circle is 12 high in a bar of 22, so an offset of (22 - 12) / 2 = 5 centres it
            // vertically.
            context->fillPath(
                BezierPath::pathWithOvalInRect(NSMakeRect(8, content.size.height + 5, 12, 12)));
        }
        if (!title_.empty()) {
            TextAttributes attributes;
            attributes.font = NSFont::systemFontOfSize(0);
            attributes.paragraphStyle =
                ParagraphStyle{TextAlignment::Center, LineBreakMode::Clipping};
            const double lineHeight = attributes.font->defaultLineHeight();
            // The title is centred over the full frame width, buttons included, and clipped when
            // too long. A line height of 16 would put it (22 - 16) / 2 = 3 above the bar's lower
            // edge.
            context->drawAttributedStringInRect(
                AttributedString(title_, attributes),
                NSMakeRect(0, content.size.height + (TitleBarHeight - lineHeight) / 2,
                           frame_.size.width, lineHeight));
        }
        context->restoreGraphicsState();
    }
    display();
}

void NSWindow::setViewsNeedDisplay(bool flag) {
    if (contentView_ != nullptr) {
        markTree(*contentView_, flag);
    }
}

namespace {
// A static object, so the class is described during static initialisation. Setting "frame" through
// its property resizes the content view but, passing false, does not mark the views for display.
const ClassRegistrar windowRegistrar(describeClass<NSWindow>(
    "NSWindow", "NSResponder",
    {
        property<NSWindow>("title", &NSWindow::title, &NSWindow::setTitle),
        interfaceProperty<NSWindow, NSWindowDelegate>("delegate", &NSWindow::delegate,
                                                      &NSWindow::setDelegate),
        property<NSWindow>("frame", &NSWindow::frame,
                           [](NSWindow& w, NSRect frame) { w.setFrame(frame, false); }),
        property<NSWindow>("contentView", &NSWindow::contentView, &NSWindow::setContentView),
        property<NSWindow>("initialFirstResponder", &NSWindow::initialFirstResponder,
                           &NSWindow::setInitialFirstResponder),
        property<NSWindow>("minSize", &NSWindow::minSize, &NSWindow::setMinSize),
        property<NSWindow>(
            "styleMask", [](const NSWindow& w) { return static_cast<std::int64_t>(w.styleMask()); },
            [](NSWindow& w, std::int64_t style) {
                w.setStyleMask(static_cast<NSWindowStyleMask>(style));
            }),
        readOnlyProperty<NSWindow>("visible", &NSWindow::isVisible),
        readOnlyProperty<NSWindow>("keyWindow", &NSWindow::isKeyWindow),
    },
    {
        action<NSWindow>("performClose:", &NSWindow::performClose),
        action<NSWindow>("orderOut:", &NSWindow::orderOut),
        action<NSWindow>("orderFront:", &NSWindow::orderFront),
        action<NSWindow>("makeKeyAndOrderFront:", &NSWindow::makeKeyAndOrderFront),
        action<NSWindow>("selectNextKeyView:", &NSWindow::selectNextKeyView),
        action<NSWindow>("selectPreviousKeyView:", &NSWindow::selectPreviousKeyView),
    }));
// Adds no properties or actions of its own and names NSWindow as its parent. Statics in one source
// file are built in order, so the parent is described first.
const ClassRegistrar panelRegistrar(describeClass<NSPanel>("NSPanel", "NSWindow"));
} // namespace

} // namespace platform
