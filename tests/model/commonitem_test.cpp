// The common settings item: macro defaults, copies sharing constraints, equality of every field
// but the constrained flag, the constraint rule (first active constraint wins, flag-only
// changes), description texts and display texts.
#include "model/constraints/constraint.h"
#include "model/items/commonitem.h"
#include "model/items/pickoneitem.h"
#include "model/items/rangeitem.h"
#include "model/items/stringitem.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"

#include <gtest/gtest.h>

namespace {

using qz::CommonItem;
using qz::Constraint;
using qz::Equal;
using qz::PSDItemDict;
using qz::Value;

// The one text serves as both default and current value. An empty optional gives a value object
// without text, which is not the same as having no value object. The item is restorable, shown by
// default and has priority 1000.
qz::CommonItemPtr item(const std::string& name, const std::optional<std::string>& value) {
    return CommonItem::commonItemWithName(name, Value::valueWithString(value), true, false, 1000);
}

TEST(CommonItem, ConvenienceFormResolvesMeasureDefaults) {
    struct Case {
        const char* defaultText;
        bool metric;
        std::optional<std::string> expected;
    };
    // The first part of "@measure:" is for metric locales and the second for the others, with
    // blanks around the parts dropped. Three parts, or a "@refitem:" used as a default, leave a
    // value without text. Other text passes through unchanged.
    const Case cases[] = {
        {"@measure: 210 , 8.5 ", true, "210"},
        {"@measure: 210 , 8.5 ", false, "8.5"},
        {"@measure:1,2,3", true, std::nullopt},
        {"@refitem:x", true, std::nullopt},
        {"plain", false, "plain"},
    };
    for (const Case& c : cases) {
        // Lasts for one round of the loop and covers both making the item and reading it, so the
        // result does not depend on the machine's own locale.
        platform::ScopedLocaleOverride locale(platform::Locale{"x", c.metric, ".", ","});
        auto i = item("paper_width", c.defaultText);
        ASSERT_NE(i->defaultValue(), nullptr);
        EXPECT_EQ(i->defaultValue()->stringValue(), c.expected) << c.defaultText;
        // Compares pointers: a new item uses one object as both default and current value. After
        // restoreDefault() they are two objects, as the setter test shows.
        EXPECT_EQ(i->value(), i->defaultValue());
        EXPECT_FALSE(i->isConstrained());
    }
}

TEST(CommonItem, CopiesValuesButSharesConstraints) {
    auto original = item("duplex", "off");
    original->addConstraint(Constraint::constraintWithFixedValue(nullptr, false));
    auto copy = std::dynamic_pointer_cast<CommonItem>(original->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(original));
    EXPECT_NE(copy->value().get(), original->value().get());
    // Both items point to the same constraint object, so a condition added to it through one item
    // would count for the other as well.
    EXPECT_EQ(copy->constraintList()[0].get(), original->constraintList()[0].get());
    copy->setValue(Value::valueWithString("long"));
    EXPECT_EQ(*original->value()->stringValue(), "off");
    EXPECT_FALSE(copy->isEqual(original));
    // Only the constraints are shared, not the list that holds them. The copy now has two and the
    // original still has one.
    copy->addConstraint(Constraint::constraintWithFixedValue(nullptr, false));
    EXPECT_EQ(original->constraintList().size(), 1u);
}

TEST(CommonItem, CompareTakesEveryFieldButTheConstrainedFlag) {
    // One constraint object serves all the items, so a difference between two of them can only
    // come from the field that a case changes.
    const auto shared = qz::ConstraintList{Constraint::constraintWithFixedValue(nullptr, false)};
    struct Fields {
        std::string name = "duplex";
        // Default and current value differ on purpose. With equal texts, a comparison that mixed
        // the two up could pass unnoticed.
        const char* defaultText = "off";
        bool restorable = true;
        bool defaultHidden = false;
        std::int32_t priority = 10;
        const char* valueText = "long";
        bool hidden = false;
        bool isConstrained = false;
        bool withConstraint = true;
    };
    const auto make = [&shared](const Fields& f) {
        return std::make_shared<CommonItem>(
            f.name, Value::valueWithString(f.defaultText), f.restorable, f.defaultHidden,
            f.priority, Value::valueWithString(f.valueText), f.hidden, f.isConstrained,
            f.withConstraint ? shared : qz::ConstraintList());
    };
    struct Case {
        const char* what;
        Fields fields;
        bool equal;
    };
    // Each case departs from the base in a single field, so a failure names the field that is
    // compared wrongly. The constrained flag is the one departure that still counts as equal.
    const Case cases[] = {
        {"same fields", Fields{}, true},
        {"constrained flag only", Fields{.isConstrained = true}, true},
        {"name", Fields{.name = "staple"}, false},
        {"default", Fields{.defaultText = "on"}, false},
        {"restorable", Fields{.restorable = false}, false},
        {"default hidden", Fields{.defaultHidden = true}, false},
        {"priority", Fields{.priority = 11}, false},
        {"value", Fields{.valueText = "short"}, false},
        {"hidden", Fields{.hidden = true}, false},
        {"constraint list", Fields{.withConstraint = false}, false},
    };
    const auto base = make(Fields{});
    for (const Case& c : cases) {
        const auto other = make(c.fields);
        EXPECT_EQ(base->compare(*other), c.equal) << c.what;
        // Runs the comparison from the other side as well, so the answer must not depend on which
        // item is asked.
        EXPECT_EQ(other->isEqual(base), c.equal) << c.what;
    }
}

TEST(CommonItem, SettersAndRestoreDefault) {
    auto i = item("a", "1");
    auto two = Value::valueWithString("2");
    i->setValue(two);
    EXPECT_EQ(i->value().get(), two.get()); // the object itself
    // Null is ignored and the item keeps its value. A constraint can still leave an item without a
    // value, as the macro test shows.
    i->setValue(nullptr);
    EXPECT_EQ(i->value().get(), two.get());
    auto three = Value::valueWithString("3");
    // Unlike setValue, this stores a copy, so the caller's object and the item's value stay apart
    // afterwards.
    i->setValueIgnoreConstraint(three);
    EXPECT_NE(i->value().get(), three.get()); // a copy
    EXPECT_TRUE(i->value()->isEqual(three));
    // Puts in a copy of the default. A later change to the current value object then cannot spoil
    // the default.
    i->restoreDefault();
    EXPECT_TRUE(i->value()->isEqual(i->defaultValue()));
    EXPECT_NE(i->value().get(), i->defaultValue().get());
}

struct ConstraintFixture : ::testing::Test {
    PSDItemDict items;
    qz::CommonItemPtr target = item("target", "x");
    void SetUp() override {
        // The conditions look items up by name here. Duplex is "long", so constraints asking for
        // "long" are active and those asking for "off" are not.
        items.setObject(item("duplex", "long"), "duplex");
        items.setObject(item("width", "210"), "width");
        items.setObject(target, "target");
    }
    // Builds a constraint that is active while duplex has the given value. A null `fixed` makes
    // one that leaves the value alone and affects the flags only.
    qz::ConstraintPtr whenDuplex(const char* value, qz::ValuePtr fixed, bool hidden) {
        auto c = Constraint::constraintWithFixedValue(std::move(fixed), hidden);
        c->addCondition(Equal::equalWithName("duplex", Value::valueWithString(value)));
        return c;
    }
};

TEST_F(ConstraintFixture, FirstActiveConstraintWins) {
    // Duplex is "long", so this first constraint is passed over. The second is active and sets "a"
    // and the hidden flag. The third is active too but is not used, so neither "b" nor its
    // unhidden state appears.
    target->addConstraint(whenDuplex("off", Value::valueWithString("z"), false));
    target->addConstraint(whenDuplex("long", Value::valueWithString("a"), true));
    target->addConstraint(whenDuplex("long", Value::valueWithString("b"), false));
    EXPECT_TRUE(target->applyConstraints(items));
    EXPECT_EQ(*target->value()->stringValue(), "a");
    EXPECT_TRUE(target->hidden());
    EXPECT_TRUE(target->isConstrained());
    // The answer tells whether anything changed, not whether a constraint is active. The
    // database's lists of changes need this, or settled items would be reported on every pass.
    EXPECT_FALSE(target->applyConstraints(items)); // nothing changes on the second pass
}

TEST_F(ConstraintFixture, FlagOnlyChangesAnswerYes) {
    target->addConstraint(whenDuplex("long", nullptr, false));
    EXPECT_TRUE(target->applyConstraints(items)); // constrained flag changed
    EXPECT_EQ(*target->value()->stringValue(), "x");
    EXPECT_FALSE(target->applyConstraints(items)); // flags already set, no fixed value
    // Replaces the item under the same name with a new object. The constraint finds it on the next
    // call and is no longer active, which clears the flag.
    items.setObject(item("duplex", "off"), "duplex");
    EXPECT_TRUE(target->applyConstraints(items)); // released
    EXPECT_FALSE(target->isConstrained());
    EXPECT_FALSE(target->hidden());
}

TEST_F(ConstraintFixture, ReleasedItemIsShownEvenWhenHiddenByDefault) {
    auto hiddenItem =
        CommonItem::commonItemWithName("h", Value::valueWithString("v"), true, true, 1);
    EXPECT_TRUE(hiddenItem->hidden());
    // The item has no constraints at all, yet the answer is yes because the hidden flag changes.
    // Being hidden by default therefore lasts only until the constraints are first applied.
    EXPECT_TRUE(hiddenItem->applyConstraints(items));
    EXPECT_FALSE(hiddenItem->hidden());
}

TEST_F(ConstraintFixture, MacroFixedValues) {
    // A locale that is not metric, so "@measure:297,11" gives the second part, "11".
    platform::ScopedLocaleOverride us(platform::Locale{"en_US", false, ".", ","});
    target->addConstraint(whenDuplex("long", Value::valueWithString("@measure:297,11"), false));
    EXPECT_TRUE(target->applyConstraints(items));
    EXPECT_EQ(*target->value()->stringValue(), "11");

    auto ref = item("ref", "q");
    ref->addConstraint(whenDuplex("long", Value::valueWithString("@refitem:width"), false));
    EXPECT_TRUE(ref->applyConstraints(items));
    // The referring item takes over the very value object of "width", not a copy.
    EXPECT_EQ(ref->value().get(), items.objectForKey("width")->value().get());

    auto missing = item("missing", "q");
    missing->addConstraint(whenDuplex("long", Value::valueWithString("@refitem:nope"), false));
    // A reference to an unknown name removes the value, which counts as a change once. The second
    // call finds the value already null and answers no. Display text and description must cope
    // with that null, so both are checked below.
    EXPECT_TRUE(missing->applyConstraints(items));
    EXPECT_EQ(missing->value(), nullptr);
    EXPECT_FALSE(missing->applyConstraints(items));
    EXPECT_EQ(missing->localizeValue(missing->value(), nullptr), "");
    EXPECT_FALSE(missing->description().empty());
}

TEST(CommonItem, DescriptionTextsNameClassNameValueAndConstraints) {
    auto constraint = Constraint::constraintWithFixedValue(Value::valueWithString("on"), false);
    constraint->addCondition(Equal::equalWithName("staple", Value::valueWithString("on")));
    auto constrained = item("duplex", "off");
    constrained->addConstraint(constraint);
    // Items of the other kinds differ from the common one in the class name only. Nested lines are
    // indented by four blanks at each depth, not by more the deeper they are. A value without text
    // is printed as a value object holding "(null)".
    const struct {
        qz::PSDItemPtr item;
        const char* text;
    } cases[] = {
        {item("duplex", "off"),
         "QZ52M7K4_CLS_CommonItem {name:\"duplex\", value:\"QZ52M7K4_CLS_Value { \"off\" }\", "
         "constraints:(\n)}"},
        {constrained,
         "QZ52M7K4_CLS_CommonItem {name:\"duplex\", value:\"QZ52M7K4_CLS_Value { \"off\" }\", "
         "constraints:(\n"
         "    QZ52M7K4_CLS_Constraint {fixedValue:\"QZ52M7K4_CLS_Value { \"on\" }\", conditions:(\n"
         "    QZ52M7K4_CLS_Equal {name:\"staple\", value:\"QZ52M7K4_CLS_Value { \"on\" }\"}\n"
         ")}\n"
         ")}"},
        {item("width", std::nullopt),
         "QZ52M7K4_CLS_CommonItem {name:\"width\", value:\"QZ52M7K4_CLS_Value { \"(null)\" }\", "
         "constraints:(\n)}"},
        {qz::RangeItem::rangeItemWithName("zoom", Value::valueWithString("100"), true, false, 1, 25,
                                          400, 1, 0),
         "QZ52M7K4_CLS_RangeItem {name:\"zoom\", value:\"QZ52M7K4_CLS_Value { \"100\" }\", "
         "constraints:(\n)}"},
        {qz::StringItem::stringItemWithName("pjp_jobname_text", Value::valueWithString("job"), true,
                                            false, 1, 0, 10, "nocheck", false, false),
         "QZ52M7K4_CLS_StringItem {name:\"pjp_jobname_text\", "
         "value:\"QZ52M7K4_CLS_Value { \"job\" }\", constraints:(\n)}"},
        {qz::PickOneItem::pickOneItemWithName("staple", Value::valueWithString("off"), true, false,
                                              1),
         "QZ52M7K4_CLS_PickOneItem {name:\"staple\", value:\"QZ52M7K4_CLS_Value { \"off\" }\", "
         "constraints:(\n)}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item->description(), c.text);
    }
    // A "@refitem:" fixed value naming no item leaves the item without a value.
    auto missing = item("missing", "q");
    // Stays empty, so the reference below finds no item. The constraint has no conditions and
    // still applies.
    PSDItemDict none;
    auto refitem =
        Constraint::constraintWithFixedValue(Value::valueWithString("@refitem:nope"), false);
    missing->addConstraint(refitem);
    ASSERT_TRUE(missing->applyConstraints(none));
    // With no value object at all, "(null)" stands alone, without the class name and braces that
    // surround a value lacking text.
    EXPECT_EQ(
        missing->description(),
        "QZ52M7K4_CLS_CommonItem {name:\"missing\", value:\"(null)\", constraints:(\n"
        "    QZ52M7K4_CLS_Constraint {fixedValue:\"QZ52M7K4_CLS_Value { \"@refitem:nope\" }\", "
        "conditions:(\n)}\n)}");
}

TEST(CommonItem, LocalizeValueFallsBackFromKeyToValue) {
    // Pins the language, since the expected texts are the English ones of the sample bundle.
    platform::ScopedLocaleOverride en(platform::Locale{"en_US", false, ".", ","});
    platform::Bundle bundle(std::string(QZ_FIXTURES_DIR) + "/bundle/sample");
    auto duplex = item("duplex", "off");
    // The same "off" reads "One-sided" for duplex and "Off" for staple, so the item's name takes
    // part in the lookup.
    EXPECT_EQ(duplex->localizeValue(Value::valueWithString("off"), &bundle), "One-sided");
    // A display text carried by the value itself wins over the bundle.
    EXPECT_EQ(duplex->localizeValue(Value::valueWithString("off", "Shown"), &bundle), "Shown");
    auto other = item("staple", "off");
    EXPECT_EQ(other->localizeValue(Value::valueWithString("off"), &bundle), "Off");
    // With no entry in the bundle, or no bundle at all, the stored text is shown as it is.
    EXPECT_EQ(other->localizeValue(Value::valueWithString("none"), &bundle), "none");
    EXPECT_EQ(other->localizeValue(Value::valueWithString("none"), nullptr), "none");
}

} // namespace
