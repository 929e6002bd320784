// The headless seams' storage and the failure report without a driver.
#include "platform/appkit/headless.h"

#include "platform/foundation/loghook.h"

namespace platform {

HeadlessHooks& headlessHooks() {
    static HeadlessHooks hooks;
    return hooks;
}

void reportHeadlessFailure(const std::string& message) {
    if (headlessHooks().reportFailure) {
        headlessHooks().reportFailure(message);
        return;
    }
    logMessage(LogLevel::Light, "%s", message.c_str());
}

} // namespace platform
