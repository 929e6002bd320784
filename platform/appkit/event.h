// Events of the toolkit: mouse presses and releases at a location in a window and key presses
// with their characters, and the application-local event monitors that see an event before the
// window does (and may swallow it).
#pragma once

#include "platform/foundation/geometry.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class NSWindow;

enum class NSEventType {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    KeyDown = 10,
    KeyUp = 11,
};

using NSEventMask = std::uint64_t;
// The mask bit of an event type (1 << type).
constexpr NSEventMask NSEventMaskFromType(NSEventType type) {
    return NSEventMask{1} << static_cast<unsigned>(type);
}
inline constexpr NSEventMask NSEventMaskLeftMouseDown =
    NSEventMaskFromType(NSEventType::LeftMouseDown);
inline constexpr NSEventMask NSEventMaskLeftMouseUp = NSEventMaskFromType(NSEventType::LeftMouseUp);
inline constexpr NSEventMask NSEventMaskRightMouseDown =
    NSEventMaskFromType(NSEventType::RightMouseDown);
inline constexpr NSEventMask NSEventMaskRightMouseUp =
    NSEventMaskFromType(NSEventType::RightMouseUp);
inline constexpr NSEventMask NSEventMaskKeyDown = NSEventMaskFromType(NSEventType::KeyDown);
inline constexpr NSEventMask NSEventMaskKeyUp = NSEventMaskFromType(NSEventType::KeyUp);

// Modifier keys held with an event.
using NSEventModifierFlags = std::uint64_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1u << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1u << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1u << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1u << 20;

class NSEvent : public Object {
public:
    // A mouse event at a point of the window's base coordinates (y up from the content view's
    // lower-left corner).
    static std::shared_ptr<NSEvent> mouseEvent(NSEventType type, NSPoint locationInWindow,
                                               const std::shared_ptr<NSWindow>& window,
                                               int clickCount = 1,
                                               NSEventModifierFlags modifiers = 0);
    // A key event with the characters it types.
    static std::shared_ptr<NSEvent> keyEvent(NSEventType type, std::string characters,
                                             const std::shared_ptr<NSWindow>& window,
                                             NSEventModifierFlags modifiers = 0);

    std::string className() const override { return "NSEvent"; }

    NSEventType type() const { return type_; }
    NSPoint locationInWindow() const { return location_; }
    // The window of the event; nullptr when it has gone or there is none.
    std::shared_ptr<NSWindow> window() const { return window_.lock(); }
    const std::string& characters() const { return characters_; }
    const std::string& charactersIgnoringModifiers() const { return characters_; }
    NSEventModifierFlags modifierFlags() const { return modifiers_; }
    int clickCount() const { return clickCount_; }

    // A monitor's handler answers the event to pass on (the same or another), or nullptr to
    // swallow it.
    using MonitorHandler = std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)>;
    // Installs an application-local monitor for the events of the mask; the answered token
    // removes it. Monitors run in the order they were added, before the window sees the event.
    static std::shared_ptr<Object> addLocalMonitorForEventsMatchingMask(NSEventMask mask,
                                                                        MonitorHandler handler);
    // Removes a monitor by its token; an unknown token changes nothing.
    static void removeMonitor(const std::shared_ptr<Object>& token);

    NSEvent() = default;

private:
    NSEventType type_ = NSEventType::LeftMouseDown;
    NSPoint location_{};
    std::weak_ptr<NSWindow> window_;
    std::string characters_;
    NSEventModifierFlags modifiers_ = 0;
    int clickCount_ = 0;
};

} // namespace platform
