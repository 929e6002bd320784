// queueprobe, the set-up tool of a new queue: it asks the printer for its capabilities, runs an
// "AutoConfigure" command job on a temporary queue made from the given PPD, prints the PPD
// CUPS then holds, deletes the queue, and registers the help books the PPD names.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
class HelpManager;
} // namespace platform

namespace qz {

// Usage text, written to standard error without a line end.
inline constexpr const char* kQueueProbeUsage = "usage: queueprobe device_uri ppdfile";
// Title of the command job.
inline constexpr const char* kAutoConfigureJobTitle = "Auto Configure";
// How long the tool waits for the command job to leave the list of active jobs.
inline constexpr int kWaitJobLimitSeconds = 30;
// Pause between two listings of the active jobs.
inline constexpr long kWaitJobPollNanoseconds = 100000000;
// The environment variable that sets the whole device query's time limit in seconds (a whole
// number from 1 to 600); unset or unusable, the device query's default limit holds.
inline constexpr const char* kDeviceQueryLimitVariable = "QZ_DEVICE_QUERY_SECONDS";
// Sizes of the name and URI buffers of the temporary queue.
inline constexpr std::size_t kTempPrinterNameSize = 256;
inline constexpr std::size_t kTempPrinterURISize = 1024;

// The tool's stop flag: set by SIGTERM, SIGINT and an interrupted wait, never cleared.
extern volatile std::sig_atomic_t queueProbeStopFlag;

// The whole program: usage check, SIGTERM and SIGINT handlers, help books, then AutoSetup; 0
// on success, 1 on any failure (a PPD on standard output only on success), or the status of
// sigaction when a handler cannot be installed.
int autoSetupMain(int argc, char** argv);

// True when this system is one the tool supports (kernel release 2.6 or later).
[[nodiscard]] bool RunningOnSnowLeopardOrLater();

// Registers the help books named by the PPD at ppdPath; answers how many bundles refused
// (0 also when the PPD cannot be opened or names none).
[[nodiscard]] int registerHelpBooksWithPPD(const char* ppdPath);

// Reads the printer's capabilities, then sets the queue up, runs the command job and prints
// the PPD; 0 on success, 1 on failure. The temporary queue is deleted in every case once the
// scheduler was reached.
[[nodiscard]] int AutoSetup(const char* deviceURI, const char* ppdPath);

// The host part of a device URI, decoded (IPv6 literals without brackets); "" when the URI
// does not split.
std::string deviceAddressFromURI(const char* deviceURI);

// Fills name with a new UUID that names no destination of the scheduler; false when no
// UUID can be made.
[[nodiscard]] bool TempPrinterName(http_t* http, std::array<char, kTempPrinterNameSize>& name);
// Creates the temporary queue: name, URI (filled in as far as assembled), CUPS-Add-Modify-
// Printer with the PPD file, accepting and resumed; false (the queue removed when it was
// added) on any failure or when the stop flag is set.
[[nodiscard]] bool TempPrinter(http_t* http, const char* deviceURI, const char* ppdPath,
                               std::array<char, kTempPrinterNameSize>& name,
                               std::array<char, kTempPrinterURISize>& uri);
// The IPP steps; each answers the IPP status (client-error-not-possible without sending
// anything when the stop flag is set; RemovePrinter always sends).
ipp_status_t AddPrinter(http_t* http, const char* uri, const char* deviceURI, const char* ppdPath);
ipp_status_t AcceptJobs(http_t* http, const char* uri);
ipp_status_t ResumePrinter(http_t* http, const char* uri);
ipp_status_t RemovePrinter(http_t* http, const char* uri);
// The time limit of the device query: kDeviceQueryLimitVariable's seconds when usable, else the
// device query's default.
std::chrono::milliseconds deviceQueryLimit();
// The capability text of the printer a device URI names, from one device query within
// deviceQueryLimit() that the stop flag ends early; "" when none was obtained or the flag is
// set.
std::string devCapsTextForURI(const char* deviceURI);
// Sends "#CUPS-COMMAND", "AutoConfigure" and the capability text as one job to the queue;
// answers the job id, 0 when the stop flag is set or the job cannot be sent.
[[nodiscard]] int AutoConfigureCommandJob(http_t* http, const char* queueName,
                                          const std::string& capsText);
// Waits until the job leaves the queue's active jobs; 0 when it completed (or the scheduler no
// longer knows it), ECANCELED when it was stopped, canceled or aborted, EINTR when the stop
// flag ended the wait, ETIMEDOUT when it was still active after limitSeconds.
[[nodiscard]] int WaitJob(http_t* http, const char* queueName, int jobId,
                          int limitSeconds = kWaitJobLimitSeconds);
// Copies the queue's PPD as the scheduler holds it to standard output; false when it cannot
// be fetched, opened or written, or the stop flag ends the copy.
[[nodiscard]] bool copyQueuePPDToStdout(http_t* http, const char* queueName);

// Registers the help books of the bundles a PPD names ("APHelpBook" as a file URL, then
// "APPrinterUtilityPath" as a path) with the help manager.
class QVHelpRegister {
public:
    // Works on the PPD handle (not owned; may be null: then it names no bundle).
    explicit QVHelpRegister(ppd_file_t* ppd);
    ~QVHelpRegister();
    QVHelpRegister(const QVHelpRegister&) = delete;
    QVHelpRegister& operator=(const QVHelpRegister&) = delete;

    std::string className() const { return "QVHelpRegister"; }
    // Registers the books of every bundle; answers how many bundles refused.
    [[nodiscard]] int registerBooks();
    // The bundles the PPD names that exist, in the order above.
    std::vector<std::shared_ptr<platform::Bundle>> helpBookBundles() const;
    // 0 when the bundle names no help book or its book was registered, 1 when refused.
    [[nodiscard]] int registerBooksInBundle(const platform::Bundle& bundle);

    const std::shared_ptr<platform::HelpManager>& manager() const { return manager_; }
    ppd_file_t* ppd() const { return ppd_; }

private:
    std::shared_ptr<platform::HelpManager> manager_;
    ppd_file_t* ppd_;
};

// The local path of a "file:" URL (percent escapes decoded, host empty or "localhost"); ""
// for any other URL.
std::string pathFromFileURL(const std::string& url);

} // namespace qz
