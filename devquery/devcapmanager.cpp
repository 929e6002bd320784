// The device query of the set-up tools: KnownDevices queries built with our JMF library, posted
// to the printer's "/webJmf" endpoint with the CUPS HTTP client, and the DeviceCap texts or
// device ids read back from the response. Failures end in "" with the reason in the driver log.
#include "devquery/devcapmanager.h"

#include "base/driverlog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cups/http.h>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <xercesc/util/NoSuchElementException.hpp>

namespace qz {
namespace {

// How many characters of a text the traces show.
constexpr std::size_t kTraceCharacters = 64;

// A text shorter than the limit comes back whole, because substr clips the count to what is there;
// a 100-byte text is cut to 64.
std::string firstCharacters(const std::string& text) {
    return text.substr(0, kTraceCharacters);
}

// The address without the brackets an IPv6 literal may come in.
std::string bareAddress(const std::string& address) {
    // The size test comes first because front() and back() need a non-empty string. "[fe80::1]"
    // has 9 characters, so substr(1, 7) yields "fe80::1"; "[]" yields "", which
    // isUsableDeviceAddress then refuses. An opening bracket without its closing one is left in
    // place and fails the character checks there.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        return address.substr(1, address.size() - 2);
    }
    return address;
}

// A colon is enough to decide, since isHostNameCharacter admits none. The price is that
// "printer:8080" also counts as a literal here; isUsableDeviceAddress then turns it down at the
// "p", which is no hex digit.
bool isIPv6Literal(const std::string& bare) {
    return bare.find(':') != std::string::npos;
}

// The ranges are spelled out so that the result depends neither on the locale nor on whether char
// is signed: bytes above 127 are refused.
bool isHostNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool isIPv6Character(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.';
}

// An IPv6 literal as a URL carries it: the zone separator "%" written as "%25" (RFC 6874), so
// that "fe80::1%eth0" does not read as a broken percent escape.
std::string uriIPv6Literal(const std::string& bare) {
    // Just the first "%" is rewritten. That suffices for an address that passed
    // isUsableDeviceAddress, because a zone there cannot hold a second one. For "fe80::1%eth0"
    // zone is 7, and the parts "fe80::1", "%25" and "eth0" are joined.
    const std::size_t zone = bare.find('%');
    return zone == std::string::npos ? bare : bare.substr(0, zone) + "%25" + bare.substr(zone + 1);
}

// Logs a libdevtalk failure of the operation named by signature.
void logTqException(const char* signature, const devtalk::TqRuntimeException& e) {
    // The exception ends here and is not rethrown, so a caller that logs through this must itself
    // make sure that it returns "".
    writeLog(LogLevel::Full, "%s: TqRuntimeException code %d", signature, e.getCode());
}

// The messages of jmf, or nullptr when it carries none.
std::unique_ptr<devtalk::JmfAttribute> messagesOf(const devtalk::Jmf* jmf) {
    // A null jmf and a jmf without messages give the same nullptr, so the callers need a single
    // test for both.
    return jmf == nullptr ? nullptr : jmf->getAttribute(devtalk::Jmf::MESSAGES);
}

// The text of the first value of an attribute of object, or "" when it has none.
std::string firstValueText(const devtalk::JmfObject& object,
                           const devtalk::JmfAttrCharacteristics& characteristics) {
    auto attribute = object.getAttribute(characteristics);
    if (!attribute || !attribute->hasNext()) {
        return "";
    }
    devtalk::JmfObject* value = attribute->next();
    return value == nullptr ? std::string() : value->toStr();
}

// Closes the connection when it goes out of scope.
struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};

// The deadline and the stop flag of one exchange, as its waits consult them.
class ExchangeClock {
public:
    // The time starts to run at construction, so whatever is to count against the limit has to
    // happen after the clock is made. steady_clock keeps the deadline unaffected by changes to the
    // system time.
    explicit ExchangeClock(const DeviceQueryBounds& bounds)
        : limit_(bounds.limit), deadline_(std::chrono::steady_clock::now() + bounds.limit),
          stopFlag_(bounds.stopFlag) {}

    bool stopped() const { return stopFlag_ != nullptr && *stopFlag_ != 0; }
    bool over() const { return stopped() || std::chrono::steady_clock::now() >= deadline_; }
    // The milliseconds left until the deadline, at least 1 (libcups waits take no 0).
    int remainingMs() const {
        // The cast cuts fractions off: 0.4 ms left becomes 0, and a passed deadline gives a
        // negative number. Both are raised to 1, so the wait that follows is very short, and
        // over() is what reports the end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(1, left.count()));
    }
    // Logs why the exchange that signature names ended early.
    void logOver(const char* signature) const {
        // The flag is asked before the time, so an exchange that was stopped and has also run out
        // of time is logged as stopped.
        if (stopped()) {
            writeLog(LogLevel::Full, "%s: stopped", signature);
        } else {
            writeLog(LogLevel::Full, "%s: no complete answer within %lld ms", signature,
                     static_cast<long long>(limit_.count()));
        }
    }
    // libcups' time-out callback, asked after each idle wait slice: 1 (wait on) while the
    // exchange is not over.
    static int keepWaiting(http_t*, void* clock) {
        // The untyped pointer must be the ExchangeClock that exchangeWithin hands to
        // httpSetTimeout along with this function. Returning 0 makes libcups give up the wait,
        // which the caller sees as a failed or ended call.
        return static_cast<const ExchangeClock*>(clock)->over() ? 0 : 1;
    }

private:
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point deadline_;
    const volatile std::sig_atomic_t* stopFlag_;
};

} // namespace

bool isUsableDeviceAddress(const std::string& address) {
    const std::string bare = bareAddress(address);
    // Different sizes mean that bareAddress removed brackets, and those are accepted around IPv6
    // literals alone: "[printer]" shrinks from 9 to 7 characters, holds no colon and is refused.
    // The test for empty also protects front() and size() - 1 further down.
    if (bare.empty() || bare.size() > 255 ||
        (bare.size() != address.size() && !isIPv6Literal(bare))) {
        return false;
    }
    if (!isIPv6Literal(bare)) {
        // Checking each character keeps slashes, spaces, "@" and line breaks out of the endpoint
        // URL and the Host header, both of which are built from this address.
        for (char c : bare) {
            if (!isHostNameCharacter(c)) {
                return false;
            }
        }
        return bare.front() != '-' && bare.front() != '.';
    }
    const std::size_t zone = bare.find('%');
    for (std::size_t i = 0; i < bare.size(); ++i) {
        const char c = bare[i];
        // Up to the "%" the address rules apply, after it the host name rules, as a zone is an
        // interface name such as "eth0" with letters beyond the hex digits. Without a zone, zone
        // is npos and the whole text goes through isIPv6Character.
        if (zone != std::string::npos && i > zone) {
            if (!isHostNameCharacter(c)) {
                return false;
            }
        } else if (i != zone && !isIPv6Character(c)) {
            return false;
        }
    }
    // This refuses an empty zone: "fe80::1%" has size 8 and zone 7, which equals size - 1. Without
    // a "%" zone is npos and the comparison holds.
    return zone != bare.size() - 1;
}

// The parameter has been moved from once the body runs, so the log lines and the factory use
// address_. The text is not checked here; an unusable address shows up when a request is to be
// sent.
CDevCapManager::CDevCapManager(std::string address) : address_(std::move(address)) {
    writeLog(LogLevel::Full, "BEGIN CDevCapManager constructor for address: %s", address_.c_str());
    factory_ = std::make_shared<devtalk::JmfFactory>(address_);
    writeLog(LogLevel::Full, "END CDevCapManager constructor for %s", address_.c_str());
}

CDevCapManager::~CDevCapManager() {
    writeLog(LogLevel::Full, "BEGIN CDevCapManager destructor");
    writeLog(LogLevel::Full, "END CDevCapManager destructor");
}

std::string CDevCapManager::createJMFQueryDevCap() const {
    static const char* const signature = "std::string CDevCapManager::createJMFQueryDevCap() const";
    std::string query;
    try {
        auto jmf = factory_->newJmf(factory_->newMessageQueryDevCap());
        // The assignment is reached only if building and serialising both succeeded, so after an
        // exception query is still "", which sendRequestAndReturnResponse refuses to post.
        query = jmf->toStr();
    } catch (const devtalk::TqRuntimeException& e) {
        logTqException(signature, e);
    }
    return query;
}

std::string CDevCapManager::createJMFQueryDevCap(const std::string& deviceId) const {
    static const char* const signature =
        "std::string CDevCapManager::createJMFQueryDevCap(const std::string &) const";
    std::string query;
    try {
        auto jmf = factory_->newJmf(factory_->newMessageQueryDevCap(deviceId));
        query = jmf->toStr();
    } catch (const devtalk::TqRuntimeException& e) {
        logTqException(signature, e);
    }
    return query;
}

std::string CDevCapManager::createJMFQueryKnownDevices() const {
    static const char* const signature =
        "std::string CDevCapManager::createJMFQueryKnownDevices() const";
    std::string query;
    try {
        auto jmf = factory_->newJmf(factory_->newMessageQueryDevIDs());
        query = jmf->toStr();
    } catch (const devtalk::TqRuntimeException& e) {
        logTqException(signature, e);
    }
    return query;
}

// A TqRuntimeException is not caught here but passes to the caller; the overload for response
// texts and answerFromPrinter both handle it by answering "". A NoSuchElementException just ends
// the loop, and the texts gathered up to then are still returned.
std::string CDevCapManager::devCapsFromJMF(const devtalk::Jmf* jmf) const {
    static const char* const signature = "std::string CDevCapManager::devCapsFromJMF(Jmf *) const";
    writeLog(LogLevel::Light, "BEGIN %s", signature);
    auto messages = messagesOf(jmf);
    if (!messages) {
        writeLog(LogLevel::Full, "%s: jmf is invalid", signature);
        return "";
    }
    std::string result;
    try {
        while (messages->hasNext()) {
            // The cast also gives nullptr for an object that is not a JmfMessage. Either way the
            // loop ends, whereas a message of another type is merely skipped, so that a later
            // device response still counts.
            auto* message = dynamic_cast<devtalk::JmfMessage*>(messages->next());
            if (message == nullptr) {
                writeLog(LogLevel::Full,
                         "%s: next returned nullptr even though hasNext returned true", signature);
                break;
            }
            if (message->getMessageType() != devtalk::EMsgType::RESPONSE_DEV_QUERY) {
                writeLog(LogLevel::Full, "%s: unexpected message type %d", signature,
                         static_cast<int>(message->getMessageType()));
                continue;
            }
            auto devInfos = message->getAttribute(devtalk::JmfResponseDevQueryMsg::DEV_INFOS);
            result += devCapFromDevInfos(devInfos.get());
        }
    } catch (const xercesc::NoSuchElementException&) {
        writeLog(LogLevel::Full,
                 "%s: Caught a NoSuchElementException even though hasNext() returned true...",
                 signature);
    }
    writeLog(LogLevel::Light, "END %s", signature);
    return result;
}

std::string CDevCapManager::devCapsFromJMF(const std::string& response) const {
    static const char* const signature =
        "std::string CDevCapManager::devCapsFromJMF(const std::string &) const";
    std::string result;
    try {
        auto jmf = factory_->newJmf(response);
        result = devCapsFromJMF(jmf.get());
    } catch (const devtalk::TqRuntimeException& e) {
        logTqException(signature, e);
    }
    return result;
}

// The walk uses up the caller's iterator, so a second call with the same one finds nothing more.
// An entry without DeviceCap is logged under its device id and passed over; a null entry ends the
// walk.
std::string CDevCapManager::devCapFromDevInfos(devtalk::TqAttribute* devInfos) const {
    static const char* const signature =
        "std::string CDevCapManager::devCapFromDevInfos(JmfAttribute *) const";
    writeLog(LogLevel::Light, "BEGIN %s", signature);
    if (devInfos == nullptr) {
        writeLog(LogLevel::Full, "%s: devInfos is nullptr", signature);
        return "";
    }
    std::string result;
    try {
        while (devInfos->hasNext()) {
            devtalk::JmfObject* devInfo = devInfos->next();
            if (devInfo == nullptr) {
                break;
            }
            auto caps = devInfo->getAttribute(devtalk::JmfDevInfo::DEVICE_CAP);
            if (!caps) {
                writeLog(LogLevel::Full, "devInfo %s has not deviceCap",
                         firstValueText(*devInfo, devtalk::JmfDevInfo::DEV_ID).c_str());
                continue;
            }
            while (caps->hasNext()) {
                devtalk::JmfObject* value = caps->next();
                const std::string text = value == nullptr ? std::string() : value->toStr();
                writeLog(LogLevel::Full, "deviceCap Name = %s, value = %s",
                         caps->getCharacteristics().toString().c_str(), text.c_str());
                result += text;
            }
        }
    } catch (const xercesc::NoSuchElementException&) {
        writeLog(LogLevel::Full,
                 "%s: Caught a NoSuchElementException even though hasNext() returned true...",
                 signature);
    }
    writeLog(LogLevel::Light, "END %s -> %s ...", signature, firstCharacters(result).c_str());
    return result;
}

std::string CDevCapManager::deviceIDFromJMF(const devtalk::Jmf* jmf) const {
    static const char* const signature = "std::string CDevCapManager::deviceIDFromJMF(Jmf *) const";
    writeLog(LogLevel::Light, "BEGIN %s", signature);
    auto messages = messagesOf(jmf);
    if (!messages) {
        writeLog(LogLevel::Full, "%s: jmf has not Jmf::MESSAGES", signature);
        return "";
    }
    std::string result;
    try {
        // The test for an empty result comes first, so the loop stops at the first response that
        // yields an id, and a response without one lets the search go on.
        while (result.empty() && messages->hasNext()) {
            auto* message = dynamic_cast<devtalk::JmfMessage*>(messages->next());
            if (message == nullptr) {
                break;
            }
            if (message->getMessageType() != devtalk::EMsgType::RESPONSE_DEV_QUERY) {
                continue;
            }
            auto devInfos = message->getAttribute(devtalk::JmfResponseDevQueryMsg::DEV_INFOS);
            result = deviceIDFromDevInfos(devInfos.get());
        }
    } catch (const xercesc::NoSuchElementException&) {
        writeLog(LogLevel::Full,
                 "%s: Caught a NoSuchElementException though hasNext() returned true...",
                 signature);
    }
    writeLog(LogLevel::Light, "END %s -> %s", signature, result.c_str());
    return result;
}

std::string CDevCapManager::deviceIDFromJMF(const std::string& response) const {
    static const char* const signature =
        "std::string CDevCapManager::deviceIDFromJMF(const std::string &) const";
    std::string result;
    try {
        auto jmf = factory_->newJmf(response);
        result = deviceIDFromJMF(jmf.get());
    } catch (const devtalk::TqRuntimeException& e) {
        logTqException(signature, e);
    } catch (...) {
        // Unlike the text overload of devCapsFromJMF, this one also swallows exceptions of other
        // types, so a failure of whatever kind reads as "no id".
        writeLog(LogLevel::Full, "%s: caught unknown exception", signature);
    }
    return result;
}

std::string CDevCapManager::deviceIDFromDevInfos(devtalk::TqAttribute* devInfos) const {
    static const char* const signature =
        "std::string CDevCapManager::deviceIDFromDevInfos(JmfAttribute *) const";
    if (devInfos == nullptr) {
        writeLog(LogLevel::Full, "%s: devInfos is nullptr", signature);
        return "";
    }
    try {
        while (devInfos->hasNext()) {
            devtalk::JmfObject* devInfo = devInfos->next();
            if (devInfo == nullptr) {
                break;
            }
            std::string id = firstValueText(*devInfo, devtalk::JmfDevInfo::DEV_ID);
            if (!id.empty()) {
                return id;
            }
        }
    } catch (const xercesc::NoSuchElementException&) {
        writeLog(LogLevel::Full,
                 "%s: Caught a NoSuchElementException though hasNext() returned true...",
                 signature);
    }
    return "";
}

// The bounds are copied, but the stop flag inside them is a pointer: the flag has to outlive the
// manager. The limit applies to each exchange anew, not to the manager's lifetime.
CMacDevCapManager::CMacDevCapManager(std::string address, int port, DeviceQueryBounds bounds)
    : CDevCapManager(std::move(address)), port_(port), bounds_(bounds) {
    writeLog(LogLevel::Light, "BEGIN CMacDevCapManager constructor");
    writeLog(LogLevel::Light, "END CMacDevCapManager constructor");
}

CMacDevCapManager::~CMacDevCapManager() {
    writeLog(LogLevel::Light, "BEGIN CMacDevCapManager destructor");
    writeLog(LogLevel::Light, "END CMacDevCapManager destructor");
}

std::string CMacDevCapManager::endpointURL() const {
    const std::string bare = bareAddress(address_);
    // With address "[fe80::1%eth0]" the brackets are first taken off, the zone is escaped, and the
    // brackets are put back, giving the host part "[fe80::1%25eth0]". Removing them first lets
    // bracketed and bare input produce the same URL.
    std::string url = "http://" + (isIPv6Literal(bare) ? "[" + uriIPv6Literal(bare) + "]" : bare);
    if (port_ != kJmfHttpPort) {
        url += ":" + std::to_string(port_);
    }
    return url + kJmfEndpointPath;
}

std::unique_ptr<devtalk::DeviceCap> CMacDevCapManager::devCaps() {
    const std::string text = devCapsStringFromPrinter();
    if (text.empty()) {
        return nullptr;
    }
    return devtalk::DeviceCapFactory().newDeviceCap(text);
}

std::string CMacDevCapManager::devCapsStringFromPrinter() {
    // The member types in PrinterQuery pick the overloads: the request without a device id and the
    // parser that takes a Jmf pointer. The three texts at the end share one type, so swapping them
    // would compile and log the wrong reason.
    static const PrinterQuery query = {
        "virtual std::string CMacDevCapManager::devCapsStringFromPrinter()",
        &CDevCapManager::createJMFQueryDevCap,
        &CDevCapManager::devCapsFromJMF,
        "Failed to obtain DevCaps",
        "newJmf(rawDevCaps) returned NULL",
        "Failed to parse DevCaps from JMF",
    };
    return answerFromPrinter(query);
}

std::string CMacDevCapManager::deviceIDFromPrinter() {
    static const PrinterQuery query = {
        "std::string CMacDevCapManager::deviceIDFromPrinter()",
        &CDevCapManager::createJMFQueryKnownDevices,
        &CDevCapManager::deviceIDFromJMF,
        "Failed to obtain device ids",
        "newJmf(rawDeviceIDs) returned NULL",
        "Failed to parse the device id from JMF",
    };
    return answerFromPrinter(query);
}

// Each failed step throws a runtime_error that is caught in this same function, so there is one
// place that logs the reason and empties the result. Exceptions of unrelated types, which neither
// handler matches, go on to the caller.
std::string CMacDevCapManager::answerFromPrinter(const PrinterQuery& query) {
    writeLog(LogLevel::Full, "BEGIN %s", query.signature);
    std::string result;
    try {
        long status = -1;
        const std::string response =
            sendRequestAndReturnResponse(endpointURL(), (this->*query.request)(), &status);
        // A 200 answer with an empty body looks the same as a failed exchange here and is reported
        // as no response.
        if (response.empty()) {
            throw std::runtime_error(query.noResponse);
        }
        auto jmf = factory_->newJmf(response);
        if (!jmf) {
            throw std::runtime_error(query.noJmf);
        }
        result = (this->*query.parse)(jmf.get());
        if (result.empty()) {
            throw std::runtime_error(query.nothingParsed);
        }
    } catch (const devtalk::TqRuntimeException& e) {
        logTqException(query.signature, e);
        result.clear();
    } catch (const std::exception& e) {
        writeLog(LogLevel::Full, "%s: %s", query.signature, e.what());
        result.clear();
    }
    writeLog(LogLevel::Full, "END %s", query.signature);
    return result;
}

namespace {

constexpr const char* kSendSignature =
    "std::string CMacDevCapManager::sendRequestAndReturnResponse("
    "const std::string &, const std::string &, long *)";

// The exchange on an open connection to host within the clock's limit (what
// sendRequestAndReturnResponse does once connected); lastStatus receives the status seen.
std::string exchangeWithin(http_t* http, const std::string& host, const std::string& url,
                           const std::string& request, long* status, ExchangeClock& clock,
                           long& lastStatus) {
    const char* const signature = kSendSignature;
    // Every wait inside libcups (sending, the status line and the header lines, each block of
    // the body) asks the clock after each idle slice whether to go on.
    httpSetTimeout(http, kDeviceQueryWaitSlice.count() / 1000.0, &ExchangeClock::keepWaiting,
                   &clock);

    // libcups writes the Host header from this: with the port, an IPv6 literal in brackets,
    // and a loopback peer as "localhost".
    httpClearFields(http);
    // The fields have to be set before httpPost, which sends them with the request line; a field
    // set later would miss this request.
    httpSetField(http, HTTP_FIELD_HOST, host.c_str());
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, kJmfQueryContentType);
    // 32 bytes are ample, as a 64-bit number takes at most 20 characters with its sign. Giving the
    // length beforehand lets the body go out as it is instead of in chunks.
    char length[32];
    std::snprintf(length, sizeof length, "%zd", static_cast<ssize_t>(request.size()));
    httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, length);
    // The order is fixed by the protocol, and || stops at the first step that fails. A short write
    // counts as a failure, since the printer would wait for the rest of the announced length; the
    // flush pushes out what libcups may still hold in its buffer.
    if (httpPost(http, url.c_str()) != 0 ||
        httpWrite2(http, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
        httpFlushWrite(http) < 0) {
        if (clock.over()) {
            clock.logOver(signature);
        } else {
            writeLog(LogLevel::Full, "%s: the request could not be sent", signature);
        }
        return "";
    }
    // httpWait answers 0 when a slice passes without data. With the default limit of 10000 ms and
    // slices of 100 ms, a silent printer is given about 100 rounds before the clock ends the wait.
    while (!httpWait(http, static_cast<int>(kDeviceQueryWaitSlice.count()))) {
        if (clock.over()) {
            clock.logOver(signature);
            return "";
        }
    }
    // libcups hands on whatever number the status line holds, also one its enumeration cannot
    // hold, so the status is kept as a number.
    const long code = static_cast<long>(httpUpdate(http));
    // The status is stored before it is judged, so the caller can see a 404, for instance,
    // although the returned text is "".
    if (status != nullptr) {
        *status = code;
    }
    lastStatus = code;
    // httpUpdate may have returned because keepWaiting ended it, so its code is not acted on once
    // the clock is over. Even a 200 that arrives too late is dropped here.
    if (clock.over()) {
        clock.logOver(signature);
        return "";
    }
    if (code != static_cast<long>(HTTP_STATUS_OK)) {
        writeLog(LogLevel::Full, "%s: HTTP status %ld", signature, code);
        return "";
    }
    std::string body;
    char block[kJmfReadBlockSize];
    ssize_t got;
    while ((got = httpRead2(http, block, sizeof block)) > 0) {
        // Testing before the append keeps body from growing past the cap. The cap is 16777216
        // bytes, or 8192 full blocks of 2048: an answer of exactly that size passes, one more byte
        // ends it. The cast is sound because the loop condition has made got positive.
        if (body.size() + static_cast<std::size_t>(got) > kMaxDevCapsBytes) {
            writeLog(LogLevel::Full, "%s: response longer than %zu bytes", signature,
                     kMaxDevCapsBytes);
            return "";
        }
        body.append(block, static_cast<std::size_t>(got));
        // keepWaiting is asked only when a wait is idle, so a printer that keeps sending small
        // pieces would never trigger it. This check holds such an answer to the deadline too.
        if (clock.over()) {
            break;
        }
    }
    // A read that the clock ended looks like the end of the body; the clock tells them apart.
    if (clock.over()) {
        clock.logOver(signature);
        return "";
    }
    // Zero from httpRead2 is the regular end of the body, a negative value an error. The part read
    // so far is thrown away, so that a cut-off JMF text does not reach the parser.
    if (got < 0) {
        writeLog(LogLevel::Full, "%s: the answer broke off after %zu bytes", signature,
                 body.size());
        return "";
    }
    writeLog(LogLevel::Full, "END %s\n\tresponse = %s\n\tstatusCode = %ld", signature,
             firstCharacters(body).c_str(), code);
    return body;
}

} // namespace

std::string CMacDevCapManager::sendRequestAndReturnResponse(const std::string& url,
                                                            const std::string& request,
                                                            long* status) {
    static const char* const signature =
        "std::string CMacDevCapManager::sendRequestAndReturnResponse("
        "const std::string &, const std::string &, long *)";
    writeLog(LogLevel::Full, "BEGIN %s\n\turl = %s\n\treq = %s\n\tresCode = %p", signature,
             url.c_str(), request.c_str(), static_cast<void*>(status));
    // The connection goes to address_ and port_, whatever host url names; url serves only as the
    // request target. Hence it is the address that is checked, before a connection is tried.
    if (!isUsableDeviceAddress(address_)) {
        writeLog(LogLevel::Full, "%s: unusable device address \"%s\"", signature, address_.c_str());
        return "";
    }
    if (request.empty()) {
        writeLog(LogLevel::Full, "%s: no request to send", signature);
        return "";
    }
    // The clock is made before connecting, so a slow connection leaves less time for the answer: 3
    // seconds spent here leave 7 of the default 10.
    ExchangeClock clock(bounds_);
    if (clock.stopped()) {
        clock.logOver(signature);
        return "";
    }
    // The connection call takes the address without brackets and with its zone as "%eth0"; the
    // "%25" form belongs in the URL alone.
    const std::string host = bareAddress(address_);
    std::unique_ptr<http_t, HttpCloser> http(
        httpConnect2(host.c_str(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                     clock.remainingMs(), cancelFlagForCups(bounds_.stopFlag)));
    if (!http) {
        if (clock.over()) {
            clock.logOver(signature);
        } else {
            writeLog(LogLevel::Full, "%s: no connection to %s port %d", signature, host.c_str(),
                     port_);
        }
        return "";
    }
    return exchangeWithin(http.get(), host, url, request, status, clock, lastStatusCode_);
}

std::string CMacDevCapManager::exchangeOnConnection(http_t* http, const std::string& url,
                                                    const std::string& request, long* status) {
    // The full limit starts here, so the time the caller took to connect is not counted. The Host
    // header still comes from address_, so the connection should lead to the manager's own device.
    ExchangeClock clock(bounds_);
    if (clock.stopped()) {
        clock.logOver(kSendSignature);
        return "";
    }
    return exchangeWithin(http, bareAddress(address_), url, request, status, clock,
                          lastStatusCode_);
}

int* cancelFlagForCups(const volatile std::sig_atomic_t* stopFlag) {
    // const_cast can drop only const and volatile, not change the type, so the flag must really be
    // an int. A platform where it is not fails to build with this message.
    static_assert(std::is_same_v<std::sig_atomic_t, int>, "libcups' cancel flag is an int");
    // libcups only reads the flag, once per poll() slice of its connection wait.
    return const_cast<int*>(stopFlag);
}

std::unique_ptr<CMacDevCapManager> getManager(const std::string& address,
                                              DeviceQueryBounds bounds) {
    writeLog(LogLevel::Light, "BEGIN %s (%s)", "getManager", address.c_str());
    std::unique_ptr<CMacDevCapManager> manager;
    try {
        // Only a failed allocation becomes nullptr. Other exceptions from the constructor leave
        // getManager, and devCapsTextFromPrinter catches them.
        manager = std::make_unique<CMacDevCapManager>(address, kJmfHttpPort, bounds);
    } catch (const std::bad_alloc&) {
        writeLog(LogLevel::Full, "%s: bad_alloc exception", "getManager");
    }
    writeLog(LogLevel::Light, "END %s (%p)", "getManager", static_cast<void*>(manager.get()));
    return manager;
}

std::string devCapsTextFromPrinter(const std::string& address, const DeviceQueryBounds& bounds) {
    std::string text;
    try {
        auto manager = getManager(address, bounds);
        if (manager) {
            text = manager->devCapsStringFromPrinter();
        }
    } catch (...) {
        // The set-up tools go on without capabilities rather than end on an exception.
        writeLog(LogLevel::Full, "%s: caught unknown exception", "devCapsTextFromPrinter");
        text.clear();
    }
    return text;
}

} // namespace qz

extern "C" char* getDevCapsString(const char* address) {
    // A null address becomes "", which is refused before connecting, so the caller gets an empty
    // string and not nullptr. The copy is needed because the std::string is gone at the end of
    // this statement. The empty braces stand for the default limit and no stop flag.
    return strdup(qz::devCapsTextFromPrinter(address == nullptr ? "" : address, {}).c_str());
}
