// Range items (range check, scaling, clamping, locale display) and string items (byte limits,
// character types with multi-byte text).
#include "model/items/rangeitem.h"
#include "model/items/stringitem.h"
#include "platform/foundation/locale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using qz::RangeItem;
using qz::StringItem;
using qz::Value;

// Builds range and string items with chosen limits, feeds them values and checks what is stored,
// returned or displayed. A range item keeps its quantity as an unscaled number text, with the
// exponent as the count of decimal digits: 55 with exponent 1 means 5.5. Range limits apply to the
// stored number, while string limits apply to the byte count of the text. A refused setValue
// reports nothing here, so the tests detect it by reading back the earlier value. The helpers
// range and text fix the arguments that play no part, and tests that depend on separators override
// the locale for their own scope.
qz::RangeItemPtr range(std::int64_t min, std::int64_t max, std::int64_t exponent,
                       const char* def = "50") {
    return RangeItem::rangeItemWithName("r", Value::valueWithString(def), true, false, 1, min, max,
                                        1, exponent);
}

TEST(RangeItem, SetValueChecksTheStoredNumber) {
    // Exponent 1 does not move the limits: "100" passes as the number 100, not as 10.0. Text that
    // is no number passes too, which fits reading it as 0, inside 0 to 100.
    auto item = range(0, 100, 1);
    // The range is checked on the number as written: no rounding comes first.
    const std::pair<const char*, bool> cases[] = {
        {"100", true},     {"0", true},     {"100.5", false}, {"12.5", true},
        {"abc", true},     {"-1", false},   {"1e3", false},   {"100.4", false},
        {"100.04", false}, {"-0.4", false}, {"99.6", true},   {"0.4", true}};
    for (const auto& [text, accepted] : cases) {
        // Puts a known accepted value back before each case. A refused text must then leave "50",
        // whatever the case before it stored.
        item->setValue(Value::valueWithString("50"));
        item->setValue(Value::valueWithString(text));
        EXPECT_EQ(*item->value()->stringValue(), accepted ? text : "50") << text;
    }
    // With min 10 and max 0 no number lies in the range, so an accepted value can only come from
    // matching the default "5". The 7 is refused and the 5 stays.
    auto inverted = range(10, 0, 0, "5");
    inverted->setValue(Value::valueWithString("5"));
    EXPECT_EQ(*inverted->value()->stringValue(), "5"); // the default object, never replaced
    inverted->setValue(Value::valueWithString("7"));
    EXPECT_EQ(*inverted->value()->stringValue(), "5");
}

TEST(RangeItem, RealValuesAndValueWithDouble) {
    EXPECT_DOUBLE_EQ(range(0, 100, 1, "55")->realValue(), 5.5);
    // The overload with an argument scales that value instead of the item's own, and does not
    // apply the limits: 1234 is above max 100 and still gives 1234 / 100 = 12.34.
    EXPECT_DOUBLE_EQ(range(0, 100, 2)->realValue(Value::valueWithString("1234")), 12.34);
    struct Case {
        std::int64_t exponent;
        double quantity;
        const char* stored;
    };
    // The quantity is multiplied by ten to the exponent, then rounded with halves away from zero:
    // 210.54 gives 2105.4 and stores 2105, while -2.5 stores -3. Results beyond 32 bits stop at
    // the signed limits and NaN becomes 0. The double nearest 1.005 lies slightly below it, so
    // times 100 it rounds to 100, not 101. The item's range is not applied, as 2105 exceeds max
    // 100.
    const Case cases[] = {{0, 2.5, "3"},           {0, -2.5, "-3"},
                          {1, 210.54, "2105"},     {1, 0.05, "1"},
                          {0, 1e12, "2147483647"}, {0, -1e12, "-2147483648"},
                          {0, std::nan(""), "0"},  {2, 1.005, "100"}};
    for (const Case& c : cases) {
        auto value = range(0, 100, c.exponent)->valueWithDouble(c.quantity, nullptr);
        EXPECT_EQ(*value->stringValue(), c.stored) << c.quantity;
    }
    // Fixes the decimal point so the result does not depend on the host's settings. The display
    // text comes from the rounded stored number 2105, hence "210.5" and not "210.54".
    platform::ScopedLocaleOverride c(platform::Locale{"C", true, ".", ","});
    EXPECT_EQ(*range(0, 100, 1)->valueWithDouble(210.54, nullptr)->localizedValue(), "210.5");
}

TEST(RangeItem, ValidValueClampsAndKeepsTheDisplayText) {
    auto item = range(10, 200, 0);
    auto inRange = Value::valueWithString("150");
    // Compares pointers: a value inside the range comes back as the same object, not as an equal
    // copy.
    EXPECT_EQ(item->validValue(inRange).get(), inRange.get());
    // Clamping replaces only the stored number. The display text still reads "250 mm" although 200
    // is stored, so the two can disagree afterwards.
    auto high = item->validValue(Value::valueWithString("250", "250 mm"));
    EXPECT_EQ(*high->stringValue(), "200");
    EXPECT_EQ(*high->localizedValue(), "250 mm");
    EXPECT_EQ(*item->validValue(Value::valueWithString("-3"))->stringValue(), "10");
    auto inverted = range(10, 0, 0);
    // min above max: min for numbers below min, max for all others.
    EXPECT_EQ(*inverted->validValue(Value::valueWithString("5"))->stringValue(), "10");
    EXPECT_EQ(*inverted->validValue(Value::valueWithString("-3"))->stringValue(), "10");
    // 10 is not below min 10, so the lower clamp does not apply; it is above max 0 and becomes 0.
    // This is the boundary between the two results.
    EXPECT_EQ(*inverted->validValue(Value::valueWithString("10"))->stringValue(), "0");
    EXPECT_EQ(*inverted->validValue(Value::valueWithString("15"))->stringValue(), "0");
}

TEST(RangeItem, DisplayUsesExponentDigitsAndTheLocaleSeparator) {
    struct Case {
        std::int64_t exponent;
        const char* stored;
        const char* point;
        const char* comma;
    };
    // The point is placed by digits, with a zero added in front where needed: -7 with exponent 2
    // becomes -0.07. Unreadable text shows as zero with the item's decimals. 123456 stays
    // ungrouped although both locales name a grouping separator.
    const Case cases[] = {{1, "2105", "210.5", "210,5"}, {1, "5", "0.5", "0,5"},
                          {0, "12", "12", "12"},         {2, "-7", "-0.07", "-0,07"},
                          {1, "abc", "0.0", "0,0"},      {0, "123456", "123456", "123456"}};
    for (const Case& c : cases) {
        auto item = range(-1000000, 1000000, c.exponent);
        {
            // The inner braces end this override before the next one is made, so the two locales
            // do not overlap.
            platform::ScopedLocaleOverride en(platform::Locale{"en_US", false, ".", ","});
            EXPECT_EQ(item->localizeValue(Value::valueWithString(c.stored), nullptr), c.point);
        }
        platform::ScopedLocaleOverride de(platform::Locale{"de_DE", true, ",", "."});
        EXPECT_EQ(item->localizeValue(Value::valueWithString(c.stored), nullptr), c.comma);
    }
}

TEST(RangeItem, CopiesAndEquality) {
    auto item = range(0, 100, 1);
    // Each item below differs from this one in a single field (max, min, exponent or step), so a
    // field dropped from the comparison makes exactly its own line fail.
    EXPECT_TRUE(item->copy()->isEqual(item));
    EXPECT_FALSE(range(0, 101, 1)->isEqual(item));
    EXPECT_FALSE(range(1, 100, 1)->isEqual(item));
    EXPECT_FALSE(range(0, 100, 2)->isEqual(item));
    const auto steppedBy5 = RangeItem::rangeItemWithName("r", Value::valueWithString("50"), true,
                                                         false, 1, 0, 100, 5, 1);
    EXPECT_FALSE(steppedBy5->isEqual(item));
    EXPECT_FALSE(item->isEqual(steppedBy5));
    // The copy must report the derived class, which a copy made as a plain base item would not.
    EXPECT_EQ(item->copy()->className(), "QZ52M7K4_CLS_RangeItem");
}

// The two trailing false arguments are masked and required, in that order, as the equality test
// further down passes them.
qz::StringItemPtr text(std::int64_t min, std::int64_t max, const char* acceptable,
                       const char* def = "") {
    return StringItem::stringItemWithName("s", Value::valueWithString(def), true, false, 1, min,
                                          max, acceptable, false, false);
}

TEST(StringItem, ByteLimitsAndCharacterTypes) {
    struct Case {
        std::int64_t min, max;
        const char* acceptable;
        const char* value;
        bool accepted;
    };
    // The acceptable text is a base set, optionally followed by a semicolon and hexadecimal codes
    // separated by commas: "alphanumeric;2d,5f" adds hyphen and underscore. Spaces, a 0x prefix
    // and a closing semicolon are tolerated. An unknown base set refuses "abc" instead of letting
    // it through.
    const Case cases[] = {
        {1, 3, "numeric", "123", true},
        {1, 3, "numeric", "1234", false},
        {1, 3, "numeric", "", false},
        {1, 3, "numeric", "12a", false},
        {0, 3, "nocheck", "\xC3\xA9\xC3\xA9\xC3\xA9", false}, // three letters, six bytes
        {0, 6, "nocheck", "\xC3\xA9\xC3\xA9\xC3\xA9", true},
        {0, 10, "alphanumeric;2d,5f", "a-b_C9", true},
        {0, 10, "alphanumeric;2d,5f", "a b", false},
        {0, 10, " alphanumeric ; 0x2D ;", "a-b", true},
        {0, 10, "alphanumeric;2d;5f", "a-b", false}, // three parts: base set alone
        {0, 10, "alphanumeric;zz,5f", "a_b", true},  // bad code adds nothing
        {0, 10, "validpjl", "a\"b", false},
        {0, 10, "validpjl", "\xC3\xA9\tx !", true},
        {0, 10, "validpjl", "\xE2\x82\xAC", false}, // U+20AC is beyond U+00FF
        {0, 10, "printableascii", "a\tb", false},
        {0, 10, "printableascii", "a~ b", true},
        {0, 10, "alphabet", "abC", true},
        {0, 10, "alphabet", "ab1", false},
        {0, 10, "unknownkind", "abc", false},
        {0, 10, "unknownkind", "", true},
        {-1, 10, "nocheck", "abc", false}, // compared unsigned: no length is that long
    };
    for (const Case& c : cases) {
        // A new item for each case keeps results apart. The text "default" itself breaks many of
        // these limits, so the test relies on construction taking a default unchecked.
        auto item = text(c.min, c.max, c.acceptable, "default");
        item->setValue(Value::valueWithString(c.value));
        EXPECT_EQ(*item->value()->stringValue(), c.accepted ? c.value : "default")
            << c.acceptable << " " << c.value;
    }
}

TEST(StringItem, DefaultIsAlwaysAcceptedAndDisplayIsTheText) {
    auto item = text(0, 0, "numeric", "abc");
    item->setValue(Value::valueWithString("x"));
    EXPECT_EQ(*item->value()->stringValue(), "abc");
    // Moves the value away from the default first; otherwise the check after the next setValue
    // would pass even if "abc" were refused.
    item->setValue(Value::valueWithString(""));
    EXPECT_EQ(*item->value()->stringValue(), "");
    // "abc" has three bytes against a limit of 0 and is not numeric, yet it is accepted because
    // its stored text equals the default. The differing display text "shown" does not prevent the
    // match.
    item->setValue(Value::valueWithString("abc", "shown"));
    EXPECT_EQ(*item->value()->stringValue(), "abc");
    // A string item displays the stored text and passes over the display text that the value
    // carries.
    EXPECT_EQ(item->localizeValue(Value::valueWithString("raw", "Display"), nullptr), "raw");
    EXPECT_TRUE(text(0, 5, "numeric")->isAcceptableCharTypesInString("42"));
    EXPECT_FALSE(text(0, 5, "numeric")->isAcceptableCharTypesInString("4.2"));
    EXPECT_TRUE(item->copy()->isEqual(item));
    EXPECT_FALSE(text(0, 0, "alphabet", "abc")->isEqual(item));
}

TEST(StringItem, EqualityTakesLimitsCharacterTypesMaskedAndRequired) {
    struct Case {
        const char* what;
        std::int64_t min, max;
        const char* acceptable;
        bool masked, required;
        bool equal;
    };
    // Each row after the first changes one field of the first, which also serves as the base. Keep
    // the unchanged row in front, or the expected results no longer fit.
    const Case cases[] = {
        {"same fields", 0, 8, "nocheck", false, false, true},
        {"min", 1, 8, "nocheck", false, false, false},
        {"max", 0, 9, "nocheck", false, false, false},
        {"character types", 0, 8, "numeric", false, false, false},
        {"masked", 0, 8, "nocheck", true, false, false},
        {"required", 0, 8, "nocheck", false, true, false},
    };
    const auto make = [](const Case& c) {
        return StringItem::stringItemWithName("loginusername", Value::valueWithString("u"), true,
                                              false, 1, c.min, c.max, c.acceptable, c.masked,
                                              c.required);
    };
    const auto base = make(cases[0]);
    for (const Case& c : cases) {
        const auto other = make(c);
        // Equality is asked from both sides, so a field compared by only one of the two objects
        // would show. The copy check then proves that copying carries the changed field along.
        EXPECT_EQ(other->isEqual(base), c.equal) << c.what;
        EXPECT_EQ(base->isEqual(other), c.equal) << c.what;
        EXPECT_TRUE(other->copy()->isEqual(other)) << c.what;
    }
}

} // namespace
