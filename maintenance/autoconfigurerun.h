// One auto-configuration run of papercabinet: the device query for the queue's printer, the
// "AutoConfigure" command job printed from a temporary file, and the background watch of that
// job, with the user interface reached only through the main queue. The scheduler, the printer
// and the device query are reached through AutoConfigureServices so tests can replace them.
#pragma once

#include "maintenance/jobmonitor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qz {

// The first bytes of the command file, and the title of its job.
inline constexpr const char* kAutoConfigureCommandHead = "#CUPS-COMMAND\nAutoConfigure\n";
inline constexpr const char* kAutoConfigurationJobTitle = "Auto Configuration";

// What a run needs from the system.
class AutoConfigureServices {
public:
    virtual ~AutoConfigureServices();
    // The device URI of the queue's printer; nullopt when the queue or its URI is unknown.
    virtual std::optional<std::string> deviceURI(const std::string& queueName) = 0;
    // The printer's capability text from the device query; "" when none was obtained.
    virtual std::string capabilities(const std::string& host) = 0;
    // Prints the file to the queue under the title; the job id, or 0 (reason in
    // lastPrintError) when the scheduler refused.
    virtual int printFile(const std::string& queueName, const std::string& path,
                          const std::string& title) = 0;
    virtual std::string lastPrintError() const = 0;
    // The job list the monitor polls.
    virtual JobQueue& jobs() = 0;
};

// The services of the running system: the Printing Manager for the device URI, the JMF device
// query, and the scheduler libcups reaches.
class SystemAutoConfigureServices : public AutoConfigureServices {
public:
    std::optional<std::string> deviceURI(const std::string& queueName) override;
    std::string capabilities(const std::string& host) override;
    int printFile(const std::string& queueName, const std::string& path,
                  const std::string& title) override;
    std::string lastPrintError() const override { return lastPrintError_; }
    JobQueue& jobs() override { return jobs_; }

private:
    CupsJobQueue jobs_;
    std::string lastPrintError_;
};

// Why a run showed the error sheet.
enum class AutoConfigureError {
    noDeviceHost, // the queue's device URI names no host to ask: no job was sent
    tempFile,     // the command file could not be written: no job was sent
    print,        // the scheduler refused the job
    job,          // the job stopped, was cancelled or aborted
    timeLimit,    // the job did not end within the time limit and was cancelled
    stopped,      // the user stopped the watch; the job was cancelled
};

// The user-interface side of a run; both are called on the main thread.
struct AutoConfigureView {
    std::function<void()> closeUpdateWindow;
    std::function<void(AutoConfigureError)> showError;
};

// The command file: the head, then the capability text.
std::string autoConfigureCommandText(const std::string& capabilities);

// The host to query of a device URI; "" when the URI has none that can be asked.
std::string deviceQueryHost(const std::string& deviceURI);

// Starts a run for the queue on the main thread: clears the stop flag, asks the printer, sends
// the command job and hands it to a background watch. Every failure before the watch closes the
// update window and shows the error at once; the watch closes the window when the job ends and
// shows the error unless it completed. Answers the job id, or 0 when no job was sent.
int startAutoConfiguration(const std::string& queueName,
                           const std::shared_ptr<AutoConfigureServices>& services,
                           const AutoConfigureView& view, const JobMonitorTiming& timing = {});

} // namespace qz
