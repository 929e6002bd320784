// A private CUPS scheduler for one test: its own ServerRoot, ServerBin, spool, cache, state and
// log folders in a fresh temporary folder, listening only on a loopback address, started in
// the foreground as a child of the test and stopped by its own PID.
#pragma once

#include "tests/rig/childprocess.h"
#include "tests/rig/rigsupport.h"

#include <chrono>
#include <cups/cups.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz::rig {

// How the private scheduler is set up.
struct PrivateCupsdOptions {
    std::string address = "127.0.0.1"; // Listen address (normally the test's 127.0.0.N)
    int port = 0;                      // 0: a free port of the address
    std::string logLevel = "debug";
    // abort-job: a failing backend ends the job instead of stopping the queue, so every job
    // reaches a final state a test can wait for.
    std::string errorPolicy = "abort-job";
    std::chrono::milliseconds startLimit{15000};
    std::chrono::milliseconds stopLimit{10000};
};

// A job's state as the scheduler reports it.
struct JobStatus {
    ipp_jstate_t state = static_cast<ipp_jstate_t>(0); // 0 when the job is unknown
    std::string reasons;                               // job-state-reasons, comma separated
    std::string message;                               // job-printer-state-message
};

// The user cupsd runs filters and backends as when it runs as root without a User line.
inline constexpr const char* kFilterUser = "lp";

// Makes a folder for the filters of a private scheduler (a driver caches folder, a folder they
// leave marks in) as the install would: owned by kFilterUser, mode 0700, never world-writable.
// Throws RigError when it cannot be made.
void makeFilterFolder(const std::string& path);

// True for the states a job does not leave by itself: stopped, canceled, aborted, completed.
bool isFinalJobState(ipp_jstate_t state);

// The private scheduler. Folders are made by the constructor; start() writes the
// configuration and runs cupsd; the destructor stops it and removes every folder.
class PrivateCupsd {
public:
    // Prepares the folders and the ServerBin links; throws RigError when they cannot be made.
    explicit PrivateCupsd(PrivateCupsdOptions options = {});
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Copies a program into ServerBin/filter (root-owned, mode 0755, as cupsd demands of the
    // programs it runs as root), replacing a system link of the same name; answers its path.
    std::string installFilter(const std::string& programPath, const std::string& name = "");
    // Writes a MIME types file (name ends in ".types") into ServerRoot, beside the system's
    // types in DataDir/mime; only before start(). Throws RigError on failure.
    void addMimeTypes(const std::string& fileName, const std::string& text);
    // Writes a MIME conversions file (name ends in ".convs") into ServerRoot; only before start().
    void addMimeConvs(const std::string& fileName, const std::string& text);

    // Writes the configuration, starts cupsd and waits until it answers IPP; throws RigError
    // (with the error log) when it does not within the start limit, or when an option is not
    // a single configuration word.
    void start();
    // Stops cupsd (SIGTERM, then SIGKILL after the stop limit); nothing when not running.
    void stop();
    // True while cupsd runs.
    bool running();

    const std::string& address() const { return options_.address; }
    int port() const { return port_; }
    // "address:port" as CUPS_SERVER and "lp -h" take it.
    std::string server() const;
    // The environment for child processes that must talk to this scheduler.
    std::vector<std::string> childEnvironment() const;
    // Runs a CUPS command-line client (lp, lpstat, lpadmin, ...) against this scheduler.
    ProcessResult runClient(const std::vector<std::string>& argv,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

    // Creates or changes a queue over IPP (CUPS-Add-Modify-Printer with the PPD file, or a raw
    // queue when ppdPath is empty), enabled and accepting jobs; throws RigError when refused.
    void addQueue(const std::string& name, const std::string& deviceUri,
                  const std::string& ppdPath = "");
    // Deletes a queue; false when the scheduler refused.
    bool deleteQueue(const std::string& name);
    // The names of all queues (empty when the scheduler cannot be asked).
    std::vector<std::string> queueNames();
    // "ipp://address:port/printers/<name>".
    std::string queueUri(const std::string& name) const;

    // Submits a file with an IPP Print-Job request ("document-format" among the options selects
    // the format, else the scheduler types the file); answers the job id, or 0 with lastError()
    // saying why.
    int submitFile(const std::string& queue, const std::string& file,
                   const std::map<std::string, std::string>& options = {},
                   const std::string& title = "rig job");
    // The job's state (state 0 when the scheduler does not know the job).
    JobStatus jobStatus(int jobId);
    // The job's state.
    ipp_jstate_t jobState(int jobId) { return jobStatus(jobId).state; }
    // Waits until the job is in a final state or the limit passed; answers the last state seen.
    ipp_jstate_t waitJob(int jobId, std::chrono::milliseconds limit);
    // The last IPP error text of this object's requests.
    const std::string& lastError() const { return lastError_; }

    // The scheduler's error log so far.
    std::string errorLog() const;
    // The queue's PPD as the scheduler keeps it (ServerRoot/ppd/<name>.ppd); "" when none.
    std::string queuePpd(const std::string& name) const;

    const std::string& folder() const { return folder_.path(); }
    std::string serverRoot() const { return folder_.file("root"); }
    std::string serverBin() const { return folder_.file("bin"); }
    std::string requestRoot() const { return folder_.file("spool"); }
    // TempDir: where filters and backends write temporary files (TMPDIR of the jobs).
    std::string tempDir() const { return folder_.file("spool/tmp"); }
    std::string cacheDir() const { return folder_.file("cache"); }
    std::string stateDir() const { return folder_.file("state"); }
    std::string logDir() const { return folder_.file("log"); }

private:
    void writeConfiguration() const;
    bool answers();
    http_t* connection();
    ipp_t* request(ipp_t* request, const std::string& resource, const std::string& file = "");

    PrivateCupsdOptions options_;
    int port_ = 0;
    std::string systemServerBin_;
    // 0755 so that filters and backends, which cupsd runs as the unprivileged user "lp",
    // can reach ServerBin and TempDir inside it.
    TempFolder folder_{"qzrig-cupsd", 0755};
    std::unique_ptr<ChildProcess> process_;
    http_t* http_ = nullptr;
    std::string lastError_;
};

} // namespace qz::rig
