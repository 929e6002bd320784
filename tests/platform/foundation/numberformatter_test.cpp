// Number formatting as range items show their numbers: multiplier, fraction digits, half-even
// rounding, the locale's separators.
#include "platform/foundation/numberformatter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The number is multiplied first and then rounded to exactly fractionDigits places.
struct FormatCase {
    double number;
    double multiplier;
    int fractionDigits;
    const char* expected;
};

TEST(NumberFormatter, ScaledNumbersWithFixedFractionDigits) {
    // Ties go to the even digit: 25 * 0.01 is 0.25 and gives "0.2", while 35 * 0.01 is 0.35 and
    // gives "0.4". -0.01 rounds to zero and must lose its minus sign. 1234567 stays ungrouped
    // because grouping has not been turned on.
    const FormatCase cases[] = {
        {2105, 0.1, 1, "210.5"},    {5, 0.1, 1, "0.5"},         {12, 1, 0, "12"},
        {-5, 0.1, 1, "-0.5"},       {0, 0.1, 1, "0.0"},         {2100, 0.1, 1, "210.0"},
        {12345, 0.01, 2, "123.45"}, {7, 0.001, 3, "0.007"},     {25, 0.01, 1, "0.2"},
        {35, 0.01, 1, "0.4"},       {1234567, 1, 0, "1234567"}, {-0.01, 1, 1, "0.0"},
    };
    for (const FormatCase& c : cases) {
        platform::NumberFormatter formatter(platform::Locale{"C", true, ".", ","});
        formatter.setMultiplier(c.multiplier);
        formatter.setMinimumIntegerDigits(1);
        // Equal minimum and maximum fix the number of places, so 2100 * 0.1 keeps its zero as
        // "210.0".
        formatter.setMinimumFractionDigits(c.fractionDigits);
        formatter.setMaximumFractionDigits(c.fractionDigits);
        EXPECT_EQ(formatter.stringFromNumber(c.number), c.expected) << c.number;
    }
}

TEST(NumberFormatter, SeparatorsComeFromTheLocale) {
    platform::NumberFormatter formatter(platform::Locale{"de_DE", true, ",", "."});
    formatter.setMultiplier(0.1);
    formatter.setMinimumFractionDigits(1);
    formatter.setMaximumFractionDigits(1);
    EXPECT_EQ(formatter.stringFromNumber(12345678), "1234567,8");
    // Grouping is off until asked for, although the locale names a separator. Once on, 1234567.8
    // is split in threes from the decimal separator, and 100.0 has too few digits to need a split.
    formatter.setUsesGroupingSeparator(true);
    EXPECT_EQ(formatter.stringFromNumber(12345678), "1.234.567,8");
    EXPECT_EQ(formatter.stringFromNumber(1000), "100,0");
}

TEST(NumberFormatter, NonFiniteNumbersHaveTexts) {
    platform::NumberFormatter formatter(platform::Locale{"C", true, ".", ","});
    EXPECT_EQ(formatter.stringFromNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(formatter.stringFromNumber(std::numeric_limits<double>::infinity()), "\u221E");
    EXPECT_EQ(formatter.stringFromNumber(-std::numeric_limits<double>::infinity()), "-\u221E");
}

TEST(NumberFormatter, OptionalFractionDigitsDropTrailingZeros) {
    platform::NumberFormatter formatter(platform::Locale{"C", true, ".", ","});
    // With a minimum of 0, zeros at the end are dropped, and the separator goes too when no
    // fraction digit is left. 0.0004 rounds to 0.000 at three places and so shows as "0".
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(3);
    EXPECT_EQ(formatter.stringFromNumber(2.5), "2.5");
    EXPECT_EQ(formatter.stringFromNumber(2.0), "2");
    EXPECT_EQ(formatter.stringFromNumber(0.0004), "0");
}

} // namespace
