// Windows and panels: title, content view, delegate, key window and first responder (with the
// shared field editor of text fields), event dispatch from the application (mouse presses by
// hit testing, keys through key equivalents, the default button and the first responder), the
// close box with windowShouldClose, the will-close notification, ordering in and out, frames
// with their title bar, and sheets.
#pragma once

#include "platform/appkit/responder.h"
#include "platform/appkit/view.h"
#include "platform/foundation/geometry.h"
#include "platform/foundation/notificationcenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class NSButtonCell;
class NSEvent;
class NSTextView;
class NSWindow;

using NSModalResponse = long;

using NSWindowStyleMask = std::uint64_t;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1 << 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 1 << 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 1 << 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 1 << 3;
inline constexpr NSWindowStyleMask NSWindowStyleMaskUtilityWindow = 1 << 4;
inline constexpr NSWindowStyleMask NSWindowStyleMaskDocModalWindow = 1 << 6;

// Notifications of windows; their object is the window.
inline constexpr const char* NSWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline constexpr const char* NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline constexpr const char* NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";

// What a window's delegate hears.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    // Whether the close box may close the window; true by default.
    virtual bool windowShouldClose(NSWindow& sender) {
        (void)sender;
        return true;
    }
    virtual void windowWillClose(const Notification& notification) { (void)notification; }
    virtual void windowDidBecomeKey(const Notification& notification) { (void)notification; }
    virtual void windowDidResignKey(const Notification& notification) { (void)notification; }
};

class NSWindow : public NSResponder {
public:
    NSWindow();
    // A window whose content view has the size of the rectangle, placed at its origin.
    explicit NSWindow(NSRect contentRect, NSWindowStyleMask style = NSWindowStyleMaskTitled |
                                                                    NSWindowStyleMaskClosable);
    ~NSWindow() override;

    std::string className() const override { return "NSWindow"; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    NSWindowStyleMask styleMask() const { return style_; }
    void setStyleMask(NSWindowStyleMask style);

    // The content view; a window makes an empty one. Setting it keeps the content size.
    std::shared_ptr<NSView> contentView() const;
    void setContentView(const std::shared_ptr<NSView>& view);

    // Frames in screen coordinates; the frame holds the title bar of titled windows.
    NSRect frame() const { return frame_; }
    void setFrame(NSRect frame, bool display = true);
    void setFrameOrigin(NSPoint origin);
    void setContentSize(NSSize size);
    NSRect contentRectForFrameRect(NSRect frame) const;
    NSRect frameRectForContentRect(NSRect content) const;
    static NSRect frameRectForContentRect(NSRect content, NSWindowStyleMask style);
    static NSRect contentRectForFrameRect(NSRect frame, NSWindowStyleMask style);
    // The narrowest frame that shows the whole title with the buttons of the style.
    static double minFrameWidthWithTitle(const std::string& title, NSWindowStyleMask style);
    // Height of the title bar of titled windows.
    static constexpr double TitleBarHeight = 22.0;
    NSSize minSize() const { return minSize_; }
    void setMinSize(NSSize size) { minSize_ = size; }
    // Moves the window to the middle of the screen.
    void center();

    std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSWindowDelegate>& delegate) { delegate_ = delegate; }
    // The controller that owns the window (a window controller), weak; may be null.
    std::shared_ptr<Object> windowController() const { return windowController_.lock(); }
    void setWindowController(const std::shared_ptr<Object>& controller) {
        windowController_ = controller;
    }

    // Showing. Nothing blocks: ordering in only marks the window visible.
    bool isVisible() const { return visible_; }
    void makeKeyAndOrderFront(const std::shared_ptr<Object>& sender);
    void orderFront(const std::shared_ptr<Object>& sender);
    // Hides the window (it stays alive; a key window hands key status back).
    void orderOut(const std::shared_ptr<Object>& sender);
    bool isKeyWindow() const;
    void makeKeyWindow();
    virtual bool canBecomeKeyWindow() const { return true; }
    // Closes the window: editing ends, will-close is posted (delegate first), the window is
    // ordered out and leaves the application's list.
    virtual void close();
    // What the close box does: asks the delegate's windowShouldClose, then closes; nothing when
    // the delegate refuses or the window has no close box.
    virtual void performClose(const std::shared_ptr<Object>& sender);
    // Whether the window is closed (a closed window can be shown again).
    bool isClosed() const { return closed_; }

    // First responder: the window itself when none is set.
    std::shared_ptr<NSResponder> firstResponder() const;
    // Makes the responder first responder (nullptr: the window); false when the current one
    // refuses to resign or the new one refuses to become it (the window is then first
    // responder).
    bool makeFirstResponder(const std::shared_ptr<NSResponder>& responder);
    std::shared_ptr<NSView> initialFirstResponder() const { return initialFirstResponder_.lock(); }
    void setInitialFirstResponder(const std::shared_ptr<NSView>& view) {
        initialFirstResponder_ = view;
    }
    // The window's shared field editor (made when `create` is set); nullptr otherwise.
    std::shared_ptr<NSTextView> fieldEditor(bool create, const Object* forObject);
    // Ends the editing of `object` (nullptr: any) at once, even when the field would refuse:
    // the field takes the editor's text and the window becomes first responder.
    void endEditingFor(const Object* object);
    // Moves keyboard focus along the key-view loop from the view (or from the first
    // responder's view when null); nothing when no other view takes focus.
    void selectKeyViewFollowingView(const std::shared_ptr<NSView>& view);
    void selectKeyViewPrecedingView(const std::shared_ptr<NSView>& view);
    void selectNextKeyView(const std::shared_ptr<Object>& sender);
    void selectPreviousKeyView(const std::shared_ptr<Object>& sender);

    // The default button (answers Return while the window is key); setting it gives the cell
    // the key equivalent Return.
    std::shared_ptr<NSButtonCell> defaultButtonCell() const;
    void setDefaultButtonCell(const std::shared_ptr<NSButtonCell>& cell);

    // Event dispatch (after the application's monitors): mouse presses go to the view hit,
    // which first becomes first responder when it accepts it; key presses go to the key
    // equivalents of the views, then the default button, then the first responder.
    virtual void sendEvent(const std::shared_ptr<NSEvent>& event);
    // Offers a key press to the key equivalents of the window's views; answers whether one
    // took it.
    bool performKeyEquivalent(const NSEvent& event);

    // Sheets: a sheet is attached at once and ends with endSheet, which calls the handler
    // with the code. Nothing blocks; a scripted sheet runs its script when attached.
    void beginSheet(const std::shared_ptr<NSWindow>& sheet,
                    std::function<void(NSModalResponse)> completionHandler);
    void endSheet(const std::shared_ptr<NSWindow>& sheet, NSModalResponse returnCode);
    void endSheet(const std::shared_ptr<NSWindow>& sheet);
    std::shared_ptr<NSWindow> attachedSheet() const { return attachedSheet_; }
    std::shared_ptr<NSWindow> sheetParent() const { return sheetParent_.lock(); }
    bool isSheet() const { return !sheetParent_.expired(); }

    // Draws the window (background and content view) into the current graphics context, the
    // window's content rectangle at the origin of the context.
    void display();
    // Draws the whole frame into the current context: the title bar of a titled window (with
    // its title) above the content, the frame's lower-left corner at the origin.
    void displayFrame();
    // Marks every view of the window as needing display.
    void setViewsNeedDisplay(bool flag);

private:
    friend class NSApplication;
    void becameKey();
    void resignedKey();
    void dispatchMouse(const std::shared_ptr<NSEvent>& event);
    void dispatchKey(const std::shared_ptr<NSEvent>& event);

    std::string title_;
    NSWindowStyleMask style_ = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable;
    NSRect frame_{};
    NSSize minSize_{};
    std::shared_ptr<NSView> contentView_;
    std::weak_ptr<NSWindowDelegate> delegate_;
    std::weak_ptr<Object> windowController_;
    bool visible_ = false;
    bool closed_ = false;
    std::weak_ptr<NSResponder> firstResponder_;
    std::weak_ptr<NSView> initialFirstResponder_;
    std::shared_ptr<NSTextView> fieldEditor_;
    std::weak_ptr<NSButtonCell> defaultButtonCell_;
    std::shared_ptr<NSWindow> attachedSheet_;
    std::weak_ptr<NSWindow> sheetParent_;
    std::function<void(NSModalResponse)> sheetHandler_;
};

// A window of auxiliary content (dialogs, alerts, file panels).
class NSPanel : public NSWindow {
public:
    using NSWindow::NSWindow;
    std::string className() const override { return "NSPanel"; }
    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating) { floating_ = floating; }

private:
    bool floating_ = false;
};

} // namespace platform
