// papercabinet's windows in-process, driven as a person would: the restricted number fields
// revert refused keystrokes and clamp when the user clicks elsewhere or tabs away (in English
// and German locales), the stepper steps by the field's magnification, the unit pop-up converts
// the fields and their bounds, Modify refuses an empty name with the caution alert, and a send
// that fails keeps the window open and says so. Without a scheduler the table is the factory one.
#include "maintenance/papercabinetwindows.h"
#include "model/database/metadata.h"
#include "model/ppd/custompaperppdstore.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/printing/hostcallback.h"
#include "platform/printing/printingmanager.h"
#include "qz/resourcepaths.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

using platform::testing::UiDriver;

// The two locales swap "." and ",", so the same digits are written differently: 215.5 in English
// is 215,5 in German.
const platform::Locale kEnglish{"en_GB", true, ".", ","};
const platform::Locale kGerman{"de_DE", true, ",", "."};

// Services that must not be used: these tests send no auto-configuration.
class NoServices : public qz::AutoConfigureServices {
public:
    std::optional<std::string> deviceURI(const std::string&) override { return std::nullopt; }
    std::string capabilities(const std::string&) override { return ""; }
    int printFile(const std::string&, const std::string&, const std::string&) override { return 0; }
    std::string lastPrintError() const override { return ""; }
    qz::JobQueue& jobs() override { return jobs_; }
    // jobs() hands out a reference to this member, so the queue lives exactly as long as the
    // services object.
    qz::CupsJobQueue jobs_;
};

// Sets up the process-wide state the windows read (metadata, application delegate, command sender,
// CUPS server) and takes it down again, so that the tests do not depend on their order.
class Papercabinet : public ::testing::Test {
protected:
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        // No scheduler answers this queue: the table is the factory one of the locale.
        setenv("CUPS_SERVER", "127.0.0.1:9", 1);
        // libcups keeps the server name once it has read it, so the environment variable alone
        // could come too late; this call replaces the kept name for the current thread.
        cupsSetServer("127.0.0.1:9");
        bundle_ = std::make_shared<platform::Bundle>(std::string(qz::ResourcesSourceDir) +
                                                     "/papercabinet");
        delegate_ = std::make_shared<qz::QVAppDelegate>(std::make_shared<NoServices>(), bundle_);
        delegate_->setQueueName("qpc7100");
        // Only the bundle is given and the other five arguments are null, so no settings database
        // stands behind the windows.
        qz::Metadata::sharedInstance()->initWithCapsDB(nullptr, nullptr, bundle_, nullptr, nullptr,
                                                       nullptr);
        platform::setApplicationDelegate(delegate_);
        platform::setCommandSenderForPrinters(sender_);
    }
    void TearDown() override {
        // What SetUp installed is shared by the whole process and would otherwise reach into the
        // next test, along with any window or alert left in the application object.
        platform::NSApplication::sharedApplication()->resetForTesting();
        platform::setApplicationDelegate(nullptr);
        platform::setCommandSenderForPrinters(nullptr);
        unsetenv("CUPS_SERVER");
        // Null drops the name set in SetUp and lets libcups work out its default again; the
        // variable has to be gone as well, or that default would be the loopback address once
        // more.
        cupsSetServer(nullptr);
        qz::Metadata::resetSharedInstanceForTesting();
    }
    // Tests that compare numbers override the locale before they call this, because the fields and
    // labels already carry formatted text when it returns.
    qz::PapercabinetWindows open() {
        qz::PapercabinetWindows w = qz::buildPapercabinetWindows(delegate_);
        w.mainWindow->makeKeyAndOrderFront(nullptr);
        return w;
    }

    std::shared_ptr<platform::Bundle> bundle_;
    std::shared_ptr<qz::QVAppDelegate> delegate_;
    // Created with the fixture, before SetUp installs it, and kept here so that a test can look at
    // what was sent.
    std::shared_ptr<platform::MemoryCommandSender> sender_ =
        std::make_shared<platform::MemoryCommandSender>();
};

// Typing goes through the field's keystroke check first and the range check second. English "50"
// passes the first and is raised to the minimum 100.0; "2x1y5" loses x and y on the way, leaves
// 215 and is then written with one decimal as 215.0.
TEST_F(Papercabinet, NumberFieldsClampWhenTheUserClicksElsewhere) {
    const struct {
        const platform::Locale* locale;
        const char* typed;
        const char* shown;
    } cases[] = {
        {&kEnglish, "50", "100.0"},
        {&kEnglish, "400", "330.2"},
        {&kEnglish, "215.5", "215.5"},
        {&kGerman, "50", "100,0"},
        {&kGerman, "400", "330,2"},
        {&kGerman, "215,5", "215,5"},
        // Refused keystrokes are reverted as they come ("." is no German separator): 2155, 215.
        {&kGerman, "215.5", "330,2"},
        {&kEnglish, "2x1y5", "215.0"},
        // More than the byte limit.
        {&kEnglish, "123456789", "330.2"},
    };
    // Fresh windows for each case start again from the first table row, so a value clamped in one
    // case cannot influence the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale->identifier) + " " + c.typed);
        platform::ScopedLocaleOverride locale(*c.locale);
        qz::PapercabinetWindows w = open();
        UiDriver ui(w.mainWindow);
        const auto& field = w.paperController->viewWidth;
        ui.click(field);
        // The typed text takes the place of the number shown at opening: 215.5 ends as 215.5, not
        // as something joined to 210.0.
        ui.type(field, c.typed);
        ui.click(w.paperController->viewName);    // a click elsewhere ends nothing by itself...
        EXPECT_EQ(field->stringValue(), c.shown); // ...but the monitor clamps the field
        w.mainWindow->close();
    }
}

TEST_F(Papercabinet, GermanLocaleShowsCommasInTheFieldsAndLabels) {
    platform::ScopedLocaleOverride locale(kGerman);
    qz::PapercabinetWindows w = open();
    EXPECT_EQ(w.paperController->viewWidth->stringValue(), "210,0");
    EXPECT_EQ(w.paperController->viewHeight->stringValue(), "297,0");
    EXPECT_EQ(w.paperController->widthLabel->stringValue(), "Width (100,0 - 330,2 mm)");
    // The column identifier selects the value and the row counts from 0; the table shows the same
    // localised text as the field.
    EXPECT_EQ(w.paperController->tableViewObjectValue("custompapersize_width_mm_register", 0),
              "210,0");
    // The stored text keeps the point even under the German locale. The comma belongs to the
    // display only, so code that reads the rows must not expect the user's separator.
    EXPECT_EQ(w.paperController->tableDataDict()->text(qz::kCustomPaperWidthMmKey, 0), "210.0");
}

TEST_F(Papercabinet, UnitChangeConvertsTheFieldsAndTheirBounds) {
    platform::ScopedLocaleOverride locale(kEnglish);
    qz::PapercabinetWindows w = open();
    UiDriver ui(w.mainWindow);
    auto& c = *w.paperController;
    EXPECT_EQ(c.viewMeasurementUnit->itemTitles(),
              (std::vector<std::string>{"mm", "inch", "point"}));
    // The index follows the order of the titles checked above: 0 is mm, 1 is inch and 2 is point.
    ASSERT_TRUE(c.viewMeasurementUnit->chooseItemAtIndex(1));
    EXPECT_EQ(c.currentUnit(), "inch");
    EXPECT_EQ(c.viewWidth->stringValue(), "8.27");
    EXPECT_EQ(c.viewHeight->stringValue(), "11.69");
    EXPECT_EQ(c.widthLabel->stringValue(), "Width (3.94 - 13.00 inch)");
    EXPECT_EQ(c.lengthLabel->stringValue(), "Length (5.50 - 27.55 inch)");
    ui.stepUp(w.widthStepper);
    EXPECT_EQ(c.viewWidth->stringValue(), "8.28") << "magnification 2 steps by 0.01";
    // Two steps down undo the one step up and go one further: 8.28, 8.27, 8.26.
    ui.stepDown(w.widthStepper);
    ui.stepDown(w.widthStepper);
    EXPECT_EQ(c.viewWidth->stringValue(), "8.26");
    ASSERT_TRUE(c.viewMeasurementUnit->chooseItemAtIndex(2));
    // The conversion starts from the number now in the field: 8.26 * 72 = 594.72, shown as 594.7.
    // The original 210 mm would have given 595.3.
    EXPECT_EQ(c.viewWidth->stringValue(), "594.7");
    // The bounds do not pass through the rounded inch values: 100 mm is 283.46 points, shown as
    // 283.5, whereas 3.94 inch would give 283.7.
    EXPECT_EQ(c.widthLabel->stringValue(), "Width (283.5 - 936.0 point)");
}

TEST_F(Papercabinet, ModifyStoresTheRowAndRefusesAnEmptyName) {
    platform::ScopedLocaleOverride locale(kEnglish);
    qz::PapercabinetWindows w = open();
    UiDriver ui(w.mainWindow);
    auto& c = *w.paperController;
    // Rows count from 0, so this is the row whose factory name is "Custom Paper Size 3".
    c.selectRow(2);
    c.viewName->setStringValue("");
    ui.click(w.modifyButton);
    // Asserted rather than expected, because the lines below index the first alert.
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].messageText, "Enter a name for the custom paper size.");
    EXPECT_EQ(ui.alerts()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(ui.alerts()[0].iconName, "NSCaution");
    // A refused Modify leaves the stored row as it was, although the name field is already empty.
    EXPECT_EQ(c.tableDataDict()->text(qz::kCustomPaperNameKey, 2), "Custom Paper Size 3");

    c.viewName->setStringValue("Flyer");
    ui.click(c.viewWidth);
    // No decimals are typed on purpose: ending the edit turns 210 into 210.0, and that is the text
    // the row must receive.
    ui.type(c.viewWidth, "210");
    ui.click(w.modifyButton); // the monitor clamps the field before the action runs
    // One Modify fills the width in all three units, whichever is selected: 210 mm is also 210 /
    // 25.4 = 8.27 inch and 210 * 72 / 25.4 = 595.3 points.
    const qz::CustomPaperTable& t = *c.tableDataDict();
    EXPECT_EQ(t.text(qz::kCustomPaperNameKey, 2), "Flyer");
    EXPECT_EQ(t.text(qz::kCustomPaperWidthMmKey, 2), "210.0");
    EXPECT_EQ(t.text(qz::kCustomPaperWidthInchKey, 2), "8.27");
    EXPECT_EQ(t.text(qz::kCustomPaperWidthPointKey, 2), "595.3");
}

TEST_F(Papercabinet, AFailedSendKeepsTheWindowAndSaysSo) {
    // Without the queue's PPD nothing can be stored (the scheduler answered nothing).
    qz::PapercabinetWindows w = open();
    UiDriver ui(w.mainWindow);
    ui.click(w.sendButton);
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].messageText, "The custom paper sizes could not be sent to the queue.");
    EXPECT_FALSE(w.mainWindow->isClosed());
    // The failure has to come before anything goes out, so the sender installed in SetUp must have
    // recorded no command.
    EXPECT_TRUE(sender_->sent().empty());
}

TEST_F(Papercabinet, TheTableShowsTheRowsAndItsSelectionFillsTheFields) {
    platform::ScopedLocaleOverride locale(kGerman);
    qz::PapercabinetWindows w = open();
    UiDriver ui(w.mainWindow);
    auto& c = *w.paperController;
    const auto& table = c.viewTable;
    ASSERT_EQ(table->numberOfColumns(), 4);
    EXPECT_EQ(table->tableColumns()[0]->identifier(), "custompapersize_name_register");
    EXPECT_EQ(table->tableColumns()[1]->identifier(), "custompapersize_setting_unit");
    EXPECT_EQ(table->tableColumns()[2]->title(), "Width");
    EXPECT_EQ(table->numberOfRows(), 10);
    EXPECT_EQ(table->selectedRow(), 0);
    // With neither an empty nor a multiple selection there is exactly one row for the fields to
    // show and for Modify to change.
    EXPECT_FALSE(table->allowsEmptySelection());
    EXPECT_FALSE(table->allowsMultipleSelection());
    EXPECT_EQ(table->columnAutoresizingStyle(), platform::NSTableViewColumnAutoresizingStyle::None);
    // A column must be wider than its header cell needs, or its title would be cut off.
    for (const auto& column : table->tableColumns()) {
        EXPECT_GT(column->width(), column->headerCell()->cellSize().width) << column->identifier();
    }

    // Row 4 in inches, then chosen with a click: the fields show its name, unit and pair.
    c.selectRow(4);
    c.viewName->setStringValue("Tab");
    ASSERT_TRUE(c.viewMeasurementUnit->chooseItemAtIndex(1));
    ui.click(w.modifyButton);
    // string() gives null for a cell that holds no text; the comparison then sees an empty string
    // and fails instead of following the null pointer. Column 2 is the width, shown with the
    // German comma.
    EXPECT_EQ(
        table->objectValueAt(table->tableColumns()[2].get(), 4).propertyList()->string()
            ? *table->objectValueAt(table->tableColumns()[2].get(), 4).propertyList()->string()
            : "",
        "8,27");
    // Leaving row 4 first matters: the fields still hold what was entered for it, so only a return
    // from another row proves that the selection loads them.
    ui.clickRow(table, 0);
    EXPECT_EQ(c.viewName->stringValue(), "Custom Paper Size 1");
    EXPECT_EQ(c.currentUnit(), "mm");
    ui.clickRow(table, 4);
    EXPECT_EQ(c.selectedRow(), 4u);
    EXPECT_EQ(c.viewName->stringValue(), "Tab");
    // Choosing the row also switches the pop-up from mm back to the row's own unit, and the
    // label's bounds change with it.
    EXPECT_EQ(c.viewMeasurementUnit->titleOfSelectedItem(), "inch");
    EXPECT_EQ(c.viewWidth->stringValue(), "8,27");
    EXPECT_EQ(c.viewHeight->stringValue(), "11,69");
    EXPECT_EQ(c.widthLabel->stringValue(), "Width (3,94 - 13,00 inch)");
}

// The link between label and control is checked from both ends: the field names its label, and the
// label lists the field it serves.
TEST_F(Papercabinet, LabelsTakeTheirTextsAndNameTheirControls) {
    qz::PapercabinetWindows w = open();
    auto& c = *w.paperController;
    const auto name = c.viewName->accessibilityTitleUIElement();
    const auto label = std::dynamic_pointer_cast<qz::QVLabel>(name);
    // The cast yields null for an element of another type, so the test stops here before it uses
    // the pointer.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->stringValue(), "Name");
    EXPECT_FALSE(label->acceptsFirstResponder());
    EXPECT_EQ(label->accessibilityServesAsTitleForUIElements(),
              std::vector<std::shared_ptr<platform::NSView>>{c.viewName});
    const auto width = std::dynamic_pointer_cast<qz::QVLabel>(c.widthLabel);
    ASSERT_TRUE(width);
    EXPECT_EQ(width->view(), c.viewWidth);
    // Left-aligned labels fit their text.
    const double narrow = width->frame().size.width;
    width->setStringValue("A much longer label text than the one before");
    // The width was read before the text changed, so this shows that setting a text resizes the
    // label at once.
    EXPECT_GT(width->frame().size.width, narrow);
}

TEST_F(Papercabinet, AnUnknownQueueShowsTheErrorAtOnce) {
    qz::PapercabinetWindows w = open();
    UiDriver ui(w.mainWindow);
    // The alert is looked for right after the click with no waiting in between, so the error has
    // to be raised while the click is handled, before the update window appears.
    ui.click(w.autoConfigureButton);
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_TRUE(ui.alerts()[0].sheet);
    EXPECT_EQ(ui.alerts()[0].messageText, "The printer information could not be obtained.");
    EXPECT_EQ(ui.alerts()[0].informativeText,
              "The queue's device URI names no printer on the network to ask.");
    EXPECT_FALSE(w.updateWindow->isVisible());
    EXPECT_EQ(delegate_->lastError(), qz::AutoConfigureError::noDeviceHost);
}

} // namespace
