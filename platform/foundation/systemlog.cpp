// The system log: printf-style formatting, the replaceable sink and the standard-error default.
#include "platform/foundation/systemlog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Formats messages and passes each one to the installed sink, or to standard error when there is
// none. systemLog builds the text and hands it to systemLogMessage, which picks the destination.
// The sink is shared by the whole process, so both logging and replacing it take the same mutex.
struct LogState {
    std::mutex mutex;
    SystemLogSink sink;
};

LogState& logState() {
    // Allocated once and never deleted, so logging still works from destructors that run at
    // program exit.
    static LogState* const state = new LogState;
    return *state;
}

void writeToStandardError(const std::string& message) {
    std::string line = std::string(::program_invocation_short_name) + "[" +
                       std::to_string(getpid()) + "]: " + message;
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void systemLog(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up the copied argument list, leaving args intact for
    // the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    // An empty result or a formatting error leaves the message empty, and it is still logged.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    systemLogMessage(message);
}

void systemLogMessage(const std::string& message) {
    LogState& state = logState();
    // The lock is held while the sink runs, so a sink must not log or replace the sink itself.
    std::lock_guard lock(state.mutex);
    if (state.sink) {
        state.sink(message);
    } else {
        writeToStandardError(message);
    }
}

SystemLogSink setSystemLogSink(SystemLogSink sink) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    SystemLogSink previous = std::move(state.sink);
    state.sink = std::move(sink);
    return previous;
}

} // namespace platform
