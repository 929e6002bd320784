// Scenario tests of the bound text fields through the UI driver: when typed text reaches the
// database (never while typing; at a click elsewhere, which the mouse-down monitor commits
// before the control reacts; at Return through the OK button's closing test; at Tab; at the
// window's close), the keystroke checks of string and range items, the stepper, the name check
// and user-name check fields, and the masked field's notifications.
#include "dialog/controls/qvbutton.h"
#include "dialog/controls/qvtextfield.h"
#include "panel_testsupport.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::PanelTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One user action and what it must leave: the item's value, the field's text and how many
// notifications the item's changes have sent so far.
struct Step {
    std::string action;
    // The actions run later, inside run(), and capture the test's locals by reference, so a step
    // must not outlive its test.
    std::function<void()> act;
    std::string itemValue;
    std::string fieldText;
    // The count is cumulative, so a step that must not commit repeats the number of the step
    // before.
    int notifications;
};

class TextFieldsTest : public PanelTest {
protected:
    // The steps build on one another: text, value and count carry over, so their order matters.
    // The action text is printed with a failure to tell which step it was.
    void run(const std::string& fieldId, const std::string& item, const std::vector<Step>& steps) {
        const auto shown = field(fieldId);
        for (const Step& step : steps) {
            step.act();
            EXPECT_EQ(value(item), step.itemValue) << step.action;
            EXPECT_EQ(shown->stringValue(), step.fieldText) << step.action;
            EXPECT_EQ(recorder->countOf(item), step.notifications) << step.action;
        }
    }
};

TEST_F(TextFieldsTest, TypedTextReachesTheDatabaseOnlyWhenEditingEndsOrTheUserActsElsewhere) {
    const auto job = field("jobname");
    run("jobname", "jobname",
        {
            {"typing", [&] { ui->type(job, "abc"); }, "", "abc", 0},
            {"a click on a button elsewhere (the monitor commits, editing goes on)",
             [&] { ui->click(view<platform::NSView>("staplebtn")); }, "abc", "abc", 1},
            {"typing on", [&] { ui->type(job, "de"); }, "abc", "abcde", 1},
            {"a click inside the field being edited", [&] { ui->click(job); }, "abc", "abcde", 1},
            {"Return: the OK button's closing test commits (no monitor runs)",
             [&] { ui->pressReturn(); }, "abcde", "abcde", 2},
            {"Tab ends editing",
             [&] {
                 // "f" is added to the "abcde" that Return had committed. Typing alone does not
                 // notify, so the third notification belongs to the Tab.
                 ui->type(job, "f");
                 ui->tab();
             },
             "abcdef", "abcdef", 3},
        });
    // Return found the empty preset name: its warning kept the window open, the action unsent.
    EXPECT_THAT(owner->actions, IsEmpty());
    // This must be fatal, since the checks below index the first alert.
    ASSERT_FALSE(ui->alerts().empty());
    EXPECT_EQ(ui->alerts()[0].informativeText, "Enter a name that is not in use.");
    EXPECT_EQ(ui->alerts()[0].messageText, "Warning");
    EXPECT_THAT(ui->alerts()[0].buttons, ElementsAre("OK"));
    EXPECT_EQ(ui->alerts()[0].iconName, "NSCaution");
}

TEST_F(TextFieldsTest, ClosingTheWindowCommitsTheTextBeingEdited) {
    ui->type(field("jobname"), "late");
    // The empty value before the close shows that closing, and not the typing, does the commit.
    EXPECT_EQ(value("jobname"), "");
    window->performClose(nullptr);
    EXPECT_EQ(value("jobname"), "late");
    EXPECT_EQ(recorder->countOf("jobname"), 1);
}

TEST_F(TextFieldsTest, ClickingOkCommitsEveryFieldAndSendsTheActionWhenAllAgree) {
    // The preset name and the user name have to be filled as well, because either one left empty
    // blocks the closing.
    ui->type(field("presetname"), "Mine");
    ui->type(field("username"), "me");
    ui->type(field("jobname"), "report");
    ui->click(view<platform::NSView>("ok"));
    EXPECT_EQ(value("jobname"), "report");
    EXPECT_EQ(value("presetname"), "Mine");
    // The recorded action carries the job name read when it was sent, so "report" in it proves the
    // commit came first.
    EXPECT_THAT(owner->actions, ElementsAre("okPressed: jobname=report"));
    EXPECT_THAT(ui->alerts(), IsEmpty());
}

TEST_F(TextFieldsTest, StringFieldsCutLongTextsAndRefuseWhatTheItemOrPatternRefuses) {
    ui->paste(field("jobname"), "abcdefghijkl");
    // The cut to ten bytes happens in the field at once, before any commit, so the user sees what
    // will be stored.
    EXPECT_EQ(field("jobname")->stringValue(), "abcdefghij");
    ui->tab();
    EXPECT_EQ(value("jobname"), "abcdefghij");

    ui->paste(field("jobname"), "ääääää");
    // The limit counts bytes: five characters of two bytes fill the ten, and the sixth is dropped
    // whole.
    EXPECT_EQ(field("jobname")->stringValue(), "äääää");

    ui->type(field("digits"), "12a");
    // Only the refused keystroke is lost: "12" typed before the "a" stays.
    EXPECT_EQ(field("digits")->stringValue(), "12");
    ui->tab();
    EXPECT_EQ(value("digits"), "12");
}

TEST_F(TextFieldsTest, RangeFieldsClampAtTheEndOfInputAndAtTheCommit) {
    const auto margin = field("margin");
    EXPECT_EQ(margin->stringValue(), "0.0");
    struct Case {
        std::string typed;
        // Text over the bound stays as typed until the commit, as with "150", unless it ends the
        // input: "100.5" and "12345" turn into "100.0" while typing. In "12.34" the last digit is
        // simply refused.
        std::string whileTyping;
        std::string committedText;
        // The item stores tenths without a separator, so "12.3" is "123" and the upper bound
        // "100.0" is "1000".
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"150", "150", "100.0", "1000"},     {"100.5", "100.0", "100.0", "1000"},
        {"12.34", "12.3", "12.3", "123"},    {"1234", "1234", "100.0", "1000"},
        {"12345", "100.0", "100.0", "1000"}, {"-", "-", "0.0", "0"},
    };
    for (const auto& c : cases) {
        ui->click(margin);
        // The field is emptied after the click that starts editing, so each case types into an
        // empty field and not behind the previous result.
        margin->setStringValue("");
        ui->type(margin, c.typed);
        EXPECT_EQ(margin->stringValue(), c.whileTyping) << c.typed;
        // This click commits through the mouse-down monitor, and the clamped text is written back
        // into the field.
        ui->click(view<platform::NSView>("staplebtn"));
        EXPECT_EQ(margin->stringValue(), c.committedText) << c.typed;
        EXPECT_EQ(value("margin"), c.stored) << c.typed;
    }
}

TEST_F(TextFieldsTest, NumberFieldsShowTheUsersDecimalSeparator) {
    // The panel was already built under the fixture's own locale. It is taken down and built again
    // under the comma locale, so that its fields show "0,0" from the start.
    TearDown();
    platform::ScopedLocaleOverride comma(qztest::metricCommaLocale());
    SetUp();
    const auto margin = field("margin");
    EXPECT_EQ(margin->stringValue(), "0,0");
    ui->type(margin, "12,5");
    ui->tab();
    // The separator is for display only: "12,5" is stored as 125 tenths.
    EXPECT_EQ(value("margin"), "125");
    EXPECT_EQ(margin->stringValue(), "12,5");
}

TEST_F(TextFieldsTest, TheStepperCommitsFirstAndStopsAtTheBounds) {
    const auto margin = field("margin");
    const auto stepper = view<platform::NSStepper>("marginStepper");
    ui->type(margin, "99.9");
    ui->stepUp(stepper);
    // The typed 99.9 is committed as 999 first and then stepped to 1000. Stepping from the old
    // value 0 would have given 1.
    EXPECT_EQ(value("margin"), "1000");
    EXPECT_EQ(margin->stringValue(), "100.0");
    // The stepper's own value returns to 0 after a step: it only tells the direction, while the
    // item keeps the number.
    EXPECT_EQ(stepper->doubleValue(), 0.0);
    ui->stepUp(stepper);
    // At the upper bound a further step changes nothing, and the step down below still works from
    // 1000.
    EXPECT_EQ(value("margin"), "1000");
    ui->stepDown(stepper);
    EXPECT_EQ(value("margin"), "999");
    EXPECT_EQ(margin->stringValue(), "99.9");
    EXPECT_EQ(stepper->doubleValue(), 0.0);
}

TEST_F(TextFieldsTest, ATextTheDatabaseRefusesStaysVisibleAndKeepsTheWindowOpen) {
    const auto folder = std::dynamic_pointer_cast<QVTextField>(field("folder"));
    ui->click(folder);
    folder->setStringValue("");
    ui->click(view<platform::NSView>("staplebtn"));
    EXPECT_EQ(value("folder"), "box");
    // The refused text is not replaced by the stored "box", so the user can see and correct it.
    // Until then the field blocks both closing and printing.
    EXPECT_EQ(folder->stringValue(), "");
    EXPECT_FALSE(folder->shouldCloseSuperView());
    EXPECT_FALSE(folder->shouldPrint());
}

TEST_F(TextFieldsTest, AFieldOfAnItemThePrinterLacksNeverKeepsTheWindowOpen) {
    auto field = std::make_shared<QVTextField>();
    field->setItemName("no_such_item");
    field->setStringValue("nib text");
    field->awakeFromNib();
    // Without an item there is nothing to show, so the text set before waking is left alone.
    EXPECT_EQ(field->stringValue(), "nib text");
    EXPECT_TRUE(field->shouldCloseSuperView());
    EXPECT_TRUE(field->shouldPrint());
}

TEST_F(TextFieldsTest, TheNameCheckRefusesEmptyAndOfferedNamesAndAnswersTheDatabase) {
    const auto check = std::dynamic_pointer_cast<InputCheckTextField>(field("presetname"));
    ASSERT_NE(check, nullptr);
    struct Case {
        std::string text;
        bool closes;
        // The count is cumulative. The overlong last name keeps it at 3: the database refuses it
        // without a further warning.
        std::size_t alerts;
    };
    const std::vector<Case> cases = {
        {"", false, 1},
        {"Standard", false, 2},
        {"draft", false, 3},
        {"Mine", true, 3},
        // Longer than the item's 20 bytes: the database refuses, so the window stays open.
        {"a name far too long for it", false, 3},
    };
    for (const auto& c : cases) {
        check->setStringValue(c.text);
        // This call does more than ask: an accepted name is also written to the database, which is
        // how "Mine" gets there.
        EXPECT_EQ(check->shouldCloseSuperView(), c.closes) << c.text;
        EXPECT_EQ(ui->alerts().size(), c.alerts) << c.text;
    }
    // The overlong name came after "Mine" and left the stored value as it was.
    EXPECT_EQ(value("presetname"), "Mine");
    EXPECT_EQ(qztest::displayText(*db, "presetname"), "Mine");
    // A disabled field is not checked, so even the empty name lets the window close.
    check->setEnabled(false);
    check->setStringValue("");
    EXPECT_TRUE(check->shouldCloseSuperView());
}

TEST_F(TextFieldsTest, TheUserNameCheckBlocksClosingWhileAnEnabledUserNameIsEmpty) {
    const auto check = view<AuthenticationInputCheck>("authcheck");
    // The check takes part in the closing test although it is hidden; it has no text for the user
    // to edit.
    EXPECT_TRUE(check->isHidden());
    // With a preset name given, the name check is content, and the one alert below can only come
    // from the user name.
    ui->type(field("presetname"), "Mine");
    ui->click(view<platform::NSView>("ok"));
    ASSERT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(ui->alerts()[0].informativeText, "Enter a user name.\n");
    EXPECT_THAT(owner->actions, IsEmpty());
    field("username")->setEnabled(false);
    ui->click(view<platform::NSView>("ok"));
    EXPECT_EQ(owner->actions.size(), 1u);
}

TEST_F(TextFieldsTest, TheSearchButtonCommitsItsFieldBeforeItsActionAlsoFromTheKeyboard) {
    ui->type(field("jobname"), "needle");
    // performClick sends no mouse event, so the mouse-down monitor does not run and the button
    // itself has to commit the field.
    view<platform::NSButton>("search")->performClick(nullptr);
    EXPECT_THAT(owner->actions, ElementsAre("search: jobname=needle"));
}

TEST_F(TextFieldsTest, TheMaskedFieldAnnouncesEveryCommittedChange) {
    // The value is set before the panel is rebuilt, so the field is built with "v". This change is
    // not in the counts below, which start with 1 for "w".
    ASSERT_TRUE(set("loginpassword", "v"));
    reloadPanel();
    const auto password = field("password");
    EXPECT_EQ(password->stringValue(), "v");
    struct Case {
        std::string text;
        // The count is cumulative: the repeated "v" keeps it at 2.
        int notifications;
    };
    // Back to the value the field was built with is a change too (w -> v) and is announced;
    // the same text again is none.
    const std::vector<Case> cases = {{"w", 1}, {"v", 2}, {"v", 2}, {"x", 3}};
    for (const auto& c : cases) {
        ui->click(password);
        password->setStringValue("");
        ui->type(password, c.text);
        ui->click(view<platform::NSView>("staplebtn"));
        EXPECT_EQ(value("loginpassword"), c.text);
        EXPECT_EQ(recorder->countOf("loginpassword"), c.notifications) << c.text;
    }
}

} // namespace
} // namespace qz
