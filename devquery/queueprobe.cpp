// queueprobe, the set-up tool of a new queue: a temporary CUPS queue of the given PPD runs an
// "AutoConfigure" command job carrying the printer's capabilities through capsquery, and the
// PPD CUPS then holds goes to standard output; the queue is deleted on every path.
#include "devquery/queueprobe.h"

#include "base/driverlog.h"
#include "devquery/devcapmanager.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/textnumbers.h"
#include "platform/printing/helpregistry.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>

// libcups' PPD reading calls are deprecated but still the only way to read a PPD's attributes.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

volatile std::sig_atomic_t qz::queueProbeStopFlag = 0;

namespace qz {
namespace {

// Most names tried before giving up on finding a free one.
constexpr int kMaxNameAttempts = 1000;
// Time limit of the connection to the scheduler.
constexpr int kSchedulerConnectMs = 30000;

bool stopRequested() {
    return queueProbeStopFlag != 0;
}

// Only stores to the flag, which is all a signal handler may do portably. The running steps notice
// it through stopRequested or the pointers to the flag they were given.
void onTerminateSignal(int) {
    queueProbeStopFlag = 1;
}

// Sends an administrative request whose only operation attribute is printer-uri, with an
// optional file; answers cupsLastError().
ipp_status_t sendPrinterRequest(http_t* http, ipp_op_t operation, const char* uri,
                                const char* file = nullptr, const char* deviceURI = nullptr) {
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    if (deviceURI != nullptr) {
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceURI);
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, file);
    }
    // Both CUPS calls free the request themselves, so only the response is deleted here; ippDelete
    // accepts a null response. The status is read right after, before another CUPS call on this
    // thread can replace it.
    ippDelete(file != nullptr ? cupsDoFileRequest(http, request, "/", file)
                              : cupsDoRequest(http, request, "/"));
    const ipp_status_t status = cupsLastError();
    writeLog(LogLevel::Full, "%s(%s): %s", ippOpString(operation), uri, ippErrorString(status));
    return status;
}

// The bundle of a path, or nothing when the path names no folder.
void addBundle(std::vector<std::shared_ptr<platform::Bundle>>& bundles, const std::string& path) {
    if (path.empty()) {
        return;
    }
    // A path without a usable bundle adds nothing, so the callers can dereference every element of
    // the list.
    if (auto bundle = platform::Bundle::bundleWithPath(path)) {
        bundles.push_back(std::move(bundle));
    }
}

// The value of a PPD attribute, or "" when the PPD lacks it.
std::string attributeValue(ppd_file_t* ppd, const char* name) {
    // The null spec takes the first attribute of that name, whatever its option keyword. The
    // result is a copy and stays valid after the PPD is closed.
    ppd_attr_t* attr = ppd == nullptr ? nullptr : ppdFindAttr(ppd, name, nullptr);
    return attr == nullptr || attr->value == nullptr ? std::string() : std::string(attr->value);
}

} // namespace

std::string pathFromFileURL(const std::string& url) {
    // "file:" alone has five characters, so at least one must follow it. The scheme is compared
    // without regard to case.
    if (url.size() < 6 || strncasecmp(url.c_str(), "file:", 5) != 0) {
        return "";
    }
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        const std::size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
        if ((!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) ||
            slash == std::string::npos) {
            return "";
        }
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest.front() != '/') {
        return "";
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Tested on the undecoded text, so a "?" or "#" written as "%3F" or "%23" stays part of
        // the path.
        if (rest[i] == '?' || rest[i] == '#') {
            break;
        }
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // The length test keeps both digits inside the text, and the second digit is read only
        // when the first was valid. "%2F" gives 2 and 15, so 2 * 16 + 15 = 47, a slash.
        const int high = i + 2 < rest.size() ? platform::hexDigitValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? platform::hexDigitValue(rest[i + 2]) : -1;
        // A broken escape refuses the whole URL. So does "%00", since a zero byte would end the
        // path early wherever it is used as a C string.
        if (low < 0 || (high == 0 && low == 0)) {
            return "";
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

QVHelpRegister::QVHelpRegister(ppd_file_t* ppd)
    : manager_(platform::HelpManager::sharedHelpManager()), ppd_(ppd) {}

QVHelpRegister::~QVHelpRegister() = default;

// The values are looked up on each call, so the PPD handle must still be open. The same folder
// named by both attributes is listed twice.
std::vector<std::shared_ptr<platform::Bundle>> QVHelpRegister::helpBookBundles() const {
    std::vector<std::shared_ptr<platform::Bundle>> bundles;
    addBundle(bundles, pathFromFileURL(attributeValue(ppd_, "APHelpBook")));
    addBundle(bundles, attributeValue(ppd_, "APPrinterUtilityPath"));
    return bundles;
}

int QVHelpRegister::registerBooksInBundle(const platform::Bundle& bundle) {
    // A bundle without information or without a help book name has nothing to register and counts
    // as success, so only a real refusal by the help manager adds to the total.
    const auto info = platform::bundleInfoDictionary(bundle);
    if (!info || !info->contains(platform::kHelpBookNameKey)) {
        return 0;
    }
    if (manager_->registerBooksInBundle(bundle)) {
        return 0;
    }
    writeLog(LogLevel::Full, "QVHelpRegister: the help book of %s was refused",
             bundle.bundlePath().c_str());
    return 1;
}

int QVHelpRegister::registerBooks() {
    int refused = 0;
    // A refusal does not end the loop; the remaining bundles still get their turn.
    for (const auto& bundle : helpBookBundles()) {
        refused += registerBooksInBundle(*bundle);
    }
    return refused;
}

int registerHelpBooksWithPPD(const char* ppdPath) {
    ppd_file_t* ppd = ppdOpenFile(ppdPath);
    if (ppd == nullptr) {
        writeLog(LogLevel::Full, "registerHelpBooksWithPPD: cannot open %s", ppdPath);
        return 0;
    }
    int refused = 0;
    {
        // The inner block ends the object's life before ppdClose, as it keeps the bare PPD handle.
        QVHelpRegister helpRegister(ppd);
        refused = helpRegister.registerBooks();
    }
    ppdClose(ppd);
    return refused;
}

bool RunningOnSnowLeopardOrLater() {
    utsname name{};
    if (uname(&name) != 0) {
        return false;
    }
    char* end = nullptr;
    // For "5.15.0-91" the first call reads 5 and stops at the point, and the second reads 15.
    // Without a point the minor number is 0. So "2.6.32" and "3.0" pass while "2.4.37" does not.
    const long major = std::strtol(name.release, &end, 10);
    const long minor = end != nullptr && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    return major > 2 || (major == 2 && minor >= 6);
}

std::string deviceAddressFromURI(const char* deviceURI) {
    char scheme[32];
    char user[256];
    char host[256];
    char resource[1024];
    int port = 0;
    // Negative statuses are errors. The positive ones are mere remarks, such as an unknown scheme
    // or a missing resource path, and the host is still usable then.
    if (deviceURI == nullptr ||
        httpSeparateURI(HTTP_URI_CODING_MOST, deviceURI, scheme, sizeof scheme, user, sizeof user,
                        host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        return "";
    }
    return host;
}

bool TempPrinterName(http_t* http, std::array<char, kTempPrinterNameSize>& name) {
    for (int attempt = 0; attempt < kMaxNameAttempts && !stopRequested(); ++attempt) {
        uuid_t uuid;
        uuid_generate(uuid);
        // The text takes 36 characters and the ending zero, well within the buffer.
        uuid_unparse_upper(uuid, name.data());
        // A null answer is taken as a free name. Otherwise the destination belongs to the caller
        // and is freed before the next attempt.
        cups_dest_t* existing = cupsGetNamedDest(http, name.data(), nullptr);
        if (existing == nullptr) {
            return true;
        }
        cupsFreeDests(1, existing);
    }
    if (!stopRequested()) {
        writeLog(LogLevel::Full, "TempPrinterName: no free queue name");
    }
    // Clears the last name tried, so that a caller cannot mistake a taken name for its own queue.
    name[0] = '\0';
    return false;
}

ipp_status_t AddPrinter(http_t* http, const char* uri, const char* deviceURI, const char* ppdPath) {
    // A stop request is reported as a failed status, so TempPrinter handles it on the same path as
    // a refusal by the scheduler. AcceptJobs and ResumePrinter do likewise.
    if (stopRequested()) {
        return IPP_STATUS_ERROR_NOT_POSSIBLE;
    }
    return sendPrinterRequest(http, IPP_OP_CUPS_ADD_MODIFY_PRINTER, uri, ppdPath, deviceURI);
}

ipp_status_t AcceptJobs(http_t* http, const char* uri) {
    if (stopRequested()) {
        return IPP_STATUS_ERROR_NOT_POSSIBLE;
    }
    return sendPrinterRequest(http, IPP_OP_CUPS_ACCEPT_JOBS, uri);
}

ipp_status_t ResumePrinter(http_t* http, const char* uri) {
    if (stopRequested()) {
        return IPP_STATUS_ERROR_NOT_POSSIBLE;
    }
    return sendPrinterRequest(http, IPP_OP_RESUME_PRINTER, uri);
}

ipp_status_t RemovePrinter(http_t* http, const char* uri) {
    // No stop check, unlike the other steps: after SIGTERM or SIGINT the queue still has to be
    // deleted, or it would stay behind on the system.
    return sendPrinterRequest(http, IPP_OP_CUPS_DELETE_PRINTER, uri);
}

bool TempPrinter(http_t* http, const char* deviceURI, const char* ppdPath,
                 std::array<char, kTempPrinterNameSize>& name,
                 std::array<char, kTempPrinterURISize>& uri) {
    if (stopRequested() || !TempPrinterName(http, name)) {
        return false;
    }
    // A scheduler reached through its local socket is "localhost" in the queue's URI.
    const char* server = cupsServer();
    const char* host = server[0] == '/' ? "localhost" : server;
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp",
                         nullptr, host, ippPort(), "/printers/%s",
                         name.data()) != HTTP_URI_STATUS_OK) {
        writeLog(LogLevel::Full, "TempPrinter: cannot assemble the queue URI");
        uri[0] = '\0';
        return false;
    }
    // The URI is already in the caller's buffer at this point, so AutoSetup can address the
    // deletion even when a later step fails.
    if (AddPrinter(http, uri.data(), deviceURI, ppdPath) != IPP_STATUS_OK) {
        return false;
    }
    // CUPS creates a new queue stopped and refusing jobs, so both steps are needed before the
    // command job can be sent and processed.
    ipp_status_t status = AcceptJobs(http, uri.data());
    if (status == IPP_STATUS_OK) {
        status = ResumePrinter(http, uri.data());
    }
    if (status != IPP_STATUS_OK) {
        // The queue exists from here on, so a failure, or a stop request between the steps, takes
        // it back. AutoSetup sends the deletion again later; the scheduler merely answers that one
        // with an error.
        RemovePrinter(http, uri.data());
        return false;
    }
    return true;
}

std::chrono::milliseconds deviceQueryLimit() {
    const char* text = std::getenv(kDeviceQueryLimitVariable);
    if (text != nullptr && text[0] != '\0') {
        char* end = nullptr;
        // strtol reports an overflow only through errno and does not clear it on success, so an
        // old value would spoil the test below.
        errno = 0;
        const long seconds = std::strtol(text, &end, 10);
        // The whole text must be the number: "30" is used, while "30s", "0" and "601" are logged
        // and the default holds.
        if (errno == 0 && *end == '\0' && seconds >= 1 && seconds <= 600) {
            return std::chrono::seconds(seconds);
        }
        writeLog(LogLevel::Full, "deviceQueryLimit: %s=%s is not a number of seconds from 1 to 600",
                 kDeviceQueryLimitVariable, text);
    }
    return kDeviceQueryDefaultLimit;
}

std::string devCapsTextForURI(const char* deviceURI) {
    if (stopRequested()) {
        return "";
    }
    // The query gets the flag's address rather than its value, so it can see a signal that arrives
    // while it is waiting for the printer.
    return devCapsTextFromPrinter(deviceAddressFromURI(deviceURI),
                                  DeviceQueryBounds{deviceQueryLimit(), &queueProbeStopFlag});
}

int AutoConfigureCommandJob(http_t* http, const char* queueName, const std::string& capsText) {
    if (stopRequested()) {
        return 0;
    }
    char path[1024];
    cups_file_t* file = cupsTempFile2(path, sizeof path);
    if (file == nullptr) {
        writeLog(LogLevel::Full, "AutoConfigureCommandJob: no temporary file");
        return 0;
    }
    // Each write runs only when the one before succeeded. The two command lines come first because
    // CUPS recognizes a command file by its opening "#CUPS-COMMAND" line. Without capability text
    // the job is just these two lines.
    bool written = cupsFilePuts(file, "#CUPS-COMMAND\n") >= 0 &&
                   cupsFilePuts(file, "AutoConfigure\n") >= 0 &&
                   (capsText.empty() || cupsFileWrite(file, capsText.data(), capsText.size()) >= 0);
    // The close stands first so that it runs even after a failed write. It also writes out what is
    // still buffered, so a full disk may show only here.
    written = cupsFileClose(file) == 0 && written;
    int jobId = 0;
    if (!written) {
        writeLog(LogLevel::Full, "AutoConfigureCommandJob: cannot write %s", path);
    } else if (!stopRequested()) {
        jobId = cupsPrintFile2(http, queueName, path, kAutoConfigureJobTitle, 0, nullptr);
        if (jobId == 0) {
            writeLog(LogLevel::Full, "AutoConfigureCommandJob: %s", cupsLastErrorString());
        }
    }
    // Reached on every path once the file exists. cupsPrintFile2 has already sent the contents to
    // the scheduler when it returns, so the job does not need the file.
    unlink(path);
    return jobId;
}

// The final state of a job that left the active list: completed unless the scheduler lists it
// among its finished jobs as canceled or aborted (a job it no longer knows counts as completed).
static ipp_jstate_t finishedJobState(http_t* http, const char* queueName, int jobId) {
    cups_job_t* jobs = nullptr;
    // The 1 limits the listing to the current user's jobs, which include the one this tool sent.
    const int count = cupsGetJobs2(http, &jobs, queueName, 1, CUPS_WHICHJOBS_COMPLETED);
    ipp_jstate_t state = IPP_JSTATE_COMPLETED;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == jobId) {
            state = jobs[i].state;
        }
    }
    cupsFreeJobs(count, jobs);
    return state;
}

int WaitJob(http_t* http, const char* queueName, int jobId, int limitSeconds) {
    // A steady clock, so a change of the system time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!stopRequested()) {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(http, &jobs, queueName, 1, CUPS_WHICHJOBS_ACTIVE);
        bool listed = false;
        bool stopped = false;
        for (int i = 0; i < count; ++i) {
            if (jobs[i].id == jobId) {
                listed = true;
                stopped = jobs[i].state == IPP_JSTATE_STOPPED;
            }
        }
        // The findings were copied into the two flags, so the list can be freed before any of the
        // returns below.
        cupsFreeJobs(count, jobs);
        // A stopped job stays among the active ones, so without this test the wait would run on to
        // the time limit.
        if (stopped) {
            writeLog(LogLevel::Full, "WaitJob: job %d stopped", jobId);
            return ECANCELED;
        }
        if (!listed) {
            const ipp_jstate_t state = finishedJobState(http, queueName, jobId);
            if (state == IPP_JSTATE_COMPLETED) {
                return 0;
            }
            writeLog(LogLevel::Full, "WaitJob: job %d ended in state %d", jobId,
                     static_cast<int>(state));
            return ECANCELED;
        }
        if (stopRequested()) {
            break;
        }
        // Checked after the listing, so a job that finishes just at the limit still counts as
        // finished, and even a limit of 0 gives one look at the queue.
        if (std::chrono::steady_clock::now() >= deadline) {
            writeLog(LogLevel::Full, "WaitJob: job %d still active after %d s", jobId,
                     limitSeconds);
            return ETIMEDOUT;
        }
        // A tenth of a second between listings, so the default limit of 30 s allows about 300 of
        // them at most.
        timespec pause{0, kWaitJobPollNanoseconds};
        // A signal ends nanosleep early. Setting the flag here makes the later steps stop as well,
        // whichever signal it was.
        if (nanosleep(&pause, nullptr) != 0 && errno == EINTR) {
            queueProbeStopFlag = 1;
            return EINTR;
        }
    }
    return EINTR;
}

bool copyQueuePPDToStdout(http_t* http, const char* queueName) {
    // The PPD comes over the tool's own connection: libcups' PPD download would reconnect to
    // the host the scheduler calls itself, which need not be the one CUPS_SERVER reached.
    char path[1024];
    // cupsTempFd creates the file, so each return from here on has to unlink it.
    const int fd = cupsTempFd(path, sizeof path);
    if (fd < 0) {
        writeLog(LogLevel::Full, "copyQueuePPDToStdout: no temporary file");
        return false;
    }
    const std::string resource = std::string("/printers/") + queueName + ".ppd";
    const http_status_t fetched = cupsGetFd(http, resource.c_str(), fd);
    // Closed before the file is opened again by name, which starts the reading at its beginning.
    close(fd);
    cups_file_t* in = fetched == HTTP_STATUS_OK ? cupsFileOpen(path, "r") : nullptr;
    if (in == nullptr) {
        writeLog(LogLevel::Full, "copyQueuePPDToStdout: no PPD of %s (HTTP %d)", queueName,
                 static_cast<int>(fetched));
        unlink(path);
        return false;
    }
    cups_file_t* out = cupsFileStdout();
    bool copied = out != nullptr;
    char block[2048];
    ssize_t got = 0;
    // The stop flag is tested before each block of up to 2048 bytes, so a signal ends the copy
    // between two blocks.
    while (copied && !stopRequested() && (got = cupsFileRead(in, block, sizeof block)) > 0) {
        copied = cupsFileWrite(out, block, static_cast<std::size_t>(got)) >= 0;
    }
    copied = copied && !stopRequested();
    // cupsFileRead answers -1 at the end of the file as on an error; the EOF flag tells them apart.
    copied = copied && (got == 0 || cupsFileEOF(in)) && cupsFileFlush(out) == 0;
    // Only the input is closed; the stream from cupsFileStdout is shared by the process and was
    // flushed above instead.
    cupsFileClose(in);
    unlink(path);
    return copied;
}

int AutoSetup(const char* deviceURI, const char* ppdPath) {
    if (stopRequested()) {
        return 1;
    }
    // Given the stop flag, the connection attempt can end before its 30 s limit. The last number
    // but one asks for blocking mode, so the requests that follow wait for their answers.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kSchedulerConnectMs, cancelFlagForCups(&queueProbeStopFlag));
    if (http == nullptr) {
        writeLog(LogLevel::Full, "AutoSetup: no connection to %s", cupsServer());
        return 1;
    }
    // Both buffers start as empty strings, so they can be read even when TempPrinter returns
    // before filling them.
    std::array<char, kTempPrinterNameSize> name{};
    std::array<char, kTempPrinterURISize> uri{};
    int result = 1;
    // The printer is asked before the queue exists, so that a slow or silent printer, or a stop
    // request while it is asked, leaves nothing to clean up.
    const std::string capsText = devCapsTextForURI(deviceURI);
    if (TempPrinter(http, deviceURI, ppdPath, name, uri)) {
        const int jobId = AutoConfigureCommandJob(http, name.data(), capsText);
        // A stop request before the copy leaves standard output empty.
        if (jobId != 0 && WaitJob(http, name.data(), jobId) == 0 && !stopRequested() &&
            copyQueuePPDToStdout(http, name.data())) {
            result = 0;
        }
    }
    // Comes after the PPD has been copied, since the scheduler drops a queue's PPD together with
    // the queue. Its status is ignored: the result tells only whether the PPD was printed.
    RemovePrinter(http, uri.data());
    httpClose(http);
    return result;
}

int autoSetupMain(int argc, char** argv) {
    // Unbuffered, so that messages appear at once, even if the process is ended abruptly.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (!RunningOnSnowLeopardOrLater()) {
        return 1;
    }
    if (argc < 3) {
        std::fputs(kQueueProbeUsage, stderr);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    // Each of the two signals is held back while the handler runs for the other.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // Without SA_RESTART, system calls that are waiting return with EINTR on a signal instead of
    // resuming, so the steps get to see the flag soon.
    action.sa_flags = 0;
    // Both handlers are in place before any queue is created, so a signal during set-up leads to
    // the clean-up rather than ending the process at once.
    for (const int signal : {SIGTERM, SIGINT}) {
        if (const int status = sigaction(signal, &action, nullptr); status != 0) {
            return status;
        }
    }
    // Help books are an extra: a bundle that cannot be registered is logged and set-up goes on.
    static_cast<void>(registerHelpBooksWithPPD(argv[2]));
    return AutoSetup(argv[1], argv[2]);
}

} // namespace qz
