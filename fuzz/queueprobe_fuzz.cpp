// Fuzz target of queueprobe's device query on outside input: the first input line is the device
// URI the administrator gives, the rest the bytes the printer answers on its JMF endpoint. The
// URI's host is taken and checked as queueprobe does, the endpoint URL built from a usable host
// must read back to that host, and the query is posted over a private local socket (nothing is
// resolved or sent on the network) whose other end answers the input bytes; the HTTP answer is
// read, and its body parsed as JMF for device capabilities and device ids.
// fuzz-deps: qzdevquery
#include "devquery/devcapmanager.h"
#include "devquery/queueprobe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cups/http.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::filesystem::path gFolder;
std::string gSocketPath;
int gListener = -1;

// Reads the endpoint URL back; traps when it does not name the host, port 80 and "/webJmf".
void checkEndpoint(const std::string& address, const std::string& url) {
    char scheme[32];
    char user[256];
    char host[256];
    char resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, url.c_str(), scheme, sizeof scheme, user, sizeof user,
                        host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
        std::strcmp(scheme, "http") != 0 || user[0] != '\0' || port != 80 ||
        std::strcmp(resource, qz::kJmfEndpointPath) != 0) {
        __builtin_trap();
    }
    if (address != host) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qz-queueprobe-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    gFolder = pattern;
    gSocketPath = (gFolder / "printer.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, gSocketPath.c_str(), sizeof address.sun_path - 1);
    gListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (gListener < 0 ||
        bind(gListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(gListener, 4) != 0) {
        std::abort();
    }
    std::atexit([] {
        close(gListener);
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string uri = input.substr(0, lineEnd);
    const std::string answer =
        lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    if (uri.find('\0') != std::string::npos) {
        return 0; // argv texts end at their first NUL
    }

    const std::string address = qz::deviceAddressFromURI(uri.c_str());
    const bool usable = qz::isUsableDeviceAddress(address);
    qz::CMacDevCapManager manager(usable ? address : std::string("127.0.0.1"));
    const std::string url = manager.endpointURL();
    if (usable) {
        checkEndpoint(address.front() == '[' ? address.substr(1, address.size() - 2) : address,
                      url);
    }

    // The printer's end: the answer is waiting before the query is sent, then the end closes.
    http_t* http = httpConnect2(gSocketPath.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                                1, 1000, nullptr);
    if (http == nullptr) {
        __builtin_trap();
    }
    const int printer = accept4(gListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (printer < 0) {
        __builtin_trap();
    }
    std::size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t written =
            send(printer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            break; // more than the socket holds: the printer's answer ends there
        }
        sent += static_cast<std::size_t>(written);
    }
    shutdown(printer, SHUT_WR);

    long status = -1;
    const std::string body =
        manager.exchangeOnConnection(http, url, manager.createJMFQueryDevCap(), &status);
    httpClose(http);
    close(printer);
    if (!body.empty() && status != HTTP_STATUS_OK) {
        __builtin_trap();
    }
    if (!body.empty()) {
        const std::string caps = manager.devCapsFromJMF(body);
        (void)manager.deviceIDFromJMF(body);
        if (!caps.empty()) {
            (void)devtalk::DeviceCapFactory().newDeviceCap(caps);
        }
    }
    return 0;
}
