// One poll loop that accepts AppSocket connections and writes each one to its own job file.
#include "tests/rig/appsocketsink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::rig {

namespace {

int listenOn(const std::string& address, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw RigError(std::string("cannot create a socket: ") + std::strerror(errno));
    int one = 1;
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
        // Kept before close(), which may overwrite errno.
        int saved = errno;
        close(fd);
        throw RigError("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                       std::strerror(saved));
    }
    return fd;
}

} // namespace

AppSocketSink::AppSocketSink(const std::string& address, int port)
    : address_(address), port_(port) {
    listenFd_ = listenOn(address, port);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        // A constructor that throws gets no destructor call, so the socket is closed here.
        close(listenFd_);
        throw RigError("cannot create the sink's wake-up pipe");
    }
    // Started last, since run() uses the socket and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

AppSocketSink::~AppSocketSink() {
    // The thread is joined before any descriptor is closed, because run() polls them until it has
    // read the 'x'.
    wake('x');
    if (thread_.joinable())
        thread_.join();
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
}

// poll() in run() waits without a time limit, so a byte in the pipe is what makes it return for a
// stop or a changed hold.
void AppSocketSink::wake(char reason) {
    ssize_t ignored = write(wakeFds_[1], &reason, 1);
    (void)ignored;
}

void AppSocketSink::holdAfter(size_t bytes) {
    {
        // The limit is stored before the wake-up byte is sent, so the round that follows the byte
        // sees it. Clearing holding_ makes waitUntilHeld() wait for a connection that reaches the
        // new limit.
        std::lock_guard lock(mutex_);
        holdAfter_ = bytes;
        holding_ = false;
    }
    wake('h');
}

void AppSocketSink::release() {
    {
        std::lock_guard lock(mutex_);
        holdAfter_ = 0;
        holding_ = false;
    }
    wake('r');
}

bool AppSocketSink::waitUntilHeld(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return holding_; });
}

std::string AppSocketSink::deviceUri() const {
    return "socket://" + address_ + ":" + std::to_string(port_);
}

// Each round copies the limit, builds the poll set, waits, and then handles a wake-up, a new
// connection and arrived data in that order. The map of open connections belongs to this thread
// alone and needs no lock; holdAfter_, holding_ and completed_ are shared with the callers and are
// touched under mutex_.
void AppSocketSink::run() {
    struct Connection {
        int fd;
        int file;
        std::string path;
        size_t bytes = 0;
    };
    std::map<int, Connection> open; // by socket
    int nextJob = 1;
    for (;;) {
        size_t holdAfter = 0;
        {
            std::lock_guard lock(mutex_);
            holdAfter = holdAfter_;
        }
        // Slots 0 and 1 are fixed; the connections follow from slot 2, where the read loop below
        // starts.
        std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        bool held = false;
        for (const auto& [fd, connection] : open) {
            // A held connection stays out of the poll set: nothing is read from it.
            if (holdAfter != 0 && connection.bytes >= holdAfter)
                held = true;
            else
                fds.push_back({fd, POLLIN, 0});
        }
        if (held) {
            {
                std::lock_guard lock(mutex_);
                // The limit is looked at again because release() may have cleared it since the
                // copy was taken; a plain true would then report a hold that is over.
                holding_ = holdAfter_ != 0;
            }
            changed_.notify_all();
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            char reason = 'x';
            // Takes one byte per round, so several queued wake-ups each cause a round of their
            // own. A failed read ends the loop like 'x'.
            if (read(wakeFds_[0], &reason, 1) != 1 || reason == 'x')
                break;
            continue; // the hold changed: poll again with the new set
        }
        if (fds[1].revents & POLLIN) {
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Files are numbered in order of acceptance, but completed_ is in order of
                // completion: if the second connection ends first, job-2.bin has index 0.
                std::string path = folder_.file("job-" + std::to_string(nextJob++) + ".bin");
                int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (file < 0)
                    close(fd);
                else
                    open[fd] = {fd, file, path};
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // The entry exists, since each slot from 2 on was filled from this map in the same
            // round and is erased only by its own pass.
            Connection& connection = open[fds[i].fd];
            char buffer[65536];
            size_t wanted = sizeof buffer;
            // Stops exactly at the limit: with 100000, a full first read of 65536 leaves at most
            // 34464 for the next. The difference cannot drop below 1, because connections at the
            // limit were left out of the poll set.
            if (holdAfter != 0)
                wanted = std::min(wanted, holdAfter - connection.bytes);
            ssize_t got = read(connection.fd, buffer, wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0) {
                connection.bytes += static_cast<size_t>(got);
                // write() may take only part of the buffer, so the loop goes on from done.
                ssize_t done = 0;
                while (done < got) {
                    ssize_t put = write(connection.file, buffer + done, got - done);
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put <= 0)
                        break;
                    done += put;
                }
                continue;
            }
            // End of the job (or a broken connection): the file is complete and published
            // before the peer sees the connection close, so a test may count it at once.
            close(connection.file);
            {
                std::lock_guard lock(mutex_);
                completed_.push_back(connection.path);
            }
            close(connection.fd);
            changed_.notify_all();
            // Erased last, because connection refers into the map.
            open.erase(fds[i].fd);
        }
    }
    // Jobs still open at the stop are closed without being added to completed_.
    for (auto& [fd, connection] : open) {
        close(connection.file);
        close(connection.fd);
    }
}

bool AppSocketSink::waitForJobs(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return completed_.size() >= count; });
}

size_t AppSocketSink::jobCount() const {
    std::lock_guard lock(mutex_);
    return completed_.size();
}

std::string AppSocketSink::jobFile(size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= completed_.size())
        throw RigError("the sink has no job " + std::to_string(index));
    return completed_[index];
}

std::string AppSocketSink::jobBytes(size_t index) const {
    // jobFile() has released the lock before the file is read; a listed file is already closed and
    // gets no more writes.
    return readFile(jobFile(index));
}

} // namespace qz::rig
