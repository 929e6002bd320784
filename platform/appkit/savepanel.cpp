// Open and save panels: their settings and the chosen paths, answered through the
// presentation hook (else cancelled).
#include "platform/appkit/savepanel.h"

#include "platform/appkit/registration.h"
#include "platform/foundation/loghook.h"

#include <algorithm>
#include <cctype>

namespace platform {

// Runs a file panel as one synchronous exchange: runModal clears the old paths, hands the panel to
// the presentation hook, and reads back the response and whatever paths the hook stored in urls_.
// The sheet form wraps the same call and passes its result on.
NSSavePanel::NSSavePanel() : NSPanel(NSMakeRect(0, 0, 480, 320), NSWindowStyleMaskTitled) {}

std::shared_ptr<NSSavePanel> NSSavePanel::savePanel() {
    return std::make_shared<NSSavePanel>();
}

std::shared_ptr<NSOpenPanel> NSOpenPanel::openPanel() {
    return std::make_shared<NSOpenPanel>();
}

bool NSSavePanel::isAllowedPath(const std::string& path) const {
    if (allowedTypes_.empty()) {
        return true;
    }
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last dot of the last path component counts: "/a.b/Notes.TAR.GZ" is compared as
    // "gz", while "/a.b/notes" has no extension and is refused.
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(allowedTypes_.begin(), allowedTypes_.end(), [&](std::string type) {
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return type == extension;
    });
}

NSModalResponse NSSavePanel::runModal() {
    urls_.clear();
    // Keeps a shared panel alive until the call ends, even if the hook drops the last other
    // reference.
    const auto self = sharedAs<NSSavePanel>();
    NSModalResponse response = NSModalResponseCancel;
    if (headlessHooks().presentFilePanel) {
        try {
            response = headlessHooks().presentFilePanel(*this);
        } catch (...) {
            // An exception from the hook ends here and counts as a cancel, so callers never see
            // it.
            reportHeadlessFailure("the answer to a file panel threw");
            response = NSModalResponseCancel;
        }
    } else {
        logMessage(LogLevel::Full, "a file panel was cancelled: nobody answers it");
    }
    if (response != NSModalResponseOK) {
        urls_.clear();
        return NSModalResponseCancel;
    }
    // OK without a path becomes a cancel, so after OK URL() has a first entry to return.
    return urls_.empty() ? NSModalResponseCancel : NSModalResponseOK;
}

void NSSavePanel::beginSheetModalForWindow(const std::shared_ptr<NSWindow>&,
                                           std::function<void(NSModalResponse)> completionHandler) {
    // The handler runs before this method returns, and the window plays no part.
    const NSModalResponse response = runModal();
    if (completionHandler) {
        completionHandler(response);
    }
}

namespace {
const ClassRegistrar savePanelRegistrar(describeClass<NSSavePanel>("NSSavePanel", "NSPanel"));
const ClassRegistrar openPanelRegistrar(describeClass<NSOpenPanel>("NSOpenPanel", "NSSavePanel"));
} // namespace

} // namespace platform
