// Root object of the system's classes: the out-of-line parts (virtual destructor, default
// description text).
#include "platform/foundation/object.h"

namespace platform {

Object::~Object() = default;

std::string Object::description() const {
    return "<" + className() + ">";
}

} // namespace platform
