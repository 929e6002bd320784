// The rules of the restricted number fields: patterns with the user's decimal separator, the
// byte limit, clamping to the range when editing ends, and the stepper's step, in English and
// German locales.
#include "maintenance/restrictednumber.h"
#include "platform/foundation/locale.h"

#include <gtest/gtest.h>

namespace {

using qz::RestrictedNumberRules;

const platform::Locale kEnglish{"en_GB", true, ".", ","};
const platform::Locale kGerman{"de_DE", true, ",", "."};

// The pattern the window's number fields carry: up to four digits and two decimals.
constexpr const char* kNumberPattern = "^[0-9]{0,4}([@decimalSeparator@][0-9]{0,2})?$";

// The bounds are whole numbers scaled by the last value, the count of decimals: with 1, the range
// 1000 to 3302 means 100.0 to 330.2. The 8 is the byte limit.
RestrictedNumberRules mmWidth() {
    return {kNumberPattern, 8, 1000, 3302, 1};
}
// With two decimals the bounds count hundredths: 394 is 3.94 and 1300 is 13.00.
RestrictedNumberRules inchWidth() {
    return {kNumberPattern, 8, 394, 1300, 2};
}

// The content is judged after each keystroke, so unfinished text has to pass: "210," ends in a
// bare separator and the empty text is a cleared field. Five digits or three decimals are refused.
TEST(RestrictedNumber, PatternTakesTheUsersDecimalSeparator) {
    const struct {
        const platform::Locale* locale;
        const char* content;
        bool valid;
    } cases[] = {
        {&kEnglish, "210.5", true},  {&kEnglish, "210,5", false}, {&kGerman, "210,5", true},
        {&kGerman, "210.5", false},  {&kGerman, "210,", true},    {&kEnglish, "", true},
        {&kEnglish, "12345", false}, {&kEnglish, "1.234", false}, {&kGerman, "2a", false},
    };
    for (const auto& c : cases) {
        // The override ends with each pass of the loop, so one case's separator does not reach the
        // next.
        platform::ScopedLocaleOverride locale(*c.locale);
        EXPECT_EQ(qz::QV_isValidForUDRARegex(kNumberPattern, c.content), c.valid)
            << c.locale->identifier << " \"" << c.content << "\"";
    }
    EXPECT_TRUE(qz::QV_isValidForUDRARegex("", "anything")) << "no pattern";
    EXPECT_FALSE(qz::QV_isValidForUDRARegex("([", "")) << "a broken pattern refuses all";
    // Without ^ and $ a pattern only has to match some part of the text, so a pattern meant for
    // the whole field needs both anchors.
    EXPECT_TRUE(qz::QV_isValidForUDRARegex("[0-9]", "ab1cd")) << "matches somewhere";
}

TEST(RestrictedNumber, ByteLimitCountsUtf8Bytes) {
    const RestrictedNumberRules rules{"", 4, 0, 0, 0};
    EXPECT_TRUE(qz::isAcceptedContent(rules, "abcd"));
    EXPECT_FALSE(qz::isAcceptedContent(rules, "abcde"));
    // Three characters, but each of the two umlauts takes two bytes: 1 + 2 + 2 = 5, one over the
    // limit of 4.
    EXPECT_FALSE(qz::isAcceptedContent(rules, "a\xc3\xa4\xc3\xa4")) << "five bytes";
    EXPECT_TRUE(qz::isAcceptedContent({"", 0, 0, 0, 0}, std::string(500, 'x'))) << "no limit";
    // Two bytes are well within the limit of 8, so it is the pattern that refuses this; content
    // has to pass both checks.
    EXPECT_FALSE(qz::isAcceptedContent(mmWidth(), "1x"));
}

// Empty or unreadable text becomes the minimum, and a number within the range is rewritten with
// the rule's decimals, 8.5 as 8.50. Where both bounds are 0 not even that happens: "7" stays "7"
// although the rule has one decimal.
TEST(RestrictedNumber, EndOfEditingClampsToTheRange) {
    const struct {
        const platform::Locale* locale;
        RestrictedNumberRules rules;
        const char* content;
        const char* result;
    } cases[] = {
        {&kEnglish, mmWidth(), "50", "100.0"},
        {&kEnglish, mmWidth(), "400", "330.2"},
        {&kEnglish, mmWidth(), "210", "210.0"},
        {&kEnglish, mmWidth(), "210.0", "210.0"},
        {&kEnglish, mmWidth(), "", "100.0"},
        {&kEnglish, inchWidth(), "3", "3.94"},
        {&kEnglish, inchWidth(), "8.5", "8.50"},
        {&kEnglish, inchWidth(), "14", "13.00"},
        {&kGerman, mmWidth(), "50", "100,0"},
        {&kGerman, mmWidth(), "210,5", "210,5"},
        {&kGerman, mmWidth(), "400,25", "330,2"},
        {&kGerman, inchWidth(), "8,27", "8,27"},
        // "." is not the German separator: the text does not read and becomes the minimum.
        {&kGerman, mmWidth(), "210.5", "100,0"},
        // No range: the content stays as typed.
        {&kEnglish, {"", 0, 0, 0, 1}, "7", "7"},
    };
    for (const auto& c : cases) {
        platform::ScopedLocaleOverride locale(*c.locale);
        EXPECT_EQ(qz::clampedContent(c.rules, c.content), c.result)
            << c.locale->identifier << " \"" << c.content << "\"";
    }
}

// One step is one unit of the last decimal, 0.01 for magnification 2 and 0.1 for 1. The result is
// clamped like typed text, so a step at a bound changes nothing.
TEST(RestrictedNumber, StepperStepsByTheMagnification) {
    platform::ScopedLocaleOverride locale(kEnglish);
    EXPECT_EQ(qz::steppedContent(inchWidth(), "8.27", true), "8.28");
    EXPECT_EQ(qz::steppedContent(inchWidth(), "8.27", false), "8.26");
    EXPECT_EQ(qz::steppedContent(mmWidth(), "210.0", true), "210.1");
    EXPECT_EQ(qz::steppedContent(mmWidth(), "330.2", true), "330.2") << "clamped at the top";
    EXPECT_EQ(qz::steppedContent(mmWidth(), "100.0", false), "100.0") << "clamped at the bottom";
    EXPECT_FLOAT_EQ(static_cast<float>(qz::magnificationStep(2)), 0.01f);
    // Declared while the English override is still in force; the inner one counts until the end of
    // the test, and the two are undone in reverse order.
    platform::ScopedLocaleOverride german(kGerman);
    EXPECT_EQ(qz::steppedContent(inchWidth(), "8,27", true), "8,28");
}

} // namespace
