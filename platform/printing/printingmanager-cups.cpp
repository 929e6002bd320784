// The libcups back end of the Printing Manager's printer calls: command jobs (one document of
// format "application/vnd.cups-command"), print jobs with their options, the queue's state,
// device URI and PPD, each over its own connection to the scheduler.
#include "platform/foundation/uniquefd.h"
#include "platform/printing/printingmanager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

// Turns each printer call into IPP or HTTP requests and their outcome into a PMStatus with a text
// in lastError_. A call checks its arguments, builds its own Scheduler and drops the connection
// when it returns. Printing takes two steps on that one connection: createJob obtains a job id,
// then sendDocument streams the bytes and cancels the job if that fails. State and device URI
// share printerAttributes, while the PPD is fetched as a plain HTTP resource. libcups keeps only
// its latest error, so the error has to be read before the next libcups request.
struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
// Lets every early return free the message; unique_ptr does not call the deleter for a null
// pointer.
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using HttpPtr = std::unique_ptr<http_t, HttpClose>;
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// Host and port of the scheduler: CUPS_SERVER when set ("host", "host:port", "/socket"),
// else libcups' defaults.
std::pair<std::string, int> schedulerAddress() {
    // The variable is read again at each call, so a change takes effect with the next Scheduler.
    // An empty value counts as unset.
    const char* variable = std::getenv("CUPS_SERVER");
    const std::string server = variable != nullptr && *variable != '\0' ? variable : cupsServer();
    // A leading '/' means a domain socket path, which has no port to split off; the default port
    // only fills the pair.
    if (server.empty() || server.front() == '/') {
        return {server, ippPort()};
    }
    const std::size_t colon = server.rfind(':');
    const std::size_t bracket = server.rfind(']');
    // Splits off a port only if the last colon lies after any ']' and is followed by one to five
    // digits, which also keeps atoi within int. "host:8631" has its colon at 4 and size 9, and 9 -
    // 4 = 5 passes, giving "host" and 8631. In "[::1]" the last colon comes before the bracket, so
    // the text stays whole.
    if (colon != std::string::npos && (bracket == std::string::npos || bracket < colon) &&
        colon + 1 < server.size() &&
        server.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
        server.size() - colon <= 6) {
        return {server.substr(0, colon), std::atoi(server.c_str() + colon + 1)};
    }
    return {server, ippPort()};
}

// One connection to the scheduler and the queue's URI on it. libcups' own destination calls
// look queues up through its cached default server, which is not the scheduler CUPS_SERVER
// names when that variable changed after libcups' first use; so every request is our own.
class Scheduler {
public:
    // Connects at once, blocking for up to 30000 ms. A failure leaves http() null, and callers
    // must test that before sending, because libcups takes a null connection to mean its own
    // default server. The host is kept even then, so that the error text can name it.
    Scheduler() {
        std::tie(host_, port_) = schedulerAddress();
        http_.reset(httpConnect2(host_.c_str(), port_, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 30000, nullptr));
    }
    http_t* http() const { return http_.get(); }
    const std::string& host() const { return host_; }

    // "ipp://host:port/printers/<queue>"; "" when it cannot be assembled.
    std::string printerURI(const std::string& queueName) const {
        char uri[HTTP_MAX_URI];
        if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr,
                             host_.empty() || host_.front() == '/' ? "localhost" : host_.c_str(),
                             port_, "/printers/%s", queueName.c_str()) != HTTP_URI_STATUS_OK) {
            return "";
        }
        return uri;
    }

    // A request of the operation addressed to the queue, by the current user.
    IppPtr request(ipp_op_t operation, const std::string& queueName) const {
        IppPtr request(ippNewRequest(operation));
        // ippNewRequest has already put the charset and language in front, and the target URI
        // follows them, which is the order IPP requires of the operation attributes.
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printerURI(queueName).c_str());
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                     nullptr, cupsUser());
        return request;
    }

    // Sends the request; the response when the scheduler answered with success.
    IppPtr send(IppPtr request, const std::string& queueName) const {
        // The queue name is appended as it is. Callers have passed it through isUsableQueueName,
        // so it holds no '/', '?' or '#' that would change the path.
        const std::string resource = "/printers/" + queueName;
        // cupsDoRequest frees the request whatever the outcome, so ownership is released to it;
        // keeping it in the IppPtr would free it twice.
        IppPtr response(cupsDoRequest(http(), request.release(), resource.c_str()));
        // IPP success codes up to "conflicting attributes" count as success, so a job is still
        // created when the scheduler ignored or replaced some of its options.
        if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
            return nullptr;
        }
        return response;
    }

private:
    std::string host_;
    int port_ = 0;
    HttpPtr http_;
};

// The status of a refused request: an unknown queue, or another refusal.
PMStatus refusal() {
    // Reads the error libcups stored for the latest request, so call it directly after the failed
    // one.
    return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? kPMInvalidPrinter
                                                         : kPMServerCommunicationFailed;
}

// Adds the options of the text to a Create-Job request. A value that CUPS's option encoder
// would split at commas, unquote or read as a collection travels as one name value, as given.
void addJobOptions(ipp_t* request, const std::string& optionsText) {
    // cupsParseOptions allocates the array, which is why it goes back to cupsFreeOptions with the
    // same count. Empty text, as sendCommand passes, gives a count of 0 and adds nothing.
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(optionsText.c_str(), 0, &options);
    for (int i = 0; i < count; ++i) {
        const std::string_view value = options[i].value;
        // As an example, cupsEncodeOption would turn the value "a,b" into the two values "a" and
        // "b"; this branch sends the single name "a,b". An empty value also takes this branch, so
        // the option is still sent.
        if (value.find_first_of(",'\"\\{}") != std::string_view::npos || value.empty()) {
            ippAddString(request, IPP_TAG_JOB, IPP_TAG_NAME, options[i].name, nullptr,
                         options[i].value);
        } else {
            // The encoder picks the IPP type from the option's name, so an option known to be a
            // number travels as an integer and not as text.
            cupsEncodeOption(request, IPP_TAG_JOB, options[i].name, options[i].value);
        }
    }
    cupsFreeOptions(count, options);
}

// Creates a job on the queue; its id, or 0 when the scheduler refused.
int createJob(const Scheduler& scheduler, const std::string& queueName, const std::string& jobTitle,
              const std::string& optionsText) {
    IppPtr request = scheduler.request(IPP_OP_CREATE_JOB, queueName);
    // The job name belongs to the operation group and must be added before addJobOptions starts
    // the job group, since IPP puts the operation attributes first.
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 jobTitle.c_str());
    addJobOptions(request.get(), optionsText);
    IppPtr response = scheduler.send(std::move(request), queueName);
    if (!response) {
        return 0;
    }
    // IPP job ids start at 1, which leaves 0 free to mean failure; a response without the
    // attribute counts as one too.
    ipp_attribute_t* attr = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
    return attr != nullptr ? ippGetInteger(attr, 0) : 0;
}

// Sends the bytes as the job's only document and closes the job; cancels it on failure.
PMStatus sendDocument(const Scheduler& scheduler, const std::string& queueName, int jobId,
                      const std::string& jobTitle, const char* format, std::string_view bytes,
                      std::string& lastError) {
    http_t* http = scheduler.http();
    auto fail = [&](const std::string& why) {
        // The reason is stored before the cancel request, which would replace libcups' last error
        // with its own result.
        lastError = why;
        cupsCancelJob2(http, queueName.c_str(), jobId, 0);
        return kPMServerCommunicationFailed;
    };
    // "Continue" means that the scheduler is ready for the data. The final 1 marks this as the
    // last document, so the job waits for no more.
    if (cupsStartDocument(http, queueName.c_str(), jobId, jobTitle.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE) {
        return fail(cupsLastErrorString());
    }
    if (!bytes.empty() &&
        cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        // The request is already under way, so it is finished even after a failed write; the error
        // text is taken after that.
        cupsFinishDocument(http, queueName.c_str());
        return fail(cupsLastErrorString());
    }
    // Finishing ends the request body and reads the scheduler's answer, so only here is it known
    // whether the document was accepted.
    if (cupsFinishDocument(http, queueName.c_str()) > IPP_STATUS_OK_CONFLICTING) {
        return fail(cupsLastErrorString());
    }
    return kPMNoError;
}

// Most bytes of a job's document or a PPD read into memory.
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;

// Reads a whole file (a job's document); false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return false;
    }
    // The limit is 1 << 30, or 1,073,741,824 bytes. The document is held in memory in full before
    // anything is sent.
    auto text = readToEnd(fd.get(), kMaxDocumentBytes);
    if (!text) {
        return false;
    }
    bytes = std::move(*text);
    return true;
}

// The queue's printer attributes of the names given; nullptr (reason in lastError) on failure.
IppPtr printerAttributes(const Scheduler& scheduler, const std::string& queueName,
                         std::initializer_list<const char*> names, std::string& lastError,
                         PMStatus& status) {
    // On each failure both lastError and status are set along with the null result, so callers can
    // return status as it is.
    if (!isUsableQueueName(queueName)) {
        lastError = "unusable queue name";
        status = kPMInvalidParameter;
        return nullptr;
    }
    if (scheduler.http() == nullptr) {
        lastError = "cannot reach the scheduler at " + scheduler.host();
        status = kPMServerCommunicationFailed;
        return nullptr;
    }
    IppPtr request = scheduler.request(IPP_OP_GET_PRINTER_ATTRIBUTES, queueName);
    std::vector<const char*> list(names);
    // Naming the attributes keeps the answer to what the caller reads; printerState, for one,
    // sends a list of four.
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(list.size()), nullptr, list.data());
    IppPtr response = scheduler.send(std::move(request), queueName);
    if (!response) {
        lastError = cupsLastErrorString();
        status = refusal();
        return nullptr;
    }
    status = kPMNoError;
    return response;
}

} // namespace

PMStatus CupsCommandSender::sendCommand(const std::string& queueName, std::string_view commandBytes,
                                        const std::string& jobTitle) {
    lastError_.clear();
    if (!isUsableQueueName(queueName)) {
        lastError_ = "unusable queue name";
        return kPMInvalidParameter;
    }
    const Scheduler scheduler;
    if (scheduler.http() == nullptr) {
        lastError_ = "cannot reach the scheduler at " + scheduler.host();
        return kPMServerCommunicationFailed;
    }
    // A command job carries no job options, hence the empty text. Its id serves only to send the
    // document and is not reported to the caller.
    const int jobId = createJob(scheduler, queueName, jobTitle, "");
    if (jobId == 0) {
        lastError_ = cupsLastErrorString();
        return refusal();
    }
    return sendDocument(scheduler, queueName, jobId, jobTitle, kCommandDocumentFormat, commandBytes,
                        lastError_);
}

PMStatus CupsCommandSender::printFile(const std::string& queueName, const std::string& filePath,
                                      const std::string& jobTitle, const std::string& optionsText,
                                      int* jobId) {
    lastError_.clear();
    if (jobId == nullptr || !isUsableQueueName(queueName)) {
        lastError_ = "unusable queue name";
        return kPMInvalidParameter;
    }
    *jobId = 0;
    // The file is read before the scheduler is contacted, so an unreadable file leaves no job
    // behind in the queue.
    std::string bytes;
    if (!readWholeFile(filePath, bytes)) {
        lastError_ = "cannot read " + filePath + ": " + std::strerror(errno);
        return kPMIOError;
    }
    const Scheduler scheduler;
    if (scheduler.http() == nullptr) {
        lastError_ = "cannot reach the scheduler at " + scheduler.host();
        return kPMServerCommunicationFailed;
    }
    const int created = createJob(scheduler, queueName, jobTitle, optionsText);
    if (created == 0) {
        lastError_ = cupsLastErrorString();
        return refusal();
    }
    // With the automatic format the scheduler works out the file type from the content.
    const PMStatus status =
        sendDocument(scheduler, queueName, created, jobTitle, CUPS_FORMAT_AUTO, bytes, lastError_);
    // The caller sees the id only once the document was accepted. After a failure *jobId stays 0,
    // since sendDocument has asked for the job to be cancelled.
    if (status == kPMNoError) {
        *jobId = created;
    }
    return status;
}

PMStatus CupsCommandSender::printerState(const std::string& queueName,
                                         PropertyListDictionary* state) {
    lastError_.clear();
    if (state == nullptr) {
        return kPMInvalidParameter;
    }
    const Scheduler scheduler;
    PMStatus status = kPMNoError;
    IppPtr response = printerAttributes(scheduler, queueName,
                                        {"printer-state", "printer-state-reasons",
                                         "printer-state-message", "printer-is-accepting-jobs"},
                                        lastError_, status);
    if (!response) {
        return status;
    }
    // The answer is collected here and moved out at the end, so *state keeps its old content on
    // every failure.
    PropertyListDictionary result;
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM)) {
        result.set("printer-state", ippGetInteger(attr, 0));
    }
    // The reasons and the message are set even when the scheduler leaves them out, as an empty
    // array and "". The state and accepting-jobs keys are then missing, so readers must allow for
    // that.
    PropertyList::Array reasons;
    if (ipp_attribute_t* attr =
            ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attr); ++i) {
            reasons.emplace_back(ippGetString(attr, i, nullptr));
        }
    }
    result.set("printer-state-reasons", std::move(reasons));
    const char* message = "";
    if (ipp_attribute_t* attr =
            ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
        // The pointer leads into the response, which has to stay alive until the value has been
        // passed on.
        message = ippGetString(attr, 0, nullptr);
    }
    result.set("printer-state-message", message);
    if (ipp_attribute_t* attr =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        result.set("printer-is-accepting-jobs", ippGetBoolean(attr, 0) != 0);
    }
    *state = std::move(result);
    return kPMNoError;
}

PMStatus CupsCommandSender::deviceURI(const std::string& queueName, std::string* uri) {
    lastError_.clear();
    if (uri == nullptr) {
        return kPMInvalidParameter;
    }
    const Scheduler scheduler;
    PMStatus status = kPMNoError;
    IppPtr response = printerAttributes(scheduler, queueName, {"device-uri"}, lastError_, status);
    if (!response) {
        return status;
    }
    ipp_attribute_t* attr = ippFindAttribute(response.get(), "device-uri", IPP_TAG_URI);
    // The queue exists but its answer lacks the attribute, so this gets a status of its own, apart
    // from an unknown queue or a failed connection.
    if (attr == nullptr) {
        lastError_ = "the scheduler gives no device URI for " + queueName;
        return kPMKeyNotFound;
    }
    *uri = ippGetString(attr, 0, nullptr);
    return kPMNoError;
}

PMStatus CupsCommandSender::ppdText(const std::string& queueName, std::string* text) {
    lastError_.clear();
    if (text == nullptr) {
        return kPMInvalidParameter;
    }
    if (!isUsableQueueName(queueName)) {
        lastError_ = "unusable queue name";
        return kPMInvalidParameter;
    }
    const Scheduler scheduler;
    if (scheduler.http() == nullptr) {
        lastError_ = "cannot reach the scheduler at " + scheduler.host();
        return kPMServerCommunicationFailed;
    }
    // cupsTempFd creates the file and writes its name to path. The name is unlinked at once while
    // the open descriptor keeps the data reachable, so no exit below has to clean up a file.
    char path[1024];
    const UniqueFd fd(cupsTempFd(path, sizeof(path)));
    if (!fd.valid()) {
        lastError_ = std::string("no temporary file: ") + std::strerror(errno);
        return kPMIOError;
    }
    ::unlink(path);
    const std::string resource = "/printers/" + queueName + ".ppd";
    const http_status_t got = cupsGetFd(scheduler.http(), resource.c_str(), fd.get());
    if (got != HTTP_STATUS_OK) {
        lastError_ = "the scheduler gives no PPD for " + queueName + " (HTTP " +
                     std::to_string(static_cast<int>(got)) + ")";
        // A 404 is taken as an unknown queue; any other HTTP result counts as a communication
        // failure.
        return got == HTTP_STATUS_NOT_FOUND ? kPMInvalidPrinter : kPMServerCommunicationFailed;
    }
    std::optional<std::string> bytes;
    // The download leaves the file offset at the end of the data, so without this seek the read
    // would find nothing. A failed seek leaves bytes empty and ends in the same error as a failed
    // read.
    if (::lseek(fd.get(), 0, SEEK_SET) == 0) {
        bytes = readToEnd(fd.get(), kMaxDocumentBytes);
    }
    if (!bytes) {
        lastError_ = "cannot read the fetched PPD of " + queueName;
        return kPMIOError;
    }
    *text = std::move(*bytes);
    return kPMNoError;
}

} // namespace platform
