// Folder layout, configuration, start, IPP helpers and stop of the private scheduler.
#include "tests/rig/privatecupsd.h"

#include "tests/rig/loopbackaddress.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::rig {

// Runs a scheduler of the test's own: the constructor builds its folders and links the system's
// CUPS programs into them, start writes the configuration and waits until cupsd answers, and stop
// or the destructor ends it. MIME files must be added before start. The IPP helpers go through
// request, which keeps one connection open, notes the last error and drops the connection when no
// response came. makeFilterFolder works without a scheduler: it makes a folder that only the
// filter user can enter, and handing it to that user normally takes root.
void makeFilterFolder(const std::string& path) {
    makeFolder(path, 0700);
    const passwd* user = getpwnam(kFilterUser);
    if (user == nullptr)
        throw RigError(std::string("no user ") + kFilterUser + " to own " + path);
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw RigError("cannot give " + path + " to " + kFilterUser + ": " + std::strerror(errno));
}

namespace fs = std::filesystem;

namespace {

// ServerBin folders linked whole to the system's; filter/ is a folder of links of its own so
// that the rig can add programs to it.
constexpr const char* LinkedServerBinFolders[] = {"backend", "cgi-bin", "daemon",
                                                  "driver",  "monitor", "notifier"};

std::string systemServerBin() {
    try {
        ProcessResult result =
            runProgram({"cups-config", "--serverbin"}, {}, std::chrono::milliseconds(5000));
        // Only the first line counts; without a line end, find gives npos and the whole output is
        // taken. A failed run or an empty path leads to the fixed default below.
        std::string path = result.out.substr(0, result.out.find('\n'));
        if (result.ok() && !path.empty())
            return path;
    } catch (const RigError&) {
    }
    return "/usr/lib/cups";
}

void checkFileName(const std::string& name, const std::string& ending) {
    // The name must be longer than its ending, so ".types" alone is refused. Without a slash the
    // file cannot land outside ServerRoot.
    bool ok = name.size() > ending.size() &&
              name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
              name.find('/') == std::string::npos;
    if (!ok)
        throw RigError("a MIME file name must end in " + ending + " and name no folder: " + name);
}

} // namespace

bool isFinalJobState(ipp_jstate_t state) {
    // A stopped job counts as final too, so waitJob returns for it instead of using up its limit.
    return state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_CANCELED ||
           state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_COMPLETED;
}

PrivateCupsd::PrivateCupsd(PrivateCupsdOptions options) : options_(std::move(options)) {
    // A port chosen here was free only a moment ago; cupsd binds it later, in start.
    port_ = options_.port ? options_.port : freeTcpPort(options_.address);
    systemServerBin_ = systemServerBin();
    // Parents stand before their children, so each folder's parent exists when its turn comes.
    for (const char* sub : {"root", "root/ppd", "root/ssl", "bin", "bin/filter", "spool",
                            "spool/tmp", "cache", "state", "log"})
        makeFolder(folder_.file(sub), 0755);
    for (const char* sub : LinkedServerBinFolders) {
        std::error_code error;
        fs::path target = fs::path(systemServerBin_) / sub;
        // A folder the system lacks is skipped, since not each installation has all of them.
        if (fs::exists(target))
            fs::create_directory_symlink(target, serverBin() + "/" + sub, error);
        if (error)
            throw RigError("cannot link " + target.string() + ": " + error.message());
    }
    std::error_code error;
    // If the folder cannot be opened, error is set and the loop runs zero times, so the check
    // after the loop reports it.
    for (const auto& entry : fs::directory_iterator(fs::path(systemServerBin_) / "filter", error)) {
        std::error_code linkError;
        fs::create_symlink(entry.path(),
                           serverBin() + "/filter/" + entry.path().filename().string(), linkError);
        if (linkError)
            throw RigError("cannot link " + entry.path().string() + ": " + linkError.message());
    }
    if (error)
        throw RigError("cannot list the system filters: " + error.message());
}

PrivateCupsd::~PrivateCupsd() {
    stop();
}

std::string PrivateCupsd::installFilter(const std::string& programPath, const std::string& name) {
    std::string target = serverBin() + "/filter/" +
                         (name.empty() ? fs::path(programPath).filename().string() : name);
    std::error_code error;
    // The target may be a link to the system's filter of the same name. It must go first, because
    // the copy would follow the link and overwrite the system's program.
    fs::remove(target, error);
    fs::copy_file(programPath, target, fs::copy_options::overwrite_existing, error);
    if (error)
        throw RigError("cannot install " + programPath + " as a filter: " + error.message());
    // cupsd refuses to run a program that is not root-owned or is writable by others.
    if (chown(target.c_str(), 0, 0) != 0 || chmod(target.c_str(), 0755) != 0)
        throw RigError("cannot give " + target +
                       " the owner and mode cupsd demands: " + std::strerror(errno));
    return target;
}

void PrivateCupsd::addMimeTypes(const std::string& fileName, const std::string& text) {
    checkFileName(fileName, ".types");
    // process_ stays set after stop, so nothing can be added once the scheduler has been launched,
    // even when it has ended.
    if (process_)
        throw RigError("MIME types must be added before the scheduler starts");
    writeFile(serverRoot() + "/" + fileName, text);
}

void PrivateCupsd::addMimeConvs(const std::string& fileName, const std::string& text) {
    checkFileName(fileName, ".convs");
    if (process_)
        throw RigError("MIME conversions must be added before the scheduler starts");
    writeFile(serverRoot() + "/" + fileName, text);
}

void PrivateCupsd::writeConfiguration() const {
    // Both words go into cupsd.conf as they are, so blanks and line ends, which could add a
    // directive, are refused. "debug2" and "retry-job" pass, "Debug" does not.
    for (const std::string* word : {&options_.logLevel, &options_.errorPolicy})
        if (word->empty() ||
            word->find_first_not_of("abcdefghijklmnopqrstuvwxyz-2") != std::string::npos)
            throw RigError("not a cupsd.conf word: " + *word);
    std::ostringstream conf;
    // MaxLogSize 0 turns log rotation off, so errorLog finds the messages of the whole run in one
    // file. PreserveJobHistory lets jobStatus still ask about jobs that have ended.
    conf << "# Private scheduler of one test run: loopback only, no browsing, no sharing.\n"
         << "LogLevel " << options_.logLevel << "\n"
         << "MaxLogSize 0\n"
         << "Listen " << server() << "\n"
         << "ServerAlias *\n"
         << "Browsing No\n"
         << "BrowseLocalProtocols none\n"
         << "DefaultShared No\n"
         << "WebInterface No\n"
         << "ErrorPolicy " << options_.errorPolicy << "\n"
         << "PreserveJobHistory Yes\n"
         << "PreserveJobFiles No\n"
         // Only loopback clients reach this scheduler, and the test is its only user: every
         // operation is allowed without authentication, so the test can add queues over IPP.
         << "DefaultAuthType None\n"
         << "<Location />\n  Order deny,allow\n  Deny from all\n  Allow from 127.0.0.0/8\n"
         << "</Location>\n"
         << "<Policy default>\n"
         << "  JobPrivateAccess all\n  JobPrivateValues none\n"
         << "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
         << "  <Limit All>\n    Order deny,allow\n    Deny from all\n"
         << "    Allow from 127.0.0.0/8\n  </Limit>\n"
         << "</Policy>\n";
    writeFile(serverRoot() + "/cupsd.conf", conf.str());

    // No User or Group lines: run as root, cupsd refuses "User root" and runs filters and
    // backends as its built-in unprivileged user (lp), repairing the owner of the spool and
    // temporary folders itself. Every path points into the test's folder, also the printcap
    // file, so nothing of the system's CUPS installation is touched.
    std::ostringstream files;
    // errorLog, queuePpd and the clients' environment rely on these same folders, so a path
    // changed here must change there too. FileDevice No makes cupsd refuse queues with a file:
    // device.
    files << "ServerRoot " << serverRoot() << "\n"
          << "ServerBin " << serverBin() << "\n"
          << "RequestRoot " << requestRoot() << "\n"
          << "TempDir " << tempDir() << "\n"
          << "CacheDir " << cacheDir() << "\n"
          << "StateDir " << stateDir() << "\n"
          << "ErrorLog " << logDir() << "/error_log\n"
          << "AccessLog " << logDir() << "/access_log\n"
          << "PageLog " << logDir() << "/page_log\n"
          << "Printcap " << stateDir() << "/printcap\n"
          << "ServerKeychain " << serverRoot() << "/ssl\n"
          << "FileDevice No\n";
    writeFile(serverRoot() + "/cups-files.conf", files.str());

    // The network backends ask the printer over SNMP with this community.
    writeFile(serverRoot() + "/snmp.conf", "Community public\n");
}

void PrivateCupsd::start() {
    // An object starts its scheduler once; after a stop or a failed start a new object is needed.
    if (process_)
        throw RigError("the private scheduler was already started");
    writeConfiguration();
    // With -f cupsd stays in the foreground, so the child watched here is the scheduler itself and
    // not a parent that forks and exits.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"cupsd", "-f", "-c", serverRoot() + "/cupsd.conf", "-s",
                                 serverRoot() + "/cups-files.conf"},
        std::vector<std::string>{}, logDir() + "/cupsd.out", logDir() + "/cupsd.err");
    Deadline deadline(options_.startLimit);
    while (!answers()) {
        if (!process_->running() || deadline.passed()) {
            // The state is read before stop, after which the process would have ended in either
            // case.
            std::string why = process_->running() ? "did not answer" : "ended";
            process_->stop(options_.stopLimit);
            // The scheduler's error output and log go into the message, so the failed test shows
            // the cause.
            throw RigError("the private cupsd " + why + " on " + server() + ":\n" +
                           fileText(logDir() + "/cupsd.err") + errorLog());
        }
        pause(std::chrono::milliseconds(50));
    }
}

bool PrivateCupsd::answers() {
    ipp_t* response = request(ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    // Each IPP response counts, also one with an error status: a fresh scheduler has no default
    // printer and says so, which still proves that it is listening. ippDelete accepts null.
    bool ok = response != nullptr;
    ippDelete(response);
    return ok;
}

void PrivateCupsd::stop() {
    // The client side is closed first, and the pointer is cleared so that a second stop, such as
    // the destructor's, does not close it again.
    if (http_) {
        httpClose(http_);
        http_ = nullptr;
    }
    if (process_)
        process_->stop(options_.stopLimit);
}

bool PrivateCupsd::running() {
    return process_ && process_->running();
}

std::string PrivateCupsd::server() const {
    return options_.address + ":" + std::to_string(port_);
}

std::vector<std::string> PrivateCupsd::childEnvironment() const {
    // Points client programs at this scheduler and its folder instead of the system's.
    return {"CUPS_SERVER=" + server(), "CUPS_SERVERROOT=" + serverRoot(), "CUPS_ENCRYPTION=Never"};
}

ProcessResult PrivateCupsd::runClient(const std::vector<std::string>& argv,
                                      std::chrono::milliseconds limit) {
    return runProgram(argv, childEnvironment(), limit);
}

http_t* PrivateCupsd::connection() {
    // Opened at the first request and kept for later ones; after request has dropped it, the next
    // call connects anew.
    if (!http_) {
        http_ = httpConnect2(options_.address.c_str(), port_, nullptr, AF_INET,
                             HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        // A local scheduler answers at once; a peer that never answers must not hold a test.
        if (http_)
            httpSetTimeout(http_, 10.0, nullptr, nullptr);
    }
    return http_;
}

ipp_t* PrivateCupsd::request(ipp_t* req, const std::string& resource, const std::string& file) {
    http_t* http = connection();
    if (!http) {
        // request takes over req on each path: here it is deleted by hand, below libcups frees it.
        // The caller owns the response and must delete it.
        ippDelete(req);
        lastError_ = "cannot connect to " + server();
        return nullptr;
    }
    ipp_t* response = file.empty() ? cupsDoRequest(http, req, resource.c_str())
                                   : cupsDoFileRequest(http, req, resource.c_str(), file.c_str());
    lastError_ = cupsLastErrorString() ? cupsLastErrorString() : "";
    if (!response) {
        // Without a response the state of the connection is unknown, so it is dropped. A response
        // with an IPP error status keeps it, and callers must check cupsLastError themselves.
        httpClose(http_);
        http_ = nullptr;
    }
    return response;
}

std::string PrivateCupsd::queueUri(const std::string& name) const {
    return "ipp://" + server() + "/printers/" + name;
}

void PrivateCupsd::addQueue(const std::string& name, const std::string& deviceUri,
                            const std::string& ppdPath) {
    // The operation both adds and modifies, so an existing name gets the new device and PPD. With
    // an empty ppdPath no file is sent.
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(name).c_str());
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri.c_str());
    // CUPS creates a queue stopped and rejecting jobs, so both this attribute and the idle state
    // are needed before a job can print.
    ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ipp_t* response = request(req, "/admin/", ppdPath);
    ipp_status_t status = cupsLastError();
    ippDelete(response);
    // IPP success codes run from 0 to 2, successful-ok-conflicting; a higher one is a refusal. The
    // deleted response is only compared with null here.
    if (!response || status > IPP_STATUS_OK_CONFLICTING)
        throw RigError("the private cupsd refused queue " + name + ": " + lastError_);
}

bool PrivateCupsd::deleteQueue(const std::string& name) {
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(name).c_str());
    ipp_t* response = request(req, "/admin/");
    // A refusal gives false rather than an exception, unlike in addQueue.
    bool ok = response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    return ok;
}

std::vector<std::string> PrivateCupsd::queueNames() {
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = request(req, "/");
    std::vector<std::string> names;
    // Searching a null response finds nothing, so a failed request gives the same empty list as a
    // scheduler without queues.
    for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
         a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
        names.emplace_back(ippGetString(a, 0, nullptr));
    ippDelete(response);
    return names;
}

int PrivateCupsd::submitFile(const std::string& queue, const std::string& file,
                             const std::map<std::string, std::string>& options,
                             const std::string& title) {
    // One Print-Job request on this object's connection: cupsPrintFile2 would look the queue
    // up through the client's own destination list instead of this scheduler.
    int count = 0;
    cups_option_t* list = nullptr;
    // cupsAddOption may move the list, so it updates the pointer and returns the new count; both
    // must be carried into the next call.
    for (const auto& [name, value] : options)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    ipp_t* req = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(queue).c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    // The format is an operation attribute, so it is picked out of the options here. Without one,
    // application/octet-stream makes the scheduler detect the type by its MIME rules.
    const char* format = cupsGetOption("document-format", count, list);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 format ? format : "application/octet-stream");
    // Job attributes must follow the operation attributes in an IPP request, so the options are
    // added last.
    cupsEncodeOptions2(req, count, list, IPP_TAG_JOB);
    // Freed only now, because format points into this list.
    cupsFreeOptions(count, list);

    ipp_t* response = request(req, "/printers/" + queue, file);
    // 0 stands for failure, since job ids start at 1.
    int id = 0;
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            id = ippGetInteger(a, 0);
    ippDelete(response);
    if (!id && lastError_.empty())
        lastError_ = "the private cupsd gave no job id";
    return id;
}

JobStatus PrivateCupsd::jobStatus(int jobId) {
    static const char* const wanted[] = {"job-state", "job-state-reasons",
                                         "job-printer-state-message"};
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    std::string uri = "ipp://" + server() + "/jobs/" + std::to_string(jobId);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    // The 3 must match the number of names in wanted.
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  wanted);
    ipp_t* response = request(req, "/");
    JobStatus status;
    // After a failed request the fields keep their initial values, and no exception is thrown.
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            status.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
        // Several reasons are joined by commas without blanks, as in "a,b".
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ippGetCount(a); ++i)
                status.reasons += (i ? "," : "") + std::string(ippGetString(a, i, nullptr));
        if (ipp_attribute_t* a =
                ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
            status.message = ippGetString(a, 0, nullptr);
    }
    ippDelete(response);
    return status;
}

ipp_jstate_t PrivateCupsd::waitJob(int jobId, std::chrono::milliseconds limit) {
    Deadline deadline(limit);
    for (;;) {
        ipp_jstate_t state = jobState(jobId);
        // The state is asked for before the deadline is checked, so even a limit of 0 gives one
        // query. When time runs out the last state is returned, so callers must test whether it is
        // final.
        if (isFinalJobState(state) || deadline.passed())
            return state;
        pause(std::chrono::milliseconds(50));
    }
}

std::string PrivateCupsd::errorLog() const {
    return fileText(logDir() + "/error_log");
}

std::string PrivateCupsd::queuePpd(const std::string& name) const {
    // Reads the scheduler's own copy of the PPD, which shows changes it made after addQueue; ""
    // when the queue has none.
    return fileText(serverRoot() + "/ppd/" + name + ".ppd");
}

} // namespace qz::rig
