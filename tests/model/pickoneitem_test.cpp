// Pick-one items: choice list operations, the choice rule, and the pass that keeps the value on
// an available choice (undefined-value marker, default fallback, first available choice).
#include "model/constraints/constraint.h"
#include "model/items/pickoneitem.h"

#include <gtest/gtest.h>

namespace {

using qz::Constraint;
using qz::Element;
using qz::Equal;
using qz::PickOneItem;
using qz::Value;

// An item "duplex" with choices off, long, short; each choice constrained while the switch item
// "lock_<choice>" has the value "yes".
struct PickOneFixture : ::testing::Test {
    qz::PSDItemDict items;
    qz::PickOneItemPtr duplex =
        PickOneItem::pickOneItemWithName("duplex", Value::valueWithString("off"), true, false, 1);

    void SetUp() override {
        for (const char* choice : {"off", "long", "short"}) {
            auto element = Element::elementWithValue(Value::valueWithString(choice));
            auto constraint = Constraint::constraintWithFixedValue(nullptr, false);
            // The condition refers to its switch item by name, and the item is looked up in the
            // dictionary handed to applyConstraints. This is why lock() can swap in a new item
            // without touching the constraint.
            constraint->addCondition(
                Equal::equalWithName(std::string("lock_") + choice, Value::valueWithString("yes")));
            element->addConstraint(constraint);
            duplex->addElement(element);
            lock(choice, false);
        }
        items.setObject(duplex, "duplex");
    }
    // Replaces the switch item as a whole. The choice's own flag doesn't change until the next
    // applyConstraints pass.
    void lock(const std::string& choice, bool locked) {
        items.setObject(
            qz::CommonItem::commonItemWithName(
                "lock_" + choice, Value::valueWithString(locked ? "yes" : "no"), true, false, 1),
            "lock_" + choice);
    }
    // The fallback text makes a value without text show up as a failed comparison instead of an
    // access to an empty optional.
    std::string current() const { return duplex->value()->stringValue().value_or("(none)"); }
};

TEST_F(PickOneFixture, UnknownValueIsStoredThenReplacedByTheDefault) {
    // setValue doesn't check the value against the choices; the correction is left to the
    // constraint pass.
    duplex->setValue(Value::valueWithString("both"));
    EXPECT_EQ(current(), "both");
    EXPECT_TRUE(duplex->applyConstraints(items));
    EXPECT_EQ(current(), "off");
    // The first pass already settled the value, so a second one has nothing to change and reports
    // false.
    EXPECT_FALSE(duplex->applyConstraints(items));
}

TEST_F(PickOneFixture, ConstrainedChoiceMovesToTheFirstAvailableOne) {
    struct Case {
        std::vector<std::string> locked;
        const char* start;
        const char* expected;
        bool changed;
    };
    // "off" is both the default and the first choice. In the first case it is free and is taken;
    // in the second it is locked along with "long", so "short" is the one choice left.
    const Case cases[] = {
        {{"long"}, "long", "off", true},
        {{"long", "off"}, "long", "short", true},
        {{"off", "long", "short"}, "long", "long", true}, // all constrained: flags changed only
        {{"short"}, "long", "long", true},                // its choice is available
        {{}, "short", "short", false},
    };
    for (const Case& c : cases) {
        // Clears the locks of the case before and runs a pass, so that the result checked below
        // reports this case alone. Without it, the flag still set on "short" by the fourth case
        // would be cleared in the fifth, which would then report true instead of false.
        for (const char* choice : {"off", "long", "short"}) {
            lock(choice, false);
        }
        duplex->applyConstraints(items);
        duplex->setValue(Value::valueWithString(c.start));
        for (const std::string& choice : c.locked) {
            lock(choice, true);
        }
        EXPECT_EQ(duplex->applyConstraints(items), c.changed) << c.start;
        EXPECT_EQ(current(), c.expected) << c.start;
    }
}

TEST_F(PickOneFixture, AllChoicesConstrainedLeaveTheValueAndReportNoValueChange) {
    for (const char* choice : {"off", "long", "short"}) {
        lock(choice, true);
    }
    duplex->setValue(Value::valueWithString("short"));
    EXPECT_TRUE(duplex->applyConstraints(items)); // the choice flags changed
    EXPECT_EQ(current(), "short");
    // The result tells whether something changed, not whether the value is allowed: "short" is
    // still constrained here, yet the pass reports false.
    EXPECT_FALSE(duplex->applyConstraints(items));
    EXPECT_EQ(current(), "short");
}

TEST_F(PickOneFixture, UndefinedValueMarkerStays) {
    duplex->setValue(Value::valueWithString(qz::ItemUndefinedValue));
    // The marker is not among the choices either, but unlike "both" in the first test it isn't
    // replaced by the default.
    EXPECT_FALSE(duplex->applyConstraints(items));
    EXPECT_EQ(current(), qz::ItemUndefinedValue);
}

TEST_F(PickOneFixture, DefaultWithoutChoiceIsKeptAndReported) {
    auto odd =
        PickOneItem::pickOneItemWithName("odd", Value::valueWithString("none"), true, false, 1);
    // The sole choice is "a", and the default "none" is not a choice. The unknown "b" is still
    // replaced by "none", not by the available "a".
    odd->addElement(Element::elementWithValue(Value::valueWithString("a")));
    odd->setValue(Value::valueWithString("b"));
    EXPECT_TRUE(odd->applyConstraints(items));
    EXPECT_EQ(*odd->value()->stringValue(), "none");
    EXPECT_TRUE(odd->applyConstraints(items)); // reported at every pass
}

TEST_F(PickOneFixture, CopiesShareChoicesAndTheirFlags) {
    auto copy = std::dynamic_pointer_cast<PickOneItem>(duplex->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(duplex));
    // The copy has its own list, but the list points to the same choice objects.
    EXPECT_EQ(copy->elementList()[1].get(), duplex->elementList()[1].get());
    lock("long", true);
    // The pass runs on the original only; the flag shows in the copy because the choice is shared.
    duplex->applyConstraints(items);
    EXPECT_TRUE(copy->elementList()[1]->isConstrained());
    // Adding to the copy touches just its own list, so the original keeps three choices and the
    // two are no longer equal.
    copy->addElement(Element::elementWithValue(Value::valueWithString("extra")));
    EXPECT_EQ(duplex->elementList().size(), 3u);
    EXPECT_FALSE(copy->isEqual(duplex));
}

TEST_F(PickOneFixture, EveryConstraintOfAChoiceIsAsked) {
    // "short" gets a second constraint: it holds while "lock_any" is "yes", the first does not.
    auto second = Constraint::constraintWithFixedValue(nullptr, false);
    second->addCondition(Equal::equalWithName("lock_any", Value::valueWithString("yes")));
    // Index 2 is "short". Its first constraint looks at lock_short, which is "no", so the pass has
    // to go on to the second one to find the choice constrained.
    duplex->elementList()[2]->addConstraint(second);
    items.setObject(qz::CommonItem::commonItemWithName("lock_any", Value::valueWithString("yes"),
                                                       true, false, 1),
                    "lock_any");
    EXPECT_TRUE(duplex->applyConstraints(items));
    EXPECT_TRUE(duplex->elementList()[2]->isConstrained());
    EXPECT_FALSE(duplex->elementList()[1]->isConstrained());
}

TEST_F(PickOneFixture, AChoiceCopySharesItsValueAndConstraints) {
    const auto& original = duplex->elementList()[1];
    const auto copy = original->copy();
    EXPECT_EQ(copy->value().get(), original->value().get());
    // Compares the addresses of the lists: the copy has a list of its own, while the constraint
    // inside it is the same object.
    EXPECT_NE(&copy->constraintList(), &original->constraintList());
    ASSERT_EQ(copy->constraintList().size(), 1u);
    EXPECT_EQ(copy->constraintList()[0].get(), original->constraintList()[0].get());
    EXPECT_TRUE(copy->isEqual(original));
    EXPECT_EQ(copy->className(), "QZ52M7K4_CLS_Element");
}

TEST_F(PickOneFixture, ListOperationsAndLookups) {
    EXPECT_EQ(duplex->indexOfValue(Value::valueWithString("long")), 1);
    EXPECT_EQ(duplex->indexOfValue(Value::valueWithString("nope")), qz::ElementNotFound);
    EXPECT_EQ(duplex->indexOfSelectedValue(), 0);
    // Choices are found by equality, not by address, so a fresh copy of "short" is found at index
    // 2.
    EXPECT_EQ(duplex->indexOfElement(duplex->elementList()[2]->copy()), 2);
    EXPECT_EQ(duplex->elementByStringValue("short"), duplex->elementList()[2]);
    EXPECT_EQ(duplex->elementByStringValue("x"), nullptr);

    // A second choice with the value "long" is accepted. Removing by title takes out just this
    // one, because the first "long" doesn't have that title.
    duplex->addElement(Element::elementWithValue(Value::valueWithString("long", "Long edge")));
    duplex->removeElementWithTitle("Long edge");
    EXPECT_EQ(duplex->elementList().size(), 3u);
    duplex->removeElementWithValue(Value::valueWithString("long"));
    EXPECT_EQ(duplex->elementList().size(), 2u);
    // Removing a value that is no longer there does nothing.
    duplex->removeElementWithValue(Value::valueWithString("long"));
    EXPECT_EQ(duplex->elementList().size(), 2u);
    // Indexes past the end and below zero are both ignored.
    duplex->removeElementAtIndex(7);
    duplex->removeElementAtIndex(-1);
    EXPECT_EQ(duplex->elementList().size(), 2u);
    // The list is now off, short. A copy of "off" removes the original by equality, which moves
    // "short" to index 0.
    duplex->removeElement(duplex->elementList()[0]->copy());
    EXPECT_EQ(*duplex->elementList()[0]->value()->stringValue(), "short");
    duplex->removeAllElements();
    // With the list empty, the item's value has no choice to match, so the lookup answers the
    // not-found marker.
    EXPECT_EQ(duplex->indexOfSelectedValue(), qz::ElementNotFound);
    EXPECT_EQ(Element::elementWithValue(Value::valueWithString("a"))->description(),
              "QZ52M7K4_CLS_Element(QZ52M7K4_CLS_Value { \"a\" })");
}

} // namespace
