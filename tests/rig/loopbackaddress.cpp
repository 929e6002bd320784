// Claiming a distinct loopback address per test process and probing ports on it.
#include "tests/rig/loopbackaddress.h"

#include "tests/rig/rigsupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::rig {

namespace {

// Finds a 127.0.0.N by binding the claim port on it, then tries the printer's fixed ports by
// binding and closing each. Only the claim socket stays open, so a probe's answer holds just for
// that moment. The search starts at a place derived from the process id and a counter, which keeps
// parallel claimers mostly apart.
std::atomic<int> claimCounter{0};

sockaddr_in socketAddress(const std::string& address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        throw RigError("not an IPv4 address: " + address);
    return sa;
}

// A socket bound to address:port (SO_REUSEADDR as the rig's servers use it), or -1.
int boundSocket(const std::string& address, int port, bool udp, bool reuse) {
    int fd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    if (reuse)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = socketAddress(address, port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool portIsFree(const std::string& address, int port, bool udp) {
    int fd = boundSocket(address, port, udp, true);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

int freeTcpPort(const std::string& address) {
    // Port 0 lets the kernel choose, and getsockname reads the choice back. The port is released
    // before returning, so the caller should bind it soon.
    int fd = boundSocket(address, 0, false, true);
    if (fd < 0)
        throw RigError("cannot bind a TCP port on " + address);
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    close(fd);
    return ntohs(sa.sin_port);
}

LoopbackAddress::LoopbackAddress() {
    constexpr int first = 2, count = 253;
    int start = static_cast<int>(
        (static_cast<unsigned>(getpid()) * 7u + static_cast<unsigned>(claimCounter++) * 31u) %
        count);
    for (int i = 0; i < count; ++i) {
        // The octet stays in 2 to 254: process 1000 with counter 0 starts at 7000 % 253 = 169,
        // thus at 127.0.0.171.
        int octet = first + (start + i) % count;
        std::string text = "127.0.0." + std::to_string(octet);
        // Bound without SO_REUSEADDR, since Linux lets two sockets that both set it share a port
        // while neither listens.
        int claim = boundSocket(text, ClaimPort, false, false);
        if (claim < 0)
            continue;
        if (portIsFree(text, 80) && portIsFree(text, 631) && portIsFree(text, 9100) &&
            portIsFree(text, 161, true)) {
            octet_ = octet;
            claimFd_ = claim;
            text_ = text;
            return;
        }
        close(claim);
    }
    throw RigError("no free loopback address in 127.0.0.2 to 127.0.0.254");
}

LoopbackAddress::~LoopbackAddress() {
    if (claimFd_ >= 0)
        close(claimFd_);
}

} // namespace qz::rig
