// Settings values and the value macros: equality, order, readings, boolValue, factories, and
// the "@measure:" / "@refitem:" macros in metric and non-metric locales.
#include "model/items/macroparser.h"
#include "model/items/value.h"
#include "platform/foundation/locale.h"

#include <gtest/gtest.h>

namespace {

using platform::ComparisonResult;
using qz::Value;

// The text must match exactly: neither letter case nor surrounding blanks are adjusted, and other
// common words for true count as false.
TEST(Value, BoolValueIsTrueOnlyForLowerCaseYes) {
    const std::pair<const char*, bool> cases[] = {{"yes", true},   {"YES", false},  {"Yes", false},
                                                  {"1", false},    {"true", false}, {"no", false},
                                                  {" yes", false}, {"", false}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Value::valueWithString(text)->boolValue(), expected) << text;
    }
    // A value without any text reads as false too.
    EXPECT_FALSE(Value().boolValue());
}

TEST(Value, EqualityUsesOnlyTheStoredText) {
    auto a4 = Value::valueWithString("a4", "A4 paper");
    EXPECT_TRUE(a4->isEqual(Value::valueWithString("a4", "DIN A4")));
    EXPECT_TRUE(a4->isEqual(Value::valueWithString("a4")));
    EXPECT_FALSE(a4->isEqual(Value::valueWithString("A4")));
    EXPECT_FALSE(a4->isEqual(nullptr));
    // An absent text equals nothing but the very same object. Two separate values without text are
    // unequal, even though compare() calls them OrderedSame, so the two methods cannot replace
    // each other.
    auto absent = Value::valueWithString(std::nullopt);
    EXPECT_TRUE(absent->isEqual(absent));
    EXPECT_FALSE(absent->isEqual(Value::valueWithString(std::nullopt)));
    EXPECT_FALSE(absent->isEqual(Value::valueWithString("")));
}

TEST(Value, CompareOrdersStoredTexts) {
    struct Case {
        std::optional<std::string> a, b;
        ComparisonResult expected;
    };
    // The order is by character, not by number or alphabet: "10" comes before "9" because '1' is
    // less than '9', and capitals come before small letters. An absent text comes before a present
    // one.
    const Case cases[] = {
        {"a", "b", ComparisonResult::OrderedAscending},
        {"b", "a", ComparisonResult::OrderedDescending},
        {"a", "a", ComparisonResult::OrderedSame},
        {"A", "a", ComparisonResult::OrderedAscending},
        {"10", "9", ComparisonResult::OrderedAscending},
        {std::nullopt, "a", ComparisonResult::OrderedAscending},
        {std::nullopt, std::nullopt, ComparisonResult::OrderedSame},
    };
    for (const Case& c : cases) {
        // Only the left side has a display text, so the OrderedSame cases also show that it does
        // not take part.
        EXPECT_EQ(Value(c.a, "display").compare(Value(c.b)), c.expected);
    }
}

TEST(Value, FactoriesFormatNumbersAndCopyTexts) {
    EXPECT_EQ(*Value::valueWithInteger(-5)->stringValue(), "-5");
    // The number does not fit into 32 bits, so a narrower conversion on the way would show.
    EXPECT_EQ(*Value::valueWithLong(123456789012LL)->stringValue(), "123456789012");
    auto withText = Value::valueWithInteger(7, "seven");
    EXPECT_EQ(*withText->localizedValue(), "seven");
    auto copy = withText->copy();
    EXPECT_NE(copy.get(), withText.get());
    EXPECT_TRUE(copy->isEqual(withText));
    // Changing the copy must leave the original at "7": the two share no state.
    copy->setStringValue("8");
    EXPECT_EQ(*withText->stringValue(), "7");
    EXPECT_EQ(Value::valueWithString("x")->description(), "QZ52M7K4_CLS_Value { \"x\" }");
}

TEST(Value, NumericReadingsOfTheStoredText) {
    // Leading blanks are skipped and reading stops at "mm". The integer readings cut the fraction
    // off toward zero, giving -12 and not -13.
    auto v = Value::valueWithString("  -12.75mm");
    EXPECT_EQ(v->intValue(), -12);
    EXPECT_EQ(v->integerValue(), -12);
    EXPECT_EQ(v->longLongValue(), -12);
    EXPECT_DOUBLE_EQ(v->doubleValue(), -12.75);
    EXPECT_FLOAT_EQ(v->floatValue(), -12.75f);
    // Text that does not start with a number reads as zero, just like an absent text, so zero
    // alone does not prove that a number was stored.
    EXPECT_EQ(Value::valueWithString("abc")->intValue(), 0);
    EXPECT_EQ(Value().doubleValue(), 0.0);
}

// An expected nullopt means the text is refused as a macro, while "" means an accepted macro whose
// chosen part is empty.
struct MacroCase {
    const char* text;
    std::optional<std::string> metric;
    std::optional<std::string> nonMetric;
};

TEST(PSDMacroParser, MeasureMacroPicksTheLocalesPart) {
    // Exactly one comma is required, so one part or three parts are refused. Blanks and tabs
    // around a part are trimmed, and the macro may follow other text, as in "x@measure:a,b".
    const MacroCase cases[] = {
        {"@measure: 210 , 8.5 ", "210", "8.5"},
        {"@measure:\t1\t,\t2", "1", "2"},
        {"x@measure:a,b", "a", "b"},
        {"@measure:1,2,3", std::nullopt, std::nullopt},
        {"@measure:1", std::nullopt, std::nullopt},
        {"@measure:,", "", ""},
        {"@refitem:x", std::nullopt, std::nullopt},
        {"plain", std::nullopt, std::nullopt},
    };
    for (const MacroCase& c : cases) {
        {
            // The inner braces end this override before the next one begins. The locale's decimal
            // separator is a comma here, yet the macro is still split at its own comma.
            platform::ScopedLocaleOverride metric(platform::Locale{"de_DE", true, ",", "."});
            EXPECT_EQ(qz::PSDMacroParser::parseMeasureMacroString(c.text), c.metric) << c.text;
        }
        {
            platform::ScopedLocaleOverride us(platform::Locale{"en_US", false, ".", ","});
            EXPECT_EQ(qz::PSDMacroParser::parseMeasureMacroString(c.text), c.nonMetric) << c.text;
        }
    }
}

TEST(PSDMacroParser, RefitemAndMacroDetection) {
    // Blanks and tabs around the item name are removed, and a macro of the other kind gives
    // nullopt.
    EXPECT_EQ(qz::PSDMacroParser::parseRefitemMacroString("@refitem:  paper_width \t"),
              "paper_width");
    EXPECT_EQ(qz::PSDMacroParser::parseRefitemMacroString("@measure:1,2"), std::nullopt);
    EXPECT_TRUE(qz::PSDMacroParser::isMacroString("@x"));
    EXPECT_FALSE(qz::PSDMacroParser::isMacroString(""));
    // The "@" must be the very first character; even a single blank before it makes the text an
    // ordinary one.
    EXPECT_FALSE(qz::PSDMacroParser::isMacroString(" @x"));
}

} // namespace
