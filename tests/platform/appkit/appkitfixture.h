// Shared pieces of the toolkit's tests: a fixture that resets the application after each test,
// an action target that logs what reaches it (registered, so actions are sent by selector),
// and a small window builder.
#pragma once

#include "platform/appkit/appkit.h"
#include "platform/appkit/testing/uidriver.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace appkittest {

// Everything the toolkit did that a test looks at, in order.
inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}
inline void note(const std::string& entry) {
    eventLog().push_back(entry);
}

// A target of actions: "ok:", "cancel:", "other:", "changed:" log their name and the sender's
// class; "stop:" also stops the innermost modal run with the sender's tag as code.
class ActionLog : public platform::Object {
public:
    std::string className() const override { return "QZTestActionLog"; }
    void record(const std::string& selector, const std::shared_ptr<platform::Object>& sender) {
        note(selector + (sender != nullptr ? " from " + sender->className() : std::string()));
    }
};

inline platform::ActionDescriptor loggedAction(const std::string& selector) {
    return platform::action<ActionLog>(
        selector, [selector](ActionLog& log, const std::shared_ptr<platform::Object>& sender) {
            log.record(selector, sender);
        });
}

inline const platform::ClassRegistrar actionLogRegistrar(platform::describeClass<ActionLog>(
    "QZTestActionLog", platform::RootClassName, {},
    {loggedAction("ok:"), loggedAction("cancel:"), loggedAction("other:"), loggedAction("changed:"),
     platform::action<ActionLog>("stop:", [](ActionLog& log,
                                             const std::shared_ptr<platform::Object>& sender) {
         log.record("stop:", sender);
         auto* view = dynamic_cast<platform::NSView*>(sender.get());
         platform::NSApplication::sharedApplication()->stopModalWithCode(
             view != nullptr ? view->tag() : 0);
     })}));

// A fixture that starts each test with an empty log and leaves the application reset.
class AppKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        eventLog().clear();
        log = std::make_shared<ActionLog>();
    }
    void TearDown() override {
        platform::NSApplication::sharedApplication()->resetForTesting();
        eventLog().clear();
    }

    // A titled window of that content size, shown and key.
    static std::shared_ptr<platform::NSWindow> makeWindow(const std::string& title,
                                                          double width = 400, double height = 200) {
        auto window =
            std::make_shared<platform::NSWindow>(platform::NSMakeRect(100, 100, width, height));
        window->setTitle(title);
        return window;
    }
    template <typename T>
    static std::shared_ptr<T> add(const std::shared_ptr<platform::NSWindow>& window,
                                  platform::NSRect frame) {
        auto view = std::make_shared<T>(frame);
        window->contentView()->addSubview(view);
        return view;
    }
    std::shared_ptr<platform::NSButton> addButton(const std::shared_ptr<platform::NSWindow>& window,
                                                  const std::string& title,
                                                  const std::string& action,
                                                  platform::NSRect frame) {
        auto button = add<platform::NSButton>(window, frame);
        button->setTitle(title);
        button->setTarget(log);
        button->setAction(action);
        return button;
    }

    std::shared_ptr<ActionLog> log;
};

} // namespace appkittest
