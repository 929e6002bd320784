// Editing a text field through the UI driver: the field editor inside the field, one change
// per keystroke, and what ends an edit (Tab, another first responder, closing the window,
// ending it explicitly) and what does not (a click on a button, Return, which fires the
// default button without running the mouse monitors).
#include "appkitfixture.h"
#include "platform/foundation/numberformatter.h"

#include <algorithm>

namespace {

using namespace platform;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// Counts entries equal to the whole string, so \"change first\" does not take in \"change second\"
// or \"delegate change\".
std::size_t countOf(const std::string& entry) {
    return static_cast<std::size_t>(std::count(eventLog().begin(), eventLog().end(), entry));
}

// A field that reports when the platform's end-of-editing handling has run, and what value it
// had then (the way the dialog's fields save on textDidEndEditing).
class SavingField : public NSTextField {
public:
    using NSTextField::NSTextField;
    // The log names the sender of an action by this string, as in \"changed: from
    // QZTestSavingField\".
    std::string className() const override { return "QZTestSavingField"; }
    void textDidEndEditing(const Notification& notification) override {
        // The base class must run first: it commits the value and posts the end notification. That
        // is why the log shows \"end first\" before \"saved abc\", and why the value read on the
        // next line is already the new one.
        NSTextField::textDidEndEditing(notification);
        note("saved " + NSControl::stringValue());
    }
};

// Two text fields and two buttons in a window, with observers and a mouse monitor that write to
// the shared event log. Tests drive the window and then compare the log, so the order of the
// entries matters as much as their presence.
class EditingTest : public appkittest::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow("Editing");
        first = add<SavingField>(window, NSMakeRect(20, 150, 200, 22));
        second = add<SavingField>(window, NSMakeRect(20, 110, 200, 22));
        first->setStringValue("old");
        second->setStringValue("two");
        // The two fields form a ring: Tab from the second goes back to the first, and Shift-Tab
        // goes the other way round.
        first->setNextKeyView(second);
        second->setNextKeyView(first);
        ok = addButton(window, "OK", "ok:", NSMakeRect(300, 20, 80, 30));
        // This makes OK the button that Return fires. The test for Return inside a field clears it
        // again.
        ok->setKeyEquivalent("\r");
        other = addButton(window, "Other", "other:", NSMakeRect(200, 20, 80, 30));
        window->makeKeyAndOrderFront(nullptr);
        observe(NSControlTextDidBeginEditingNotification, "begin");
        observe(NSControlTextDidChangeNotification, "change");
        observe(NSControlTextDidEndEditingNotification, "end");
        // Logged so that the closing case can show that the edit is committed before the window
        // announces its closing.
        tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
            NSWindowWillCloseNotification, window,
            [](const Notification&) { note("will close"); }));
        // The monitor hands the event back unchanged, so it records presses without altering what
        // they do. A \"monitor\" entry is proof that a mouse press was sent.
        monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
            NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown,
            [](const std::shared_ptr<NSEvent>& event) {
                note("monitor");
                return event;
            });
    }
    void TearDown() override {
        // The monitor and the observer tokens belong to this fixture and go before the base class
        // tears down what it set up.
        NSEvent::removeMonitor(monitor);
        tokens.clear();
        AppKitTest::TearDown();
    }
    void observe(const char* name, const std::string& label) {
        for (const auto& [field, tag] :
             {std::pair{first, std::string(" first")}, std::pair{second, std::string(" second")}}) {
            // Passing the field as the object limits the observer to that sender, so each entry
            // names the field it came from. The tag needs its own initialised capture because
            // before C++20 a structured binding cannot be captured directly.
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, field, [label, tag = tag](const Notification&) { note(label + tag); }));
        }
    }

public:
    // These members are public because the functions in the EndCase table are not members of the
    // fixture and reach them through a reference to it.
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<SavingField> first;
    std::shared_ptr<SavingField> second;
    std::shared_ptr<NSButton> ok;
    std::shared_ptr<NSButton> other;
    std::shared_ptr<Object> monitor;
    std::vector<std::shared_ptr<Object>> tokens;
};

TEST_F(EditingTest, TheFieldEditorSitsInAClipViewInsideTheFieldAndIsFirstResponder) {
    UiDriver ui(window);
    ui.click(first);
    auto editor = first->currentEditor();
    // currentEditor is null when no edit is running, so this has to stop the test before the
    // editor is used.
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window->firstResponder(), editor);
    EXPECT_TRUE(editor->isFieldEditor());
    auto clip = std::dynamic_pointer_cast<NSClipView>(editor->superview());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->superview(), first);
    // A click in the field hits the editor, whose grandparent is the field.
    auto hit = window->contentView()->hitTest(UiDriver::centerInWindow(*first));
    // The chain from editor to clip view to field is what the committing monitor further down
    // relies on when it looks at the grandparent of the view that was hit.
    EXPECT_EQ(hit, editor);
    // The editor starts with the field's text, all of it selected.
    EXPECT_EQ(editor->string(), "old");
    // The three characters of \"old\".
    EXPECT_EQ(editor->selectedRange().length, 3u);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"monitor"})); // nothing typed yet
}

TEST_F(EditingTest, TypingSendsOneChangePerCharacterAndAPasteSendsOne) {
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "abc");
    EXPECT_EQ(first->stringValue(), "abc"); // typing replaced the selected text
    // The begin notification belongs to the first change, not to the click, and is not repeated
    // for later characters.
    EXPECT_EQ(countOf("begin first"), 1u);
    EXPECT_EQ(countOf("change first"), 3u);
    ui.paste(first, "-pasted-");
    // The eight pasted characters arrive as a single change, taking the count from 3 to 4.
    EXPECT_EQ(countOf("change first"), 4u);
    EXPECT_EQ(first->stringValue(), "abc-pasted-");
    ui.type(first, "\b\b");
    EXPECT_EQ(first->stringValue(), "abc-paste");
    // Each backspace is a change of its own: 4 + 2 = 6.
    EXPECT_EQ(countOf("change first"), 6u);
    // Nothing is committed to the cell while typing.
    EXPECT_EQ(first->cell()->stringValue(), "old");
    EXPECT_EQ(countOf("end first"), 0u);
}

TEST_F(EditingTest, NonAsciiCharactersAreTypedWhole) {
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "äö€");
    EXPECT_EQ(first->stringValue(), "äö€");
    // In UTF-8 the three characters take 2 + 2 + 3 = 7 bytes. Three changes show that the driver
    // sends characters and not bytes.
    EXPECT_EQ(countOf("change first"), 3u);
    ui.type(first, "\b");
    // One backspace removes the whole euro sign. Taking off a single byte would leave a broken
    // sequence at the end.
    EXPECT_EQ(first->stringValue(), "äö");
}

TEST_F(EditingTest, SettingTheValueDuringEditingReplacesTheEditorsText) {
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "12");
    // The new value has to go to the open editor as well; otherwise the stale \"12\" would be
    // committed on Tab.
    first->setStringValue("7");
    ASSERT_NE(first->currentEditor(), nullptr);
    EXPECT_EQ(first->currentEditor()->string(), "7");
    ui.type(first, "8");
    // The 8 is appended, so setting the value leaves the insertion point after the text and does
    // not select it.
    EXPECT_EQ(first->stringValue(), "78");
    ui.tab();
    EXPECT_EQ(first->cell()->stringValue(), "78");
}

// One row of the table: an act carried out while \"abc\" is being typed into the first field,
// whether it ends the edit, and the exact log it must leave. The description serves in failure
// messages and also as the source of the test's name.
struct EndCase {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; all they need comes
    // in through the two arguments.
    void (*act)(EditingTest& t, UiDriver& ui);
    bool endsEditing;
    std::vector<std::string> after; // the log after typing "abc"
};

// The second base supplies GetParam, so the parameterized test can reuse the setup of EditingTest.
class WhatEndsEditing : public EditingTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WhatEndsEditing, EndsOrKeepsTheEdit) {
    const EndCase& c = GetParam();
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "abc");
    // Drops the entries of the click and of the typing, so that what follows holds only the
    // effects of the act.
    eventLog().clear();
    c.act(*this, ui);
    EXPECT_EQ(eventLog(), c.after) << c.what;
    // The value is the same in both outcomes, but comes from different places: from the cell once
    // the edit has ended, from the editor while it goes on. The checks of the cell below tell the
    // two apart.
    EXPECT_EQ(first->stringValue(), "abc") << c.what;
    if (c.endsEditing) {
        EXPECT_EQ(first->currentEditor(), nullptr) << c.what;
        EXPECT_EQ(first->cell()->stringValue(), "abc") << c.what;
        EXPECT_TRUE(first->subviews().empty()) << c.what; // the editor's clip view is gone
    } else {
        ASSERT_NE(first->currentEditor(), nullptr) << c.what;
        // Beyond keeping its editor, the field must keep the keyboard focus, so that typing can
        // simply continue.
        EXPECT_EQ(window->firstResponder(), first->currentEditor()) << c.what;
        // An edit that goes on has committed nothing yet.
        EXPECT_EQ(first->cell()->stringValue(), "old") << c.what;
    }
}

// The logs carry the order as well as the events. \"monitor\" comes first in the cases that use
// the mouse and is absent from the others. \"end first\" comes before \"saved abc\" because the
// field saves after the base class has finished, and both come before \"will close\". The button
// cases show only the action: a click on a button or Return leaves the first responder alone, so
// the edit stays open.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhatEndsEditing,
    ::testing::Values(
        EndCase{
            "Tab", [](EditingTest&, UiDriver& ui) { ui.tab(); }, true, {"end first", "saved abc"}},
        EndCase{"Shift-Tab",
                [](EditingTest&, UiDriver& ui) { ui.backtab(); },
                true,
                {"end first", "saved abc"}},
        EndCase{
            "another first responder",
            [](EditingTest& t, UiDriver&) { EXPECT_TRUE(t.window->makeFirstResponder(t.second)); },
            true,
            {"end first", "saved abc"}},
        EndCase{"a click into another field",
                [](EditingTest& t, UiDriver& ui) { ui.click(t.second); },
                true,
                {"monitor", "end first", "saved abc"}},
        EndCase{"closing the window",
                [](EditingTest& t, UiDriver&) { t.window->performClose(nullptr); },
                true,
                {"end first", "saved abc", "will close"}},
        EndCase{"ending it explicitly",
                [](EditingTest& t, UiDriver&) { t.window->endEditingFor(t.first.get()); },
                true,
                {"end first", "saved abc"}},
        EndCase{"a click on a button",
                [](EditingTest& t, UiDriver& ui) { ui.click(t.other); },
                false,
                {"monitor", "other: from NSButton"}},
        EndCase{"Return",
                [](EditingTest&, UiDriver& ui) { ui.pressReturn(); },
                false,
                {"ok: from NSButton"}},
        EndCase{"a click inside the field",
                [](EditingTest& t, UiDriver& ui) { ui.click(t.first); },
                false,
                {"monitor"}}),
    [](const ::testing::TestParamInfo<EndCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the rest is
        // dropped: \"Shift-Tab\" becomes \"ShiftTab\". Names must stay unique, so two descriptions
        // may not differ in punctuation or spaces alone.
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char may hold.
            if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
                name += *p;
            }
        }
        return name;
    });

TEST_F(EditingTest, TabMovesAlongTheKeyViewsAndStartsEditingTheNextField) {
    UiDriver ui(window);
    ui.click(first);
    ui.tab();
    ASSERT_NE(second->currentEditor(), nullptr);
    EXPECT_EQ(second->currentEditor()->string(), "two");
    // Tabbing into the field selected its text, so the 2 replaces \"two\" and is not added to it.
    ui.type(second, "2");
    ui.tab();
    EXPECT_EQ(second->cell()->stringValue(), "2");
    // Tab from the second field follows the ring back to the first.
    ASSERT_NE(first->currentEditor(), nullptr);
    ui.backtab();
    EXPECT_NE(second->currentEditor(), nullptr);
    // A window edits one field at a time: going back has closed the first field's editor.
    EXPECT_EQ(first->currentEditor(), nullptr);
}

TEST_F(EditingTest, TabSkipsHiddenAndDisabledFields) {
    auto third = add<NSTextField>(window, NSMakeRect(20, 70, 200, 22));
    // The ring becomes first, second, third, first. With the second field hidden, Tab from the
    // first must arrive at the third.
    second->setNextKeyView(third);
    third->setNextKeyView(first);
    second->setHidden(true);
    UiDriver ui(window);
    ui.click(first);
    ui.tab();
    EXPECT_NE(third->currentEditor(), nullptr);
    second->setHidden(false);
    second->setEnabled(false);
    ui.tab();
    EXPECT_NE(first->currentEditor(), nullptr);
}

// A delegate that logs each call and, while refuse is true, turns down every request to end the
// edit.
class RefusingDelegate : public NSTextFieldDelegate {
public:
    bool refuse = true;
    bool controlTextShouldEndEditing(NSTextField&, NSTextView& editor) override {
        // Logged before the answer, so a test can see that the question was asked even when the
        // edit goes on. The editor still holds the typed text at this point.
        note("should end " + editor.string());
        return !refuse;
    }
    void controlTextDidBeginEditing(const Notification&) override { note("delegate begin"); }
    void controlTextDidChange(const Notification&) override { note("delegate change"); }
    void controlTextDidEndEditing(const Notification&) override { note("delegate end"); }
};

TEST_F(EditingTest, ADelegateHearsTheEditAndCanKeepItGoing) {
    auto delegate = std::make_shared<RefusingDelegate>();
    first->setDelegate(delegate);
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "x");
    EXPECT_EQ(countOf("delegate begin"), 1u);
    EXPECT_EQ(countOf("delegate change"), 1u);
    // Tab asks the delegate first. As it refuses, the editor stays and no end is reported.
    ui.tab();
    EXPECT_EQ(countOf("should end x"), 1u);
    EXPECT_NE(first->currentEditor(), nullptr); // refused: still editing
    EXPECT_EQ(countOf("delegate end"), 0u);
    // Ending it explicitly does not ask.
    window->endEditingFor(nullptr);
    // The null argument ends whatever edit is running in the window, without naming the field.
    EXPECT_EQ(first->currentEditor(), nullptr);
    // The explicit end still commits the text, and the delegate hears of it once; only the
    // question is left out.
    EXPECT_EQ(first->cell()->stringValue(), "x");
    EXPECT_EQ(countOf("delegate end"), 1u);
}

TEST_F(EditingTest, AbortingAnEditKeepsTheOldValueAndSendsNoEnd) {
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "zzz");
    // Returns true only if there was an edit to abort, which is why the second call below gives
    // false.
    EXPECT_TRUE(first->abortEditing());
    EXPECT_EQ(first->stringValue(), "old");
    EXPECT_EQ(countOf("end first"), 0u);
    // With the editor gone the window itself takes over as first responder.
    EXPECT_EQ(window->firstResponder(), window);
    EXPECT_FALSE(first->abortEditing());
}

TEST_F(EditingTest, AFormattedFieldCommitsANumber) {
    auto formatter = std::make_shared<NumberFormatter>();
    formatter->setMaximumFractionDigits(2);
    first->setFormatter(formatter);
    first->setDoubleValue(1);
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "12.5");
    ui.tab();
    // Checked first because the next line goes through this pointer.
    ASSERT_NE(first->objectValue().propertyList(), nullptr);
    // The committed object is the number 12.5 and not the typed string, so the formatter has
    // parsed the text on the way in.
    EXPECT_EQ(first->objectValue().propertyList()->real(), 12.5);
    EXPECT_DOUBLE_EQ(first->doubleValue(), 12.5);
    // The expected text comes from the formatter itself, so the test does not fix how it writes
    // the number.
    EXPECT_EQ(first->stringValue(), formatter->stringFromNumber(12.5));
}

TEST_F(EditingTest, ReturnWithoutADefaultButtonCommitsSendsTheFieldsActionAndGoesOnEditing) {
    // While OK answers Return, the key never reaches the field. Clearing it lets the field deal
    // with Return itself.
    ok->setKeyEquivalent("");
    first->setTarget(log);
    first->setAction("changed:");
    UiDriver ui(window);
    ui.click(first);
    ui.type(first, "5");
    eventLog().clear();
    ui.pressReturn();
    // The action comes after the commit, so its receiver can read the new value from the field.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"end first", "saved 5",
                                                    "changed: from QZTestSavingField"}));
    EXPECT_EQ(first->cell()->stringValue(), "5");
    ASSERT_NE(first->currentEditor(), nullptr);
    // The edit goes on with the whole text selected, here the single character \"5\", so the next
    // keystroke replaces it.
    EXPECT_EQ(first->currentEditor()->selectedRange().length, 1u);
}

TEST_F(EditingTest, ALabelIsNeverEdited) {
    auto label = NSTextField::labelWithString("Name:");
    window->contentView()->addSubview(label);
    // The label starts at x 250, to the right of both fields, which end at 20 + 200 = 220, so the
    // click on it cannot land in a field.
    label->setFrameOrigin(NSMakePoint(250, 150));
    UiDriver ui(window);
    ui.click(first);
    ui.click(label);
    EXPECT_EQ(label->currentEditor(), nullptr);
    EXPECT_NE(first->currentEditor(), nullptr); // a click on a label does not end the edit
}

TEST_F(EditingTest, ASecureFieldNeverDrawsItsText) {
    auto secret = add<NSSecureTextField>(window, NSMakeRect(20, 70, 200, 22));
    UiDriver ui(window);
    ui.click(secret);
    ui.type(secret, "hunter2");
    ASSERT_NE(secret->currentEditor(), nullptr);
    EXPECT_TRUE(secret->currentEditor()->isSecureEntry());
    // Taken during the edit, when the editor draws the text. The second display after Tab covers
    // the field drawing itself, and both lists are checked together.
    auto drawn = ui.display(window)->drawnTexts();
    ui.tab();
    auto drawnAfter = ui.display(window)->drawnTexts();
    drawn.insert(drawn.end(), drawnAfter.begin(), drawnAfter.end());
    for (const auto& text : drawn) {
        // Searching for a part of the text also catches a run that shows only some of it.
        EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
    }
    // Only the drawing is masked; the value stays readable to the program.
    EXPECT_EQ(secret->stringValue(), "hunter2");
}

} // namespace

namespace {

using namespace platform;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// The pattern of the dialog's bound fields: a field class whose once-per-class hook installs a
// mouse-down monitor that commits the field being edited unless the press lands inside it, and
// an OK button whose sendAction runs a closing check first.
class CommittingField : public NSTextField {
public:
    using NSTextField::NSTextField;
    std::string className() const override { return "QZTestCommittingField"; }
    void textDidChange(const Notification& notification) override {
        NSTextField::textDidChange(notification);
        // The field is noted on a change, not on the click, so one that was only clicked into is
        // never committed by the monitor.
        editing() = std::static_pointer_cast<CommittingField>(sharedAs<CommittingField>());
    }
    void commit() {
        // Cleared first, so a later press does not commit again until something more is typed.
        editing().reset();
        // The editor is still open here, and commit does not close it; the text is only copied.
        committed = stringValue(); // the text being typed
        note("committed " + committed);
    }
    static std::weak_ptr<CommittingField>& editing() {
        // One slot for the whole program, shared by the fields and the monitor. Being weak, it
        // neither keeps a field alive nor dangles once the field is gone. As a local static it is
        // built on first use, whatever the order of static initialisation.
        static std::weak_ptr<CommittingField> field;
        return field;
    }
    std::string committed;
};

// Registers the class during static initialisation. The last argument is the once-per-class hook;
// its monitor is not removed by this code, so it has to pass events through when no field is
// noted.
const ClassRegistrar committingRegistrar(
    describeClass<CommittingField>("QZTestCommittingField", "NSTextField", {}, {}, [] {
        (void)NSEvent::addLocalMonitorForEventsMatchingMask(
            NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown,
            [](const std::shared_ptr<NSEvent>& event) {
                // Null when nothing has been typed since the last commit, or when the field has
                // been destroyed.
                auto field = CommittingField::editing().lock();
                auto window = event->window();
                if (field == nullptr || window == nullptr) {
                    return event;
                }
                auto hit = window->contentView()->hitTest(event->locationInWindow());
                auto parent = hit != nullptr ? hit->superview() : nullptr;
                auto grandparent = parent != nullptr ? parent->superview() : nullptr;
                // A press inside the field hits its editor, whose parent is the clip view and
                // whose grandparent is the field. A press that hits nothing leaves the grandparent
                // null, which also differs from the field and so commits.
                if (grandparent != field) {
                    field->commit();
                }
                // The event is passed on after the commit, so the control under the mouse acts on
                // the committed value.
                return event;
            });
    }));

class CheckingButton : public NSButton {
public:
    using NSButton::NSButton;
    std::string className() const override { return "QZTestCheckingButton"; }
    std::weak_ptr<CommittingField> field;
    bool sendAction(const std::string& action, const std::shared_ptr<Object>& target) override {
        auto f = field.lock();
        // Reads the committed copy and not the field's current text, so the log tells whether the
        // monitor ran before this check.
        note("check sees " + (f != nullptr ? f->committed : std::string()));
        // The base class does the actual sending; without this call the target would hear nothing.
        return NSButton::sendAction(action, target);
    }
};

class ClosingCheckTest : public appkittest::AppKitTest {};

TEST_F(ClosingCheckTest, TheMonitorCommitsTheFieldBeforeTheOkButtonsCheckRuns) {
    auto window = makeWindow("Range");
    // Creating the field through the class registry runs the hook that installs the monitor.
    auto field = std::dynamic_pointer_cast<CommittingField>(
        classFromString("QZTestCommittingField").instantiate());
    ASSERT_NE(field, nullptr);
    field->setFrame(NSMakeRect(20, 150, 200, 22));
    window->contentView()->addSubview(field);
    auto ok = add<CheckingButton>(window, NSMakeRect(300, 20, 80, 30));
    ok->setTitle("OK");
    ok->setTarget(log);
    ok->setAction("ok:");
    ok->setKeyEquivalent("\r");
    ok->field = field;
    window->makeKeyAndOrderFront(nullptr);
    UiDriver ui(window);
    ui.click(field);
    ui.type(field, "1500");
    // The press hits the editor inside the field, so the monitor leaves \"1500\" uncommitted and
    // the log stays empty.
    ui.click(field); // inside the field being edited: no commit
    EXPECT_TRUE(eventLog().empty());
    ui.click(ok);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"committed 1500", "check sees 1500",
                                                    "ok: from QZTestCheckingButton"}));
    // From the keyboard no press reaches the monitor: the check runs first.
    eventLog().clear();
    // The 7 goes into the open editor and marks the field as edited again, but committed still
    // holds \"1500\".
    ui.type(field, "7");
    ui.pressReturn();
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"check sees 1500", "ok: from QZTestCheckingButton"}));
}

} // namespace
