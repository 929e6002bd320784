// Constraints, value conditions and the textual conditions evaluated against item values, and
// the description texts of constraints and conditions.
#include "model/items/commonitem.h"
#include "model/constraints/conditioncheck.h"
#include "model/constraints/constraint.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qz::Constraint;
using qz::Equal;
using qz::NotEqual;
using qz::Value;

// The item is stored under the same name it carries. Leaving out the text with std::nullopt still
// gives an item with a value object, only without text, which is a different case from a
// dictionary that lacks the name.
qz::PSDItemDict dictWith(const std::string& name, const std::optional<std::string>& value,
                         const std::optional<std::string>& display = std::nullopt) {
    qz::PSDItemDict items;
    items.setObject(qz::CommonItem::commonItemWithName(name, Value::valueWithString(value, display),
                                                       true, false, 1),
                    name);
    return items;
}

// The two conditions are opposites in the four dictionaries tried here. Equal needs an item whose
// text matches, so a missing item or a value without text makes it inactive, and the same two
// cases make NotEqual active.
TEST(Conditions, EqualAndNotEqualAgainstPresentAndMissingItems) {
    auto equal = Equal::equalWithName("duplex", Value::valueWithString("off"));
    auto notEqual = NotEqual::notEqualWithName("duplex", Value::valueWithString("off"));
    qz::PSDItemDict empty;
    EXPECT_FALSE(equal->isActiveForItems(empty));
    EXPECT_TRUE(notEqual->isActiveForItems(empty));
    // The item has the display text "Off" while the condition's value has none. They still match,
    // so the comparison goes by the stored text "off" alone.
    auto off = dictWith("duplex", "off", "Off");
    EXPECT_TRUE(equal->isActiveForItems(off));
    EXPECT_FALSE(notEqual->isActiveForItems(off));
    auto other = dictWith("duplex", "long");
    EXPECT_FALSE(equal->isActiveForItems(other));
    EXPECT_TRUE(notEqual->isActiveForItems(other));
    auto noText = dictWith("duplex", std::nullopt);
    EXPECT_FALSE(equal->isActiveForItems(noText));
    EXPECT_TRUE(notEqual->isActiveForItems(noText));
}

// Conditions are joined with "and", so a constraint without conditions is active even for an empty
// dictionary.
TEST(Constraint, ActiveOnlyWhenAllConditionsHold) {
    auto always = Constraint::constraintWithFixedValue(nullptr, false);
    qz::PSDItemDict empty;
    EXPECT_TRUE(always->isActiveForItems(empty));
    auto both = Constraint::constraintWithFixedValue(nullptr, false);
    both->addCondition(Equal::equalWithName("duplex", Value::valueWithString("off")));
    both->addCondition(NotEqual::notEqualWithName("staple", Value::valueWithString("on")));
    // The dictionary has no "staple" item. That does not block the constraint, because NotEqual
    // holds for a missing item.
    EXPECT_TRUE(both->isActiveForItems(dictWith("duplex", "off")));
    auto items = dictWith("duplex", "off");
    // With staple set to "on" the second condition fails while duplex still matches, so one
    // failing condition is enough to switch the constraint off.
    items.setObject(
        qz::CommonItem::commonItemWithName("staple", Value::valueWithString("on"), true, false, 1),
        "staple");
    EXPECT_FALSE(both->isActiveForItems(items));
}

// Variants are compared with the same base and differ from it in one respect, so a failing line
// points at the part that equality ignores.
TEST(Constraint, EqualityComparesFlagFixedValueAndConditions) {
    // The condition name stays "a" in what this builds, which leaves the three arguments as the
    // possible differences. The fixed value is moved into the constraint, so callers pass a new
    // one per call.
    auto make = [](qz::ValuePtr fixed, bool hidden, const char* conditionValue) {
        auto c = Constraint::constraintWithFixedValue(std::move(fixed), hidden);
        c->addCondition(Equal::equalWithName("a", Value::valueWithString(conditionValue)));
        return c;
    };
    auto base = make(nullptr, false, "1");
    EXPECT_TRUE(base->isEqual(make(nullptr, false, "1")));
    EXPECT_FALSE(base->isEqual(make(Value::valueWithString("x"), false, "1")));
    // The same pair is asked from the other side, because a null fixed value can be on either the
    // left or the right and both must answer false.
    EXPECT_FALSE(make(Value::valueWithString("x"), false, "1")->isEqual(base));
    // The two fixed values are separate objects with equal text, so equality has to look at the
    // content and not at the pointers.
    EXPECT_TRUE(make(Value::valueWithString("x"), false, "1")
                    ->isEqual(make(Value::valueWithString("x"), false, "1")));
    EXPECT_FALSE(base->isEqual(make(nullptr, true, "1")));
    EXPECT_FALSE(base->isEqual(make(nullptr, false, "2")));
    EXPECT_FALSE(base->isEqual(nullptr));
    // Name and value are those of the base condition and just the kind of condition differs, so
    // Equal and NotEqual must not count as the same.
    auto notEqualCondition = Constraint::constraintWithFixedValue(nullptr, false);
    notEqualCondition->addCondition(NotEqual::notEqualWithName("a", Value::valueWithString("1")));
    EXPECT_FALSE(base->isEqual(notEqualCondition));
}

// The texts are compared character by character, including line breaks and indentation. Quotes
// inside a nested description are not escaped.
TEST(Constraint, DescriptionTextsOfConstraintsAndConditions) {
    auto both = Constraint::constraintWithFixedValue(Value::valueWithString("off"), true);
    both->addCondition(Equal::equalWithName("duplex", Value::valueWithString("long")));
    // A value object without text prints as a value description around "(null)". A null value
    // pointer, as in the third case below, prints the bare "(null)" instead.
    both->addCondition(NotEqual::notEqualWithName("punch", Value::valueWithString(std::nullopt)));
    // An empty condition list still prints the line break between its parentheses. Filled lists
    // put one condition per line, indented by four spaces, separated by commas and in the order
    // they were added.
    const struct {
        std::string description;
        const char* text;
    } cases[] = {
        {Equal::equalWithName("duplex", Value::valueWithString("off"))->description(),
         "QZ52M7K4_CLS_Equal {name:\"duplex\", value:\"QZ52M7K4_CLS_Value { \"off\" }\"}"},
        {NotEqual::notEqualWithName("duplex", Value::valueWithString("off"))->description(),
         "QZ52M7K4_CLS_NotEqual {name:\"duplex\", value:\"QZ52M7K4_CLS_Value { \"off\" }\"}"},
        {NotEqual::notEqualWithName("duplex", nullptr)->description(),
         "QZ52M7K4_CLS_NotEqual {name:\"duplex\", value:\"(null)\"}"},
        {Constraint::constraintWithFixedValue(nullptr, false)->description(),
         "QZ52M7K4_CLS_Constraint {fixedValue:\"(null)\", conditions:(\n)}"},
        {both->description(),
         "QZ52M7K4_CLS_Constraint {fixedValue:\"QZ52M7K4_CLS_Value { \"off\" }\", conditions:(\n"
         "    QZ52M7K4_CLS_Equal {name:\"duplex\", value:\"QZ52M7K4_CLS_Value { \"long\" }\"},\n"
         "    QZ52M7K4_CLS_NotEqual {name:\"punch\", value:\"QZ52M7K4_CLS_Value { \"(null)\" }\"}"
         "\n)}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.description, c.text);
    }
}

// Spaces around the name and the value are dropped, but a tab is not treated as a space and stays
// in the name. A single "=" is no operator, and a value with a space inside, such as "long edge",
// makes the whole text fail.
TEST(ConditionCheck, ParsesTheConditionGrammar) {
    struct Case {
        const char* text;
        bool matches;
        const char* name;
        const char* op;
        const char* value;
    };
    const Case cases[] = {
        {"duplex==off", true, "duplex", "==", "off"},
        {" duplex == off ", true, "duplex", "==", "off"},
        {"duplex==", true, "duplex", "==", ""},
        {"duplex!=long", true, "duplex", "!=", "long"},
        {"duplex = off", false, "", "", ""},
        {"duplex == long edge", false, "", "", ""},
        {"\tduplex==off", true, "\tduplex", "==", "off"},
        {"", false, "", "", ""},
        {"==x", false, "", "", ""},
    };
    for (const Case& c : cases) {
        auto parsed = qz::ConditionCheck::QV_parseExpression(c.text);
        // A wrong match result ends the test here. The check below is still needed, since for the
        // texts that are meant to fail there is no parsed result to read.
        ASSERT_EQ(parsed.has_value(), c.matches) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->name, c.name) << c.text;
            EXPECT_EQ(parsed->op, c.op) << c.text;
            EXPECT_EQ(parsed->value, c.value) << c.text;
        }
    }
}

// A database stand-in that records which items were read.
struct RecordingDatabase {
    qz::PSDItemDict items;
    // Mutable because item() is const, as a lookup should be, yet has to note the read.
    mutable std::vector<std::string> reads;
    qz::PSDItemPtr item(const std::string& name) const {
        // The name is noted before the lookup, so reads of missing items are recorded too. The
        // caller gets a copy of the item, or null when the name is unknown.
        reads.push_back(name);
        auto found = items.objectForKey(name);
        return found ? found->copy() : nullptr;
    }
};

TEST(ConditionCheck, EvaluatesInOrderAndStopsAtTheFirstFailure) {
    RecordingDatabase db;
    db.items = dictWith("a", "1");
    db.items.setObject(
        qz::CommonItem::commonItemWithName("e", Value::valueWithString(""), true, false, 1), "e");
    struct Case {
        std::vector<std::string> texts;
        bool expected;
    };
    // An empty list is satisfied. A text outside the grammar does not fail the list: "a = 2" is
    // passed over, and the result then comes from "a==1".
    const Case cases[] = {
        {{}, true},
        {{"a==1"}, true},
        {{"a==2"}, false},
        {{"a!=1"}, false},
        {{"a!=2", "a==1"}, true},
        {{"missing==x"}, false},
        {{"missing!=x"}, true},
        {{"e=="}, true},
        {{"a = 2", "a==1"}, true},
        {{"missing=="}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz::ConditionCheck::isSatisfyConditions(c.texts, db), c.expected)
            << (c.texts.empty() ? "" : c.texts[0]);
        // The plain dictionary holds the same items as the recording database, so both ways of
        // calling must agree.
        EXPECT_EQ(qz::ConditionCheck::isSatisfyConditions(c.texts, db.items), c.expected);
    }
    // The cases above have left their reads in the list, so it is emptied before the order of
    // reading is checked.
    db.reads.clear();
    // With a at "1" the first condition fails. The result alone would not show whether "b!=2" was
    // evaluated, so the recorded reads must contain "a" and nothing else.
    EXPECT_FALSE(qz::ConditionCheck::isSatisfyConditions({"a==2", "b!=2"}, db));
    EXPECT_EQ(db.reads, std::vector<std::string>{"a"});
}

} // namespace
