// The libcups back end of the send-command call: create a job on the queue, send the command
// bytes as its one document of format "application/vnd.cups-command", close the job.
#include "platform/printing/printingmanager.h"

#include <cstdlib>
#include <cups/cups.h>
#include <memory>

namespace platform {

namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

// Host and port of the scheduler: CUPS_SERVER when set ("host", "host:port", "/socket"),
// else libcups' defaults.
std::pair<std::string, int> schedulerAddress() {
    const char* variable = std::getenv("CUPS_SERVER");
    const std::string server = variable != nullptr && *variable != '\0' ? variable : cupsServer();
    if (server.empty() || server.front() == '/') {
        return {server, ippPort()};
    }
    const std::size_t colon = server.rfind(':');
    const std::size_t bracket = server.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || bracket < colon) &&
        colon + 1 < server.size() &&
        server.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
        server.size() - colon <= 6) {
        return {server.substr(0, colon), std::atoi(server.c_str() + colon + 1)};
    }
    return {server, ippPort()};
}

// Creates the job with our own Create-Job request on the given connection. libcups'
// cupsCreateJob looks the destination up through its cached default server, which is not the
// scheduler CUPS_SERVER names when that variable changed after libcups' first use.
int createJob(http_t* http, const std::string& host, int port, const std::string& queueName,
              const std::string& jobTitle) {
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr,
                         host.empty() || host.front() == '/' ? "localhost" : host.c_str(), port,
                         "/printers/%s", queueName.c_str()) != HTTP_URI_STATUS_OK) {
        return 0;
    }
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobTitle.c_str());
    const std::string resource = "/printers/" + queueName;
    ipp_t* response = cupsDoRequest(http, request, resource.c_str());
    int jobId = 0;
    if (response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* attr = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) {
            jobId = ippGetInteger(attr, 0);
        }
    }
    ippDelete(response);
    return jobId;
}

} // namespace

bool CupsCommandSender::sendCommand(const std::string& queueName, std::string_view commandBytes,
                                    const std::string& jobTitle) {
    lastError_.clear();
    if (!isUsableQueueName(queueName)) {
        lastError_ = "unusable queue name";
        return false;
    }
    const auto [host, port] = schedulerAddress();
    std::unique_ptr<http_t, HttpClose> http(
        httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!http) {
        lastError_ = "cannot reach the scheduler at " + host;
        return false;
    }
    const int jobId = createJob(http.get(), host, port, queueName, jobTitle);
    if (jobId == 0) {
        lastError_ = cupsLastErrorString();
        return false;
    }
    auto fail = [&](const std::string& why) {
        lastError_ = why;
        cupsCancelJob2(http.get(), queueName.c_str(), jobId, 0);
        return false;
    };
    if (cupsStartDocument(http.get(), queueName.c_str(), jobId, jobTitle.c_str(),
                          kCommandDocumentFormat, 1) != HTTP_STATUS_CONTINUE) {
        return fail(cupsLastErrorString());
    }
    if (!commandBytes.empty() &&
        cupsWriteRequestData(http.get(), commandBytes.data(), commandBytes.size()) !=
            HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(http.get(), queueName.c_str());
        return fail(cupsLastErrorString());
    }
    if (cupsFinishDocument(http.get(), queueName.c_str()) > IPP_STATUS_OK_CONFLICTING) {
        return fail(cupsLastErrorString());
    }
    return true;
}

} // namespace platform
