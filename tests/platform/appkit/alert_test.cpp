// Alerts and file panels through the UI driver: what the user saw is recorded, answers come
// from the script (the first button when none is queued), strict mode fails on an alert
// nobody expected, sheets call their handler or delegate, and panels answer scripted paths.
#include "appkitfixture.h"

#include <gtest/gtest-spi.h>

namespace {

using namespace platform;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// Runs alerts, sheets and file panels while a UiDriver local to the test supplies the answers and
// keeps a record of what was shown. A test queues its answers before the call that consumes them,
// since runModal returns only once it has a response. The checks then compare the response with
// the driver's records. Sheets report through the shared event log instead, which the base fixture
// empties around each test.
class AlertTest : public appkittest::AppKitTest {};

// The order of the addButton calls fixes the numbers the tests use: OK is button 0 and Cancel is
// button 1.
std::shared_ptr<NSAlert> warning(const std::string& info) {
    auto alert = std::make_shared<NSAlert>();
    alert->setMessageText("Warning");
    alert->setInformativeText(info);
    (void)alert->addButtonWithTitle("OK");
    (void)alert->addButtonWithTitle("Cancel");
    alert->setIconNamed("NSCaution");
    return alert;
}

TEST_F(AlertTest, AnAlertIsRecordedAndAnsweredFromTheScript) {
    UiDriver ui;
    // The script counts buttons from zero while responses start at 1000, so answer 1 comes back as
    // 1001, the second button's return value.
    ui.answerNextAlert(1);
    EXPECT_EQ(warning("Really?")->runModal(), NSAlertSecondButtonReturn);
    // Nothing queued: the first button.
    EXPECT_EQ(warning("Again?")->runModal(), NSAlertFirstButtonReturn);
    ASSERT_EQ(ui.alerts().size(), 2u);
    const auto& first = ui.alerts()[0];
    EXPECT_EQ(first.messageText, "Warning");
    EXPECT_EQ(first.informativeText, "Really?");
    EXPECT_EQ(first.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(first.iconName, "NSCaution");
    EXPECT_EQ(first.answeredButton, 1u);
    EXPECT_FALSE(first.sheet);
    EXPECT_EQ(ui.alerts()[1].answeredButton, 0u);
}

TEST_F(AlertTest, ResponsesCountFromOneThousandAndTheOlderFormAnswersItsOwn) {
    auto alert = std::make_shared<NSAlert>();
    for (const char* title : {"A", "B", "C", "D"}) {
        (void)alert->addButtonWithTitle(title);
    }
    UiDriver ui;
    // Button 3 is "D", the fourth one added, and answers 1000 + 3 = 1003.
    ui.answerNextAlert(3);
    EXPECT_EQ(alert->runModal(), 1003);
    auto older = NSAlert::alertWithMessageText("Title", "OK", "Cancel", "Other", "text");
    // Answers are used up in the order they were queued, one per run, so the same alert can be run
    // three times below and give a different response each time.
    ui.answerNextAlert(0);
    ui.answerNextAlert(1);
    ui.answerNextAlert(2);
    EXPECT_EQ(older->runModal(), NSAlertDefaultReturn);
    EXPECT_EQ(older->runModal(), NSAlertAlternateReturn);
    EXPECT_EQ(older->runModal(), NSAlertOtherReturn);
}

TEST_F(AlertTest, StrictModeFailsOnAnUnexpectedAlert) {
    // The macro passes only if the block raises exactly one non-fatal failure containing the text.
    // That also proves that the first alert, which has an answer queued, raises none.
    EXPECT_NONFATAL_FAILURE(
        {
            UiDriver ui;
            ui.setStrictAlerts(true);
            ui.answerNextAlert(0);
            (void)warning("expected")->runModal();
            (void)warning("surprise")->runModal();
        },
        "unexpected alert \"Warning\": \"surprise\"");
}

TEST_F(AlertTest, AnAnswerForAMissingButtonFails) {
    // Exactly one failure is allowed, so the inner comparison must hold as well: the bad number is
    // reported and the run still returns the first button's response.
    EXPECT_NONFATAL_FAILURE(
        {
            UiDriver ui;
            ui.answerNextAlert(5);
            EXPECT_EQ(warning("x")->runModal(), NSAlertFirstButtonReturn);
        },
        "has no button 5");
}

class DidEnd : public NSAlertDidEndDelegate {
public:
    // The context is read as a C string, so whoever starts the sheet must pass zero-terminated
    // text that is still alive when the sheet ends.
    void alertDidEnd(NSAlert& alert, NSModalResponse code, void* context) override {
        note(alert.informativeText() + " " + std::to_string(code) + " " +
             static_cast<const char*>(context));
    }
};

TEST_F(AlertTest, SheetsAnswerThroughTheirHandlerOrDelegate) {
    auto window = makeWindow("Main");
    window->makeKeyAndOrderFront(nullptr);
    UiDriver ui(window);
    // One answer serves two sheets: the handler's sheet takes it and gets 1001, the delegate's
    // finds the queue empty and gets 1000.
    ui.answerNextAlert(1);
    warning("handler")->beginSheetModalForWindow(
        window, [](NSModalResponse code) { note("handler " + std::to_string(code)); });
    auto delegate = std::make_shared<DidEnd>();
    // The context travels as void*, to which a string literal does not convert, hence a writable
    // array; being static, it outlives the sheet.
    static char context[] = "ctx";
    warning("delegate")->beginSheetModalForWindow(window, delegate, context);
    // No event loop is run in between, so both callbacks must already have been called when
    // beginSheetModalForWindow returned.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"handler 1001", "delegate 1000 ctx"}));
    ASSERT_EQ(ui.alerts().size(), 2u);
    EXPECT_TRUE(ui.alerts()[0].sheet);
}

TEST_F(AlertTest, TheAlertWindowCanBeWidenedAndKeepsItsWidth) {
    auto alert = warning(std::string(400, 'w'));
    auto panel = alert->window();
    ASSERT_NE(panel, nullptr);
    // Sizes are compared as content rectangles, so that the window's frame decoration does not
    // enter into the widths.
    const NSRect content = panel->contentRectForFrameRect(panel->frame());
    NSRect wider = content;
    wider.size.width = content.size.width + 300;
    panel->setFrame(panel->frameRectForContentRect(wider), true);
    UiDriver ui;
    (void)alert->runModal(); // shown at the new width
    const NSRect after = panel->contentRectForFrameRect(panel->frame());
    EXPECT_DOUBLE_EQ(after.size.width, wider.size.width);
    EXPECT_LT(after.size.height, content.size.height); // the long text needs fewer lines now
    // The first button answers Return.
    EXPECT_EQ(alert->buttons()[0]->keyEquivalent(), "\r");
}

TEST_F(AlertTest, WithoutADriverAnAlertAnswersItsFirstButton) {
    // The drivers of the other tests are locals that ended with their scope, so none is there to
    // record or answer this alert.
    EXPECT_EQ(warning("alone")->runModal(), NSAlertFirstButtonReturn);
}

TEST_F(AlertTest, PanelsAnswerScriptedPathsAndRecordTheirSettings) {
    UiDriver ui;
    ui.answerNextPanel({"/tmp/settings.jdf"});
    auto save = NSSavePanel::savePanel();
    save->setDirectoryURL("/tmp");
    save->setAllowedFileTypes({"jdf"});
    save->setNameFieldStringValue("settings.jdf");
    EXPECT_EQ(save->runModal(), NSModalResponseOK);
    EXPECT_EQ(save->URL(), "/tmp/settings.jdf");

    auto open = NSOpenPanel::openPanel();
    open->setAllowedFileTypes({"JDF"});
    open->setCanChooseDirectories(false);
    // Applies to the next panel run only; the second run below finds nothing queued.
    ui.cancelNextPanel();
    EXPECT_EQ(open->runModal(), NSModalResponseCancel);
    EXPECT_EQ(open->URL(), "");
    // Nothing queued: cancelled.
    EXPECT_EQ(open->runModal(), NSModalResponseCancel);

    // Records count runs, not panel objects: one run of the save panel and two of the same open
    // panel make three.
    ASSERT_EQ(ui.panels().size(), 3u);
    EXPECT_FALSE(ui.panels()[0].openPanel);
    EXPECT_EQ(ui.panels()[0].directory, "/tmp");
    EXPECT_EQ(ui.panels()[0].allowedFileTypes, (std::vector<std::string>{"jdf"}));
    EXPECT_EQ(ui.panels()[0].nameFieldStringValue, "settings.jdf");
    EXPECT_TRUE(ui.panels()[1].openPanel);
    EXPECT_FALSE(ui.panels()[1].allowsMultipleSelection);
    EXPECT_TRUE(ui.panels()[1].answered.empty());
}

TEST_F(AlertTest, APanelRefusesAFileOfAnotherType) {
    auto open = NSOpenPanel::openPanel();
    open->setAllowedFileTypes({"jdf"});
    // Starts as OK so that the final check can succeed only if runModal really assigned Cancel.
    NSModalResponse response = NSModalResponseOK;
    EXPECT_NONFATAL_FAILURE(
        {
            UiDriver ui;
            ui.answerNextPanel({"/tmp/picture.png"});
            response = open->runModal();
        },
        "does not let the user choose \"/tmp/picture.png\"");
    EXPECT_EQ(response, NSModalResponseCancel);
}

} // namespace
