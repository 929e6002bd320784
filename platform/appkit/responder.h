// The responder base of views, windows, the application and the controllers: the first
// responder protocol (accepts, becomes, resigns) and the event methods a responder answers.
// There is no wider responder chain: every action names its target.
#pragma once

#include "platform/foundation/object.h"

#include <memory>

namespace platform {

class NSEvent;

class NSResponder : public Object, public std::enable_shared_from_this<NSResponder> {
public:
    NSResponder() = default;
    ~NSResponder() override;
    NSResponder(const NSResponder&) = delete;
    NSResponder& operator=(const NSResponder&) = delete;

    std::string className() const override { return "NSResponder"; }

    // Whether the responder takes keyboard focus; false by default.
    virtual bool acceptsFirstResponder() const { return false; }
    // Called when the window makes the responder first responder; answering false refuses.
    virtual bool becomeFirstResponder() { return true; }
    // Called when the window takes first responder status away; answering false keeps it.
    virtual bool resignFirstResponder() { return true; }

    // Event methods; the defaults do nothing.
    virtual void mouseDown(const NSEvent& event);
    virtual void mouseUp(const NSEvent& event);
    virtual void rightMouseDown(const NSEvent& event);
    virtual void keyDown(const NSEvent& event);

    // This object as a shared pointer of a derived class; nullptr when it is not one or when
    // it is not held by a shared pointer.
    template <typename T> std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
    template <typename T> std::shared_ptr<const T> sharedAs() const {
        return std::dynamic_pointer_cast<const T>(weak_from_this().lock());
    }
};

} // namespace platform
