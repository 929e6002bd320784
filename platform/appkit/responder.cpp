// The responder base: the event methods' defaults and its registration.
#include "platform/appkit/responder.h"

namespace platform {

NSResponder::~NSResponder() = default;

void NSResponder::mouseDown(const NSEvent&) {}
void NSResponder::mouseUp(const NSEvent&) {}
void NSResponder::rightMouseDown(const NSEvent&) {}
void NSResponder::keyDown(const NSEvent&) {}

} // namespace platform
