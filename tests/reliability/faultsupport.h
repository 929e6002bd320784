// Helpers of the fault and load tests of the CUPS roads: an SNMP port that takes requests and
// never answers (so a walk can be caught while it waits), the outcome of a filter as the
// scheduler logged it, the state of the driver's private keywords in a PPD, and folder listings.
#pragma once

#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "tests/rig/rigsupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cups/ppd.h>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qztest {

using namespace std::chrono_literals;

// The BER bytes of a numeric OID's sub-identifiers (".1.3.6..." -> 2B 06 ...), as they appear
// inside an SNMP request for that OID.
inline std::string berOid(const std::string& dotted) {
    std::vector<unsigned long> parts;
    std::istringstream in(dotted.front() == '.' ? dotted.substr(1) : dotted);
    std::string part;
    while (std::getline(in, part, '.')) {
        parts.push_back(std::stoul(part));
    }
    std::string bytes;
    if (parts.size() < 2) {
        return bytes;
    }
    bytes += static_cast<char>(parts[0] * 40 + parts[1]);
    for (std::size_t i = 2; i < parts.size(); ++i) {
        std::string encoded;
        unsigned long value = parts[i];
        encoded.insert(encoded.begin(), static_cast<char>(value & 0x7F));
        value >>= 7;
        while (value != 0) {
            encoded.insert(encoded.begin(), static_cast<char>(0x80 | (value & 0x7F)));
            value >>= 7;
        }
        bytes += encoded;
    }
    return bytes;
}

// UDP port 161 of an address that reads every request and answers none: an SNMP agent that
// has stopped responding. Closed by the destructor.
class SilentSnmpPort {
public:
    // Binds address:port; throws RigError when the port is taken.
    explicit SilentSnmpPort(const std::string& address, int port = 161) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        if (fd_ < 0 || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
            bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            if (fd_ >= 0) {
                close(fd_);
            }
            throw qz::rig::RigError("cannot bind udp " + address + ":" + std::to_string(port));
        }
    }
    ~SilentSnmpPort() { close(fd_); }
    SilentSnmpPort(const SilentSnmpPort&) = delete;
    SilentSnmpPort& operator=(const SilentSnmpPort&) = delete;

    // Waits until a request whose bytes hold the pattern arrives (earlier requests count too);
    // false when the limit passes first.
    bool waitForRequestContaining(const std::string& pattern, std::chrono::milliseconds limit) {
        const qz::rig::Deadline deadline(limit);
        for (;;) {
            for (const auto& request : requests_) {
                if (request.find(pattern) != std::string::npos) {
                    return true;
                }
            }
            if (deadline.passed()) {
                return false;
            }
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, std::min(deadline.remainingMs(), 200)) > 0) {
                char buffer[2048];
                const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
                if (got > 0) {
                    requests_.emplace_back(buffer, static_cast<std::size_t>(got));
                }
            }
        }
    }
    // Number of requests read so far.
    std::size_t requestCount() const { return requests_.size(); }

private:
    int fd_ = -1;
    std::vector<std::string> requests_;
};

// How the scheduler saw one filter of a job end, from its error log: "exited with no errors",
// "stopped with status N", "crashed on signal N", or "" when the log has no such line.
inline std::string filterEnding(const std::string& errorLog, int jobId, const std::string& name) {
    const std::regex line("\\[Job " + std::to_string(jobId) + "\\] PID [0-9]+ \\([^)]*/" + name +
                          "\\) (exited with no errors|stopped with status [0-9]+|crashed on "
                          "signal [0-9]+)");
    std::smatch match;
    std::string ending;
    auto begin = errorLog.cbegin();
    while (std::regex_search(begin, errorLog.cend(), match, line)) {
        ending = match[1];
        begin = match.suffix().first;
    }
    return ending;
}

// The private keyword chains of a PPD text: keyword -> its chunk lines "K.i" -> value.
inline std::map<std::string, std::map<std::string, std::string>>
privateKeywordChunks(const std::string& ppd) {
    std::map<std::string, std::map<std::string, std::string>> chains;
    const std::regex chunk(R"(^\*(QZ[A-Za-z0-9]+)\.([0-9]+|num): ?(.*)$)");
    std::istringstream in(ppd);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch match;
        if (std::regex_match(text, match, chunk)) {
            chains[match[1]][match[2]] = match[3];
        }
    }
    return chains;
}

// Keywords whose chunk chain is present but does not read back as a property list: what a
// status-line sequence applied only in part leaves behind.
inline std::vector<std::string> brokenPrivateKeywords(const std::string& ppdText,
                                                      const std::string& scratchPath) {
    std::vector<std::string> broken;
    qz::rig::writeFile(scratchPath, ppdText);
    ppd_file_t* file = ppdOpenFile(scratchPath.c_str());
    if (file == nullptr) {
        return {"<the PPD does not open>"};
    }
    {
        qz::DynamicPPDReader reader(qz::PPD::ppdWithPPDStruct(file));
        for (const auto& [key, chunks] : privateKeywordChunks(ppdText)) {
            if (chunks.count("0") != 0 && !reader.dictionaryForPPDKey(key)) {
                broken.push_back(key);
            }
        }
    }
    ppdClose(file);
    return broken;
}

// The names in a folder (empty when it does not exist).
inline std::set<std::string> folderNames(const std::string& path) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

} // namespace qztest
