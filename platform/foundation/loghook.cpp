// The platform libraries' log hook: formats a message only when a program has set a receiver.
#include "platform/foundation/loghook.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {

std::atomic<LogHook> gHook{nullptr};

} // namespace

void setLogHook(LogHook hook) {
    gHook.store(hook);
}

void logMessage(LogLevel level, const char* format, ...) {
    const LogHook hook = gHook.load();
    if (hook == nullptr || format == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    }
    va_end(arguments);
    hook(level, message.c_str());
}

} // namespace platform
