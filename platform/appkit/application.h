// The application object: the shared instance, its delegate's launch and termination calls,
// run with the main nib (loaded through the nib loader's hook) and the launch parameters,
// termination after the last window closes, nested modal runs with their stop codes, the
// local event monitors that see every event before the windows, and a reset for tests.
#pragma once

#include "platform/appkit/headless.h"
#include "platform/appkit/responder.h"
#include "platform/foundation/notificationcenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NSApplication;
class NSEvent;
class NSWindow;

// Modal responses.
inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSModalResponseCancel = 0;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;
inline constexpr NSModalResponse NSModalResponseContinue = -1002;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;
inline constexpr NSModalResponse NSFileHandlingPanelOKButton = NSModalResponseOK;
inline constexpr NSModalResponse NSFileHandlingPanelCancelButton = NSModalResponseCancel;
// The answers of the older alert form (default, alternate and other button).
inline constexpr NSModalResponse NSAlertDefaultReturn = 1;
inline constexpr NSModalResponse NSAlertAlternateReturn = 0;
inline constexpr NSModalResponse NSAlertOtherReturn = -1;

enum class NSApplicationTerminateReply { Cancel = 0, Now = 1, Later = 2 };

// Notifications of the application; their object is the application.
inline constexpr const char* NSApplicationWillFinishLaunchingNotification =
    "NSApplicationWillFinishLaunchingNotification";
inline constexpr const char* NSApplicationDidFinishLaunchingNotification =
    "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* NSApplicationWillTerminateNotification =
    "NSApplicationWillTerminateNotification";

// What the application's delegate hears.
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(const Notification& notification) {
        (void)notification;
    }
    virtual void applicationDidFinishLaunching(const Notification& notification) {
        (void)notification;
    }
    // Whether closing the last window ends the application; false by default.
    virtual bool applicationShouldTerminateAfterLastWindowClosed(NSApplication& sender) {
        (void)sender;
        return false;
    }
    virtual NSApplicationTerminateReply applicationShouldTerminate(NSApplication& sender) {
        (void)sender;
        return NSApplicationTerminateReply::Now;
    }
    virtual void applicationWillTerminate(const Notification& notification) { (void)notification; }
};

class NSApplication : public NSResponder {
public:
    // The one application object of the process.
    static std::shared_ptr<NSApplication> sharedApplication();
    std::string className() const override { return "NSApplication"; }

    std::shared_ptr<NSApplicationDelegate> delegate() const { return delegate_.lock(); }
    // The delegate is held weakly (whoever made it keeps it alive).
    void setDelegate(const std::shared_ptr<NSApplicationDelegate>& delegate);

    // The launch parameters: the program's arguments after its name, and those of the form
    // "-name value" by name (the way the system hands an application the queue it opens).
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setArguments(std::vector<std::string> arguments);
    const PropertyListDictionary& launchParameters() const { return launchParameters_; }
    // The text of one launch parameter; nothing when it was not given.
    std::optional<std::string> launchParameter(const std::string& name) const;

    // Loads a nib with the application as its owner; installed by the nib loader. Answers
    // false (and has said why) when the nib cannot be loaded.
    using MainNibLoader = std::function<bool(const std::string& nibName, NSApplication& owner)>;
    static void setMainNibLoader(MainNibLoader loader);
    // The main nib's name, set by the program before NSApplicationMain (empty: none).
    std::string mainNibName() const;
    void setMainNibName(std::string name) { mainNibName_ = std::move(name); }

    // Finishes launching (will-finish, loads nothing, did-finish) and runs the main queue's
    // pending work; never blocks. Calling it again while running changes nothing.
    void finishLaunching();
    void run();
    bool isRunning() const { return running_; }
    bool isTerminated() const { return terminated_; }
    // Asks the delegate, posts will-terminate and ends the run (the process goes on: tests
    // read the state).
    void terminate(const std::shared_ptr<Object>& sender);

    // Windows: every window shown and not closed, in the order shown; the key window.
    std::vector<std::shared_ptr<NSWindow>> windows() const;
    std::shared_ptr<NSWindow> keyWindow() const { return keyWindow_.lock(); }
    std::shared_ptr<NSWindow> mainWindow() const { return keyWindow(); }

    // Modal runs: the window becomes key and its scripted steps run; the answer is the code
    // of the stop (stopModalWithCode, NSModalResponseStop, NSModalResponseAbort) or
    // NSModalResponseUnscripted when the steps ended without a stop (a failure is reported).
    NSModalResponse runModalForWindow(const std::shared_ptr<NSWindow>& window);
    void stopModal();
    void stopModalWithCode(NSModalResponse code);
    void abortModal();
    // The window of the innermost modal run; nullptr when none.
    std::shared_ptr<NSWindow> modalWindow() const;
    std::size_t modalDepth() const { return modalSessions_.size(); }

    // Dispatches an event: the local monitors for its type in the order they were added (one
    // may swallow it), then its window.
    void sendEvent(const std::shared_ptr<NSEvent>& event);

    // The reset between tests: closes every window, ends modal runs, forgets the delegate,
    // the key window, the arguments and the main nib name; keeps the monitors that
    // once-per-class hooks installed (and drops the others).
    void resetForTesting();

    // Book-keeping called by windows.
    void windowDidOrderIn(const std::shared_ptr<NSWindow>& window);
    void windowDidOrderOut(NSWindow& window);
    void windowDidClose(NSWindow& window);
    void setKeyWindow(const std::shared_ptr<NSWindow>& window);

private:
    friend class NSEvent;
    struct Monitor {
        std::shared_ptr<Object> token;
        std::uint64_t mask;
        std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)> handler;
        bool permanent;
    };
    struct ModalSession {
        std::shared_ptr<NSWindow> window;
        bool stopped = false;
        NSModalResponse code = NSModalResponseStop;
    };

    NSApplication() = default;
    void endModalSession(NSModalResponse code);

    std::weak_ptr<NSApplicationDelegate> delegate_;
    std::vector<std::string> arguments_;
    PropertyListDictionary launchParameters_;
    std::string mainNibName_;
    bool running_ = false;
    bool terminated_ = false;
    std::vector<std::shared_ptr<NSWindow>> windows_;
    std::weak_ptr<NSWindow> keyWindow_;
    std::vector<Monitor> monitors_;
    std::vector<ModalSession> modalSessions_;
};

// The shared application (the platform's NSApp).
std::shared_ptr<NSApplication> NSApp();

// The program entry of an application: sets the launch parameters from argv, makes the shared
// application, loads the main nib and runs; answers 0, or 1 when the main nib cannot be loaded.
int NSApplicationMain(int argc, const char* const* argv);

} // namespace platform
