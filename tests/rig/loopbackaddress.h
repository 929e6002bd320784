// Loopback addresses for the rig: each test process claims its own 127.0.0.N (N in 2..254), so
// test programs run in parallel by ctest -j never meet on the printer's fixed ports.
#pragma once

#include <string>

namespace qz::rig {

// A claimed 127.0.0.N whose rig ports (TCP 80, 631, 9100; UDP 161) were free when claimed.
// The claim is a socket bound on the address's TCP port 1, held until destruction, so another
// process (or another LoopbackAddress of this one) never picks the same address.
class LoopbackAddress {
public:
    // Claims a free address; throws RigError when all of 127.0.0.2 to 127.0.0.254 are taken.
    LoopbackAddress();
    ~LoopbackAddress();
    LoopbackAddress(const LoopbackAddress&) = delete;
    LoopbackAddress& operator=(const LoopbackAddress&) = delete;

    // Dotted text, "127.0.0.N".
    const std::string& text() const { return text_; }
    // N.
    int lastOctet() const { return octet_; }

    // The TCP port that holds the claim (never used by a rig component).
    static constexpr int ClaimPort = 1;

private:
    int octet_ = 0;
    int claimFd_ = -1;
    std::string text_;
};

// True when a TCP (or UDP) port of the given IPv4 address can be bound right now.
bool portIsFree(const std::string& address, int port, bool udp = false);
// A TCP port of the address that was free a moment ago (the kernel's choice).
int freeTcpPort(const std::string& address);

} // namespace qz::rig
