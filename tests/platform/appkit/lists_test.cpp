// Tests of the toolkit's pop-up buttons, menus, matrices and combo boxes, driven as a person
// would: one action per choice, the virtual-add rule of pop-ups, radio selection and the
// descriptions a data-source combo box lists.
#include "appkitfixture.h"

#include <gtest/gtest-spi.h>

namespace {

using namespace platform;
using appkittest::AppKitTest;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// Every test gets its own window from SetUp and sends its controls' actions to the base fixture's
// log, then compares the whole event log, so a surplus action fails a test just as a missing one
// does.
class ListsTest : public AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow("Lists", 400, 300);
    }
    // Gives the pop-up the given titles and the action "changed:" to the log. Adding titles to an
    // empty pop-up selects the first one without sending an action, so tests start with index 0
    // selected.
    std::shared_ptr<NSPopUpButton> addPopUp(const std::vector<std::string>& titles) {
        auto popUp = add<NSPopUpButton>(window, NSMakeRect(20, 250, 160, 24));
        popUp->addItemsWithTitles(titles);
        popUp->setTarget(log);
        popUp->setAction("changed:");
        return popUp;
    }
    std::shared_ptr<NSWindow> window;
};

// One choice goes by index and one by title. Both must move the selection, and the two equal log
// lines show one action for each choice, with the pop-up as sender.
TEST_F(ListsTest, ChoosingAPopUpItemSelectsItAndSendsOneAction) {
    auto popUp = addPopUp({"Letter", "A4", "A3"});
    UiDriver ui(window);
    ui.choose(popUp, 2);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
    EXPECT_EQ(popUp->titleOfSelectedItem(), "A3");
    ui.choose(popUp, "A4");
    EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"changed: from NSPopUpButton",
                                                    "changed: from NSPopUpButton"}));
}

// The sender in the log tells the two routes apart: the item's own action comes from NSMenuItem,
// the pop-up's would come from NSPopUpButton. The exact comparison also rules out that both are
// sent.
TEST_F(ListsTest, AnItemWithItsOwnActionSendsThatInsteadOfThePopUps) {
    auto popUp = addPopUp({"Plain", "Special"});
    popUp->itemAtIndex(1)->setTarget(log);
    popUp->itemAtIndex(1)->setAction("other:");
    UiDriver ui(window);
    ui.choose(popUp, 1);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"other: from NSMenuItem"});
}

TEST_F(ListsTest, HiddenDisabledAndSeparatorItemsCannotBeChosen) {
    auto popUp = addPopUp({"A", "B", "C"});
    popUp->itemAtIndex(1)->setHidden(true);
    popUp->itemAtIndex(2)->setEnabled(false);
    popUp->menu()->addItem(NSMenuItem::separatorItem());
    UiDriver ui(window);
    // Index 1 is hidden, 2 is disabled, 3 is the separator added behind the three titles, and 7
    // lies past the end. The driver reports a refused choice as a test failure, which the macro
    // expects and absorbs, so the loop goes on.
    for (long index : {1L, 2L, 3L, 7L}) {
        EXPECT_NONFATAL_FAILURE(ui.choose(popUp, index), "cannot be chosen");
    }
    // The first title was selected when the items were added, and four refused choices must leave
    // it so.
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
    EXPECT_TRUE(eventLog().empty());
}

TEST_F(ListsTest, TheMenuDelegateUpdatesTheMenuBeforeTheChoice) {
    struct Rebuilder : NSMenuDelegate {
        int updates = 0;
        // Replaces the whole menu and puts the running count into the new title, so the title
        // shows which update produced it.
        void menuNeedsUpdate(NSMenu& menu) override {
            ++updates;
            menu.removeAllItems();
            menu.addItemWithTitle("fresh " + std::to_string(updates));
        }
    };
    auto popUp = addPopUp({"stale"});
    auto delegate = std::make_shared<Rebuilder>();
    popUp->menu()->setDelegate(delegate);
    UiDriver ui(window);
    // "fresh 1" does not exist until the delegate has run, so the driver must trigger the update
    // before it looks the title up. A second update before the lookup would leave only "fresh 2"
    // and the choice would fail.
    ui.choose(popUp, "fresh 1");
    EXPECT_EQ(delegate->updates, 1);
    EXPECT_EQ(popUp->titleOfSelectedItem(), "fresh 1");
}

// A pop-up that records which of its overridable calls ran.
class RecordingPopUp : public NSPopUpButton {
public:
    using NSPopUpButton::NSPopUpButton;
    // Like the overrides below, it notes the call first and then forwards with a qualified name;
    // an unqualified call would come back here without end.
    void addItemWithTitle(const std::string& title) override {
        note("addItemWithTitle " + title);
        NSPopUpButton::addItemWithTitle(title);
    }
    void insertItemWithTitle(const std::string& title, long index) override {
        note("insertItemWithTitle " + title);
        NSPopUpButton::insertItemWithTitle(title, index);
    }
    void removeItemAtIndex(long index) override {
        note("removeItemAtIndex " + std::to_string(index));
        NSPopUpButton::removeItemAtIndex(index);
    }
    void selectItem(const std::shared_ptr<NSMenuItem>& item) override {
        note("selectItem");
        NSPopUpButton::selectItem(item);
    }
    void selectItemAtIndex(long index) override {
        note("selectItemAtIndex " + std::to_string(index));
        NSPopUpButton::selectItemAtIndex(index);
    }
};

// Each case calls one method on a fresh pop-up and compares the overrides that ran. A method that
// is overridden here logs itself once, because the call from outside is virtual; whatever its base
// version does further must add no line. Methods without an override must therefore leave the log
// empty.
TEST_F(ListsTest, BaseCallsOfAPopUpNeverGoThroughItsOverrides) {
    struct Case {
        const char* name;
        std::function<void(RecordingPopUp&)> call;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"addItemsWithTitles",
         [](RecordingPopUp& p) {
             // If the base method added its titles through the virtual call, the log would hold
             // "addItemWithTitle x" and "addItemWithTitle y" instead of nothing.
             p.addItemsWithTitles({"x", "y"});
         },
         {}},
        {"addItemWithTitle",
         [](RecordingPopUp& p) { p.addItemWithTitle("x"); },
         {"addItemWithTitle x"}},
        {"removeItemWithTitle", [](RecordingPopUp& p) { p.removeItemWithTitle("b"); }, {}},
        {"removeAllItems", [](RecordingPopUp& p) { p.removeAllItems(); }, {}},
        {"selectItemWithTitle", [](RecordingPopUp& p) { p.selectItemWithTitle("b"); }, {}},
        {"selectItemWithTag", [](RecordingPopUp& p) { (void)p.selectItemWithTag(0); }, {}},
        {"selectItemAtIndex",
         [](RecordingPopUp& p) { p.selectItemAtIndex(1); },
         {"selectItemAtIndex 1"}},
        {"a person's choice", [](RecordingPopUp& p) { (void)p.chooseItemAtIndex(1); }, {}},
    };
    for (const auto& c : cases) {
        auto popUp = std::make_shared<RecordingPopUp>(NSMakeRect(0, 0, 100, 24));
        popUp->NSPopUpButton::addItemsWithTitles({"a", "b"});
        // Must come after the items are added and before the call, so that neither the setup nor
        // the previous case counts towards this one.
        eventLog().clear();
        c.call(*popUp);
        EXPECT_EQ(eventLog(), c.expected) << c.name;
    }
}

TEST_F(ListsTest, PopUpItemsAreFoundByTagTitleAndRepresentedObject) {
    auto popUp = addPopUp({"one", "two", "three"});
    // Each item carries a different kind of mark: an object at 0, a tag at 1 and a string at 2.
    // Every lookup thus has an answer of its own, and a mix-up shows in the index.
    popUp->itemAtIndex(1)->setTag(42);
    popUp->itemAtIndex(2)->setRepresentedObject(ObjectValue("rep"));
    auto object = std::make_shared<appkittest::ActionLog>();
    popUp->itemAtIndex(0)->setRepresentedObject(ObjectValue(object));
    EXPECT_EQ(popUp->indexOfItemWithTag(42), 1);
    // The value searched for is built anew, so the string has to match by content. The object
    // below is wrapped anew too, around the same shared instance.
    EXPECT_EQ(popUp->indexOfItemWithRepresentedObject(ObjectValue("rep")), 2);
    EXPECT_EQ(popUp->indexOfItemWithRepresentedObject(ObjectValue(object)), 0);
    EXPECT_EQ(popUp->indexOfItemWithTitle("none"), -1);
    EXPECT_TRUE(popUp->selectItemWithTag(42));
    EXPECT_EQ(popUp->selectedTag(), 42);
    // A tag that no item has answers false and keeps the old selection, rather than clearing it.
    EXPECT_FALSE(popUp->selectItemWithTag(7));
    EXPECT_EQ(popUp->selectedTag(), 42);
    // Removing the selected item leaves the first one selected; an empty pop-up has none.
    popUp->removeItemAtIndex(1);
    EXPECT_EQ(popUp->titleOfSelectedItem(), "one");
    popUp->removeAllItems();
    // With no items left the index is -1 and the item is null, so callers must check before they
    // use either.
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
    EXPECT_EQ(popUp->selectedItem(), nullptr);
}

// A matrix that counts the actions it sends, as the dialog's radio groups override it.
class CountingMatrix : public NSMatrix {
public:
    using NSMatrix::NSMatrix;
    // The log prints this name as the sender, which shows that the action came from the subclass
    // and not from a plain NSMatrix.
    std::string className() const override { return "QZTestCountingMatrix"; }
    // Counts before it forwards, so an attempt is counted whatever the base call returns. The base
    // result is passed on unchanged.
    bool sendAction(const std::string& action, const std::shared_ptr<Object>& target) override {
        ++sent;
        return NSMatrix::sendAction(action, target);
    }
    int sent = 0;
};

TEST_F(ListsTest, ClickingARadioCellSelectsOnlyItAndSendsOneAction) {
    // Built directly because the mode and the 2 by 3 layout go to the inherited constructor. It
    // must then be added to the content view by hand.
    auto matrix = std::make_shared<CountingMatrix>(NSMakeRect(20, 100, 300, 40),
                                                   NSMatrixMode::Radio, nullptr, 2, 3);
    window->contentView()->addSubview(matrix);
    for (long i = 0; i < 6; ++i) {
        // Cells are stored row by row, so tags run from 10 to 15. The cell at row 1, column 2 is
        // number 1 * 3 + 2 = 5 and has tag 15.
        matrix->cells()[static_cast<std::size_t>(i)]->setTag(10 + i);
    }
    matrix->setTarget(log);
    matrix->setAction("changed:");
    // Selecting in code turns the cell with tag 10 on but sends nothing, which the count of 0
    // confirms. The later click then has an earlier cell to turn off.
    ASSERT_TRUE(matrix->selectCellWithTag(10));
    EXPECT_EQ(matrix->sent, 0);
    UiDriver ui(window);
    ui.clickCell(matrix, 1, 2);
    EXPECT_EQ(matrix->sent, 1);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"changed: from QZTestCountingMatrix"});
    EXPECT_EQ(matrix->selectedRow(), 1);
    EXPECT_EQ(matrix->selectedColumn(), 2);
    EXPECT_EQ(matrix->selectedTag(), 15);
    // Counts the cells that are on over the whole matrix. A result of 2 would mean that the click
    // left the cell with tag 10 on.
    long on = 0;
    for (const auto& cell : matrix->cells()) {
        on += cell->state() == NSControlStateValueOn ? 1 : 0;
    }
    EXPECT_EQ(on, 1);
    EXPECT_FALSE(matrix->selectCellWithTag(99));
    EXPECT_EQ(matrix->selectedTag(), 15);
}

TEST_F(ListsTest, ADisabledCellTakesNoClick) {
    auto matrix = add<NSMatrix>(window, NSMakeRect(20, 100, 200, 20));
    matrix->renewRows(1, 2);
    matrix->cellAtRow(0, 1)->setEnabled(false);
    matrix->setTarget(log);
    matrix->setAction("changed:");
    // Puts the selection on the enabled cell, so that a click wrongly taken by the disabled one
    // would move the column from 0 to 1.
    matrix->selectCellAtRow(0, 0);
    UiDriver ui(window);
    ui.clickCell(matrix, 0, 1);
    EXPECT_EQ(matrix->selectedColumn(), 0);
    EXPECT_TRUE(eventLog().empty());
    // A disabled cell swallows the click quietly, but row 3 of a one-row matrix does not exist,
    // and that the driver reports as a failure.
    EXPECT_NONFATAL_FAILURE(ui.clickCell(matrix, 3, 0), "no cell");
}

// A list value whose description is what the combo box shows.
class Described : public Object {
public:
    explicit Described(std::string text) : text_(std::move(text)) {}
    std::string className() const override { return "QZTestDescribed"; }
    // The brackets set the description apart from the bare text, so the test can tell which of the
    // two the box shows.
    std::string description() const override { return "<" + text_ + ">"; }

private:
    std::string text_;
};

// Serves as data source and delegate of the same box: the box asks it for the entries, and it logs
// each change of selection that it is told of.
class ComboSource : public Object, public NSComboBoxDataSource, public NSComboBoxDelegate {
public:
    std::string className() const override { return "QZTestComboSource"; }
    long numberOfItemsInComboBox(NSComboBox&) override { return long(values.size()); }
    // Uses the index as it comes, so it must be from 0 to one less than the number of items
    // reported above.
    ObjectValue comboBoxObjectValueForItemAtIndex(NSComboBox&, long index) override {
        return ObjectValue(values[static_cast<std::size_t>(index)]);
    }
    void comboBoxSelectionDidChange(const Notification& notification) override {
        auto* box = dynamic_cast<NSComboBox*>(notification.object.get());
        // -9 marks a notification whose object is no combo box. The expected line "selection 1"
        // then fails to match, with no null pointer followed.
        note("selection " + std::to_string(box != nullptr ? box->indexOfSelectedItem() : -9));
    }
    std::vector<std::shared_ptr<Described>> values;
};

TEST_F(ListsTest, ADataSourceComboBoxListsDescriptionsAndPicksOneEntry) {
    auto combo = add<NSComboBox>(window, NSMakeRect(20, 200, 200, 24));
    auto source = std::make_shared<ComboSource>();
    source->values = {std::make_shared<Described>("plain"), std::make_shared<Described>("gloss")};
    // Set by key, as a nib's outlets are.
    std::string error;
    ASSERT_TRUE(setValueForKey(*combo, "usesDataSource", ObjectValue(true), error)) << error;
    ASSERT_TRUE(setValueForKey(*combo, "dataSource", ObjectValue(source), error)) << error;
    ASSERT_TRUE(setValueForKey(*combo, "delegate", ObjectValue(source), error)) << error;
    combo->setTarget(log);
    combo->setAction("changed:");
    ASSERT_EQ(combo->numberOfItems(), 2);
    EXPECT_EQ(combo->itemTitleAtIndex(0), "<plain>");
    EXPECT_EQ(combo->itemTitleAtIndex(1), "<gloss>");
    EXPECT_EQ(combo->itemTitleAtIndex(2), "");
    int posted = 0;
    // The observer writes to a local counter, so it must be removed before the test returns. Only
    // EXPECT checks follow until the removal, so a failed check cannot leave early and skip it.
    auto observer = NotificationCenter::defaultCenter().addObserverForName(
        NSComboBoxSelectionDidChangeNotification, combo, [&](const Notification&) { ++posted; });
    UiDriver ui(window);
    ui.pickComboEntry(combo, 1);
    EXPECT_EQ(combo->stringValue(), "<gloss>");
    // Compares identity: the box must hand back the very object of the source, not its
    // description.
    EXPECT_EQ(combo->objectValueOfSelectedItem().object(), source->values[1]);
    // The same entry again is no new selection, but still the box's action.
    ui.pickComboEntry(combo, 1);
    // Two picks of entry 1 post one notification but send two actions. The log also fixes the
    // order of the first pick: the delegate hears of the change before the action goes out.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"selection 1", "changed: from NSComboBox",
                                                    "changed: from NSComboBox"}));
    EXPECT_NONFATAL_FAILURE(ui.pickComboEntry(combo, 5), "no entry 5");
    NotificationCenter::defaultCenter().removeObserver(observer.get());
}

TEST_F(ListsTest, AnItemListComboBoxShowsItsValuesText) {
    auto combo = add<NSComboBox>(window, NSMakeRect(20, 200, 200, 24));
    // A string and a number stand side by side; the number 20 must be listed as the text "20".
    combo->addItemsWithObjectValues({ObjectValue("10"), ObjectValue(20)});
    EXPECT_EQ(combo->numberOfItems(), 2);
    EXPECT_EQ(combo->itemTitleAtIndex(1), "20");
    UiDriver ui(window);
    ui.pickComboEntry(combo, 0);
    EXPECT_EQ(combo->stringValue(), "10");
    EXPECT_EQ(combo->indexOfSelectedItem(), 0);
}

} // namespace
