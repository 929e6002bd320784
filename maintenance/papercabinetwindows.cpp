// Layout and connections of papercabinet's windows.
#include "maintenance/papercabinetwindows.h"

#include "platform/foundation/bundle.h"

namespace qz {

namespace {

using platform::NSMakeRect;

// A label of the bundle's text for the key (none: the controller sets it), labelling view.
std::shared_ptr<QVLabel> label(const std::shared_ptr<platform::NSView>& parent,
                               platform::NSRect frame, const std::string& key,
                               const std::shared_ptr<platform::NSView>& view,
                               const std::shared_ptr<platform::Bundle>& bundle) {
    // The label wakes inside labelWithItemName, before it joins parent, so its title, size and
    // accessibility links are set by the time it is added.
    auto made = QVLabel::labelWithItemName(key, view, bundle, frame);
    parent->addSubview(made);
    return made;
}

std::shared_ptr<platform::NSButton> button(const std::shared_ptr<platform::NSView>& parent,
                                           platform::NSRect frame, const std::string& title,
                                           const std::shared_ptr<platform::Object>& target,
                                           const std::string& action) {
    // The action is a selector name and must be spelled as the target's class registers it, as
    // "cancel:" is for QVAppDelegate. The frame follows separately because buttonWithTitle takes
    // none.
    auto made = platform::NSButton::buttonWithTitle(title, target, action);
    made->setFrame(frame);
    parent->addSubview(made);
    return made;
}

// Makes a number field and its stepper as a pair: the field is returned, the stepper handed back
// through the reference. The stepper stands 4 points right of the field, so a field at x 230 and
// 90 wide puts it at x 324.
std::shared_ptr<RestrictedTextField> sizeField(const std::shared_ptr<platform::NSView>& parent,
                                               platform::NSRect frame,
                                               std::shared_ptr<platform::NSStepper>& stepper) {
    auto field = std::make_shared<RestrictedTextField>(frame);
    field->setRegex(kSizeFieldPattern);
    // The longest text the pattern lets through is four digits, a separator and two decimals: 7
    // bytes with a one-byte separator, 8 with a two-byte one.
    field->setMaxBytes(kSizeFieldMaxBytes);
    parent->addSubview(field);
    stepper = std::make_shared<platform::NSStepper>(
        NSMakeRect(frame.origin.x + frame.size.width + 4, frame.origin.y, 19, frame.size.height));
    stepper->setIncrement(1);
    parent->addSubview(stepper);
    field->setStepper(stepper);
    // Woken last, as a nib does it, once the pattern, byte limit and stepper are in place.
    field->awakeFromNib();
    return field;
}

} // namespace

// The rows are laid out from the top down, with y growing upwards: the table at y 260 and 160 high
// ends at 420, 20 below the top of the 440 high window. A control is made before its label, since
// the label is given the control it names.
PapercabinetWindows buildPapercabinetWindows(const std::shared_ptr<QVAppDelegate>& delegate) {
    const std::shared_ptr<platform::Bundle>& bundle = delegate->bundle();
    // Captures the delegate's bundle by reference, which is enough because the lambda is used only
    // within this call.
    auto text = [&bundle](const char* key) { return bundle->localizedString(key, ""); };
    PapercabinetWindows w;

    w.mainWindow = std::make_shared<platform::NSWindow>(NSMakeRect(0, 0, 480, 440));
    w.mainWindow->setTitle(text("custompapersize_window_title"));
    const std::shared_ptr<platform::NSView> content = w.mainWindow->contentView();

    w.paperController = std::make_shared<CustomPaperTableController>(bundle);
    CustomPaperTableController& c = *w.paperController;
    c.window = w.mainWindow;
    c.viewTable = std::make_shared<platform::NSTableView>(NSMakeRect(20, 260, 440, 160));
    content->addSubview(c.viewTable);
    c.viewName = std::make_shared<platform::NSTextField>(NSMakeRect(150, 220, 300, 22));
    content->addSubview(c.viewName);
    label(content, NSMakeRect(20, 220, 120, 20), "custompapersize_setting_name", c.viewName,
          bundle);
    c.viewMeasurementUnit =
        std::make_shared<platform::NSPopUpButton>(NSMakeRect(150, 182, 120, 26));
    c.viewMeasurementUnit->setTarget(w.paperController);
    c.viewMeasurementUnit->setAction("updateUnit:");
    content->addSubview(c.viewMeasurementUnit);
    label(content, NSMakeRect(20, 185, 120, 20), "custompapersize_setting_unit",
          c.viewMeasurementUnit, bundle);
    c.viewWidth = sizeField(content, NSMakeRect(230, 150, 90, 22), w.widthStepper);
    c.widthLabel = label(content, NSMakeRect(20, 150, 200, 20), "", c.viewWidth, bundle);
    c.viewHeight = sizeField(content, NSMakeRect(230, 115, 90, 22), w.heightStepper);
    c.lengthLabel = label(content, NSMakeRect(20, 115, 200, 20), "", c.viewHeight, bundle);
    w.modifyButton =
        button(content, NSMakeRect(20, 70, 100, 32), text("custompapersize_setting_modify"),
               w.paperController, "modifyRow:");
    w.sendButton =
        button(content, NSMakeRect(130, 70, 100, 32), text("custompapersize_setting_send"),
               w.paperController, "sendPPDWriteCommand:");
    w.closeButton =
        button(content, NSMakeRect(240, 70, 100, 32), text("custompapersize_setting_close"),
               w.paperController, "closeWindow:");
    w.autoConfigureButton = button(content, NSMakeRect(20, 20, 200, 32), text("uty_autoconfigure"),
                                   delegate, "autoconfigure:");

    // Built here but not shown: QVAppDelegate::autoconfigure brings it to the front and the run's
    // view callback orders it out again. The command line's wait depends on that, as it ends only
    // when this window is no longer visible.
    w.updateWindow = std::make_shared<platform::NSWindow>(NSMakeRect(0, 0, 320, 100));
    w.updateWindow->setTitle(text("uty_autoconfigure"));
    const std::shared_ptr<platform::NSView> updateContent = w.updateWindow->contentView();
    // With no view to name, the label skips its accessibility links.
    label(updateContent, NSMakeRect(20, 60, 280, 20), "uty_autoconfigure_running", nullptr, bundle);
    w.cancelButton =
        button(updateContent, NSMakeRect(200, 16, 100, 32), text("cancel"), delegate, "cancel:");

    // The delegate holds both windows weakly, so the caller must keep the returned set for as long
    // as the windows are needed.
    delegate->setWindow(w.mainWindow);
    delegate->setUpdateWindow(w.updateWindow);
    // This has to stay behind the connections above: the controller reads the delegate's queue as
    // it wakes, and its outlets must be filled by then.
    w.paperController->awakeFromNib();
    return w;
}

} // namespace qz
