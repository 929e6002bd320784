// The application object: launching and termination, the window list and key window, nested
// modal runs driven by their scripts, event dispatch through the local monitors, and the
// reset between tests.
#include "platform/appkit/application.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/loghook.h"

#include <algorithm>

namespace platform {

namespace {
// Runs the single application object without an event loop: launching notifies the delegate and
// observers and drains the main queue, and a modal run lasts as long as its script hook. Open
// windows are kept back to front, modal runs as a stack with the innermost last. Stopping a modal
// run only marks its entry; runModalForWindow() reads the code and removes the entry once the
// script returns. Events pass through the monitors first and then reach their window, unless a
// modal run shuts it out. The nib loader must be installed before NSApplicationMain() if a main
// nib is named.
NSApplication::MainNibLoader& mainNibLoader() {
    static NSApplication::MainNibLoader loader;
    return loader;
}
} // namespace

// The static local is created on first use and lives to the end of the process, so
// resetForTesting() clears its state instead of replacing the object.
std::shared_ptr<NSApplication> NSApplication::sharedApplication() {
    static const std::shared_ptr<NSApplication> shared(new NSApplication());
    return shared;
}

std::shared_ptr<NSApplication> NSApp() {
    return NSApplication::sharedApplication();
}

void NSApplication::setDelegate(const std::shared_ptr<NSApplicationDelegate>& delegate) {
    delegate_ = delegate;
}

void NSApplication::setArguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    launchParameters_ = PropertyListDictionary();
    // Collects "-name value" pairs. From {"-lang", "de", "--x", "1", "-v"} only lang = "de" is
    // taken: "--x" has two dashes, "1" has none, and "-v" comes last and has no value. The value
    // is taken as it is, so "-a -b" gives a = "-b"; the extra ++i keeps it from being read as a
    // name.
    for (std::size_t i = 0; i + 1 < arguments_.size(); ++i) {
        const std::string& name = arguments_[i];
        if (name.size() > 1 && name[0] == '-' && name[1] != '-') {
            launchParameters_.set(name.substr(1), PropertyList(arguments_[i + 1]));
            ++i;
        }
    }
}

std::optional<std::string> NSApplication::launchParameter(const std::string& name) const {
    const PropertyList* value = launchParameters_.find(name);
    // A parameter that is absent and one that isn't a string give the same answer, nullopt.
    if (value == nullptr || value->string() == nullptr) {
        return std::nullopt;
    }
    return *value->string();
}

void NSApplication::setMainNibLoader(MainNibLoader loader) {
    mainNibLoader() = std::move(loader);
}

std::string NSApplication::mainNibName() const {
    return mainNibName_;
}

void NSApplication::finishLaunching() {
    if (running_) {
        return;
    }
    const auto self = sharedAs<NSApplication>();
    // Set before the delegate is called, so that a nested finishLaunching() returns at once.
    // Clearing terminated_ lets the application be launched again after a termination.
    running_ = true;
    terminated_ = false;
    Notification will{NSApplicationWillFinishLaunchingNotification, self, {}};
    if (auto d = delegate()) {
        d->applicationWillFinishLaunching(will);
    }
    NotificationCenter::defaultCenter().postNotification(will);
    Notification did{NSApplicationDidFinishLaunchingNotification, self, {}};
    // The delegate is fetched again for each step, because a handler of the first notification may
    // have replaced it. In both steps the delegate hears before the observers.
    if (auto d = delegate()) {
        d->applicationDidFinishLaunching(did);
    }
    NotificationCenter::defaultCenter().postNotification(did);
}

void NSApplication::run() {
    finishLaunching();
    // The work the launch posted to the main queue; nothing waits for more.
    (void)drainMainQueue();
}

void NSApplication::terminate(const std::shared_ptr<Object>&) {
    if (terminated_) {
        return;
    }
    const auto self = sharedAs<NSApplication>();
    // Any reply other than Now leaves the application running, with no state changed and no
    // notification posted.
    if (auto d = delegate();
        d != nullptr && d->applicationShouldTerminate(*this) != NSApplicationTerminateReply::Now) {
        return;
    }
    Notification note{NSApplicationWillTerminateNotification, self, {}};
    if (auto d = delegate()) {
        d->applicationWillTerminate(note);
    }
    NotificationCenter::defaultCenter().postNotification(note);
    terminated_ = true;
    running_ = false;
    // Modal runs end with the application.
    for (auto& session : modalSessions_) {
        // The entries are marked, not removed, since the runModalForWindow() calls further up the
        // stack still look theirs up by position. A run that was already stopped keeps its own
        // code.
        if (!session.stopped) {
            session.stopped = true;
            session.code = NSModalResponseAbort;
        }
    }
}

std::vector<std::shared_ptr<NSWindow>> NSApplication::windows() const {
    return windows_;
}

void NSApplication::windowDidOrderIn(const std::shared_ptr<NSWindow>& window) {
    // A window already in the list is moved to the end, the front position, so it appears only
    // once.
    auto at = std::find(windows_.begin(), windows_.end(), window);
    if (at != windows_.end()) {
        windows_.erase(at);
    }
    windows_.push_back(window);
}

void NSApplication::windowDidOrderOut(NSWindow& window) {
    const bool wasKey = keyWindow_.lock().get() == &window;
    // Holds the window until the function ends: the list may own the last reference, and the
    // window's address is still compared after the erase.
    std::shared_ptr<NSWindow> keep;
    auto at = std::find_if(windows_.begin(), windows_.end(),
                           [&](const std::shared_ptr<NSWindow>& w) { return w.get() == &window; });
    if (at != windows_.end()) {
        keep = *at;
        windows_.erase(at);
    }
    if (wasKey) {
        // Key status goes back to the innermost modal window, else the front window.
        std::shared_ptr<NSWindow> next;
        for (auto it = modalSessions_.rbegin(); it != modalSessions_.rend() && next == nullptr;
             ++it) {
            if (it->window.get() != &window && it->window->isVisible()) {
                next = it->window;
            }
        }
        for (auto it = windows_.rbegin(); it != windows_.rend() && next == nullptr; ++it) {
            if ((*it)->isVisible() && (*it)->canBecomeKeyWindow()) {
                next = *it;
            }
        }
        // next may still be null here, when no window qualifies; the application then has no key
        // window.
        setKeyWindow(next);
    }
}

void NSApplication::windowDidClose(NSWindow&) {
    // Closing windows before launch or after termination must not end the application;
    // resetForTesting() depends on this by clearing running_ before it closes them.
    if (!running_ || terminated_) {
        return;
    }
    const bool anyVisible =
        std::any_of(windows_.begin(), windows_.end(),
                    [](const std::shared_ptr<NSWindow>& w) { return w->isVisible(); });
    if (anyVisible) {
        return;
    }
    if (auto d = delegate();
        d != nullptr && d->applicationShouldTerminateAfterLastWindowClosed(*this)) {
        terminate(nullptr);
    }
}

void NSApplication::setKeyWindow(const std::shared_ptr<NSWindow>& window) {
    const auto old = keyWindow_.lock();
    if (old == window) {
        return;
    }
    // Stored before either window is told, so a callback that asks for the key window gets the new
    // one. The early return above keeps a repeated call from notifying twice.
    keyWindow_ = window;
    if (old != nullptr) {
        old->resignedKey();
    }
    if (window != nullptr) {
        window->becameKey();
    }
}

NSModalResponse NSApplication::runModalForWindow(const std::shared_ptr<NSWindow>& window) {
    if (window == nullptr) {
        return NSModalResponseAbort;
    }
    const auto self = sharedAs<NSApplication>();
    // Pushed before the window is brought forward and before the script starts, so both already
    // see this run as the modal one. The code given here has no effect until the run is marked as
    // stopped.
    modalSessions_.push_back(ModalSession{window, false, NSModalResponseStop});
    // Depth identifies this run's entry even when the script starts nested runs: the second of two
    // runs has depth 2 and its entry is at index 1.
    const std::size_t depth = modalSessions_.size();
    window->makeKeyAndOrderFront(nullptr);
    const std::string name = "\"" + window->title() + "\" (" + window->className() + ")";
    bool ran = false;
    bool threw = false;
    if (headlessHooks().runModalScript) {
        try {
            ran = headlessHooks().runModalScript(window);
        } catch (const std::exception& e) {
            reportHeadlessFailure("the script of the modal window " + name + " threw: " + e.what());
            threw = true;
        } catch (...) {
            reportHeadlessFailure("the script of the modal window " + name + " threw");
            threw = true;
        }
    }
    NSModalResponse code = NSModalResponseUnscripted;
    // The size is checked because the script may have emptied the stack, for instance through
    // resetForTesting(). A stop counts even if the script threw afterwards; without one the answer
    // stays NSModalResponseUnscripted.
    if (modalSessions_.size() >= depth && modalSessions_[depth - 1].stopped) {
        code = modalSessions_[depth - 1].code;
    } else if (threw) {
        // Reported above.
    } else if (!ran) {
        reportHeadlessFailure("no script for the modal window " + name);
    } else {
        reportHeadlessFailure("the script of the modal window " + name +
                              " ended without stopping its modal run");
    }
    if (modalSessions_.size() >= depth) {
        // Cuts the stack back to what it was before this run, which also drops anything left above
        // this entry.
        modalSessions_.resize(depth - 1);
    }
    return code;
}

void NSApplication::endModalSession(NSModalResponse code) {
    // Finds the innermost run not yet stopped. With two runs open, a first call stops the inner
    // one and a second call, made before the inner script has returned, stops the outer one.
    for (auto it = modalSessions_.rbegin(); it != modalSessions_.rend(); ++it) {
        if (!it->stopped) {
            it->stopped = true;
            it->code = code;
            return;
        }
    }
    logMessage(LogLevel::Full, "a modal run was stopped while none was running");
}

void NSApplication::stopModal() {
    endModalSession(NSModalResponseStop);
}

void NSApplication::stopModalWithCode(NSModalResponse code) {
    endModalSession(code);
}

void NSApplication::abortModal() {
    endModalSession(NSModalResponseAbort);
}

// Skips stopped runs, so once the inner run is stopped the outer window counts as modal again,
// even while the inner script is still finishing.
std::shared_ptr<NSWindow> NSApplication::modalWindow() const {
    for (auto it = modalSessions_.rbegin(); it != modalSessions_.rend(); ++it) {
        if (!it->stopped) {
            return it->window;
        }
    }
    return nullptr;
}

void NSApplication::sendEvent(const std::shared_ptr<NSEvent>& event) {
    if (event == nullptr) {
        return;
    }
    const auto self = sharedAs<NSApplication>();
    std::shared_ptr<NSEvent> passing = event;
    // Taken from the event as it came in; if a monitor hands on an event of another type, the
    // later monitors are still chosen by the original type.
    const NSEventMask bit = NSEventMaskFromType(event->type());
    // A copy: a handler may add or remove monitors.
    const std::vector<Monitor> monitors = monitors_;
    for (const auto& monitor : monitors) {
        if ((monitor.mask & bit) == 0) {
            continue;
        }
        // The copy may still hold a monitor that an earlier handler has removed, so its token is
        // looked up in the live list. A monitor added during the dispatch isn't in the copy and
        // first sees the next event.
        const bool stillInstalled =
            std::any_of(monitors_.begin(), monitors_.end(),
                        [&](const Monitor& m) { return m.token == monitor.token; });
        if (!stillInstalled) {
            continue;
        }
        // A handler may pass the event on, replace it or swallow it by returning null, which ends
        // the dispatch.
        passing = monitor.handler(passing);
        if (passing == nullptr) {
            return;
        }
    }
    // The target comes from the event the monitors handed on, so a replacement can go to a
    // different window.
    auto window = passing->window();
    if (window == nullptr) {
        return;
    }
    // During a modal run only the modal window (and its sheet) takes events.
    if (auto modal = modalWindow();
        modal != nullptr && window != modal && window->sheetParent() != modal) {
        return;
    }
    window->sendEvent(passing);
}

void NSApplication::resetForTesting() {
    // Delegates are detached and running_ is cleared before any window closes, so that closing can
    // neither call a test's delegate nor end the application. Both loops use copies because
    // closing may change windows_.
    for (auto& window : std::vector<std::shared_ptr<NSWindow>>(windows_)) {
        window->setDelegate(nullptr);
    }
    running_ = false;
    for (auto& window : std::vector<std::shared_ptr<NSWindow>>(windows_)) {
        window->close();
    }
    windows_.clear();
    modalSessions_.clear();
    keyWindow_.reset();
    delegate_.reset();
    arguments_.clear();
    launchParameters_ = PropertyListDictionary();
    mainNibName_.clear();
    terminated_ = false;
    // Monitors marked permanent outlive the reset, as does the installed nib loader.
    monitors_.erase(std::remove_if(monitors_.begin(), monitors_.end(),
                                   [](const Monitor& m) { return !m.permanent; }),
                    monitors_.end());
}

int NSApplicationMain(int argc, const char* const* argv) {
    auto app = NSApplication::sharedApplication();
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program name. The arguments are stored before the nib is
    // loaded, so the loader can already read the launch parameters.
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    app->setArguments(std::move(arguments));
    const std::string nib = app->mainNibName();
    if (!nib.empty()) {
        if (!mainNibLoader()) {
            logMessage(LogLevel::Light, "the main nib %s cannot be loaded: no nib loader",
                       nib.c_str());
            return 1;
        }
        // A failed load ends the program with 1 before anything is launched. When no main nib is
        // named, no loader is needed.
        if (!mainNibLoader()(nib, *app)) {
            return 1;
        }
    }
    app->run();
    return 0;
}

namespace {
// stopModal and abortModal take no sender, so lambdas adapt them to the action signature;
// terminate already accepts one and is registered directly.
const ClassRegistrar applicationRegistrar(describeClass<NSApplication>(
    "NSApplication", "NSResponder",
    {
        interfaceProperty<NSApplication, NSApplicationDelegate>(
            "delegate", &NSApplication::delegate, &NSApplication::setDelegate),
    },
    {
        action<NSApplication>("terminate:", &NSApplication::terminate),
        action<NSApplication>("stopModal:",
                              [](NSApplication& app, const std::shared_ptr<Object>&) {
                                  app.stopModal();
                              }),
        action<NSApplication>("abortModal:",
                              [](NSApplication& app, const std::shared_ptr<Object>&) {
                                  app.abortModal();
                              }),
    }));
} // namespace

} // namespace platform
