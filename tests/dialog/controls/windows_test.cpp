// Tests of the dialog's further windows through the UI driver: the constraint help buttons and
// the explanation window they run modally (its text for the fixture's constraints, closing it),
// the settings window run from a button with its text resource and a help button inside it,
// the help anchors chosen by a setting, a tab or a fixed name, and the windows' nibs.
#include "controls_testsupport.h"
#include "dialog/controls/qvwindows.h"
#include "platform/appkit/application.h"
#include "platform/appkit/nibloader.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/printing/helpregistry.h"
#include "tests/resources/resourcecheck.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using platform::HelpManager;
using platform::NSWindow;
using platform::testing::UiDriver;
using qz::QVConstraintHelpButton;

std::string windowsFixture(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/windows/" + name;
}

// The help anchors requested so far, "<anchor or (none)>@<book>".
std::vector<std::string> openedAnchors() {
    // An empty list means that no help was requested, since SetUp clears the help manager before
    // each test. The requests keep their order, so the tests can compare the whole vector, repeats
    // included.
    std::vector<std::string> out;
    for (const auto& request : HelpManager::sharedHelpManager()->openedAnchors()) {
        out.push_back(request.anchor.value_or("(none)") + "@" + request.bookName);
    }
    return out;
}

// The windows' settings and bundle in the shared context, a PPD naming a printer utility with
// a help book, and the panel of help buttons loaded and shown.
class WindowsTest : public ::testing::Test {
protected:
    // The order matters: the utility folder is written first because the PPD text carries its
    // path, and the shared metadata gets its database, bundle and PPD before the nib is loaded, so
    // that the controls find their items as they awake.
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        HelpManager::sharedHelpManager()->clearForTesting();
        db = qz::CapsDB::capsDBWithDirectory(windowsFixture("psd"), nullptr, "WIN-1");
        ASSERT_GT(db->count(), 0u);
        bundle = std::make_shared<platform::Bundle>(windowsFixture("bundle"));
        writeUtility();
        ppd_ = std::make_unique<qztest::OpenedPPD>(writePPD(true));
        qz::Metadata::sharedInstance()->initWithCapsDB(db, nullptr, bundle, ppd_->ppd(), nullptr,
                                                       nullptr);
        platform::NibLoadOptions options;
        options.owner = std::make_shared<platform::NSWindowController>();
        std::string error;
        nib = platform::NibLoader::loadNibNamed("HelpButtonPanel", bundle, options, error);
        ASSERT_NE(nib, nullptr) << error;
        window = nib->window();
        // The panel has to be the key window before any modal run, because
        // explanationAfterClicking checks that it is key again afterwards.
        window->makeKeyAndOrderFront(nullptr);
        ui = std::make_unique<UiDriver>(window);
        ui->setStrictAlerts(true);
    }
    // Releases the driver and the window before the application and the shared instances are
    // reset, so that no panel of one test is left open for the next.
    void TearDown() override {
        ui.reset();
        // GoogleTest calls TearDown even after a fatal failure in SetUp, and then the window may
        // never have been assigned.
        if (window) {
            window->close();
        }
        nib.reset();
        platform::NSApplication::sharedApplication()->resetForTesting();
        HelpManager::sharedHelpManager()->clearForTesting();
        qz::Metadata::resetSharedInstanceForTesting();
    }

    // Builds the least that a help book needs: an application folder with a Help directory and an
    // Info.plist naming both. The book name written here is the part after "@" in the expected
    // anchors.
    void writeUtility() {
        std::filesystem::create_directories(scratch.path() / "Utility.app" / "Help");
        const platform::PropertyList info(platform::PropertyListDictionary{
            {"CFBundleHelpBookName", platform::PropertyList("Printer Utility Help")},
            {"CFBundleHelpBookFolder", platform::PropertyList("Help")}});
        scratch.write("Utility.app/Info.plist", platform::propertyListToXML(info).value_or(""));
    }
    // Copies the plain context PPD and, on request, appends the keyword line with the utility's
    // path. The two variants get different file names, so a test can write the plain one while the
    // PPD opened in SetUp stays as it is.
    std::string writePPD(bool withUtility) {
        std::ifstream in(qztest::contextFixture("context-plain.ppd"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (withUtility) {
            text +=
                "*APPrinterUtilityPath: \"" + (scratch.path() / "Utility.app").string() + "\"\n";
        }
        return scratch.write(withUtility ? "utility.ppd" : "plain.ppd", text);
    }
    // A failed ASSERT in a helper leaves only the helper, not the test, so the item name is added
    // to the message to show which change was refused.
    void set(const std::string& name, const std::string& text) {
        ASSERT_TRUE(db->setValue(qz::Value::valueWithString(text), name)) << name;
    }
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so cannot stand in
    // a function that returns one.
    std::shared_ptr<QVConstraintHelpButton> helpButton(const std::string& id) const {
        auto button = nib->view<QVConstraintHelpButton>(id);
        EXPECT_NE(button, nullptr) << id;
        return button;
    }
    // Clicks the help button and answers the explanation window's text; the window is closed
    // with its button (or its close box) and the modal run must have ended.
    std::string explanationAfterClicking(const std::string& id, bool closeBox = false) {
        std::string text;
        bool ran = false;
        // The script is registered before the click, since the click runs the window modally and
        // returns only once the script has closed it. For the same reason the script may capture
        // the locals by reference.
        ui->whenModal("Constraint Information", [&](UiDriver& driver,
                                                    const std::shared_ptr<NSWindow>& shown) {
            ran = true;
            const auto button = helpButton(id);
            // The text is read while the window is still open; after the click only this copy is
            // used.
            text = button->windowController()->textView()->string();
            const auto png =
                std::filesystem::temp_directory_path() / ("qz-explanation-" + id + ".png");
            EXPECT_TRUE(driver.snapshotPng(shown, png.string()));
            if (closeBox) {
                shown->performClose(nullptr);
            } else {
                driver.click(
                    button->windowController()->nibInstance()->view<platform::NSView>("close"));
            }
        });
        ui->click(helpButton(id));
        // Without this flag a click that opens no window would show up only as an empty text.
        EXPECT_TRUE(ran) << id;
        EXPECT_EQ(platform::NSApplication::sharedApplication()->modalDepth(), 0u);
        EXPECT_TRUE(window->isKeyWindow()) << "the panel is key again";
        return text;
    }

    // Members are destroyed in reverse order, so the log capture, the locale and the scratch
    // folder outlive the PPD that was opened from that folder.
    qztest::CapturedLog log_;
    platform::ScopedLocaleOverride locale_{qztest::metricPeriodLocale()};
    qztest::ScratchFolder scratch;
    std::unique_ptr<qztest::OpenedPPD> ppd_;
    std::shared_ptr<qz::CapsDB> db;
    std::shared_ptr<platform::Bundle> bundle;
    std::shared_ptr<platform::NibInstance> nib;
    std::shared_ptr<NSWindow> window;
    std::unique_ptr<UiDriver> ui;
};

// The stapling is fixed by a constraint with two conditions, film and a duplex value other than
// off. Both conditions share one "- " line, while a further constraint gets a line of its own.
TEST_F(WindowsTest, FixedItemExplainsEveryActiveConditionOfItsConstraints) {
    EXPECT_TRUE(helpButton("stapleHelp")->isHidden()) << "nothing fixes the stapling yet";
    set("media", "film");
    set("duplex", "long");
    const auto button = helpButton("stapleHelp");
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->accessibilityRoleDescription(), "why is this fixed");
    // The button took its item from the pop-up beside it; the click explains that item.
    EXPECT_EQ(explanationAfterClicking("stapleHelp"),
              "Staple cannot be changed because:\n"
              "- Media Type is Transparency Film. 2-Sided Printing is not Off.");
    EXPECT_EQ(button->windowController()->itemName(), "staple");

    // A second active constraint adds a second line, in constraint order.
    set("punch", "on");
    // This run closes the window by its close box, so both ways out of the modal run are covered,
    // and the text has to be built anew for the changed settings.
    EXPECT_EQ(explanationAfterClicking("stapleHelp", true),
              "Staple cannot be changed because:\n"
              "- Media Type is Transparency Film. 2-Sided Printing is not Off.\n"
              "- Punch is on.");
}

// Here single choices are constrained, not the whole item. Film blocks 2 Pages and short-edge
// duplex blocks 4 Pages, so each choice gets its own block. Every block ends with a blank line,
// the last one too, unlike the text of a fixed item.
TEST_F(WindowsTest, ItemWithConstrainedChoicesExplainsEachChoice) {
    EXPECT_TRUE(helpButton("layoutHelp")->isHidden());
    set("media", "film");
    set("duplex", "short");
    EXPECT_FALSE(helpButton("layoutHelp")->isHidden());
    EXPECT_EQ(explanationAfterClicking("layoutHelp"),
              "2 Pages cannot be changed because:\n- Media Type is Transparency Film.\n\n"
              "4 Pages cannot be changed because:\n- 2-Sided Printing is short.\n\n");
}

TEST_F(WindowsTest, KeywordShowsOnlyItsTextAndAnUnconstrainedItemHidesItsButton) {
    set("media", "film");
    set("duplex", "long");
    // The text stands alone, without the "cannot be changed because" heading and without a list of
    // conditions, although film and long duplex are set as in the stapling test.
    EXPECT_EQ(explanationAfterClicking("keywordHelp"), "Your administrator fixed this setting.");
    // helptopic is never constrained: the button stays hidden whatever changes.
    EXPECT_TRUE(helpButton("missingHelp")->isHidden());
    set("helptopic", "expert");
    EXPECT_TRUE(helpButton("missingHelp")->isHidden());
}

TEST_F(WindowsTest, HelpButtonOfAnUnknownItemStaysHidden) {
    auto button = std::make_shared<QVConstraintHelpButton>();
    button->targetItem = "nosuchitem";
    // Shown on purpose first, so that the hidden state checked below must come from awakeFromNib,
    // called by hand because this button is not loaded from a nib.
    button->setHidden(false);
    button->awakeFromNib();
    EXPECT_TRUE(button->isHidden());
    set("media", "film");
    EXPECT_TRUE(button->isHidden());
}

TEST_F(WindowsTest, SettingsWindowRunsModallyWithItsTextAndTabHelp) {
    std::vector<std::string> texts;
    // Makes the script for one modal run. The inner lambda copies closeBox, because the parameter
    // is gone by the time the window opens, but refers to texts, which lives until the test ends.
    const auto script = [&](bool closeBox) {
        return [&, closeBox](UiDriver& driver, const std::shared_ptr<NSWindow>& shown) {
            auto* controller =
                dynamic_cast<platform::NSWindowController*>(shown->windowController().get());
            ASSERT_NE(controller, nullptr);
            const auto& settings = controller->nibInstance();
            // Each run adds one text, so the count checked later also proves that both scripts got
            // this far.
            texts.push_back(settings->view<platform::NSTextView>("notice")->string());
            const auto tabs = settings->view<platform::NSTabView>("tabs");
            const auto help = settings->view<platform::NSView>("help");
            driver.click(help); // tab "1": the fixed anchor
            tabs->selectTabViewItemAtIndex(1);
            driver.click(help); // tab "3"
            tabs->selectTabViewItemAtIndex(2);
            driver.click(help); // tab "x" does not read as a number
            if (closeBox) {
                shown->performClose(nullptr);
            } else {
                driver.click(settings->view<platform::NSView>("close"));
            }
        };
    };
    ui->whenModal("All Settings", script(false));
    ui->click(nib->view<platform::NSView>("allSettings"));
    ui->whenModal("All Settings", script(true));
    ui->click(nib->view<platform::NSView>("allSettings"));
    // Both scripts must have been used up; one left over would mean that a click opened no window
    // of that title.
    EXPECT_EQ(ui->pendingModalScripts(), 0u);
    EXPECT_EQ(platform::NSApplication::sharedApplication()->modalDepth(), 0u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Settings that the printer fixes are explained beside each control.\n"
                        "Änderungen gelten für diesen Auftrag.\n");
    const std::string book = "@Printer Utility Help";
    // Three clicks in each of two runs give six requests. Only the second tab leads to
    // help_finishing; the first and the third open the fixed anchor help_start.
    EXPECT_EQ(openedAnchors(),
              (std::vector<std::string>{"help_start" + book, "help_finishing" + book,
                                        "help_start" + book, "help_start" + book,
                                        "help_finishing" + book, "help_start" + book}));
}

// The anchor follows the current value: the initial one gives help_basic and "expert" gives
// help_expert. A value without an anchor still opens the book, recorded as "(none)", and does not
// fall back to help_start.
TEST_F(WindowsTest, HelpOfASettingOpensTheAnchorOfItsValueOnly) {
    qz::QVHelpController help;
    help.itemName = "helptopic";
    help.anchor = "help_start"; // never tried once an item is named
    const std::string book = "@Printer Utility Help";
    help.showHelp(nullptr);
    set("helptopic", "expert");
    help.showHelp(nullptr);
    set("helptopic", "unlisted");
    help.showHelp(nullptr);
    EXPECT_EQ(openedAnchors(), (std::vector<std::string>{"help_basic" + book, "help_expert" + book,
                                                         "(none)" + book}));
}

TEST_F(WindowsTest, WithoutAPrinterUtilityNoHelpIsShown) {
    qztest::OpenedPPD plain(writePPD(false));
    // Initialises the shared metadata again with a PPD that lacks the utility line, replacing the
    // one from SetUp; database and bundle stay the same.
    qz::Metadata::sharedInstance()->initWithCapsDB(db, nullptr, bundle, plain.ppd(), nullptr,
                                                   nullptr);
    qz::QVHelpController help;
    help.anchor = "help_start";
    EXPECT_FALSE(help.registerHelpBook());
    help.showHelp(nullptr);
    // The second call takes the path through a setting, so neither a fixed anchor nor an item's
    // value may lead to a request.
    help.itemName = "helptopic";
    help.showHelp(nullptr);
    EXPECT_TRUE(openedAnchors().empty());
}

TEST_F(WindowsTest, MissingTextResourceLeavesTheTextViewEmpty) {
    auto view = std::make_shared<platform::NSTextView>();
    // The old text makes the check meaningful: a missing resource has to clear the view, not just
    // leave it alone.
    view->setString("old");
    qz::TextResourceController text;
    text.setTextView(view);
    text.resourceName = "nosuchtext";
    text.awakeFromNib();
    EXPECT_EQ(view->string(), "");
}

TEST_F(WindowsTest, EveryNibOfTheWindowsBundleResolves) {
    // The item names of the database are handed to the check as the names that the nibs may refer
    // to.
    std::set<std::string> names;
    for (const auto& item : db->itemList()) {
        names.insert(item->name());
    }
    qztest::ResourceCheck check(names, bundle);
    check.checkFolder(windowsFixture("bundle"));
    // A lower bound on the files read, because an empty or wrong folder would also report no
    // problems.
    EXPECT_GE(check.checkedFiles(), 3);
    EXPECT_THAT(check.problems(), ::testing::IsEmpty());
}

} // namespace
