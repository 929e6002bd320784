// The UI driver of the tests: does what a person does, along the path the toolkit takes, so
// that ordering effects are tested rather than bypassed. Clicks go through the application's
// event monitors and hit testing; typing goes through the field editor; Tab and Return go
// through the window's key handling. Alerts and file panels are recorded and answered from
// queues, modal windows run scripted steps, and windows draw into a recording context or a PNG.
#pragma once

#include "platform/appkit/appkit.h"
#include "platform/graphics/recordingcontext.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// One alert as the user saw it.
struct RecordedAlert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    std::string iconName;
    NSAlertStyle style = NSAlertStyle::Warning;
    // Whether it was shown as a sheet.
    bool sheet = false;
    // The index of the button chosen.
    std::size_t answeredButton = 0;
};

// One open or save panel as the user saw it.
struct RecordedPanel {
    bool openPanel = false;
    std::string directory;
    std::vector<std::string> allowedFileTypes;
    std::string nameFieldStringValue;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // The paths answered; empty when cancelled.
    std::vector<std::string> answered;
};

class UiDriver {
public:
    // Steps of a scripted modal window: run while the window's modal loop runs.
    using ModalSteps = std::function<void(UiDriver& ui, const std::shared_ptr<NSWindow>& window)>;

    // A driver for a window (may be null: the key window is used); installs the toolkit's
    // headless hooks for its lifetime (one driver at a time).
    explicit UiDriver(std::shared_ptr<NSWindow> window = nullptr);
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // The driver's window, else the key window; may be null.
    std::shared_ptr<NSWindow> window() const;

    // Mouse: a press and release in the middle of the view (or at a point of the window's
    // base coordinates), through the application's monitors and the window's hit testing.
    void click(const std::shared_ptr<NSView>& view);
    void clickAt(const std::shared_ptr<NSWindow>& window, NSPoint pointInWindow);
    void rightClick(const std::shared_ptr<NSView>& view);
    // The middle of a view in its window's base coordinates.
    static NSPoint centerInWindow(const NSView& view);

    // Keyboard: typing into a field (it is focused first when it is not being edited): one
    // text change per character ("\b" deletes backwards); a paste changes the text once.
    void type(const std::shared_ptr<NSTextField>& field, const std::string& text);
    void paste(const std::shared_ptr<NSTextField>& field, const std::string& text);
    // Tab and Shift-Tab in the key window: ends editing and moves along the key views.
    void tab();
    void backtab();
    // Return in the key window: the default button answers by its key equivalent (no mouse
    // event, so the monitors see nothing).
    void pressReturn();
    // Any key press with characters in the key window.
    void pressKey(const std::string& characters, NSEventModifierFlags modifiers = 0);

    // Steppers: one step up or down, then the action.
    void stepUp(const std::shared_ptr<NSStepper>& stepper);
    void stepDown(const std::shared_ptr<NSStepper>& stepper);

    // Alerts: answered from the queue of button indexes (the first button when it is empty);
    // in strict mode an alert with nothing queued fails the test.
    void answerNextAlert(std::size_t buttonIndex);
    void setStrictAlerts(bool strict) { strictAlerts_ = strict; }
    const std::vector<RecordedAlert>& alerts() const { return alerts_; }
    void clearAlerts() { alerts_.clear(); }

    // Modal windows: the steps run when a window whose title or class name matches starts its
    // modal loop (or is attached as a sheet); scripts are used once, in the order queued, and
    // a script queued while another runs serves a nested window.
    void whenModal(const std::string& windowTitleOrClass, ModalSteps steps);
    // Scripts not used yet.
    std::size_t pendingModalScripts() const { return modalScripts_.size(); }

    // File panels: the next panel answers these paths (empty: cancel); without an answer
    // queued a panel is cancelled.
    void answerNextPanel(std::vector<std::string> paths);
    void cancelNextPanel() { answerNextPanel({}); }
    const std::vector<RecordedPanel>& panels() const { return panels_; }

    // Drawing: the window's drawing pass into a recording context of its content size, or
    // the whole window (title bar above the content) into pixels written as PNG (false when
    // the file cannot be written). Both share window base coordinates, y up from the content's
    // lower-left corner.
    std::unique_ptr<RecordingContext> display(const std::shared_ptr<NSWindow>& window) const;
    [[nodiscard]] bool snapshotPng(const std::shared_ptr<NSWindow>& window,
                                   const std::string& path) const;

    // Lists, menus and tables (defined with them, uidriver-lists.cpp). Each call clicks where
    // a person would (the monitors and hit testing see it), selects through the toolkit's
    // internal path and lets the control send its action, delegate calls and notifications;
    // a choice a person could not make fails the test.
    // Chooses a pop-up item by index or title.
    void choose(const std::shared_ptr<NSPopUpButton>& popUp, long index);
    void choose(const std::shared_ptr<NSPopUpButton>& popUp, const std::string& title);
    // Clicks the cell at a row and column of a matrix.
    void clickCell(const std::shared_ptr<NSMatrix>& matrix, long row, long column);
    // Clicks a row of a table (with modifiers: Command adds or removes the row).
    void clickRow(const std::shared_ptr<NSTableView>& table, long row,
                  NSEventModifierFlags modifiers = 0);
    // Selects several rows at once, as a drag or Shift-click does (no mouse event is sent).
    void selectRows(const std::shared_ptr<NSTableView>& table, const std::vector<long>& rows);
    // Clicks the header of a column, by index or by identifier.
    void clickHeader(const std::shared_ptr<NSTableView>& table, long column);
    void clickHeader(const std::shared_ptr<NSTableView>& table, const std::string& identifier);
    // Opens a combo box's list and picks the entry at an index.
    void pickComboEntry(const std::shared_ptr<NSComboBox>& combo, long index);
    // Clicks an outline item's disclosure mark to open or close it (nothing when it already
    // is in that state).
    void expand(const std::shared_ptr<NSOutlineView>& outline, const std::shared_ptr<Object>& item);
    void collapse(const std::shared_ptr<NSOutlineView>& outline,
                  const std::shared_ptr<Object>& item);

protected:
    // Building blocks for the calls defined in other sources.
    // Sends a press and release at a point of the window (monitors, then hit testing).
    void sendMouse(const std::shared_ptr<NSWindow>& window, NSPoint pointInWindow, bool right);
    // Sends a key press to the key window through the application.
    void sendKey(const std::string& characters, NSEventModifierFlags modifiers);
    // Records a failure of the test.
    static void fail(const std::string& message);

private:
    struct ModalScript {
        std::string match;
        ModalSteps steps;
    };

    bool runModalScript(const std::shared_ptr<NSWindow>& window);
    NSModalResponse presentAlert(NSAlert& alert);
    NSModalResponse presentFilePanel(NSSavePanel& panel);
    std::shared_ptr<NSTextView> editorFor(const std::shared_ptr<NSTextField>& field);

    std::shared_ptr<NSWindow> window_;
    HeadlessHooks savedHooks_;
    bool strictAlerts_ = false;
    std::deque<std::size_t> alertAnswers_;
    std::vector<RecordedAlert> alerts_;
    std::deque<ModalScript> modalScripts_;
    std::deque<std::vector<std::string>> panelAnswers_;
    std::vector<RecordedPanel> panels_;
};

} // namespace platform::testing
