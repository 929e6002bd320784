// papercabinet's application delegate: it holds the queue the application was started for (its
// launch parameter), opens that queue's PPD and the shared context at launch, runs the
// auto-configuration with its update window and shows the error sheet on the main window.
#pragma once

#include "maintenance/autoconfigurerun.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/foundation/object.h"
#include "platform/printing/hostcallback.h"

#include <cups/ppd.h>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Bundle;
}

namespace qz {

class Metadata;

// Localisation keys of the error sheet: the message, its button, and the informative texts of
// the reasons this application tells apart.
inline constexpr const char* kGetPrinterInfoErrorKey = "uty_getprinterinfo_error";
inline constexpr const char* kOkKey = "ok";
inline constexpr const char* kNoDeviceHostKey = "uty_nodevicehost_error";
// The launch parameter that names the queue ("-prdt <queue>").
inline constexpr const char* kQueueParameter = "prdt";

class QVAppDelegate : public platform::Object,
                      public platform::NSApplicationDelegate,
                      public platform::ApplicationDelegate,
                      public std::enable_shared_from_this<QVAppDelegate> {
public:
    // A delegate whose runs use the services (the running system's unless given) and whose
    // texts come from the bundle (the installed application bundle unless given).
    explicit QVAppDelegate(std::shared_ptr<AutoConfigureServices> services = nullptr,
                           std::shared_ptr<platform::Bundle> bundle = nullptr);
    ~QVAppDelegate() override;
    QVAppDelegate(const QVAppDelegate&) = delete;
    QVAppDelegate& operator=(const QVAppDelegate&) = delete;
    std::string className() const override { return "QVAppDelegate"; }

    // Takes the queue name from the launch parameter "prdt", opens the queue's PPD and
    // initialises the shared context on it; without the parameter it does nothing.
    void applicationDidFinishLaunching(const platform::Notification& notification) override;
    bool applicationShouldTerminateAfterLastWindowClosed(platform::NSApplication&) override {
        return true;
    }

    // Shows the update window and starts an auto-configuration run for the queue.
    void autoconfigure(const std::shared_ptr<platform::Object>& sender);
    // Stops watching the job (its cancel takes effect at the next poll).
    void cancel(const std::shared_ptr<platform::Object>& sender);
    // Shows the error sheet on the main window, with the reason's text when it has one.
    void showAlertSheet(AutoConfigureError reason);

    std::string queueName() const override { return queueName_; }
    void setQueueName(std::string name) { queueName_ = std::move(name); }
    std::shared_ptr<platform::NSWindow> window() const { return window_.lock(); }
    void setWindow(const std::shared_ptr<platform::NSWindow>& w) { window_ = w; }
    std::shared_ptr<platform::NSWindow> updateWindow() const { return updateWindow_.lock(); }
    void setUpdateWindow(const std::shared_ptr<platform::NSWindow>& w) { updateWindow_ = w; }
    const std::shared_ptr<Metadata>& metadata() const { return metadata_; }
    ppd_file_t* ppdFile() const { return ppdFile_; }
    const std::shared_ptr<platform::Bundle>& bundle() const { return bundle_; }
    // The pace of the job watch (tests shorten it).
    void setMonitorTiming(JobMonitorTiming timing) { timing_ = timing; }
    // The job id of the last run (0 when it sent none).
    int lastJobId() const { return lastJobId_; }
    // Why the last run showed the error sheet; nullopt when it showed none (so far).
    const std::optional<AutoConfigureError>& lastError() const { return lastError_; }

private:
    std::shared_ptr<AutoConfigureServices> services_;
    std::shared_ptr<platform::Bundle> bundle_;
    std::weak_ptr<platform::NSWindow> window_;
    std::string queueName_;
    std::weak_ptr<platform::NSWindow> updateWindow_;
    std::shared_ptr<Metadata> metadata_;
    ppd_file_t* ppdFile_ = nullptr;
    JobMonitorTiming timing_;
    int lastJobId_ = 0;
    std::optional<AutoConfigureError> lastError_;
};

// The installed bundle of the application (strings and the size ranges).
std::shared_ptr<platform::Bundle> papercabinetBundle();

} // namespace qz
