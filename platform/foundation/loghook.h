// The one way the platform stand-ins report: they hand their messages to a hook that each program
// points at its own log at start-up; with no hook set a message goes nowhere.
#pragma once

namespace platform {

// How much a log message is worth: Light carries start and end traces and step markers, Full
// also values, option dumps and error reports; Off writes nothing.
enum class LogLevel : int { Off = -1, Light = 0, Full = 1 };

// Receives one formatted message; it must not throw.
using LogHook = void (*)(LogLevel level, const char* message);

// Sets the hook that receives the platform libraries' messages (nullptr: messages are dropped).
void setLogHook(LogHook hook);

// Formats the message printf-style and hands it to the hook, when one is set.
void logMessage(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace platform
