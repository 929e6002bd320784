// Tests of the keystroke rules of the text fields: whole characters under a byte limit,
// patterns, and the number path of range items (the digits a field holds, the end-of-input test
// and the clamped form) in both decimal-separator locales.
#include "controls_testsupport.h"
#include "dialog/controls/textentryrules.h"
#include "model/items/rangeitem.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;

class TextEntryRulesTest : public ControlsTest {
protected:
    // Bounds and value are whole stored units and the exponent is the number of decimals: range(0,
    // 1000, 1) is a field from 0.0 to 100.0. The minimum is also the starting value.
    static RangeItemPtr range(std::int64_t min, std::int64_t max, std::int64_t exponent) {
        return RangeItem::rangeItemWithName("r", Value::valueWithLong(min), true, false, 0, min,
                                            max, 1, exponent);
    }
};

TEST_F(TextEntryRulesTest, ByteLimitsCutWholeCharactersOnly) {
    EXPECT_EQ(QVTextEntryRules::cutToByteLimit("abcdefghijkl", 10), "abcdefghij");
    // Six two-byte characters (12 bytes) keep five.
    EXPECT_EQ(QVTextEntryRules::cutToByteLimit("ääääää", 10), "äääää");
    // The text has 1 + 3 bytes. A cut at byte 3 would split the euro sign, so the whole character
    // goes and one byte remains.
    EXPECT_EQ(QVTextEntryRules::cutToByteLimit("a€", 3), "a");
    EXPECT_EQ(QVTextEntryRules::cutToByteLimit("short", 10), "short");
}

TEST_F(TextEntryRulesTest, PatternsMatchSomewhereAndABrokenPatternRefusesEverything) {
    // No pattern means no restriction, the opposite of a pattern that cannot be compiled, which
    // refuses even the empty text.
    EXPECT_TRUE(QVTextEntryRules::isValidForRegex(std::nullopt, "anything"));
    EXPECT_TRUE(QVTextEntryRules::isValidForRegex("^[0-9]*$", "12"));
    EXPECT_FALSE(QVTextEntryRules::isValidForRegex("^[0-9]*$", "12a"));
    EXPECT_TRUE(QVTextEntryRules::isValidForRegex("[0-9]", "a1b"));
    EXPECT_FALSE(QVTextEntryRules::isValidForRegex("([", ""));
}

TEST_F(TextEntryRulesTest, RangeTextsInAFieldOfThreeIntegerAndOneFractionDigit) {
    const auto item = range(0, 1000, 1);
    const QVRangeFormatter formatter(*item);
    // The upper bound 1000 is shown as 100.0, which has three digits before the separator.
    EXPECT_EQ(formatter.maximumIntegerDigits(), 3);
    EXPECT_EQ(formatter.stringFromNumber(15), "1.5");
    struct Case {
        std::string text;
        // Valid speaks of the form only, not of the bounds: "150" and "1234" exceed 100.0 and
        // still pass, since clamping deals with them later.
        bool valid;
        // This is independent of valid: "12345" is valid and ends the input, "1000.0" is refused
        // and ends it, and "12.34" is refused without ending it.
        bool endOfInput;
    };
    const std::vector<Case> cases = {
        {"150", true, false},    {"100.", true, false}, {"100.5", true, true},
        {"12.34", false, false}, {"1234", true, false}, {"12345", true, true},
        {"-", true, false},      {"", true, false},     {"1a", false, false},
        {"1000.0", false, true}, {"1,5", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVTextEntryRules::isValidRangeStr(c.text, *item, formatter), c.valid) << c.text;
        EXPECT_EQ(QVTextEntryRules::isEndEditing(c.text, *item, formatter), c.endOfInput) << c.text;
    }
    EXPECT_EQ(QVTextEntryRules::clampedString("100.5", *item), "100.0");
    EXPECT_EQ(QVTextEntryRules::clampedString("150", *item), "100.0");
    // A lone minus sign is allowed while typing but is no number, so it ends up at the lower
    // bound.
    EXPECT_EQ(QVTextEntryRules::clampedString("-", *item), "0.0");
}

TEST_F(TextEntryRulesTest, RangeTextsUseTheUsersDecimalSeparator) {
    // The override comes before the formatter is made and lasts to the end of the test, so the
    // formatter and the static rules work under the same separator.
    platform::ScopedLocaleOverride comma(qztest::metricCommaLocale());
    const auto item = range(0, 1000, 1);
    const QVRangeFormatter formatter(*item);
    EXPECT_EQ(formatter.stringFromNumber(15), "1,5");
    // The formatter converts to and from stored units: "1,5" is 15, the inverse of the line above.
    EXPECT_EQ(formatter.numberFromString("1,5"), 15.0);
    EXPECT_TRUE(QVTextEntryRules::isValidRangeStr("12,3", *item, formatter));
    EXPECT_FALSE(QVTextEntryRules::isValidRangeStr("12.3", *item, formatter));
    EXPECT_FALSE(QVTextEntryRules::isValidRangeStr("12,34", *item, formatter));
    // No formatter is passed here, yet the comma is understood and written back, and the second
    // decimal is dropped.
    EXPECT_EQ(QVTextEntryRules::clampedString("12,34", *item), "12,3");
}

TEST_F(TextEntryRulesTest, WholeNumberFieldsEndInputAtADigitTooMany) {
    const auto item = range(1, 999, 0);
    const QVRangeFormatter formatter(*item);
    EXPECT_EQ(formatter.maximumIntegerDigits(), 3);
    EXPECT_TRUE(QVTextEntryRules::isValidRangeStr("999", *item, formatter));
    // Exponent 0 leaves no room for decimals, so a separator makes the text invalid.
    EXPECT_FALSE(QVTextEntryRules::isValidRangeStr("9.5", *item, formatter));
    // Three digits fill the field without ending the input; only the fourth does. With one
    // decimal, as in the earlier test, "1234" did not end it.
    EXPECT_FALSE(QVTextEntryRules::isEndEditing("999", *item, formatter));
    EXPECT_TRUE(QVTextEntryRules::isEndEditing("1234", *item, formatter));
    EXPECT_EQ(QVTextEntryRules::clampedString("1234", *item), "999");
    // The fallback is the item's minimum, 1 here, and not zero.
    EXPECT_EQ(QVTextEntryRules::clampedString("-", *item), "1");
    // Bounds below one whole unit still give the field one integer digit.
    EXPECT_EQ(QVRangeFormatter(*range(0, 5, 1)).maximumIntegerDigits(), 1);
}

} // namespace
} // namespace qz
