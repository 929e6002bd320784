// The simulated printer's JMF endpoint: a small HTTP/1.1 server on port 80 of its loopback
// address that answers POST /webJmf with the bytes of a JMF response file, or fails on purpose
// (HTTP 500 or 404, garbage, an empty body, a stall, a slow drip) so the device query's failure
// paths can be tried.
#pragma once

#include "tests/rig/rigsupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::rig {

// The JMF response of the test printer: tests/fixtures/devcaps/testprinter-devcap.xml when it
// exists, else the rig's own small placeholder.
std::string defaultJmfResponsePath();

// The media type of JMF requests and responses.
inline constexpr const char* JmfContentType = "application/vnd.cip4-jmf+xml";

// How the server answers the next requests.
enum class JmfMode {
    Normal,    // 200 with the response file's bytes
    Http500,   // 500 Internal Server Error
    NotFound,  // 404 Not Found, as a printer without the JMF endpoint answers
    Garbage,   // 200 with bytes that are not XML
    EmptyBody, // 200 with Content-Length: 0
    Stall,     // reads the request and never answers until stopped
    SlowDrip,  // 200 with the Normal answer's head at once, then its body one byte per drip
               // interval until all is sent or the server stops
};

// One request as the server read it.
struct JmfRequest {
    std::string method;
    std::string target;                         // as sent: "/webJmf" or an absolute URL
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    int status = 0; // the status answered (0 when stalled or unreadable)
};

// Serves address:port on one accepting thread and a thread per connection. Requests to another
// path give 404, other methods 405, another Content-Type 415 (all recorded).
class JmfHttpServer {
public:
    // Starts listening; throws RigError when the port cannot be bound.
    JmfHttpServer(const std::string& address, int port = 80,
                  std::string responsePath = defaultJmfResponsePath());
    // Stops every thread, also those stalled on purpose.
    ~JmfHttpServer();
    JmfHttpServer(const JmfHttpServer&) = delete;
    JmfHttpServer& operator=(const JmfHttpServer&) = delete;

    // Sets how later requests are answered.
    void setMode(JmfMode mode) { mode_ = mode; }
    // Sets the pause between two body bytes of SlowDrip answers (default 2 s).
    void setDripInterval(std::chrono::milliseconds interval) { dripInterval_ = interval; }
    // Replaces the response file for later requests.
    void setResponsePath(const std::string& path);
    // The bytes answered in Normal mode.
    std::string responseBytes() const;
    // Every request read so far, in arrival order.
    std::vector<JmfRequest> requests() const;
    // Waits until at least count requests were read; false when the limit passed first.
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) const;
    // "http://address[:port]/webJmf".
    std::string url() const;
    const std::string& address() const { return address_; }
    int port() const { return port_; }

private:
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, JmfRequest& request);
    void answer(int fd, JmfRequest& request);
    bool drip(int fd, const std::string& reply);

    std::string address_;
    int port_;
    std::atomic<JmfMode> mode_{JmfMode::Normal};
    std::atomic<std::chrono::milliseconds> dripInterval_{std::chrono::seconds(2)};
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string responsePath_;
    std::vector<JmfRequest> requests_;
    std::list<std::thread> workers_;
    std::thread acceptor_;
};

} // namespace qz::rig
