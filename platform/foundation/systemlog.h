// The system log of the toolkit's programs (the platform's log, not the driver log): messages
// of the maintenance application and of the toolkit itself go here. By default a line on
// standard error, "name[pid]: message"; tests install a sink and read what was logged.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Receives each message as formatted (without a line feed added).
using SystemLogSink = std::function<void(const std::string& message)>;

// Logs a printf-style message; never fails.
void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs a message as it is; never fails.
void systemLogMessage(const std::string& message);
// Installs a sink (an empty one restores standard error) and answers the previous one.
SystemLogSink setSystemLogSink(SystemLogSink sink);

} // namespace platform
