// The protocols between the print-dialog host and a plug-in: the plug-in's principal class
// (made with its bundle, asked for the panels of a dialog type with the host's callback object)
// and the panels it gives (name, kind, lazily loaded view, show and hide, restoring and saving
// values, summary, the PPD options it shows, help and printing). The host's order of calls is
// documented and kept by PrintDialogHost (printdialoghost.h).
#pragma once

#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"
#include "platform/printing/hostcallback.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NSView;

// The dialog type of the print dialog (the only type the driver's plug-in gives panels for).
inline constexpr const char* kPrintDialogTypeIdentifier = "BDB091F4-E57F-11D3-B5CC-0050E4603277";

// A panel of a plug-in, as the host calls it (always on the main thread).
class PDEPanel : public PPDOptionObserver {
public:
    ~PDEPanel() override;
    // The name the host shows for the panel.
    virtual std::string panelName() = 0;
    // The host's kind identifier of the panel (of the standard panel it replaces).
    virtual std::string panelKind() = 0;
    // The panel's view, loaded on first use; nullptr when it cannot be loaded.
    virtual std::shared_ptr<NSView> panelView() = 0;
    // The panel is about to be shown.
    virtual void willShow() = 0;
    // Whether the panel may be hidden now (another panel chosen).
    virtual bool shouldHide() = 0;
    // Takes the dialog's print settings into the panel; false with the reason in *error.
    virtual bool restoreValuesAndReturnError(std::string* error) = 0;
    // Writes the panel's values into the dialog's print settings; false with the reason.
    virtual bool saveValuesAndReturnError(std::string* error) = 0;
    // The panel's summary (title to value); nothing for a panel without one.
    virtual std::optional<PropertyListDictionary> summaryInfo() = 0;
    // True when the host is to show its own help; false when the panel showed help itself.
    virtual bool shouldShowHelp() = 0;
    // The user pressed Print; false stops the job.
    virtual bool shouldPrint() = 0;
};

// The principal class of a plug-in.
class PDEPlugIn {
public:
    virtual ~PDEPlugIn();
    // Takes the plug-in's bundle; false when the plug-in cannot work with it.
    virtual bool initWithBundle(const std::shared_ptr<Bundle>& bundle) = 0;
    // The panels for the dialog type, in the order the host shows them (empty for a type the
    // plug-in does not serve); each panel keeps the callback.
    virtual std::vector<std::shared_ptr<PDEPanel>>
    PDEPanelsForType(const std::string& type, const std::shared_ptr<HostCallback>& callback) = 0;
};

} // namespace platform
