// Tests of the key conversion between item names, PPD option keywords (map stored in the PPD)
// and print-settings keys, on PPD files rewritten with the keyword store's real status lines.
#include "model/ppd/ppd.h"
#include "model/ppd/psdkeyconversion.h"
#include "model/ppd/qvppdupdater.h"
#include "ppdfile_testsupport.h"
#include "qz/buildconstants.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using platform::PropertyList;
using qz::PSDKeyConversion;
using qztest::OpenPPD;
using qztest::ScratchPPD;

// Stores the map by way of the updater's status lines, so the tests read it in the form the
// updater writes. A failing ASSERT leaves this helper only; the calling test carries on and then
// fails on its own checks.
void storeMap(ScratchPPD& scratch, const PropertyList& map) {
    std::ostringstream status;
    ASSERT_TRUE(qz::QVPPDUpdater(status).updatePPDWithNameAndValue("QZPsdPpdConversionMap", map));
    scratch.applyStatusLines(status.str());
}

TEST(KeyConversion, MapFromThePPDBothWays) {
    ScratchPPD scratch("keystore-base.ppd");
    storeMap(scratch, PropertyList(PropertyList::Dictionary{
                          {"a", PropertyList("X")},
                          {"b", PropertyList("Y")},
                          {"standardpages_inputtray", PropertyList("InputSlot")},
                      }));
    // Opened after the status lines were applied, so that the parsed PPD contains the stored map.
    OpenPPD opened(scratch.path());
    ASSERT_NE(opened.file, nullptr);
    auto converter = PSDKeyConversion::converterWithPPDFile(opened.file);
    EXPECT_EQ(converter->ppdKeyForPsdKey("a"), "X");
    EXPECT_EQ(converter->ppdKeyForPsdKey("standardpages_inputtray"), "InputSlot");
    // "X" is an option keyword, not an item name. The two directions use separate dictionaries and
    // a key of one is not found in the other.
    EXPECT_EQ(converter->ppdKeyForPsdKey("X"), std::nullopt);
    EXPECT_EQ(converter->psdKeyForPpdKey("X"), "a");
    EXPECT_EQ(converter->psdKeyForPpdKey("Y"), "b");
    EXPECT_EQ(converter->psdKeyForPpdKey("a"), std::nullopt);
    EXPECT_EQ(converter->psdToPpdDict().size(), 3u);
    EXPECT_EQ(converter->ppdToPsdDict().size(), 3u);
    EXPECT_EQ(converter->className(), "QZ52M7K4_CLS_PSDKeyConversion");
}

// A map that is absent or of the wrong type behaves like an empty one, and single entries of the
// wrong type are dropped without losing the others.
TEST(KeyConversion, AbsentOrMisshapenMapGivesNoPPDOptions) {
    struct Case {
        const char* name;
        std::optional<PropertyList> stored; // nullopt: key absent
        // Entries that survive the filter. In "mixed values" the pair a and X stays, while the
        // number and the dictionary go, which leaves 1.
        std::size_t expectedEntries;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 0},
        {"array", PropertyList(PropertyList::Array{PropertyList("a")}), 0},
        {"mixed values",
         PropertyList(PropertyList::Dictionary{{"a", PropertyList("X")},
                                               {"n", PropertyList(5)},
                                               {"d", PropertyList(PropertyList::Dictionary{})}}),
         1},
    };
    for (const Case& c : cases) {
        ScratchPPD scratch("keystore-base.ppd");
        if (c.stored) {
            storeMap(scratch, *c.stored);
        }
        OpenPPD opened(scratch.path());
        ASSERT_NE(opened.file, nullptr);
        PSDKeyConversion converter(qz::PPD::ppdWithPPDStruct(opened.file));
        EXPECT_EQ(converter.psdToPpdDict().size(), c.expectedEntries) << c.name;
        // In the mixed case "n" is stored with a number, so its lookup must answer like that of a
        // key never stored.
        EXPECT_EQ(converter.ppdKeyForPsdKey("n"), std::nullopt) << c.name;
        EXPECT_EQ(converter.psdKeyForPpdKey("X").has_value(), c.expectedEntries == 1) << c.name;
    }

    // The empty second chunk properly ends the chain, so joining succeeds and the failure comes
    // from the content of the first chunk.
    ScratchPPD broken("keystore-base.ppd");
    broken.setKeyword("QZPsdPpdConversionMap.0", "bm90IHpsaWI=");
    broken.setKeyword("QZPsdPpdConversionMap.1", "");
    OpenPPD opened(broken.path());
    // Keeps the expected error output out of the test run; its text is not compared.
    testing::internal::CaptureStderr();
    PSDKeyConversion converter(opened.file);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(converter.psdToPpdDict().empty());
    EXPECT_TRUE(converter.ppdToPsdDict().empty());
}

TEST(KeyConversion, PrintSettingsKeysAndPrivateKeywords) {
    OpenPPD opened(qztest::fixturePPDPath("keystore-base.ppd"));
    ASSERT_NE(opened.file, nullptr);
    PSDKeyConversion converter(opened.file);
    const std::string prefix = qz::PrintSettingsKeyPrefix;
    ASSERT_FALSE(prefix.empty());
    EXPECT_EQ(prefix.back(), '.');
    EXPECT_EQ(converter.pmprintsettingsKeyForPsdKey("orientation"), prefix + "orientation");
    EXPECT_EQ(converter.psdKeyForPmprintsettingsKey(prefix + "orientation"), "orientation");
    EXPECT_TRUE(converter.isPmprintsettingsKey(prefix + "orientation"));
    EXPECT_FALSE(converter.isPmprintsettingsKey("orientation"));
    // The prefix without its final dot is not enough to count as a print-settings key.
    EXPECT_FALSE(converter.isPmprintsettingsKey(prefix.substr(0, prefix.size() - 1)));
    // A key without the prefix gives an empty string here, unlike the option lookups, which answer
    // nullopt.
    EXPECT_EQ(converter.psdKeyForPmprintsettingsKey("short"), "");

    // The test for private keywords looks at the start of the name and at letter case: QZ inside
    // the name or in lower case does not count.
    EXPECT_TRUE(converter.isPPDKey("QZMedia"));
    EXPECT_FALSE(converter.isPPDKey("PageSize"));
    EXPECT_FALSE(converter.isPPDKey("AQZMedia"));
    EXPECT_FALSE(converter.isPPDKey("qzMedia"));
}

TEST(KeyConversion, ReversedDictSwapsKeysAndValues) {
    const PSDKeyConversion::KeyMap map{{"a", "X"}, {"b", "Y"}};
    EXPECT_EQ(PSDKeyConversion::QV_reversedDict(map),
              (PSDKeyConversion::KeyMap{{"X", "a"}, {"Y", "b"}}));
    // Two names with the same value collapse into one entry when reversed. Which name wins is left
    // open, so callers must not rely on either.
    const auto twice = PSDKeyConversion::QV_reversedDict({{"a", "X"}, {"b", "X"}});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_TRUE(twice.at("X") == "a" || twice.at("X") == "b");
}

} // namespace
