// The simulated printer's AppSocket (raw TCP) port: every connection is one job whose bytes are
// kept in a file of its own, so tests can look at exactly what the CUPS backend sent.
#pragma once

#include "tests/rig/rigsupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::rig {

// Listens on address:port and stores each connection's bytes in <folder>/job-<n>.bin. A job is
// complete when the peer shuts its sending side down; the sink then closes the connection,
// which is what the CUPS socket backend waits for.
class AppSocketSink {
public:
    // Starts listening; throws RigError when the port cannot be bound.
    explicit AppSocketSink(const std::string& address, int port = 9100);
    // Stops the listener thread and drops the stored jobs.
    ~AppSocketSink();
    AppSocketSink(const AppSocketSink&) = delete;
    AppSocketSink& operator=(const AppSocketSink&) = delete;

    // "socket://address:port" for a queue's device URI.
    std::string deviceUri() const;
    const std::string& address() const { return address_; }
    int port() const { return port_; }

    // Waits until at least count jobs are complete; false when the limit passed first.
    bool waitForJobs(size_t count, std::chrono::milliseconds limit);
    // Number of complete jobs.
    size_t jobCount() const;
    // The bytes of complete job i (in order of completion); throws RigError when there is none.
    std::string jobBytes(size_t index) const;
    // The file of complete job i; throws RigError when there is none.
    std::string jobFile(size_t index) const;

    // A printer that stops taking data: every connection is no longer read once it delivered
    // bytes bytes (the sender's buffers fill and it blocks), until release().
    void holdAfter(size_t bytes);
    // Reads the held connections again, and every later one to its end.
    void release();
    // Waits until a connection is held; false when the limit passed first.
    bool waitUntilHeld(std::chrono::milliseconds limit);

private:
    void run();
    void wake(char reason);

    std::string address_;
    int port_;
    TempFolder folder_{"qzrig-sink"};
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> completed_;
    size_t holdAfter_ = 0; // 0: no hold
    bool holding_ = false; // a connection reached the hold
    std::thread thread_;
};

} // namespace qz::rig
