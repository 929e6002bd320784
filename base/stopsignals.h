// Stop signals of the two CUPS filters: SIGPIPE either ends the process (default action) or is
// ignored so that the write fails with EPIPE, and SIGTERM only sets a process-wide stop flag that
// the filter tests at its own points.
#pragma once

namespace qz {

// What writing to a reader that went away does to the process.
enum class BrokenPipe {
    endsProcess,   // SIGPIPE keeps its default action
    failsTheWrite, // SIGPIPE is ignored: the write fails with EPIPE and the caller ends the job
};

// Sets SIGPIPE as brokenPipe asks and makes SIGTERM call onTerminateSignal; when either cannot be
// installed, prints the "sigaction" error and ends the process with status 1.
void setupSignalHandlers(BrokenPipe brokenPipe = BrokenPipe::endsProcess);

// The SIGTERM action: sets the stop flag (only an async-signal-safe store) and returns.
void onTerminateSignal(int signalNumber);

// True once the stop flag has been set; it is never cleared.
[[nodiscard]] bool isCanceled();

} // namespace qz
