// Scenario tests of the choice controls of the sample panel through the UI driver: the pop-up
// button with its entries, images and constrained choices, entries added and removed in code,
// the pop-up entry label, the radio group in display order, and the combo box with the user's
// own entries.
#include "dialog/controls/qvcombobox.h"
#include "dialog/controls/qvlabel.h"
#include "dialog/controls/qvpopupbutton.h"
#include "dialog/controls/qvradiogroup.h"
#include "panel_testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::PanelTest;
using ::testing::ElementsAre;

// Shared helpers for the pop-up, radio and combo tests. They read two sides of the same choice:
// titles() what a control shows, choices() what the item in the database holds, so a test can tell
// whether a change reached both.
class ChoicesTest : public PanelTest {
protected:
    // Hidden entries stay in the list and get a " (hidden)" suffix, so a test can see that an
    // entry was hidden in place, not removed, and that the positions of the others did not move.
    std::vector<std::string> titles(const platform::NSPopUpButton& popUp) const {
        std::vector<std::string> shown;
        for (const auto& entry : popUp.itemArray()) {
            shown.push_back(entry->title() + (entry->isHidden() ? " (hidden)" : ""));
        }
        return shown;
    }
    // Reads the stored values from the item's element list, not the texts on screen. The name must
    // belong to a pick-one item whose elements have string values, since neither the cast nor the
    // values are checked here.
    std::vector<std::string> choices(const std::string& item) const {
        std::vector<std::string> values;
        const auto pickOne = std::dynamic_pointer_cast<PickOneItem>(db->item(item));
        for (const auto& element : pickOne->elementList()) {
            values.push_back(*element->value()->stringValue());
        }
        return values;
    }
};

TEST_F(ChoicesTest, ThePopUpOffersTheChoicesAndWritesBeforeItsAction) {
    const auto duplex = view<QVPopUpButton>("duplexpop");
    // The pop-up entry label added the media's choice text to the long-edge entry.
    EXPECT_THAT(titles(*duplex),
                ElementsAre("Off", "Long-Edge Binding : Plain Paper", "Short-Edge Binding"));
    // The entry at position 0 belongs to the value "off", to which the test returns at its end.
    EXPECT_EQ(duplex->indexOfSelectedItem(), 0);
    ui->choose(duplex, 2);
    EXPECT_EQ(value("duplex"), "short");
    // The owner's action already reads "short", so the pop-up writes its item before it sends the
    // action. The radio group does it the other way round.
    EXPECT_THAT(owner->actions, ElementsAre("changed: duplex=short"));
    EXPECT_EQ(recorder->countOf("duplex"), 1);
    // Film takes the long-edge choice away: its entry hides on the notification.
    ASSERT_TRUE(set("media", "film"));
    // The hidden entry keeps the suffix that the entry label gave it, so showing it again brings
    // back the full text.
    EXPECT_THAT(titles(*duplex), ElementsAre("Off", "Long-Edge Binding : Plain Paper (hidden)",
                                             "Short-Edge Binding"));
    ASSERT_TRUE(set("media", "plain"));
    EXPECT_THAT(titles(*duplex),
                ElementsAre("Off", "Long-Edge Binding : Plain Paper", "Short-Edge Binding"));
    // A value set in the database, not through the control, moves the selection as well.
    ASSERT_TRUE(set("duplex", "off"));
    EXPECT_EQ(duplex->indexOfSelectedItem(), 0);
}

// The label reports the pop-up's item name and shows its current choice. Setting duplex to "short"
// constrains staple, which greys the label and disables the pop-up; setting it to "off" undoes
// this.
TEST_F(ChoicesTest, ALinkedLabelNamesThePopUpsItemAndGreysWhileItIsConstrained) {
    const auto label = view<QVLabel>("lbl_staple");
    EXPECT_EQ(label->itemName(), "staple");
    EXPECT_EQ(label->stringValue(), "Staple: left");
    ASSERT_TRUE(set("duplex", "short"));
    EXPECT_TRUE(label->textColor().isEqual(platform::NSColor::disabledControlTextColor()));
    EXPECT_FALSE(view<QVPopUpButton>("staplepop")->isEnabled());
    ASSERT_TRUE(set("duplex", "off"));
    // The colour is compared with the label's own ibTextColor(), so the label must go back to its
    // own colour and not to some general default.
    EXPECT_TRUE(label->textColor().isEqual(label->ibTextColor()));
}

TEST_F(ChoicesTest, EntriesAddedInCodeJoinTheItemSilentlyAndSelectingAnnouncesThem) {
    const auto presets = view<QVPopUpButton>("presetspop");
    // Drops what was recorded so far, so that the empty list checked below speaks for
    // addItemWithTitle() alone.
    recorder->lists.clear();
    presets->addItemWithTitle("Mine");
    EXPECT_THAT(choices("presets"), ElementsAre("standard", "draft", "Mine"));
    EXPECT_TRUE(recorder->lists.empty());
    // Selecting writes the value, and this is what sends the one notification for presets. Adding
    // the entry sent none.
    presets->selectItem(presets->lastItem());
    EXPECT_EQ(value("presets"), "Mine");
    EXPECT_EQ(recorder->countOf("presets"), 1);
    // Position 1 is "draft" in standard, draft, Mine. Removing the entry from the button also
    // takes the element out of the item.
    presets->removeItemAtIndex(1);
    EXPECT_THAT(choices("presets"), ElementsAre("standard", "Mine"));
    EXPECT_EQ(presets->numberOfItems(), 2);
    // Removes by stored value instead of position. "Mine" is the item's current value at this
    // point, and its element goes all the same.
    presets->QV_removeItemWithValue(Value::valueWithString("Mine"));
    EXPECT_THAT(choices("presets"), ElementsAre("standard"));
    // Reloading leaves one entry, matching the one element left in the item, so the removed
    // entries do not come back.
    presets->reloadData();
    EXPECT_EQ(presets->numberOfItems(), 1);
}

TEST_F(ChoicesTest, EntryImagesComeFromTheBundleWithThePrefix) {
    const auto staple = view<QVPopUpButton>("staplepop");
    // The test goes on to read entries up to position 2, so it must stop here if there are fewer
    // than three.
    ASSERT_GE(staple->numberOfItems(), 3);
    EXPECT_NE(staple->itemAtIndex(1)->image(), nullptr); // staple_left.png
    EXPECT_EQ(staple->itemAtIndex(2)->image(), nullptr); // no staple_right image
    // The prefix goes in front of the item name and value, joined by underscores: staple_left
    // becomes img_staple_left. The test reloads the entries before it looks for the new image.
    staple->setPrefix("img");
    staple->reloadData();
    EXPECT_NE(staple->itemAtIndex(1)->image(), nullptr); // img_staple_left.png
    EXPECT_EQ(staple->itemAtIndex(0)->image(), nullptr);
}

TEST_F(ChoicesTest, TheRadioGroupShowsTheDisplayOrderAndWritesAfterItsAction) {
    const auto layout = view<QVRadioGroup>("layoutradio");
    ASSERT_EQ(layout->cells().size(), 3u);
    // Columns follow the display order: 4up is in column 0 and 1up in column 2, and the selected
    // cell is found by its value, not by being first.
    EXPECT_EQ(layout->cellAtRow(0, 0)->title(), "4up");
    EXPECT_EQ(layout->cellAtRow(0, 2)->title(), "1up");
    EXPECT_EQ(layout->selectedCell()->title(), "1up");
    ui->clickCell(layout, 0, 0);
    EXPECT_EQ(value("layout"), "4up");
    // The action's target still read the previous value.
    EXPECT_THAT(owner->actions, ElementsAre("changed: layout=1up"));
    // Short-edge binding: the 4up choice is constrained (and its value moves to 1up).
    ASSERT_TRUE(set("duplex", "short"));
    // Nobody set layout here: constraining its current choice 4up made the value move to 1up.
    EXPECT_EQ(value("layout"), "1up");
    // A constrained radio choice keeps its cell and is disabled, whereas a constrained pop-up
    // entry is hidden.
    EXPECT_FALSE(layout->cellAtRow(0, 0)->isEnabled());
    EXPECT_TRUE(layout->cellAtRow(0, 1)->isEnabled());
}

class ComboBoxTest : public ChoicesTest {
protected:
    // Looks the box up on each call, so a test that reloads the panel does not go on using a
    // pointer it took earlier.
    std::shared_ptr<QVComboBox> combo() const { return view<QVComboBox>("papercombo"); }
    std::vector<std::string> listed() const {
        std::vector<std::string> titles;
        const auto box = combo();
        for (long i = 0; i < box->numberOfItems(); ++i) {
            titles.push_back(box->itemTitleAtIndex(i));
        }
        return titles;
    }
    // Types a text into the box and leaves it with Tab.
    void typeAndLeave(const std::string& text) {
        // The click puts the box into editing, and the Tab at the end leaves it, which commits the
        // text. Several tests rely on this whole sequence counting as one change.
        ui->click(combo());
        combo()->setStringValue("");
        ui->type(combo(), text);
        ui->tab();
    }
    bool lastListNames(const std::string& item) const {
        // With nothing recorded the answer is false, which also keeps back() from being called on
        // an empty vector.
        if (recorder->lists.empty()) {
            return false;
        }
        const std::string& last = recorder->lists.back();
        // Commas around both strings make whole names match. A list with just "papername_list"
        // becomes ",papername_list,", which does not contain ",papername,".
        return ("," + last + ",").find("," + item + ",") != std::string::npos;
    }
};

TEST_F(ComboBoxTest, TheBoxShowsTheCurrentChoiceAndListsTheChoicesButThePlaceholder) {
    // The choice's text under the pick-one item's name at awake, under the string item's in
    // the list.
    EXPECT_EQ(combo()->stringValue(), "A4 (210 x 297 mm)");
    EXPECT_EQ(value("papername"), "A4 (210 x 297 mm)");
    EXPECT_THAT(listed(), ElementsAre("a4", "US Letter"));
}

TEST_F(ComboBoxTest, TypedTextsBecomeUserEntriesAnnouncedOnceUpToTheLimit) {
    typeAndLeave("X");
    EXPECT_EQ(value("papername"), "X");
    // For a text of the user's own, the pick-one item goes to its placeholder "+custom1", while
    // the text itself is kept in papername.
    EXPECT_EQ(value("papername_list"), "+custom1");
    EXPECT_THAT(listed(), ElementsAre("a4", "US Letter", "X"));
    // One change for both items.
    EXPECT_THAT(recorder->lists, ElementsAre("papername,papername_list"));
    // Typing the same text again adds no second entry.
    typeAndLeave("X");
    EXPECT_THAT(listed(), ElementsAre("a4", "US Letter", "X"));
    typeAndLeave("Y");
    typeAndLeave("Z");
    // Two user entries are kept: X, Y and Z were typed in turn, so Z pushed out X, the oldest.
    EXPECT_THAT(listed(), ElementsAre("a4", "US Letter", "Y", "Z"));
    // The item stores user entries with "__" in front and keeps the placeholder as its first
    // element. The box shows neither.
    EXPECT_THAT(choices("papername_list"), ElementsAre("+custom1", "a4", "letter", "__Y", "__Z"));
}

TEST_F(ComboBoxTest, PickingAnEntrySetsTextAndChoiceTogether) {
    typeAndLeave("Mine");
    recorder->lists.clear();
    // Positions count the listed entries, without the placeholder: 0 is a4, 1 is US Letter and 2
    // is the user's Mine.
    ui->pickComboEntry(combo(), 1);
    EXPECT_EQ(value("papername_list"), "letter");
    EXPECT_EQ(value("papername"), "US Letter");
    EXPECT_EQ(combo()->stringValue(), "US Letter");
    EXPECT_THAT(recorder->lists, ElementsAre("papername,papername_list"));
    ui->pickComboEntry(combo(), 2);
    // Picking a user entry gives the same pair of values as typing it: the placeholder as the
    // choice, not "__Mine", and the plain text in papername.
    EXPECT_EQ(value("papername_list"), "+custom1");
    EXPECT_EQ(value("papername"), "Mine");
}

TEST_F(ComboBoxTest, LeavingTheBoxWritesNothingUntilSomethingWasTyped) {
    ui->click(combo());
    ui->tab();
    // Without typing, the shown text is not taken for a user entry; otherwise the choice would
    // have gone to "+custom1".
    EXPECT_EQ(value("papername_list"), "a4");
    EXPECT_TRUE(recorder->lists.empty());
}

TEST_F(ComboBoxTest, EveryCommittedChangeOfTheTextIsAnnouncedAlsoBackToAnEarlierText) {
    // A one-letter text equals the text after its first keystroke: still a change of the item.
    typeAndLeave("M");
    EXPECT_TRUE(lastListNames("papername"));
    typeAndLeave("Mine");
    EXPECT_TRUE(lastListNames("papername"));
    // Cleared so that the last check can be met just by a notification from going back to "M", not
    // by one of the earlier two.
    recorder->lists.clear();
    typeAndLeave("M");
    EXPECT_EQ(value("papername"), "M");
    EXPECT_TRUE(lastListNames("papername"));
}

TEST_F(ComboBoxTest, AClickElsewhereCommitsTheTypedText) {
    ui->click(combo());
    combo()->setStringValue("");
    ui->type(combo(), "Clicked");
    // Keystrokes alone announce nothing; the change is sent when the box is left, here by a click
    // on another control.
    EXPECT_TRUE(recorder->lists.empty());
    ui->click(view<platform::NSView>("staplebtn"));
    EXPECT_EQ(value("papername"), "Clicked");
    EXPECT_EQ(value("papername_list"), "+custom1");
}

TEST_F(ComboBoxTest, TheStringItemTakesTheListsConstraintsOnceHoweverOftenTheBoxWakes) {
    // Reloading wakes the box again, and each time it could add the list's constraints to
    // papername. The count of one below shows that repeats are left out.
    reloadPanel();
    reloadPanel();
    EXPECT_EQ(db->item("papername")->constraints().size(), 1u);
    ASSERT_TRUE(set("media", "film"));
    // Film constrains papername through the constraints taken over from the list, and the box
    // follows in both directions.
    EXPECT_FALSE(combo()->isEnabled());
    ASSERT_TRUE(set("media", "plain"));
    EXPECT_TRUE(combo()->isEnabled());
}

} // namespace
} // namespace qz
