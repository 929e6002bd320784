// Tests of the combo box's item side: list entries without the placeholder, user entries kept
// up to their limit, and the pick-one item's constraints given to the string item only once.
#include "controls_testsupport.h"
#include "dialog/controls/cbobjectvalue.h"
#include "model/items/pickoneitem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;
using ::testing::ElementsAre;

class ComboItemsTest : public ControlsTest {
protected:
    std::vector<std::string> choices() const {
        std::vector<std::string> values;
        const auto item = std::dynamic_pointer_cast<PickOneItem>(db->item("papername_list"));
        for (const auto& element : item->elementList()) {
            values.push_back(*element->value()->stringValue());
        }
        return values;
    }
    std::vector<std::string> listTexts() const {
        std::vector<std::string> texts;
        for (const auto& element : QVComboBoxItems::listElements(*db, "papername_list")) {
            texts.push_back(CBObjectValue(element, "papername").description());
        }
        return texts;
    }
};

TEST_F(ComboItemsTest, TheListOffersEveryChoiceButThePlaceholder) {
    EXPECT_THAT(listTexts(), ElementsAre("a4", "US Letter"));
    const CBObjectValue letter(QVComboBoxItems::listElements(*db, "papername_list")[1],
                               "papername_list");
    // Under the pick-one item's own name the "item_value" key is another one.
    EXPECT_EQ(letter.localizedValue(), "Letter");
    EXPECT_EQ(letter.copy()->description(), letter.description());
    EXPECT_EQ(letter.stringValue(), "letter");
}

TEST_F(ComboItemsTest, UserEntriesAreKeptUpToTheirLimitOldestFirstOut) {
    struct Case {
        std::int32_t limit;
        std::vector<std::string> typed;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {2, {"X", "Y", "Z"}, {"__Y", "__Z"}},
        {0, {"X", "Y"}, {"__Y"}},
        {3, {"X", "X", "Y"}, {"__X", "__Y"}},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const auto& text : c.typed) {
            QVComboBoxItems::registerCustomElement(*db, "papername_list", text, c.limit);
        }
        std::vector<std::string> expected = {"+custom1", "a4", "letter"};
        expected.insert(expected.end(), c.kept.begin(), c.kept.end());
        EXPECT_EQ(choices(), expected) << c.limit;
    }
    // Registering announces nothing; the entry shows its own text.
    EXPECT_TRUE(recorder->lists.empty());
    EXPECT_EQ(listTexts().back(), "Y");
}

TEST_F(ComboItemsTest, TheStringItemTakesThePickOnesConstraintsOnlyOnce) {
    QVComboBoxItems::addPickOneConstraints(*db, "papername", "papername_list");
    QVComboBoxItems::addPickOneConstraints(*db, "papername", "papername_list");
    EXPECT_EQ(db->item("papername")->constraints().size(), 1u);
    ASSERT_TRUE(set("media", "film"));
    EXPECT_TRUE(db->item("papername")->isConstrained());
}

} // namespace
} // namespace qz
