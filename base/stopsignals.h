// Stop signals of the two CUPS filters: SIGPIPE ends the process with the default action, and
// SIGTERM only sets a process-wide stop flag that the filter tests at its own points.
#pragma once

namespace qz {

// Resets SIGPIPE to its default action and makes SIGTERM call onTerminateSignal; when either
// cannot be installed, prints the "sigaction" error and ends the process with status 1.
void setupSignalHandlers();

// The SIGTERM action: sets the stop flag (only an async-signal-safe store) and returns.
void onTerminateSignal(int signalNumber);

// True once the stop flag has been set; it is never cleared.
[[nodiscard]] bool isCanceled();

} // namespace qz
