// Number readings of text: leading blanks and sign, longest number, saturation, no locale.
#include "platform/foundation/textnumbers.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// One text with its expected reading at both widths; the two columns differ only where the number
// lies outside the 32-bit range.
struct IntCase {
    const char* text;
    std::int32_t int32;
    std::int64_t int64;
};

TEST(TextNumbers, IntegerReadingsFollowThePlatformRules) {
    const IntCase cases[] = {
        {"42", 42, 42},
        {"  -17abc", -17, -17},
        {"\t+8", 8, 8},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"12.9", 12, 12},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::max(), 2147483648LL},
        {"-2147483649", std::numeric_limits<std::int32_t>::min(), -2147483649LL},
        {"99999999999999999999", std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int64_t>::min()},
        {"- 5", 0, 0},
    };
    for (const IntCase& c : cases) {
        // The 32-bit reading clamps instead of wrapping: "2147483648" is one above the maximum and
        // must stay 2147483647, not turn negative.
        EXPECT_EQ(platform::intValue(c.text), c.int32) << c.text;
        EXPECT_EQ(platform::integerValue(c.text), c.int64) << c.text;
        // Shares the expected column with integerValue, so both 64-bit readings must agree on
        // every row, saturated ones included.
        EXPECT_EQ(platform::longLongValue(c.text), c.int64) << c.text;
    }
}

struct RealCase {
    const char* text;
    double expected;
};

TEST(TextNumbers, RealReadingsAreLocaleIndependentDecimals) {
    const RealCase cases[] = {
        {"210.5", 210.5}, {" -1.25mm", -1.25}, {".5", 0.5},  {"5.", 5.0},  {"2e3", 2000.0},
        {"2e", 2.0},      {"1,5", 1.0},        {"abc", 0.0}, {".", 0.0},   {"+0.125", 0.125},
        {"1e-400", 0.0},  {"0x10", 0.0},       {"inf", 0.0}, {"nan", 0.0},
    };
    for (const RealCase& c : cases) {
        EXPECT_DOUBLE_EQ(platform::doubleValue(c.text), c.expected) << c.text;
        // Compares within a few float steps, since the expected value is itself narrowed from
        // double.
        EXPECT_FLOAT_EQ(platform::floatValue(c.text), static_cast<float>(c.expected)) << c.text;
    }
}

TEST(TextNumbers, RealOverflowSaturatesToInfinity) {
    EXPECT_EQ(platform::doubleValue("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(platform::doubleValue("-1e400"), -std::numeric_limits<double>::infinity());
    // 1e50 fits a double but exceeds the largest float, about 3.4e38, so this overflow shows up
    // only in the float reading.
    EXPECT_EQ(platform::floatValue("1e50"), std::numeric_limits<float>::infinity());
    // Too small a value goes the other way, to zero, even with several digits before the exponent.
    EXPECT_EQ(platform::doubleValue("1000e-10000"), 0.0);
}

TEST(TextNumbers, HexDigitValuesOfEveryByte) {
    const std::string digits = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
        // Where char is signed, bytes from 128 up become negative here, so the function also has
        // to cope with negative arguments.
        const char c = static_cast<char>(byte);
        // Upper-case A to F are moved to lower case first: 'A' is 65, becomes 97 and is found at
        // index 10. Byte 0 is not found, because find searches the sixteen digits and not the
        // terminator.
        const std::size_t lower =
            digits.find(static_cast<char>(byte >= 'A' && byte <= 'F' ? byte + 32 : byte));
        const int expected = lower == std::string::npos ? -1 : static_cast<int>(lower);
        EXPECT_EQ(platform::hexDigitValue(c), expected) << byte;
    }
}

} // namespace
