// Modal runs and sheets through the UI driver's scripts: nested windows end in order with
// their codes, a script that ends without stopping its window fails the test and does not
// hang, a modal window without a script fails likewise, and a running modal window takes the
// events.
#include "appkitfixture.h"

#include <gtest/gtest-spi.h>

namespace {

using namespace platform;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class ModalTest : public appkittest::AppKitTest {};

// The runs nest on the call stack: the outer run calls its script, which starts the inner run,
// whose script clicks the button. The inner run must return before the outer script can go on,
// hence the order of the log lines.
TEST_F(ModalTest, NestedModalWindowsEndInOrderWithTheirCodes) {
    auto app = NSApplication::sharedApplication();
    auto outer = makeWindow("Outer");
    auto inner = makeWindow("Inner");
    auto stopInner = addButton(inner, "Done", "stop:", NSMakeRect(10, 10, 80, 30));
    // The tag comes back as the code of the inner run, which is why the log reads "inner ended 7".
    stopInner->setTag(7);
    UiDriver ui;
    ui.whenModal("Outer", [&](UiDriver& driver, const std::shared_ptr<NSWindow>& window) {
        EXPECT_EQ(window, outer);
        EXPECT_EQ(app->modalWindow(), outer);
        EXPECT_TRUE(outer->isKeyWindow());
        // Must be registered before the inner run starts, because that call does not return until
        // the run has ended.
        driver.whenModal("Inner", [&](UiDriver& nested, const std::shared_ptr<NSWindow>&) {
            EXPECT_EQ(app->modalDepth(), 2u);
            EXPECT_TRUE(inner->isKeyWindow());
            nested.click(stopInner);
        });
        const NSModalResponse innerCode = app->runModalForWindow(inner);
        note("inner ended " + std::to_string(innerCode));
        inner->orderOut(nullptr);
        EXPECT_TRUE(outer->isKeyWindow()); // key status goes back to the outer window
        // The outer script has to stop its own run before it returns; otherwise the driver fails
        // the test and the code is not the one wanted here.
        app->stopModalWithCode(NSModalResponseOK);
    });
    const NSModalResponse outerCode = app->runModalForWindow(outer);
    note("outer ended " + std::to_string(outerCode));
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"stop: from NSButton", "inner ended 7", "outer ended 1"}));
    EXPECT_EQ(app->modalDepth(), 0u);
    EXPECT_EQ(ui.pendingModalScripts(), 0u);
}

TEST_F(ModalTest, StopAndAbortAnswerTheirCodes) {
    auto app = NSApplication::sharedApplication();
    auto window = makeWindow("Codes");
    UiDriver ui;
    ui.whenModal("Codes", [&](UiDriver&, const std::shared_ptr<NSWindow>&) { app->stopModal(); });
    EXPECT_EQ(app->runModalForWindow(window), NSModalResponseStop);
    // The same window is run again, this time matched by its class name instead of its title
    // "Codes".
    ui.whenModal("NSWindow",
                 [&](UiDriver&, const std::shared_ptr<NSWindow>&) { app->abortModal(); });
    EXPECT_EQ(app->runModalForWindow(window), NSModalResponseAbort);
}

TEST_F(ModalTest, AScriptThatDoesNotStopItsWindowFailsTheTestAndEnds) {
    auto app = NSApplication::sharedApplication();
    auto window = makeWindow("Forgotten");
    // Starts at 0 so that the check below proves the run really returned a code. The non-fatal
    // form of the macro allows the statement to use such local variables.
    NSModalResponse code = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            UiDriver ui;
            ui.whenModal("Forgotten", [](UiDriver&, const std::shared_ptr<NSWindow>&) {});
            code = app->runModalForWindow(window);
        },
        "ended without stopping its modal run");
    EXPECT_EQ(code, NSModalResponseUnscripted);
    // The failed script must not leave its run open, or later runs would start at a wrong depth.
    EXPECT_EQ(app->modalDepth(), 0u);
}

TEST_F(ModalTest, AModalWindowWithoutAScriptFailsTheTest) {
    auto app = NSApplication::sharedApplication();
    auto window = makeWindow("Unexpected");
    NSModalResponse code = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            UiDriver ui;
            code = app->runModalForWindow(window);
        },
        "no script for the modal window \"Unexpected\"");
    // The code was set to 0 before, so this also shows that the run came back by itself with
    // nobody there to stop it.
    EXPECT_EQ(code, NSModalResponseUnscripted);
}

TEST_F(ModalTest, AScriptThatThrowsFailsTheTestWithoutCrossingTheModalRun) {
    auto app = NSApplication::sharedApplication();
    auto window = makeWindow("Thrower");
    NSModalResponse code = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            UiDriver ui;
            ui.whenModal("Thrower", [](UiDriver&, const std::shared_ptr<NSWindow>&) {
                // The text ends up in the reported failure. The exception itself must not leave
                // the run: the assignment of the code would then be skipped.
                throw std::runtime_error("boom");
            });
            code = app->runModalForWindow(window);
        },
        "threw: boom");
    EXPECT_EQ(code, NSModalResponseUnscripted);
}

// Both scripts fit the panel, one by class and one by title. The first one registered wins, giving
// 3, and is then used up, so the second run gets 4. Preferring titles would reverse the two codes.
TEST_F(ModalTest, ScriptsAreMatchedByTitleOrClassAndUsedOnce) {
    auto app = NSApplication::sharedApplication();
    auto panel = std::make_shared<NSPanel>(NSMakeRect(0, 0, 100, 100));
    panel->setTitle("Some panel");
    UiDriver ui;
    ui.whenModal("NSPanel",
                 [&](UiDriver&, const std::shared_ptr<NSWindow>&) { app->stopModalWithCode(3); });
    ui.whenModal("Some panel",
                 [&](UiDriver&, const std::shared_ptr<NSWindow>&) { app->stopModalWithCode(4); });
    EXPECT_EQ(app->runModalForWindow(panel), 3);
    EXPECT_EQ(app->runModalForWindow(panel), 4);
    EXPECT_EQ(ui.pendingModalScripts(), 0u);
}

TEST_F(ModalTest, OnlyTheModalWindowTakesEventsWhileItRuns) {
    auto app = NSApplication::sharedApplication();
    auto main = makeWindow("Main");
    auto behind = addButton(main, "Behind", "other:", NSMakeRect(10, 10, 80, 30));
    main->makeKeyAndOrderFront(nullptr);
    auto dialog = makeWindow("Dialog");
    auto front = addButton(dialog, "Front", "ok:", NSMakeRect(10, 10, 80, 30));
    UiDriver ui(main);
    ui.whenModal("Dialog", [&](UiDriver& driver, const std::shared_ptr<NSWindow>&) {
        // This click goes to the window behind and must vanish without a log line or a failure;
        // the next one, in the dialog, must arrive.
        driver.click(behind);
        driver.click(front);
        app->stopModal();
    });
    (void)app->runModalForWindow(dialog);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton"}));
    // The same button works again once the run is over, so the earlier silence came from the modal
    // run and not from the button.
    ui.click(behind);
    EXPECT_EQ(eventLog().back(), "other: from NSButton");
}

TEST_F(ModalTest, ASheetRunsItsScriptAndCallsItsHandlerWhenItEnds) {
    auto main = makeWindow("Main");
    main->makeKeyAndOrderFront(nullptr);
    auto sheet = makeWindow("Sheet");
    UiDriver ui(main);
    ui.whenModal("Sheet", [&](UiDriver&, const std::shared_ptr<NSWindow>& window) {
        EXPECT_EQ(window->sheetParent(), main);
        EXPECT_EQ(main->attachedSheet(), sheet);
        // Ends the sheet from within its script. The log is checked directly after beginSheet, so
        // script and handler must both have run before that call returns.
        main->endSheet(sheet, 42);
    });
    main->beginSheet(sheet,
                     [](NSModalResponse code) { note("sheet ended " + std::to_string(code)); });
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"sheet ended 42"}));
    EXPECT_EQ(main->attachedSheet(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(main->isKeyWindow());
}

// Unlike a modal window, a sheet without a script is no failure: beginSheet returns and leaves it
// open as the key window. The test can then click in it and end it from outside.
TEST_F(ModalTest, AnUnscriptedSheetStaysUntilItIsEnded) {
    auto main = makeWindow("Main");
    main->makeKeyAndOrderFront(nullptr);
    auto sheet = makeWindow("Sheet");
    auto done = addButton(sheet, "Done", "ok:", NSMakeRect(10, 10, 80, 30));
    UiDriver ui(main);
    main->beginSheet(sheet,
                     [](NSModalResponse code) { note("sheet ended " + std::to_string(code)); });
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isKeyWindow());
    ui.click(done);
    // No code is given here, and the handler receives -1000.
    main->endSheet(sheet);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"ok: from NSButton", "sheet ended -1000"}));
}

} // namespace
