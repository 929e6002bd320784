// Child processes of the test rig (cupsd, snmpd, command-line clients): started with an
// environment given per child, waited for with a time limit and always stopped by their own PID.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qz::rig {

// The test's own environment with the given "NAME=value" entries added or replaced; the
// process environment itself is never changed.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides);

// One child process; the destructor stops it (SIGTERM, then SIGKILL) when it still runs.
class ChildProcess {
public:
    // Starts argv[0] (searched in PATH) with stdin, stdout and stderr bound to the given files;
    // throws RigError when the program cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& envOverrides,
                 const std::string& stdoutPath, const std::string& stderrPath,
                 const std::string& stdinPath = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The child's process id (0 once it has been reaped).
    pid_t pid() const { return pid_; }
    // True while the child has not exited.
    bool running();
    // Waits up to limit for the child to exit; answers its wait status, or nothing on time-out.
    std::optional<int> wait(std::chrono::milliseconds limit);
    // Sends SIGTERM, waits up to termLimit, then SIGKILL; answers the wait status.
    int stop(std::chrono::milliseconds termLimit = std::chrono::milliseconds(5000));
    // Sends a signal to the child (nothing once it has been reaped).
    void signal(int signalNumber);
    // The wait status once the child has exited.
    std::optional<int> status() const { return status_; }

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

// The outcome of a program run to its end.
struct ProcessResult {
    int exitCode = -1;  // exit status, -1 when killed by a signal or stopped at the limit
    int termSignal = 0; // the signal that ended it, if any
    bool timedOut = false;
    std::string out;
    std::string err;
    // Exit status 0 within the limit.
    bool ok() const { return exitCode == 0 && !timedOut; }
};

// Runs a program to its end (or stops it at the limit), capturing stdout and stderr; throws
// RigError only when the program cannot be started.
ProcessResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& envOverrides = {},
                         std::chrono::milliseconds limit = std::chrono::milliseconds(20000),
                         const std::string& stdinPath = "/dev/null");

} // namespace qz::rig
