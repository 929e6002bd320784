// The device query of the set-up tools: asks the printer for its device capabilities (or its
// device id) with a JMF KnownDevices query posted over HTTP to its "/webJmf" endpoint, and
// answers the text of every DeviceCap element of the response, joined, for "AutoConfigure".
#pragma once

#include "platform/devtalk/devicecap.h"
#include "platform/devtalk/jmf.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cups/http.h>
#include <memory>
#include <string>

namespace qz {

// The JMF endpoint of the printer: this path on TCP port 80 of the device's host.
inline constexpr const char* kJmfEndpointPath = "/webJmf";
inline constexpr int kJmfHttpPort = 80;
// Media type of the JMF query we post.
inline constexpr const char* kJmfQueryContentType = "application/vnd.cip4-jmf+xml";
// How long one device query takes at most by default, all included (connecting, sending the
// query and reading the whole answer): the printer's documented 10 seconds to answer.
inline constexpr std::chrono::milliseconds kDeviceQueryDefaultLimit{10000};
// How often a wait of the query looks at its deadline and stop flag.
inline constexpr std::chrono::milliseconds kDeviceQueryWaitSlice{100};
// Size of the blocks the response body is read in.
inline constexpr int kJmfReadBlockSize = 2048;
// Most bytes of a JMF answer we read; a printer that sends more is not answering a query. The
// capability text of an "AutoConfigure" command has the same cap.
inline constexpr std::size_t kMaxDevCapsBytes = 16u << 20;

// The bounds of one device query: the time it may take in all, and a stop flag (set by a
// signal handler; nullptr for none) that ends it at the next wait slice.
struct DeviceQueryBounds {
    std::chrono::milliseconds limit = kDeviceQueryDefaultLimit;
    const volatile std::sig_atomic_t* stopFlag = nullptr;
};

// The transport-independent half of the device query: builds the queries and reads the
// capabilities and device ids out of JMF responses. Every operation answers "" on failure,
// with the reason in the driver log.
class CDevCapManager {
public:
    // A manager for the printer at address (a host name or IP address, without scheme or port).
    explicit CDevCapManager(std::string address);
    virtual ~CDevCapManager();
    CDevCapManager(const CDevCapManager&) = delete;
    CDevCapManager& operator=(const CDevCapManager&) = delete;

    // The printer's capabilities parsed, or nullptr when none were obtained or they do not parse.
    virtual std::unique_ptr<devtalk::DeviceCap> devCaps() = 0;
    // The printer's DeviceCap texts joined, or "" when none were obtained.
    virtual std::string devCapsStringFromPrinter() = 0;

    // The JMF text of a KnownDevices query for every device's capabilities; "" on failure.
    std::string createJMFQueryDevCap() const;
    // The same query for one device id; "" on failure (for example an unusable id).
    std::string createJMFQueryDevCap(const std::string& deviceId) const;
    // The JMF text of a KnownDevices query for the device ids; "" on failure.
    std::string createJMFQueryKnownDevices() const;

    // The DeviceCap texts of every KnownDevices response of jmf, in message, device-info and
    // value order, joined with nothing between them; "" when jmf is null or holds none.
    std::string devCapsFromJMF(const devtalk::Jmf* jmf) const;
    // The same for a response text; "" when it does not parse as JMF.
    std::string devCapsFromJMF(const std::string& response) const;
    // The DeviceCap texts of each device info of the iterator, joined; "" when it is null.
    std::string devCapFromDevInfos(devtalk::TqAttribute* devInfos) const;

    // The first non-empty device id of the KnownDevices responses of jmf; "" when none.
    std::string deviceIDFromJMF(const devtalk::Jmf* jmf) const;
    // The same for a response text; "" when it does not parse as JMF.
    std::string deviceIDFromJMF(const std::string& response) const;
    // The first non-empty device id of the device infos of the iterator; "" when none.
    std::string deviceIDFromDevInfos(devtalk::TqAttribute* devInfos) const;

    // The device address the manager was made for.
    const std::string& address() const { return address_; }

protected:
    std::string address_;
    std::shared_ptr<devtalk::JmfFactory> factory_;
};

// The device query over HTTP with the CUPS client library. Nothing is cached: every call makes
// one fresh connection, bounded as a whole by the manager's bounds.
class CMacDevCapManager : public CDevCapManager {
public:
    // A manager for the printer at address; port is the endpoint's TCP port (80 for printers;
    // another only for tests in one process); every exchange keeps within bounds.
    explicit CMacDevCapManager(std::string address, int port = kJmfHttpPort,
                               DeviceQueryBounds bounds = {});
    ~CMacDevCapManager() override;

    std::unique_ptr<devtalk::DeviceCap> devCaps() override;
    std::string devCapsStringFromPrinter() override;
    // The printer's device id from a KnownDevices query; "" when none was obtained.
    std::string deviceIDFromPrinter();

    // Posts request to url (the full URL is the request target) and answers the body of a 200
    // response; "" when the address is unusable, no connection can be made, the whole exchange
    // does not end within the bounds' limit, the stop flag is set, the status is not 200, the
    // body breaks off, is empty or longer than kMaxDevCapsBytes. status receives the HTTP
    // status seen (it is left alone when no answer came).
    std::string sendRequestAndReturnResponse(const std::string& url, const std::string& request,
                                             long* status);
    // The same exchange over a connection the caller opened (and closes), within the same
    // bounds: posts request to url and answers the body of a 200 response; "" on the failures
    // above that follow the connection.
    std::string exchangeOnConnection(http_t* http, const std::string& url,
                                     const std::string& request, long* status);

    // "http://<address>[:<port>]/webJmf", IPv6 literals in brackets, the port only when not 80.
    std::string endpointURL() const;
    // The status code of the last exchange (-1 when none was seen).
    long lastStatusCode() const { return lastStatusCode_; }

private:
    // One query to the printer: the request it posts, how the JMF answer is read, and the log
    // texts of its steps (the name it logs under; no response, no JMF, nothing read).
    struct PrinterQuery {
        const char* signature;
        std::string (CDevCapManager::*request)() const;
        std::string (CDevCapManager::*parse)(const devtalk::Jmf*) const;
        const char* noResponse;
        const char* noJmf;
        const char* nothingParsed;
    };

    // Posts the query's request to the endpoint and reads the JMF response with its parser; ""
    // when no response came, it is not JMF or the parser finds nothing (each logged).
    std::string answerFromPrinter(const PrinterQuery& query);

    int port_;
    DeviceQueryBounds bounds_;
    long lastStatusCode_ = -1;
};

// True for a text that can stand as the host of the endpoint URL: a host name or IPv4 address
// (letters, digits, ".", "-", "_") or an IPv6 literal (hex digits, ":", ".", and a "%" zone of
// letters, digits, "-", "_", "."), 1 to 255 bytes, optionally in brackets.
[[nodiscard]] bool isUsableDeviceAddress(const std::string& address);

// A new manager for the printer at address, or nullptr when it cannot be made.
std::unique_ptr<CMacDevCapManager> getManager(const std::string& address,
                                              DeviceQueryBounds bounds = {});

// The printer's DeviceCap texts joined, from one query kept within bounds; "" when none were
// obtained (the reason is in the driver log).
std::string devCapsTextFromPrinter(const std::string& address, const DeviceQueryBounds& bounds);

// The stop flag in the form libcups' connection calls take as their cancel flag (they only
// read it); nullptr for none.
int* cancelFlagForCups(const volatile std::sig_atomic_t* stopFlag);

} // namespace qz

extern "C" {
// The printer's DeviceCap texts joined (one query within the default limit), as a string the
// caller frees with free(); the empty string when none were obtained; nullptr only when not
// even that can be allocated.
char* getDevCapsString(const char* address);
}
