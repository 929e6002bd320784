// The steps of an auto-configuration run and the system's services for it.
#include "maintenance/autoconfigurerun.h"

#include "devquery/devcapmanager.h"
#include "devquery/queueprobe.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/systemlog.h"
#include "platform/printing/hostcallback.h"
#include "platform/printing/printingmanager.h"

#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <unistd.h>

namespace qz {

namespace {

// Size of the path buffer of the temporary command file.
constexpr std::size_t kTempPathSize = 1024;

// Writes all bytes to the descriptor; false on a write error.
bool writeAll(int fd, const std::string& bytes) {
    // Counts bytes already accepted, since write may take fewer than asked: if 4 of 10 go through,
    // the next call offers the remaining 6. Empty text succeeds without a write.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before anything was written, so the same bytes are offered
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the command file into a new temporary file; its path, or "" (logged) on failure.
std::string writeCommandFile(const std::string& text) {
    char path[kTempPathSize];
    // Creates and opens the file and fills in path. On success the file is left for the caller to
    // remove.
    const int fd = cupsTempFd(path, sizeof path);
    if (fd < 0) {
        platform::systemLog("Cannot create the temporary command file: %s", std::strerror(errno));
        return "";
    }
    const bool written = writeAll(fd, text);
    // Saved because close may change errno before the message is built.
    const int writeError = errno;
    // close stands first so that the descriptor is closed even after a failed write. A close error
    // also counts, as it can be the first sign of lost data.
    if (close(fd) != 0 || !written) {
        platform::systemLog("Cannot write the temporary command file %s: %s", path,
                            std::strerror(written ? errno : writeError));
        unlink(path);
        return "";
    }
    return path;
}

} // namespace

AutoConfigureServices::~AutoConfigureServices() = default;

std::optional<std::string> SystemAutoConfigureServices::deviceURI(const std::string& queueName) {
    const std::shared_ptr<platform::PMPrinter> printer =
        platform::PMPrinterCreateFromPrinterID(queueName);
    std::string uri;
    // The null test comes first, so the URI is only asked of a printer that was found.
    if (!printer || platform::PMPrinterCopyDeviceURI(printer.get(), &uri) != platform::kPMNoError) {
        return std::nullopt;
    }
    return uri;
}

std::string SystemAutoConfigureServices::capabilities(const std::string& host) {
    return devCapsTextFromPrinter(host, DeviceQueryBounds{});
}

int SystemAutoConfigureServices::printFile(const std::string& queueName, const std::string& path,
                                           const std::string& title) {
    const int jobId = cupsPrintFile(queueName.c_str(), path.c_str(), title.c_str(), 0, nullptr);
    // Copied at once, because a later libcups call can replace the library's last error; a success
    // clears the previous reason.
    lastPrintError_ = jobId > 0 ? "" : cupsLastErrorString();
    return jobId;
}

std::string autoConfigureCommandText(const std::string& capabilities) {
    // With no capability text the result is just the head, which is still sent as a job.
    return kAutoConfigureCommandHead + capabilities;
}

std::string deviceQueryHost(const std::string& deviceURI) {
    const std::string host = deviceAddressFromURI(deviceURI.c_str());
    return isUsableDeviceAddress(host) ? host : "";
}

// Query, file and print all run on the calling thread; only the watch goes to the background. A
// returned job id therefore means the job was accepted, not that it completed.
int startAutoConfiguration(const std::string& queueName,
                           const std::shared_ptr<AutoConfigureServices>& services,
                           const AutoConfigureView& view, const JobMonitorTiming& timing) {
    // A cancel from here on belongs to this run, even before its watch has started.
    clearJobMonitorStop();
    // Captures view by reference, which is fine only because it is called before this function
    // returns; the background task below takes its own copy.
    auto fail = [&view](AutoConfigureError error) {
        view.closeUpdateWindow();
        view.showError(error);
        return 0;
    };

    const std::optional<std::string> uri = services->deviceURI(queueName);
    // An unknown URI and one without a usable host both end as "", so one test covers them; the
    // log line tells them apart.
    const std::string host = uri ? deviceQueryHost(*uri) : "";
    if (host.empty()) {
        platform::systemLog("The device URI of %s names no printer host to ask: %s",
                            queueName.c_str(), uri ? uri->c_str() : "(none)");
        return fail(AutoConfigureError::noDeviceHost);
    }
    const std::string path =
        writeCommandFile(autoConfigureCommandText(services->capabilities(host)));
    if (path.empty()) {
        return fail(AutoConfigureError::tempFile);
    }
    // The file must exist until this call returns; it is removed afterwards whether or not the job
    // was accepted.
    const int jobId = services->printFile(queueName, path, kAutoConfigurationJobTitle);
    // The scheduler holds its own copy of an accepted job.
    unlink(path.c_str());
    if (jobId <= 0) {
        platform::systemLog("Cannot print the auto-configuration job to %s: %s", queueName.c_str(),
                            services->lastPrintError().c_str());
        return fail(AutoConfigureError::print);
    }

    // Everything is captured by value because the task outlives this call. The shared services
    // pointer also keeps the job list alive while it is polled.
    platform::BackgroundQueue::async([services, jobId, queueName, view, timing] {
        const JobMonitorOutcome outcome =
            monitoringJobStatus(services->jobs(), jobId, queueName, timing);
        // Queued for every outcome, and ahead of any error, so that the update window is closed
        // before the error is shown.
        platform::MainQueue::async(view.closeUpdateWindow);
        switch (outcome) {
        case JobMonitorOutcome::completed:
            break;
        case JobMonitorOutcome::jobFailed:
            platform::MainQueue::async([view] { view.showError(AutoConfigureError::job); });
            break;
        case JobMonitorOutcome::timedOut:
        case JobMonitorOutcome::stopped: {
            // Both outcomes share one path and differ only in the error shown.
            const AutoConfigureError error = outcome == JobMonitorOutcome::stopped
                                                 ? AutoConfigureError::stopped
                                                 : AutoConfigureError::timeLimit;
            // Unlike the job error above, this waits on the background thread until showError has
            // returned.
            platform::MainQueue::sync([view, error] { view.showError(error); });
            break;
        }
        }
    });
    return jobId;
}

} // namespace qz
