// Reading HTTP/1.1 requests (Content-Length or chunked bodies) and answering them as the test
// printer's JMF endpoint does, in the mode the test has set.
#include "tests/rig/jmfhttpserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef QZ_RIG_FIXTURES_DIR
#error "QZ_RIG_FIXTURES_DIR must name tests/fixtures"
#endif

namespace qz::rig {

namespace {

// Serves each connection on a thread of its own: the worker reads one request, records it, answers
// it in the mode then set and closes the socket. The wake-up pipe stops all threads. Its single
// byte is written at destruction and never read, so the pipe stays readable and each poll that
// watches it returns at once. The mutex guards the recorded requests and the response path, while
// the mode, drip interval and stop flag are atomics. A request is recorded and announced before
// its answer is chosen, and its status is filled in before the reply is sent.
constexpr size_t MaxHeaderBytes = 64 * 1024;
// Compared with the announced size before the body is waited for, so a Content-Length of 17 MiB
// gets its 400 without the server reading that much.
constexpr size_t MaxBodyBytes = 16 * 1024 * 1024;

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // "\r" is stripped only at the end. For " close\t" begin is 1 and end is 5, so five
    // characters, "close", remain.
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// The path of a request target in origin form ("/webJmf") or absolute form ("http://h/webJmf").
std::string targetPath(const std::string& target) {
    if (target.rfind("http://", 0) == 0) {
        size_t slash = target.find('/', 7);
        return slash == std::string::npos ? "/" : target.substr(slash);
    }
    return target;
}

bool sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error return; otherwise SIGPIPE would end the whole test program.
        ssize_t put = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 415:
        return "Unsupported Media Type";
    default:
        return "Internal Server Error";
    }
}

} // namespace

std::string defaultJmfResponsePath() {
    std::string shared = std::string(QZ_RIG_FIXTURES_DIR) + "/devcaps/testprinter-devcap.xml";
    if (std::filesystem::exists(shared))
        return shared;
    return std::string(QZ_RIG_FIXTURES_DIR) + "/rig/placeholder-jmf-response.xml";
}

JmfHttpServer::JmfHttpServer(const std::string& address, int port, std::string responsePath)
    : address_(address), port_(port), responsePath_(std::move(responsePath)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (listenFd_ < 0 || inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(listenFd_, 16) != 0) {
        // errno is saved first because close may overwrite it before the message is built.
        int saved = errno;
        if (listenFd_ >= 0)
            close(listenFd_);
        throw RigError("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                       std::strerror(saved));
    }
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        // The destructor does not run when a constructor throws, so the listening socket must be
        // closed here.
        close(listenFd_);
        throw RigError("cannot create the JMF server's wake-up pipe");
    }
    // The thread starts last because acceptLoop uses the listening socket and the pipe at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

JmfHttpServer::~JmfHttpServer() {
    stopping_ = true;
    char stop = 'x';
    ssize_t ignored = write(wakeFds_[1], &stop, 1);
    (void)ignored;
    // The accepting thread is joined first: it alone adds to workers_, so the list can no longer
    // change while the workers are joined.
    if (acceptor_.joinable())
        acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
    // The descriptors are closed only after all joins, since a running thread could otherwise poll
    // a number that already belongs to another file.
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
}

void JmfHttpServer::setResponsePath(const std::string& path) {
    std::lock_guard lock(mutex_);
    responsePath_ = path;
}

std::string JmfHttpServer::responseBytes() const {
    // The file is read anew for each answer, so a changed path or content takes effect with the
    // next request. A RigError from here becomes a 500 in answer.
    std::lock_guard lock(mutex_);
    return readFile(responsePath_);
}

std::vector<JmfRequest> JmfHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool JmfHttpServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Requests recorded before the call count too. True means read, not answered: the status of
    // the newest request may still be 0.
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::string JmfHttpServer::url() const {
    return "http://" + address_ + (port_ == 80 ? "" : ":" + std::to_string(port_)) + "/webJmf";
}

void JmfHttpServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The pipe is checked before the listening socket, so a client that connects during the
        // stop is no longer accepted.
        if (fds[0].revents || stopping_)
            return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void JmfHttpServer::serve(int fd) {
    JmfRequest request;
    if (readRequest(fd, request))
        answer(fd, request);
    close(fd);
}

// Reads one request; false when the peer went away, the request was malformed or the server
// is stopping (a malformed request is answered 400 first).
bool JmfHttpServer::readRequest(int fd, JmfRequest& request) {
    std::string data;
    // Appends the next bytes from the client to data; false at end of stream, on an error or when
    // the server stops.
    auto fill = [&]() -> bool {
        pollfd fds[2] = {{wakeFds_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (fds[0].revents)
                return false;
            char buffer[16384];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(got));
            return true;
        }
    };
    auto badRequest = [&] {
        sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return false;
    };

    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        // Checked before each read, so data can pass the limit by at most one buffer of 16384
        // bytes.
        if (data.size() > MaxHeaderBytes)
            return badRequest();
        if (!fill())
            return false;
    }
    std::string head = data.substr(0, headerEnd);
    data.erase(0, headerEnd + 4);

    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t firstSpace = requestLine.find(' ');
    size_t lastSpace = requestLine.rfind(' ');
    // Equal positions mean a single space, so a part of the line is missing. In "POST /webJmf
    // HTTP/1.1" the spaces are at 4 and 12, which gives a target of 7 characters.
    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        return badRequest();
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        // The last header has no line end of its own, because head was cut off before the blank
        // line.
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(at, end - at);
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            return badRequest();
        // A repeated header replaces the earlier one.
        request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
        at = end + 2;
    }

    // Looking up with [] adds an empty entry when the header is absent, so a recorded request can
    // show names the client never sent. Chunked coding takes precedence over Content-Length.
    if (lower(request.headers["transfer-encoding"]) == "chunked") {
        for (;;) {
            size_t sizeEnd;
            while ((sizeEnd = data.find("\r\n")) == std::string::npos)
                if (!fill())
                    return false;
            size_t chunk = 0;
            try {
                // Parsing stops at the first character that is no hex digit, so "1a;x=y" gives 26;
                // a line without digits throws.
                chunk = std::stoul(data.substr(0, sizeEnd), nullptr, 16);
            } catch (const std::exception&) {
                return badRequest();
            }
            if (request.body.size() + chunk > MaxBodyBytes)
                return badRequest();
            // Size line, its line end, the data and the closing line end must all be there:
            // "5\r\nhello\r\n" needs 1 + 2 + 5 + 2 = 10 bytes.
            while (data.size() < sizeEnd + 2 + chunk + 2)
                if (!fill())
                    return false;
            request.body.append(data, sizeEnd + 2, chunk);
            data.erase(0, sizeEnd + 2 + chunk + 2);
            if (chunk == 0)
                break;
        }
    } else {
        size_t length = 0;
        const std::string& text = request.headers["content-length"];
        if (!text.empty()) {
            try {
                length = std::stoul(text);
            } catch (const std::exception&) {
                return badRequest();
            }
        }
        if (length > MaxBodyBytes)
            return badRequest();
        while (data.size() < length)
            if (!fill())
                return false;
        request.body = data.substr(0, length);
    }
    return true;
}

void JmfHttpServer::answer(int fd, JmfRequest& request) {
    size_t index;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // An index is kept rather than a reference, because another worker's push_back may move
        // the elements; entries are never removed, so the index stays valid.
        index = requests_.size() - 1;
    }
    changed_.notify_all();

    std::string mediaType = lower(
        trim(request.headers["content-type"].substr(0, request.headers["content-type"].find(';'))));
    // Read once, so that a setMode in between cannot pair one mode's body with another's way of
    // sending.
    JmfMode mode = mode_;
    int status = 200;
    // Stays empty for EmptyBody, which has no branch below, and for each error status.
    std::string body;
    std::string type = JmfContentType;
    // Path, method and media type are checked before the mode, so a mode acts only on proper JMF
    // requests.
    if (targetPath(request.target) != "/webJmf") {
        status = 404;
    } else if (request.method != "POST") {
        status = 405;
    } else if (mediaType != JmfContentType) {
        status = 415;
    } else if (mode == JmfMode::Stall) {
        pollfd wake{wakeFds_[0], POLLIN, 0};
        // Blocks until the server stops, repeating only after a signal; the recorded status stays
        // 0.
        while (poll(&wake, 1, -1) < 0 && errno == EINTR) {
        }
        return;
    } else if (mode == JmfMode::Http500) {
        status = 500;
    } else if (mode == JmfMode::NotFound) {
        status = 404;
    } else if (mode == JmfMode::Garbage) {
        static constexpr char garbage[] = "\x01\x02garbage <<<not xml>>> \xff\xfe";
        body.assign(garbage, sizeof garbage - 1);
        type = "application/octet-stream";
    } else if (mode == JmfMode::Normal || mode == JmfMode::SlowDrip) {
        try {
            body = responseBytes();
        } catch (const RigError&) {
            status = 500;
        }
    }
    if (status != 200)
        type = "text/plain";

    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                        "\r\nContent-Type: " + type +
                        "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
    // Recorded before the client can see the answer, so a test may read it at once.
    {
        std::lock_guard lock(mutex_);
        requests_[index].status = status;
    }
    if (mode == JmfMode::SlowDrip && status == 200)
        drip(fd, reply);
    else
        sendAll(fd, reply);
    shutdown(fd, SHUT_WR);
}

// Sends the reply's head at once and then its body one byte per drip interval; false when the
// peer went away or the server is stopping.
bool JmfHttpServer::drip(int fd, const std::string& reply) {
    const size_t head = reply.find("\r\n\r\n") + 4;
    if (!sendAll(fd, reply.substr(0, head)))
        return false;
    for (size_t at = head; at < reply.size(); ++at) {
        pollfd wake{wakeFds_[0], POLLIN, 0};
        const auto interval = dripInterval_.load();
        // The poll doubles as a pause that a stop can cut short: 0 means the interval passed
        // undisturbed. At 2 s a body of 100 bytes takes about 200 s.
        if (poll(&wake, 1, static_cast<int>(interval.count())) != 0 || stopping_ ||
            !sendAll(fd, reply.substr(at, 1)))
            return false;
    }
    return true;
}

} // namespace qz::rig
