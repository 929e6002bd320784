// Events and the application-local monitors (kept by the application object).
#include "platform/appkit/event.h"

#include "platform/appkit/application.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/classregistry.h"

namespace platform {

// Builds mouse and key events and manages the monitors that watch events inside the application.
// Each factory fills only the fields that fit its kind and leaves the rest at their defaults.
// Monitors live in the shared application object's list, and the token returned when one is added
// is the handle needed to remove it.
std::shared_ptr<NSEvent> NSEvent::mouseEvent(NSEventType type, NSPoint locationInWindow,
                                             const std::shared_ptr<NSWindow>& window,
                                             int clickCount, NSEventModifierFlags modifiers) {
    auto event = std::make_shared<NSEvent>();
    event->type_ = type;
    event->location_ = locationInWindow;
    event->window_ = window;
    event->clickCount_ = clickCount;
    event->modifiers_ = modifiers;
    return event;
}

std::shared_ptr<NSEvent> NSEvent::keyEvent(NSEventType type, std::string characters,
                                           const std::shared_ptr<NSWindow>& window,
                                           NSEventModifierFlags modifiers) {
    auto event = std::make_shared<NSEvent>();
    event->type_ = type;
    event->characters_ = std::move(characters);
    event->window_ = window;
    event->modifiers_ = modifiers;
    return event;
}

namespace {
// The token of a monitor: an object only its identity matters of.
class MonitorToken : public Object {
public:
    std::string className() const override { return "_NSLocalEventMonitor"; }
};
} // namespace

std::shared_ptr<Object> NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMask mask,
                                                                      MonitorHandler handler) {
    auto token = std::make_shared<MonitorToken>();
    // An empty handler is not registered, yet the caller still gets a non-null token; passing it
    // to removeMonitor matches nothing.
    if (!handler) {
        return token;
    }
    auto app = NSApplication::sharedApplication();
    // Appending keeps the monitors in the order they were added. The last field records whether a
    // class initialiser was running at that moment.
    app->monitors_.push_back(NSApplication::Monitor{token, mask, std::move(handler),
                                                    ClassRegistry::isRunningInitializer()});
    return token;
}

// Compares tokens by identity, so an unknown, null or already removed token changes nothing.
void NSEvent::removeMonitor(const std::shared_ptr<Object>& token) {
    auto app = NSApplication::sharedApplication();
    auto& monitors = app->monitors_;
    for (auto it = monitors.begin(); it != monitors.end(); ++it) {
        if (it->token == token) {
            // Erasing invalidates the iterator, so the loop must end here; one entry is enough,
            // since each registration creates its own token.
            monitors.erase(it);
            return;
        }
    }
}

namespace {
const ClassRegistrar eventRegistrar(describeClass<NSEvent>("NSEvent", RootClassName));
} // namespace

} // namespace platform
