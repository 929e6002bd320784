// The media catalog's cell conversions: each attribute text of a catalog entry to the stored and
// display texts of its cell, with the English strings of the driver's bundle.
#include "dialog/specialpages/mctablecellfactory.h"
#include "tests/dialog/specialpages/mcfixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace qz {
namespace {

using F = MCTableCellFactory;
using mctest::texts;
// Feeds single attribute texts to the static functions of MCTableCellFactory and compares the
// stored and display texts of the resulting cells. One table covers the conversions, including
// empty, absent and unknown input; separate tests pin the metric decision, the precision of the
// length factor and the size of the lookup tables. The shared context must hold the strings bundle
// while cells are made and read, which the fixture ensures.
constexpr const char* kNone = "<none>";

class CellFactory : public ::testing::Test {
protected:
    // Set up anew for each test and reset afterwards, so display names such as "Bypass Tray" come
    // from the English strings.
    mctest::ScopedContext context_{nullptr, mctest::stringsBundle(), nullptr, nullptr};
};

// The cell is made by a function, not held ready, so that the conversion runs inside the loop,
// where a failure is reported with the name of its case.
struct CellCase {
    const char* what;
    std::function<TableItemCellPtr()> make;
    const char* stored;
    const char* display;
};

TEST_F(CellFactory, ConvertsEachAttributeTextToItsCell) {
    // Declared before the table because some of its lambdas capture this by reference.
    const std::optional<std::string> absent;
    // Unknown input has no common fallback. Trays, types, coatings, yes/no values and units keep
    // their own text, colours fall back to "color", and feed edges, duplex values and textures
    // give a cell with no text. Absent and empty can differ too: an empty unit becomes "mm", an
    // absent one has no text. The second argument of cellForTypeString refines "Stationery" ("2"
    // gives metallicpearl, "1" magnet) but leaves a user type such as "Board" alone.
    const CellCase cases[] = {
        {"plain text", [] { return F::cellForNoLocalizedString("Plain 80"); }, "Plain 80",
         "Plain 80"},
        {"absent plain text", [&] { return F::cellForNoLocalizedString(absent); }, "notset", ""},
        {"weight", [] { return F::cellForWeightString("80.5"); }, "80.5", "80.5"},
        {"absent weight", [&] { return F::cellForWeightString(absent); }, "notset", ""},
        {"metric length", [] { return F::cellForPointString("595.28", true); }, "595.28",
         "210.0 mm"},
        {"inch length", [] { return F::cellForPointString("595.28", false); }, "595.28", "8.27 in"},
        {"metric length 2", [] { return F::cellForPointString("841.89", true); }, "841.89",
         "297.0 mm"},
        {"inch length 2", [] { return F::cellForPointString("841.89", false); }, "841.89",
         "11.69 in"},
        {"empty length", [] { return F::cellForPointString("", true); }, "0", "0.0 mm"},
        {"absent length", [&] { return F::cellForPointString(absent, false); }, "0", "0.00 in"},
        {"trays keep their order, names are sorted",
         [] { return F::cellForTrayString("Tray-2,Tray-1"); }, "pmc_tray_tray2,pmc_tray_tray1",
         "Tray 1,Tray 2"},
        {"bypass tray", [] { return F::cellForTrayString("velocarta:Tray-A"); },
         "pmc_tray_bypasstray", "Bypass Tray"},
        {"empty tray parts are left out", [] { return F::cellForTrayString("Tray-3,,Tray-2"); },
         "pmc_tray_tray3,pmc_tray_tray2", "Tray 2,Tray 3"},
        {"unknown tray keeps its name", [] { return F::cellForTrayString("Tray-9"); }, "Tray-9",
         "Tray-9"},
        {"no tray", [] { return F::cellForTrayString(""); }, "", ""},
        {"feed edge", [] { return F::cellForOrientationValue("1"); }, "lef", kNone},
        {"unknown feed edge", [] { return F::cellForOrientationValue("7"); }, kNone, kNone},
        {"colour code", [] { return F::cellForColorString("4"); }, "blue", kNone},
        {"user colour", [] { return F::cellForColorString("velocarta:CustomMediaColor_Sunset"); },
         "Sunset", "Sunset"},
        {"colour prefix not at the start",
         [] { return F::cellForColorString("x velocarta:CustomMediaColor_Sunset"); }, "color",
         kNone},
        {"unknown colour", [] { return F::cellForColorString("999"); }, "color", kNone},
        {"metallic pearl stationery", [] { return F::cellForTypeString("Stationery", "2"); },
         "metallicpearl", kNone},
        {"magnetic stationery", [] { return F::cellForTypeString("Stationery", "1"); }, "magnet",
         kNone},
        {"plain stationery", [] { return F::cellForTypeString("Stationery", "0"); }, "plain",
         kNone},
        {"recycled", [] { return F::cellForTypeString("Recycled", ""); }, "recycled", kNone},
        {"user type", [] { return F::cellForTypeString("velocarta:CustomMediaType_Board", "1"); },
         "Board", "Board"},
        {"unknown type", [] { return F::cellForTypeString("Cardboard", ""); }, "Cardboard", kNone},
        {"coating", [] { return F::cellForCoatingString("3"); }, "glossy", kNone},
        {"unknown coating", [] { return F::cellForCoatingString("12"); }, "12", kNone},
        {"yes", [] { return F::cellForYesNoString("1"); }, "yes", kNone},
        {"unknown yes/no", [] { return F::cellForYesNoString("x"); }, "x", kNone},
        {"unit", [] { return F::cellForMmInchString("Points"); }, "point", kNone},
        {"empty unit", [] { return F::cellForMmInchString(""); }, "mm", kNone},
        {"unknown unit", [] { return F::cellForMmInchString("Feet"); }, "Feet", kNone},
        {"absent unit", [&] { return F::cellForMmInchString(absent); }, kNone, kNone},
        {"duplex", [] { return F::cellForCanDuplexString("2"); }, "yes", kNone},
        {"unknown duplex", [] { return F::cellForCanDuplexString("9"); }, kNone, kNone},
        {"texture", [] { return F::cellForTextureString("velocarta:Suede"); }, "suede", kNone},
        {"smooth texture", [] { return F::cellForTextureString("Smooth"); }, "none", kNone},
        {"unknown texture", [] { return F::cellForTextureString("Rough"); }, kNone, kNone},
        {"hole type", [] { return F::cellForHoleTypeString("-1"); }, "sgeneric", kNone},
        {"hole count", [] { return F::cellForHoleTypeString("3"); }, "3 holes", kNone},
        {"no holes given", [] { return F::cellForHoleTypeString(""); }, "notset", kNone},
        {"metric dimension",
         [] {
             // The combined cell stores the text it shows, unlike a single length, which stores
             // its points. All three flags must name the same unit system.
             return F::cellForDimensionWithWidthCell(F::cellForPointString("595.28", true),
                                                     F::cellForPointString("841.89", true), true);
         },
         "210.0 x 297.0 mm", "210.0 x 297.0 mm"},
        {"inch dimension",
         [] {
             // 612 / 72 is 8.50 and 792 / 72 is 11.00.
             return F::cellForDimensionWithWidthCell(F::cellForPointString("612", false),
                                                     F::cellForPointString("792", false), false);
         },
         "8.50 x 11.00 in", "8.50 x 11.00 in"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected texts are turned into strings so that contents are compared and not
        // pointers.
        EXPECT_EQ(texts(c.make()), std::make_pair(std::string(c.stored), std::string(c.display)));
    }
}

TEST_F(CellFactory, MillimetresAreTheOnlyMetricUnit) {
    EXPECT_TRUE(F::isMetricValue(""));
    EXPECT_TRUE(F::isMetricValue("Millimeters"));
    EXPECT_FALSE(F::isMetricValue("Points"));
    EXPECT_FALSE(F::isMetricValue("Inches"));
    // The function expects the catalog's own unit text. "mm" is what the unit cell stores after
    // conversion, and passing that here would make a metric medium count as inches.
    EXPECT_FALSE(F::isMetricValue("mm"));
    // An absent unit is not metric although an empty one is, so the two must not be merged before
    // this call.
    EXPECT_FALSE(F::isMetricValue(std::nullopt));
}

TEST_F(CellFactory, LengthsUseTheSinglePrecisionInchFactor) {
    // 72 points are one inch, so the result is the factor itself: 25.4 rounded to single
    // precision. A factor in double precision would fail here, and would also turn 18 points from
    // 6.3 mm into a value on the rounding edge.
    EXPECT_DOUBLE_EQ(F::QV_mmForPoint(72.0), 25.399999618530273);
    EXPECT_DOUBLE_EQ(F::QV_inchForPoint(36.0), 0.5);
    // About 3.5277e299 mm. Starting with "352" and not "3.5" shows fixed notation, so the text has
    // some 300 digits and needs room for them.
    EXPECT_EQ(F::QV_mmInchValueStrForPoint(1e300, true).substr(0, 3), "352");
}

TEST_F(CellFactory, LookupTablesHaveTheirRows) {
    // The counts have to be changed together with the tables whenever a row is added or removed.
    EXPECT_EQ(F::QV_dictTray().size(), 9u);
    EXPECT_EQ(F::QV_dictColor().size(), 11u);
    EXPECT_EQ(F::QV_dictType().size(), 14u);
    EXPECT_EQ(F::QV_dictCoating().size(), 10u);
    EXPECT_EQ(F::QV_dictTexture().size(), 30u);
    // Keys carry the prefix as it appears in the catalog; at() throws if the row is absent.
    EXPECT_EQ(F::QV_dictTexture().at("velocarta:TraditionalLaid"), "traditionallaid");
}

} // namespace
} // namespace qz
