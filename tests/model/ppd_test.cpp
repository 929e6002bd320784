// Tests of PPD access, the predefined paper sizes (display names from the driver's own strings)
// and locale number text, on real PPD files opened with libcups.
#include "model/ppd/ppd.h"
#include "model/units/decimalseparator.h"
#include "model/units/predefinedsize.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "ppdfile_testsupport.h"

#include <gtest/gtest.h>

namespace {

using qz::PPD;
using qz::PreDefinedSize;
using qztest::fixturePPDPath;
using qztest::OpenPPD;

class PPDTest : public ::testing::Test {
protected:
    OpenPPD sizes{fixturePPDPath("sizes-and-options.ppd")};
    OpenPPD plain{fixturePPDPath("no-installable-options.ppd")};

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // handles without checking them again.
        ASSERT_NE(sizes.file, nullptr);
        ASSERT_NE(plain.file, nullptr);
    }
};

TEST_F(PPDTest, ValueForKeyReadsFirstAttributeOfAMainKeyword) {
    PPD ppd(sizes.file);
    EXPECT_EQ(ppd.ppdValueForKey("QZPsdModelName"), "model-a");
    EXPECT_EQ(ppd.ppdValueForKey("QZPsdDirectory"), "/usr/share/quorvane-driver/psd");
    // The first in the file ("zeta"), not the first by option keyword ("alpha").
    EXPECT_EQ(ppd.ppdValueForKey("QZPickOneExtItems"), "QZColorProfile");
    // An absent keyword gives no value at all, which stays distinct from an attribute with empty
    // text.
    EXPECT_EQ(ppd.ppdValueForKey("QZNotThere"), std::nullopt);
    EXPECT_EQ(ppd.className(), "PPD");
    // The wrapper keeps the handle it was given and doesn't open the file anew.
    EXPECT_EQ(PPD::ppdWithPPDStruct(sizes.file)->ppdFile(), sizes.file);
}

TEST_F(PPDTest, PaperSizesAreImageableAreasInSinglePrecisionMilliPoints) {
    const auto found = PPD(sizes.file).paperSizes();
    // Has to stop the test on a mismatch, because the loop below runs over the found sizes and
    // indexes the three expected ones with the same counter.
    ASSERT_EQ(found.size(), 3u);
    struct Expected {
        const char* name;
        const char* localizedName;
        long long width;
        long long height;
    };
    // These are smaller than the sheets: a Letter sheet is 612 x 792 points, while its imageable
    // area here is 576 x 756. The numbers are compared exactly, so 560399 must not be rounded to
    // 560400.
    const Expected expected[] = {
        {"A4", "A4 (210 x 297 mm)", 571000, 818000},
        {"Odd", "Odd Size", 560399, 818880},
        {"Letter", "US Letter", 576000, 756000},
    };
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->name(), expected[i].name);
        EXPECT_EQ(found[i]->localizedName(), expected[i].localizedName);
        EXPECT_EQ(found[i]->width(), expected[i].width) << expected[i].name;
        EXPECT_EQ(found[i]->height(), expected[i].height) << expected[i].name;
    }
}

TEST_F(PPDTest, InstallableOptionsComeFromTheTopLevelGroupInAnyCase) {
    EXPECT_EQ(PPD(sizes.file).installableOptions(),
              (std::vector<std::string>{"Finisher", "Inserter"}));
    ASSERT_NE(qz::installableOptionsGroup(sizes.file), nullptr);
    // The lookup ignores case but returns the group as the file spells it, here in lower case.
    EXPECT_STREQ(qz::installableOptionsGroup(sizes.file)->name, "installableoptions");

    // Without the group the option list is empty and the group pointer is null. A null PPD handle
    // is accepted too and gives the same null.
    EXPECT_TRUE(PPD(plain.file).installableOptions().empty());
    EXPECT_EQ(qz::installableOptionsGroup(plain.file), nullptr);
    EXPECT_EQ(qz::installableOptionsGroup(nullptr), nullptr);
}

TEST_F(PPDTest, WrappersOfOneHandleShareNothingAndNeverCloseIt) {
    {
        auto first = PPD::ppdWithPPDStruct(sizes.file);
        PPD second(sizes.file);
        // Points the second wrapper at another file. The first must keep its own handle, and the
        // missing model name shows that the second now reads the plain file.
        second.setPpdFile(plain.file);
        EXPECT_EQ(first->ppdFile(), sizes.file);
        EXPECT_EQ(second.ppdValueForKey("QZPsdModelName"), std::nullopt);
    }
    // The handle still works after the wrappers are gone.
    EXPECT_EQ(PPD(sizes.file).ppdValueForKey("QZPsdModelName"), "model-a");
}

TEST_F(PPDTest, SizeLookupByName) {
    PPD ppd(sizes.file);
    auto odd = PreDefinedSize::sizeWithName("Odd", ppd);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->width(), 560399);
    // "glt" is known only to the driver's own catalog, and lookup by name searches just the PPD's
    // sizes.
    EXPECT_EQ(PreDefinedSize::sizeWithName("glt", ppd), nullptr);
    // Names are matched with their case: the PPD has "A4", not "a4".
    EXPECT_EQ(PreDefinedSize::sizeWithName("a4", ppd), nullptr);
    EXPECT_EQ(PreDefinedSize::allSizeWithPPD(ppd).size(), 3u);
}

TEST_F(PPDTest, SizeLookupByDimensionsWithinOnePoint) {
    PPD withSizes(sizes.file);
    PPD nearGlt(plain.file);
    struct Case {
        const PPD* ppd;
        long long width;
        long long height;
        const char* expected; // nullptr: no match
    };
    // Width and height must each lie within 1000 of the size, the limit included. A5 and
    // doublepostcard share the width 420000 and are told apart by height alone, 595000 against
    // 566000.
    const Case cases[] = {
        {&withSizes, 571000, 818000, "A4"},
        {&withSizes, 572000, 817000, "A4"},     // both differences exactly 1000
        {&withSizes, 572001, 818000, nullptr},  // 1001 too far
        {&withSizes, 818000, 571000, nullptr},  // rotated does not match
        {&withSizes, 576500, 755000, "Letter"}, // the PPD's Letter area equals glt: PPD first
        {&nearGlt, 576000, 756000, "NearGlt"},  // PPD size and glt both within: PPD wins
        {&nearGlt, 595000, 964000, "lineslider2"},
        {&nearGlt, 516000, 595000, "bd"},
        {&nearGlt, 482999, 594000, "lineslider1"},
        {&nearGlt, 420000, 566000, "doublepostcard"},
        {&nearGlt, 420000, 595000, "A5"},
        {&nearGlt, 100000, 100000, nullptr},
    };
    for (const Case& c : cases) {
        // A null bundle is enough here because only the names are compared, not the display names.
        auto found = PreDefinedSize::sizeWithWidth(c.width, c.height, *c.ppd, nullptr);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << c.width << "x" << c.height;
        } else {
            ASSERT_TRUE(found) << c.width << "x" << c.height;
            EXPECT_EQ(found->name(), c.expected);
        }
    }
}

TEST(PreDefinedSizeTest, CatalogOnlySizesAndTheGltTolerance) {
    const auto catalog = PreDefinedSize::paperSizesForCatalogOnly(nullptr);
    ASSERT_EQ(catalog.size(), 5u);
    const char* names[] = {"glt", "lineslider2", "bd", "lineslider1", "doublepostcard"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(catalog[i]->name(), names[i]);
        // Without a bundle the display name falls back to the string key, the prefix followed by
        // the size's name.
        EXPECT_EQ(catalog[i]->localizedName(), std::string("pmc_papersize_") + names[i]);
    }
    EXPECT_EQ(catalog[0]->width(), 576000);
    EXPECT_EQ(catalog[0]->height(), 756000);

    // This PPD has no size of its own near glt, so the catalog entry gets to answer.
    OpenPPD none(fixturePPDPath("keystore-base.ppd"));
    ASSERT_NE(none.file, nullptr);
    PPD ppd(none.file);
    // The width is 500 off and the height exactly 1000 off, so glt still matches. The height
    // 757001 further down is 1001 off and finds nothing.
    auto glt = PreDefinedSize::sizeWithWidth(576500, 755000, ppd, nullptr);
    ASSERT_TRUE(glt);
    EXPECT_EQ(glt->name(), "glt");
    EXPECT_EQ(PreDefinedSize::sizeWithWidth(576000, 757001, ppd, nullptr), nullptr);
    EXPECT_EQ(PreDefinedSize::acceptableRangeMilliPoint(), 1000);
    EXPECT_EQ(glt->description(), "<QZ52M7K4_CLS_PreDefinedSize name=glt "
                                  "localizedName=pmc_papersize_glt width=576000 height=756000>");
}

TEST(PreDefinedSizeTest, CatalogOnlySizesAreShownWithTheDriversStrings) {
    // Fixes the language for the whole test; the override has to be alive while the display names
    // are looked up.
    platform::ScopedLocaleOverride english(platform::Locale{"en_US", false, ".", ","});
    const platform::Bundle bundle(std::string(QZ_SOURCE_DIR) + "/resources");
    const std::pair<const char*, const char*> expected[] = {
        {"glt", "GLT (8 x 10.5 in)"},
        {"lineslider2", "Line Slider 2 (210 x 340 mm)"},
        {"bd", "BD (182 x 210 mm)"},
        {"lineslider1", "Line Slider 1 (170 x 210 mm)"},
        {"doublepostcard", "Double Postcard (148 x 200 mm)"},
    };
    const auto catalog = PreDefinedSize::paperSizesForCatalogOnly(&bundle);
    ASSERT_EQ(catalog.size(), 5u);
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        EXPECT_EQ(catalog[i]->name(), expected[i].first);
        EXPECT_EQ(catalog[i]->localizedName(), expected[i].second);
    }

    // A size found by its dimensions carries the same display name; PPD sizes keep their own.
    OpenPPD none(fixturePPDPath("keystore-base.ppd"));
    ASSERT_NE(none.file, nullptr);
    const auto bd = PreDefinedSize::sizeWithWidth(516400, 594100, PPD(none.file), &bundle);
    ASSERT_TRUE(bd);
    EXPECT_EQ(bd->localizedName(), "BD (182 x 210 mm)");
    OpenPPD sizes(fixturePPDPath("sizes-and-options.ppd"));
    // 576000 x 756000 are also the exact dimensions of glt. The PPD's Letter is taken first and
    // keeps the PPD's text, although a bundle is given.
    const auto letter = PreDefinedSize::sizeWithWidth(576000, 756000, PPD(sizes.file), &bundle);
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->localizedName(), "US Letter");
}

// Sets just the identifier and the two separators; what else the locale holds keeps its default.
platform::Locale localeWith(const char* decimal, const char* grouping) {
    platform::Locale locale;
    locale.identifier = "test";
    locale.decimalSeparator = decimal;
    locale.groupingSeparator = grouping;
    return locale;
}

TEST(DecimalSeparatorTest, FormattingWithFixedFractionDigits) {
    platform::ScopedLocaleOverride english(localeWith(".", ","));
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(2.5, 2), "2.50");
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(3, 0), "3");
    // 0.25 is exact in binary, so this is a true tie: it goes to the even digit 2, where rounding
    // half up would give 0.3.
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(0.25, 1), "0.2");          // half to even
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(12345.678, 1), "12345.7"); // no grouping
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(-0.5, 3), "-0.500");
    // The inner override takes effect while the first is still in scope. They are undone in
    // reverse order at the end of the test.
    platform::ScopedLocaleOverride german(localeWith(",", "."));
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(2.5, 2), "2,50");
    EXPECT_EQ(qz::QV_stringValueForDoubleValue(1234.5, 1), "1234,5");
}

TEST(DecimalSeparatorTest, SwappingTheSeparatorBothWays) {
    platform::ScopedLocaleOverride german(localeWith(",", "."));
    EXPECT_EQ(qz::QV_replacePeriodWithDecimalSeparator("12.5"), "12,5");
    EXPECT_EQ(qz::QV_replaceDecimalSeparatorWithPeriod("12,5"), "12.5");
    // Every period is replaced, not just the first, and the text isn't checked for being a number.
    EXPECT_EQ(qz::QV_replacePeriodWithDecimalSeparator("1.2.3"), "1,2,3");
    // This separator takes two bytes in UTF-8, so the swap has to work on whole strings and not on
    // single characters.
    platform::ScopedLocaleOverride wide(localeWith("\xd9\xab", ",")); // Arabic decimal sign
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the 5 would become part of the second escape.
    EXPECT_EQ(qz::QV_replacePeriodWithDecimalSeparator("0.5"), "0\xd9\xab"
                                                               "5");
    EXPECT_EQ(qz::QV_replaceDecimalSeparatorWithPeriod("0\xd9\xab"
                                                       "5"),
              "0.5");
}

TEST(DecimalSeparatorTest, ParsingInTheUserLocale) {
    struct Case {
        const char* decimal;
        const char* text;
        std::optional<double> expected;
    };
    // The whole text must be a number. A sign and a missing part on either side of the separator
    // are accepted; a sign alone, a leading space, an exponent or a second separator is refused.
    const Case cases[] = {
        {".", "12.5", 12.5},         {".", "-3", -3.0},
        {".", "+4.", 4.0},           {".", ".25", 0.25},
        {".", "12,5", std::nullopt}, {".", "", std::nullopt},
        {".", "-", std::nullopt},    {".", "1.2.3", std::nullopt},
        {".", " 1", std::nullopt},   {".", "1e3", std::nullopt},
        {",", "12,5", 12.5},         {",", "12.5", std::nullopt},
    };
    for (const Case& c : cases) {
        // The other sign becomes the grouping separator. "12,5" with a decimal point therefore
        // contains a valid grouping sign and is still refused, not read as 125.
        platform::ScopedLocaleOverride locale(
            localeWith(c.decimal, c.decimal[0] == '.' ? "," : "."));
        // Comparing doubles exactly works because 12.5, -3, 4 and 0.25 all have exact binary
        // values.
        EXPECT_EQ(qz::QV_numberValue(c.text), c.expected) << c.text << " with " << c.decimal;
    }
}

} // namespace
