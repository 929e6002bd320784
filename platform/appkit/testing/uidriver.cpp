// The UI driver's core: clicks through the application, typing through the field editor,
// Tab and Return through the window's key handling, steppers, the alert and file-panel
// recorders, modal scripts, and drawing into a recording context or a PNG file.
#include "platform/appkit/testing/uidriver.h"

#include "platform/graphics/cairocontext.h"

#include <gtest/gtest.h>

namespace platform::testing {

UiDriver::UiDriver(std::shared_ptr<NSWindow> window) : window_(std::move(window)) {
    // The earlier hooks are copied before any is replaced, so the destructor can put them back.
    savedHooks_ = headlessHooks();
    HeadlessHooks& hooks = headlessHooks();
    // The hooks hold a bare pointer to this driver, which is why they must not outlive it and why
    // the driver cannot be copied.
    hooks.runModalScript = [this](const std::shared_ptr<NSWindow>& w) { return runModalScript(w); };
    hooks.presentAlert = [this](NSAlert& alert) { return presentAlert(alert); };
    hooks.presentFilePanel = [this](NSSavePanel& panel) { return presentFilePanel(panel); };
    hooks.reportFailure = [](const std::string& message) { fail(message); };
}

UiDriver::~UiDriver() {
    // This also drops the hooks pointing at this driver. Drivers whose lifetimes overlapped would
    // have to go in reverse order, or an older set would come back too early.
    headlessHooks() = savedHooks_;
}

std::shared_ptr<NSWindow> UiDriver::window() const {
    // A window given at construction wins even while another one is key; sendKey() prefers the key
    // window instead.
    if (window_ != nullptr) {
        return window_;
    }
    return NSApplication::sharedApplication()->keyWindow();
}

void UiDriver::fail(const std::string& message) {
    // ADD_FAILURE marks the test failed but does not stop it, so callers return by themselves
    // after calling this.
    ADD_FAILURE() << message;
}

NSPoint UiDriver::centerInWindow(const NSView& view) {
    // The bounds are used, not the frame, because the conversion starts from the view's own
    // coordinates. Bounds at (0, 30) sized 100 by 40 give (50, 50) before conversion.
    const NSRect b = view.bounds();
    return view.convertPointToView(NSMakePoint(NSMidX(b), NSMidY(b)), nullptr);
}

void UiDriver::sendMouse(const std::shared_ptr<NSWindow>& window, NSPoint pointInWindow,
                         bool right) {
    if (window == nullptr) {
        fail("a click needs a window");
        return;
    }
    auto app = NSApplication::sharedApplication();
    const NSEventType down = right ? NSEventType::RightMouseDown : NSEventType::LeftMouseDown;
    const NSEventType up = right ? NSEventType::RightMouseUp : NSEventType::LeftMouseUp;
    // The release is sent once the press has been handled, at the same point and to the same
    // window.
    app->sendEvent(NSEvent::mouseEvent(down, pointInWindow, window));
    app->sendEvent(NSEvent::mouseEvent(up, pointInWindow, window));
}

void UiDriver::click(const std::shared_ptr<NSView>& view) {
    if (view == nullptr || view->window() == nullptr) {
        fail("a click on a view that is in no window");
        return;
    }
    if (view->isHiddenOrHasHiddenAncestor()) {
        fail("a click on a hidden " + view->className());
        return;
    }
    // Only a point is passed on, so hit testing decides who gets the click: a subview covering the
    // middle receives it in place of `view`.
    sendMouse(view->window(), centerInWindow(*view), false);
}

void UiDriver::clickAt(const std::shared_ptr<NSWindow>& window, NSPoint pointInWindow) {
    sendMouse(window, pointInWindow, false);
}

void UiDriver::rightClick(const std::shared_ptr<NSView>& view) {
    if (view == nullptr || view->window() == nullptr) {
        fail("a right click on a view that is in no window");
        return;
    }
    sendMouse(view->window(), centerInWindow(*view), true);
}

void UiDriver::sendKey(const std::string& characters, NSEventModifierFlags modifiers) {
    auto app = NSApplication::sharedApplication();
    // The key window comes first, so that keys reach a panel or dialog that has become key over
    // the driver's window, which is only the fallback.
    auto target = app->keyWindow();
    if (target == nullptr) {
        target = window_;
    }
    if (target == nullptr) {
        fail("a key press needs a key window");
        return;
    }
    app->sendEvent(NSEvent::keyEvent(NSEventType::KeyDown, characters, target, modifiers));
    app->sendEvent(NSEvent::keyEvent(NSEventType::KeyUp, characters, target, modifiers));
}

std::shared_ptr<NSTextView> UiDriver::editorFor(const std::shared_ptr<NSTextField>& field) {
    if (field == nullptr || field->window() == nullptr) {
        fail("typing into a field that is in no window");
        return nullptr;
    }
    // A field already being edited keeps its editor, so a second type() or paste() carries on in
    // the same editing session.
    if (field->currentEditor() == nullptr) {
        // The field gets keyboard focus, as after a click or Tab into it.
        auto window = field->window();
        // sendKey() aims at the key window, so the field's window has to be key before characters
        // are typed.
        if (!window->isKeyWindow()) {
            window->makeKeyWindow();
        }
        (void)window->makeFirstResponder(field);
    }
    auto editor = field->currentEditor();
    // The result of the focus request is ignored above because this test settles it: without an
    // editor the field did not take focus, and callers get null.
    if (editor == nullptr) {
        fail("the " + field->className() + " does not take keyboard focus");
    }
    return editor;
}

void UiDriver::type(const std::shared_ptr<NSTextField>& field, const std::string& text) {
    // The focus is set up once, before the first key. A character that moves the focus, such as a
    // tab, therefore sends the rest of the text to wherever the focus went.
    if (editorFor(field) == nullptr) {
        return;
    }
    // One key press per character (a UTF-8 sequence stays together).
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        // UTF-8 continuation bytes have the top bits 10, which the mask 0xC0 picks out. For "aé",
        // the bytes 61 C3 A9, this gives one press of one byte and one of two. The size test ends
        // a sequence cut off at the end of the text.
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
            ++length;
        }
        sendKey(text.substr(i, length), 0);
        i += length;
    }
}

void UiDriver::paste(const std::shared_ptr<NSTextField>& field, const std::string& text) {
    // The text goes straight into the editor as one insertion, with no key events.
    if (auto editor = editorFor(field)) {
        (void)editor->insertText(text);
    }
}

void UiDriver::tab() {
    sendKey("\t", 0);
}

void UiDriver::backtab() {
    // The character is the same as for tab(); only the Shift modifier tells them apart.
    sendKey("\t", NSEventModifierFlagShift);
}

void UiDriver::pressReturn() {
    sendKey("\r", 0);
}

void UiDriver::pressKey(const std::string& characters, NSEventModifierFlags modifiers) {
    sendKey(characters, modifiers);
}

void UiDriver::stepUp(const std::shared_ptr<NSStepper>& stepper) {
    if (stepper == nullptr) {
        fail("stepping a missing stepper");
        return;
    }
    // The stepper is called directly, with no mouse event, so it need not be in a window.
    stepper->stepUp();
}

void UiDriver::stepDown(const std::shared_ptr<NSStepper>& stepper) {
    if (stepper == nullptr) {
        fail("stepping a missing stepper");
        return;
    }
    stepper->stepDown();
}

void UiDriver::answerNextAlert(std::size_t buttonIndex) {
    // The index can only be checked once the alert appears and its buttons are known, which
    // presentAlert() does.
    alertAnswers_.push_back(buttonIndex);
}

NSModalResponse UiDriver::presentAlert(NSAlert& alert) {
    RecordedAlert record;
    record.messageText = alert.messageText();
    record.informativeText = alert.informativeText();
    record.buttons = alert.buttonTitles();
    record.iconName = alert.iconName();
    record.style = alert.alertStyle();
    record.sheet = alert.isShownAsSheet();
    std::size_t answer = 0;
    // Answers are used in the order queued. An unexpected alert in strict mode fails the test but
    // is still answered with button 0, so the code under test goes on.
    if (!alertAnswers_.empty()) {
        answer = alertAnswers_.front();
        alertAnswers_.pop_front();
    } else if (strictAlerts_) {
        fail("unexpected alert \"" + record.messageText + "\": \"" + record.informativeText + "\"");
    }
    // With two buttons the valid answers are 0 and 1; a queued 2 fails the test and falls back to
    // 0.
    if (answer >= record.buttons.size()) {
        fail("the alert \"" + record.messageText + "\" has no button " + std::to_string(answer));
        answer = 0;
    }
    // Stored after the correction, so the record shows the answer really given.
    record.answeredButton = answer;
    alerts_.push_back(record);
    return alert.responseForButtonAtIndex(answer);
}

void UiDriver::whenModal(const std::string& windowTitleOrClass, ModalSteps steps) {
    modalScripts_.push_back(ModalScript{windowTitleOrClass, std::move(steps)});
}

bool UiDriver::runModalScript(const std::shared_ptr<NSWindow>& window) {
    // The first match in the queue is taken, and scripts for other windows stay queued without
    // blocking it.
    for (auto it = modalScripts_.begin(); it != modalScripts_.end(); ++it) {
        if (it->match == window->title() || it->match == window->className()) {
            // The steps are moved out and the entry erased before they run, because they may queue
            // more scripts, which invalidates the iterator, or open a nested window that would
            // match this entry again.
            ModalSteps steps = std::move(it->steps);
            modalScripts_.erase(it);
            if (steps) {
                steps(*this, window);
            }
            return true;
        }
    }
    return false;
}

void UiDriver::answerNextPanel(std::vector<std::string> paths) {
    panelAnswers_.push_back(std::move(paths));
}

NSModalResponse UiDriver::presentFilePanel(NSSavePanel& panel) {
    RecordedPanel record;
    record.openPanel = panel.isOpenPanel();
    record.directory = panel.directoryURL();
    record.allowedFileTypes = panel.allowedFileTypes();
    record.nameFieldStringValue = panel.nameFieldStringValue();
    // For a panel that is no open panel the record keeps its defaults, so the check below allows a
    // single path.
    if (const auto* open = dynamic_cast<const NSOpenPanel*>(&panel)) {
        record.canChooseFiles = open->canChooseFiles();
        record.canChooseDirectories = open->canChooseDirectories();
        record.allowsMultipleSelection = open->allowsMultipleSelection();
    }
    std::vector<std::string> answer;
    if (!panelAnswers_.empty()) {
        answer = std::move(panelAnswers_.front());
        panelAnswers_.pop_front();
    }
    for (const auto& path : answer) {
        if (!panel.isAllowedPath(path)) {
            // The message is built before the list is cleared, since `path` refers into it; the
            // loop must then end for the same reason. One refused path turns the whole answer into
            // a cancel.
            fail("the panel does not let the user choose \"" + path + "\"");
            answer.clear();
            break;
        }
    }
    // Of three queued paths only the first is kept, and the test fails.
    if (answer.size() > 1 && !record.allowsMultipleSelection) {
        fail("the panel allows only one file to be chosen");
        answer.resize(1);
    }
    record.answered = answer;
    panels_.push_back(record);
    if (answer.empty()) {
        return NSModalResponseCancel;
    }
    panel.setChosenURLs(answer);
    return NSModalResponseOK;
}

std::unique_ptr<RecordingContext> UiDriver::display(const std::shared_ptr<NSWindow>& window) const {
    if (window == nullptr) {
        return nullptr;
    }
    const NSRect content = window->contentRectForFrameRect(window->frame());
    auto context = std::make_unique<RecordingContext>(content.size);
    // Drawing goes to the current context, so the scope must be in place before the window draws.
    CurrentContextScope scope(*context);
    window->display();
    return context;
}

bool UiDriver::snapshotPng(const std::shared_ptr<NSWindow>& window, const std::string& path) const {
    if (window == nullptr) {
        return false;
    }
    const NSRect frame = window->frame();
    auto context = CairoContext::create(frame.size.width, frame.size.height);
    if (context == nullptr) {
        return false;
    }
    {
        // The inner block ends the scope before the PNG is written, so the context is no longer
        // current by then.
        CurrentContextScope scope(*context);
        window->displayFrame();
    }
    return context->writePNG(path);
}

} // namespace platform::testing
