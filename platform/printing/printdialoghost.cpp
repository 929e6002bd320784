// The print-dialog host's fixed order of panel calls at open, panel switch, preset change,
// Print, help and close (see printdialoghost.h), each call inside the panel's busy scope.
#include "platform/printing/printdialoghost.h"

#include "platform/foundation/loghook.h"
#include "platform/printing/joboptions.h"

namespace platform {

// Drives the panels of one plug-in through the life of a print dialog. open() builds the host,
// registers the panels as observers and shows the first one; showPanel, applyPreset and print then
// work on the same panels_ list, with shown_ as the index of the visible panel. The event calls go
// through callPanel. Once open() has succeeded, callback_ is set and panels_ is non-empty and free
// of nulls, and the methods that use them do not check this again.
PDEPanel::~PDEPanel() = default;
PDEPlugIn::~PDEPlugIn() = default;

namespace {

// Calls the panel inside its busy scope.
template <typename Work> auto callPanel(CupsHostCallback& callback, PDEPanel& panel, Work work) {
    // The result of work is computed while busy is alive; the scope ends on return, or when work
    // throws.
    const PPDOptionObservers::BusyScope busy(callback.observers(), &panel);
    return work(panel);
}

} // namespace

std::unique_ptr<PrintDialogHost>
PrintDialogHost::open(const std::shared_ptr<PluginBundle>& plugin,
                      const std::shared_ptr<CupsHostCallback>& callback, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<PrintDialogHost> {
        logMessage(LogLevel::Full, "print dialog host: %s", why.c_str());
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    if (!plugin || !callback) {
        return fail("no plug-in or no queue to open the dialog with");
    }
    // From here on a failure destroys the half-built host, and once callback_ is set its
    // destructor also empties the callback's observer list.
    std::unique_ptr<PrintDialogHost> host(new PrintDialogHost());
    host->plugin_ = plugin;
    host->callback_ = callback;
    host->pluginObject_ = plugin->principalClass().instantiate();
    auto* principal = dynamic_cast<PDEPlugIn*>(host->pluginObject_.get());
    if (principal == nullptr) {
        return fail("the principal class " + plugin->info().principalClass +
                    " is not a print dialog plug-in");
    }
    if (!principal->initWithBundle(plugin->bundle())) {
        return fail("the plug-in refuses its bundle " + plugin->bundle()->bundlePath());
    }
    host->panels_ = principal->PDEPanelsForType(kPrintDialogTypeIdentifier, callback);
    // Dropping null entries first makes an all-null answer count as no panel, and lets the later
    // loops dereference each entry unchecked.
    std::erase(host->panels_, nullptr);
    if (host->panels_.empty()) {
        return fail("the plug-in gives no panel for the print dialog");
    }
    // The observer list holds weak pointers, so panels_ is what keeps the panels alive. The list
    // is in place before the restore calls, so a choice that one panel changes while restoring can
    // already reach the others.
    std::vector<std::weak_ptr<PPDOptionObserver>> observers(host->panels_.begin(),
                                                            host->panels_.end());
    callback->observers().setObservers(std::move(observers));
    for (const auto& panel : host->panels_) {
        std::string why;
        if (!callPanel(*callback, *panel,
                       [&](PDEPanel& p) { return p.restoreValuesAndReturnError(&why); })) {
            logMessage(LogLevel::Full, "print dialog host: panel %s cannot restore: %s",
                       panel->panelName().c_str(), why.c_str());
        }
    }
    callPanel(*callback, *host->panels_.front(), [](PDEPanel& p) {
        (void)p.panelView();
        p.willShow();
        return true;
    });
    return host;
}

// The observers go first, so that no choice change is sent to a panel being destroyed. The plug-in
// object goes after its panels, and plugin_, as the first declared member, is released last.
PrintDialogHost::~PrintDialogHost() {
    if (callback_) {
        callback_->observers().setObservers({});
    }
    panels_.clear();
    pluginObject_.reset();
}

bool PrintDialogHost::showPanel(std::size_t index) {
    if (index >= panels_.size()) {
        return false;
    }
    if (!callPanel(*callback_, *panels_[shown_], [](PDEPanel& p) { return p.shouldHide(); })) {
        return false;
    }
    // The index moves only after the old panel agreed, and before the new one is called, so
    // shownPanel() already gives the new index inside willShow. Choosing the panel already shown
    // is no special case: it is asked to hide and then shown again.
    shown_ = index;
    callPanel(*callback_, *panels_[shown_], [](PDEPanel& p) {
        (void)p.panelView();
        p.willShow();
        return true;
    });
    return true;
}

bool PrintDialogHost::applyPreset(const PMPrintSettings& preset, std::string* error) {
    if (PMCopyPrintSettings(&preset, callback_->printSettings().get()) != kPMNoError) {
        return false;
    }
    bool restored = true;
    for (const auto& panel : panels_) {
        std::string why;
        if (!callPanel(*callback_, *panel,
                       [&](PDEPanel& p) { return p.restoreValuesAndReturnError(&why); })) {
            // Only the first failure fills *error. If panels 0 and 2 of three fail, the text names
            // panel 0, panels 1 and 2 are still called, and the result is false.
            if (restored && error != nullptr) {
                *error = panel->panelName() + ": " + why;
            }
            restored = false;
        }
    }
    return restored;
}

// The text is built anew from the current settings at each call, so print() asks for it only after
// the panels have saved.
std::string PrintDialogHost::jobOptions() const {
    std::string options;
    (void)PMPrintSettingsToOptionsWithPrinterAndPageFormat(callback_->printSettings().get(),
                                                           callback_->PMPrinter().get(),
                                                           callback_->pageFormat().get(), &options);
    return options;
}

int PrintDialogHost::print(const std::string& filePath, const std::string& jobTitle,
                           std::string* error) {
    auto fail = [&](const std::string& why) {
        logMessage(LogLevel::Full, "print dialog host: Print: %s", why.c_str());
        if (error != nullptr) {
            *error = why;
        }
        return 0;
    };
    // Saving and asking are separate passes: no panel is asked whether to print until all have
    // saved, so a refusal can rest on the final values of every panel.
    for (const auto& panel : panels_) {
        std::string why;
        if (!callPanel(*callback_, *panel,
                       [&](PDEPanel& p) { return p.saveValuesAndReturnError(&why); })) {
            return fail("panel " + panel->panelName() + " cannot save its values: " + why);
        }
    }
    for (const auto& panel : panels_) {
        if (!callPanel(*callback_, *panel, [](PDEPanel& p) { return p.shouldPrint(); })) {
            return fail("panel " + panel->panelName() + " stops the job");
        }
    }
    int jobId = 0;
    const PMStatus status =
        PMPrinterPrintFile(callback_->PMPrinter().get(), filePath, jobTitle, jobOptions(), &jobId);
    if (status != kPMNoError) {
        // The error text comes from the CUPS back end alone. With another sender, or no printer,
        // the cast gives null and the message carries just the status number.
        const auto* cups = dynamic_cast<const CupsCommandSender*>(
            callback_->PMPrinter() ? callback_->PMPrinter()->sender().get() : nullptr);
        return fail(
            "the job is refused (status " + std::to_string(statusNumber(status)) + ")" +
            (cups != nullptr && !cups->lastError().empty() ? ": " + cups->lastError() : ""));
    }
    return jobId;
}

bool PrintDialogHost::shouldShowHelp() {
    return callPanel(*callback_, *panels_[shown_], [](PDEPanel& p) { return p.shouldShowHelp(); });
}

// The index may name a panel that is not shown; shown_ is neither checked nor changed.
bool PrintDialogHost::callInPanel(std::size_t index, const std::function<void(PDEPanel&)>& work) {
    if (index >= panels_.size()) {
        return false;
    }
    callPanel(*callback_, *panels_[index], [&](PDEPanel& p) {
        work(p);
        return true;
    });
    return true;
}

} // namespace platform
