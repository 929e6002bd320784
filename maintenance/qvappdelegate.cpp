// Launch, auto-configuration and error sheet of papercabinet.
#include "maintenance/qvappdelegate.h"

#include "maintenance/queueppd.h"
#include "model/database/metadata.h"
#include "model/ppd/ppd.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/systemlog.h"

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#ifndef QZ_PAPERCABINET_BUNDLE_DIR
#error "QZ_PAPERCABINET_BUNDLE_DIR must name the installed application bundle"
#endif

namespace qz {

namespace {

// Built during static initialisation, before main runs. The action names are the strings
// buildPapercabinetWindows gives its buttons, so renaming one here means renaming it there.
const platform::ClassRegistrar registrar(platform::describeClass<QVAppDelegate>(
    "QVAppDelegate", "NSObject",
    {
        platform::property<QVAppDelegate>("window", &QVAppDelegate::window,
                                          &QVAppDelegate::setWindow),
        platform::property<QVAppDelegate>("updateWindow", &QVAppDelegate::updateWindow,
                                          &QVAppDelegate::setUpdateWindow),
        platform::property<QVAppDelegate>("queueName", &QVAppDelegate::queueName,
                                          &QVAppDelegate::setQueueName),
    },
    {
        platform::action<QVAppDelegate>("autoconfigure:", &QVAppDelegate::autoconfigure),
        platform::action<QVAppDelegate>("cancel:", &QVAppDelegate::cancel),
    }));

} // namespace

// Each call makes a new Bundle on the directory fixed at build time.
std::shared_ptr<platform::Bundle> papercabinetBundle() {
    return std::make_shared<platform::Bundle>(QZ_PAPERCABINET_BUNDLE_DIR);
}

// A null argument selects the default. The metadata is only allocated here;
// applicationDidFinishLaunching initialises it once the queue is known.
QVAppDelegate::QVAppDelegate(std::shared_ptr<AutoConfigureServices> services,
                             std::shared_ptr<platform::Bundle> bundle)
    : services_(services ? std::move(services) : std::make_shared<SystemAutoConfigureServices>()),
      bundle_(bundle ? std::move(bundle) : papercabinetBundle()), metadata_(Metadata::alloc()) {}

QVAppDelegate::~QVAppDelegate() {
    if (ppdFile_ != nullptr) {
        // The metadata is shared and may outlive the delegate. If it still wraps this PPD, it is
        // initialised again without one before ppdClose frees the struct, or it would keep a
        // dangling pointer. Metadata that has moved on to another PPD is left alone.
        if (metadata_ && metadata_->ppdObject() && metadata_->ppdObject()->ppdFile() == ppdFile_) {
            metadata_->initWithCapsDB(nullptr, nullptr, metadata_->bundle(), nullptr, nullptr,
                                      nullptr);
        }
        ppdClose(ppdFile_);
    }
}

void QVAppDelegate::applicationDidFinishLaunching(const platform::Notification&) {
    const std::optional<std::string> queue = platform::NSApp()->launchParameter(kQueueParameter);
    if (!queue) {
        return;
    }
    queueName_ = *queue;
    ppdFile_ = openQueuePPD(queueName_);
    // Runs even when the PPD could not be opened: the metadata then gets the bundle but no PPD,
    // and callers learn of the failure from ppdFile() being null.
    metadata_->initWithCapsDB(nullptr, nullptr, bundle_,
                              ppdFile_ != nullptr ? PPD::ppdWithPPDStruct(ppdFile_) : nullptr,
                              nullptr, nullptr);
}

void QVAppDelegate::autoconfigure(const std::shared_ptr<platform::Object>&) {
    // Cleared first so that lastError() speaks for this run alone.
    lastError_.reset();
    if (const std::shared_ptr<platform::NSWindow> update = updateWindow()) {
        update->makeKeyAndOrderFront(nullptr);
    }
    // The run's callbacks hold the delegate weakly: they neither keep it alive nor touch it once
    // it is gone. This needs a delegate owned by a shared_ptr; otherwise the weak pointer is empty
    // and both callbacks do nothing.
    const std::weak_ptr<QVAppDelegate> weak = weak_from_this();
    AutoConfigureView view{[weak] {
                               if (const auto self = weak.lock()) {
                                   if (const auto update = self->updateWindow()) {
                                       update->orderOut(nullptr);
                                   }
                               }
                           },
                           [weak](AutoConfigureError reason) {
                               if (const auto self = weak.lock()) {
                                   self->showAlertSheet(reason);
                               }
                           }};
    lastJobId_ = startAutoConfiguration(queueName_, services_, view, timing_);
}

void QVAppDelegate::cancel(const std::shared_ptr<platform::Object>&) {
    // Only raises the process-wide flag. The update window stays up until the run calls the view's
    // closing callback.
    requestJobMonitorStop();
}

void QVAppDelegate::showAlertSheet(AutoConfigureError reason) {
    // Recorded before any alert is shown, so main can answer with a failure status from
    // lastError() whatever becomes of the alert.
    lastError_ = reason;
    auto alert = std::make_shared<platform::NSAlert>();
    alert->addButtonWithTitle(bundle_->localizedString(kOkKey, ""));
    alert->setMessageText(bundle_->localizedString(kGetPrinterInfoErrorKey, ""));
    // Only this reason has an explanation of its own; the others show the general message alone.
    if (reason == AutoConfigureError::noDeviceHost) {
        alert->setInformativeText(bundle_->localizedString(kNoDeviceHostKey, ""));
    }
    alert->setAlertStyle(platform::NSAlertStyle::Warning);
    const std::shared_ptr<platform::NSWindow> main = window();
    // Without a main window there is nothing to hang a sheet on, so the alert runs modally. The
    // window is null when it was never set or has been released.
    if (!main) {
        (void)alert->runModal();
        return;
    }
    alert->beginSheetModalForWindow(main, [](platform::NSModalResponse response) {
        if (response == platform::NSAlertSecondButtonReturn) {
            platform::systemLog("end");
        }
    });
}

} // namespace qz
