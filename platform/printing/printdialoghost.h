// The print-dialog host: it opens the dialog of a queue with a plug-in, calls the plug-in's
// panels in one fixed order at each event, and prints with the options the dialog built.
//
// The order of host calls, which plug-ins may rely on:
// - Open: the principal class is made and sent initWithBundle (false ends the opening);
//   PDEPanelsForType with the print dialog type and the host callback; the panels become the
//   callback's PPD option observers, in panel order; restoreValuesAndReturnError on every panel
//   in panel order (a failure is logged and the opening goes on); then the first panel is shown:
//   panelView, then willShow.
// - Panel switch: shouldHide of the shown panel (false: it stays shown, nothing else is
//   called); then panelView and willShow of the chosen panel.
// - Preset change: the preset's print settings are copied into the dialog's print settings;
//   then restoreValuesAndReturnError on every panel in panel order.
// - Print: saveValuesAndReturnError on every panel in panel order (a failure ends Print before
//   any shouldPrint); then shouldPrint on every panel in panel order (false ends Print; the
//   later panels are not asked); then the job options are built from the print settings, the
//   page format and the marked PPD choices, and the file is printed with them.
// - Help: shouldShowHelp of the shown panel.
// - Close: the panels stop observing PPD choices; panels and plug-in object are let go. The
//   PPD closes when the last object that can reach it (callback, printer) goes.
// While the host calls a panel, that panel is busy: a PPD choice change its call causes is told
// to the other panels that support the key, never back to it.
#pragma once

#include "platform/printing/hostcallback.h"
#include "platform/printing/pdeplugin.h"
#include "platform/printing/pluginbundle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One open print dialog of a queue.
class PrintDialogHost {
public:
    // Opens the dialog on the host callback with the plug-in; nullptr with the reason in
    // *error when the principal class is not a plug-in, refuses its bundle or gives no panel.
    static std::unique_ptr<PrintDialogHost> open(const std::shared_ptr<PluginBundle>& plugin,
                                                 const std::shared_ptr<CupsHostCallback>& callback,
                                                 std::string* error);
    ~PrintDialogHost();
    PrintDialogHost(const PrintDialogHost&) = delete;
    PrintDialogHost& operator=(const PrintDialogHost&) = delete;

    const std::shared_ptr<CupsHostCallback>& callback() const { return callback_; }
    const std::vector<std::shared_ptr<PDEPanel>>& panels() const { return panels_; }
    // The index of the shown panel.
    std::size_t shownPanel() const { return shown_; }

    // Switches to the panel; false when the index is out of range or the shown panel refuses.
    [[nodiscard]] bool showPanel(std::size_t index);
    // Applies a preset's print settings; false (with the first panel's reason in *error) when
    // a panel could not restore its values (all panels are still called).
    [[nodiscard]] bool applyPreset(const PMPrintSettings& preset, std::string* error);
    // The job options text the dialog builds now (as Print gives the job).
    std::string jobOptions() const;
    // Runs the Print event and prints the file; the job id, or 0 with the reason in *error
    // when a panel stops it or the job is refused.
    int print(const std::string& filePath, const std::string& jobTitle, std::string* error);
    // Asks the shown panel whether the host shows its help.
    bool shouldShowHelp();
    // Runs work as a call of the panel (its busy scope), as a user action inside the panel's
    // view is; false when the index is out of range.
    bool callInPanel(std::size_t index, const std::function<void(PDEPanel&)>& work);

private:
    PrintDialogHost() = default;

    std::shared_ptr<PluginBundle> plugin_;
    std::shared_ptr<CupsHostCallback> callback_;
    std::shared_ptr<Object> pluginObject_;
    std::vector<std::shared_ptr<PDEPanel>> panels_;
    std::size_t shown_ = 0;
};

} // namespace platform
