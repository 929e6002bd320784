// The seams of the headless toolkit that a test driver fills: who runs a modal window's steps,
// who answers alerts and file panels, and where a failure of a script is reported. Without a
// driver, modal windows end at once with the unscripted code, alerts answer their first button,
// panels are cancelled and failures go to the driver log hook.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class NSAlert;
class NSSavePanel;
class NSWindow;

using NSModalResponse = long;

// The code a modal loop ends with when its script ends without stopping it (or there is no
// script): no real response has this value.
inline constexpr NSModalResponse NSModalResponseUnscripted = -9999;

struct HeadlessHooks {
    // Runs the scripted steps of a modal window (or an attached sheet); answers false when no
    // script is queued for that window.
    std::function<bool(const std::shared_ptr<NSWindow>& window)> runModalScript;
    // Shows an alert: records it and answers the button chosen (1000 for the first, ...).
    std::function<NSModalResponse(NSAlert& alert)> presentAlert;
    // Shows an open or save panel: sets its chosen paths and answers OK or Cancel.
    std::function<NSModalResponse(NSSavePanel& panel)> presentFilePanel;
    // Records a failure of the test (a script that ended without stopping its window).
    std::function<void(const std::string& message)> reportFailure;
};

// The hooks in force (empty members: the defaults above).
HeadlessHooks& headlessHooks();
// Reports a failure through the hook, or to the log hook when none is set.
void reportHeadlessFailure(const std::string& message);

} // namespace platform
