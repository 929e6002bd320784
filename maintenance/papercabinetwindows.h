// The windows of papercabinet as its main nib would hold them: the main window with the custom
// paper table and controls and the Auto Configure button, and the update window with its Cancel
// button, all connected to the application delegate and the custom paper controller.
#pragma once

#include "maintenance/custompapertablecontroller.h"
#include "maintenance/qvappdelegate.h"
#include "maintenance/qvlabel.h"
#include "platform/appkit/button.h"
#include "platform/appkit/stepper.h"

#include <memory>

namespace qz {

// What the window set holds; the windows keep their views, the set keeps the controller.
struct PapercabinetWindows {
    std::shared_ptr<platform::NSWindow> mainWindow;
    std::shared_ptr<platform::NSWindow> updateWindow;
    std::shared_ptr<CustomPaperTableController> paperController;
    std::shared_ptr<platform::NSButton> autoConfigureButton;
    std::shared_ptr<platform::NSButton> cancelButton;
    std::shared_ptr<platform::NSButton> modifyButton;
    std::shared_ptr<platform::NSButton> sendButton;
    std::shared_ptr<platform::NSButton> closeButton;
    std::shared_ptr<platform::NSStepper> widthStepper;
    std::shared_ptr<platform::NSStepper> heightStepper;
};

// The pattern of the two number fields: up to four digits and two decimals in the user's
// separator, and their byte limit.
inline constexpr const char* kSizeFieldPattern = "^[0-9]{0,4}([@decimalSeparator@][0-9]{0,2})?$";
inline constexpr long kSizeFieldMaxBytes = 8;

// Builds and connects the windows for the delegate (its window and updateWindow outlets are
// set); the custom paper controller is awoken, so it reads the queue the delegate names.
PapercabinetWindows buildPapercabinetWindows(const std::shared_ptr<QVAppDelegate>& delegate);

} // namespace qz
