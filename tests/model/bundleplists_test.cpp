// The shipped bundle property lists against the reference printer's settings database: every
// length the unit list names gets a working converter, and every permanent item exists.
#include "model/database/capsdb.h"
#include "model/ppd/permanentvaluesstore.h"
#include "model/items/rangeitem.h"
#include "model/units/unitconverter.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"
#include "qz/resourcepaths.h"

#include <cmath>
#include <cups/ppd.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {
namespace {

// Gives an empty property list when the text does not parse. Callers must therefore check
// dictionary() or array() for null before they go through the list, as both tests do.
platform::PropertyList readPlist(const std::string& name) {
    std::ifstream in(std::string(BundlePlistsDir) + "/" + name + ".plist");
    std::stringstream text;
    text << in.rdbuf();
    auto plist = platform::propertyListFromXML(text.str());
    return plist ? *plist : platform::PropertyList();
}

class BundlePlistsTest : public ::testing::Test {
protected:
    // A failed assertion ends SetUp early, but TearDown still runs, which is why it has to cope
    // with a null ppd.
    void SetUp() override {
        ppd = ppdOpenFile(ReferencePpdPath);
        ASSERT_NE(ppd, nullptr) << ReferencePpdPath;
        db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd, ReferenceModelId);
        ASSERT_TRUE(db);
    }
    void TearDown() override {
        // The database was built from ppd, so it is released before the file is closed.
        db.reset();
        if (ppd != nullptr) {
            ppdClose(ppd);
        }
    }

    ppd_file_t* ppd = nullptr;
    std::shared_ptr<CapsDB> db;
};

TEST_F(BundlePlistsTest, EveryListedLengthGetsAConverterThatKeepsItsUnitsInStep) {
    const auto list = readPlist("measurement_unit_prefixes");
    ASSERT_NE(list.dictionary(), nullptr);
    size_t formats = 0;
    // The list maps a unit item to an array of names, and one converter is expected per name. The
    // sum of the array sizes is therefore the number of converters that must be registered below.
    for (const auto& [unitItem, names] : *list.dictionary()) {
        ASSERT_TRUE(db->hasItem(unitItem)) << unitItem;
        ASSERT_NE(names.array(), nullptr) << unitItem;
        formats += names.array()->size();
    }
    platform::Bundle bundle(BundlePlistsDir);
    auto converters = MeasurementUnitConverter::registerConvertersWithPlistName(
        "measurement_unit_prefixes", db, &bundle);
    ASSERT_EQ(converters.size(), formats);

    // Every length follows a change of its millimetre item, within a rounding step of the
    // other units' exponents.
    for (const auto& converter : converters) {
        const std::string unit = converter->itemName_unit();
        // An item that already stands at mm is accepted even if setting it reports false.
        ASSERT_TRUE(db->setValue(Value::valueWithString("mm"), unit, true) ||
                    db->item(unit)->value()->stringValue() == "mm")
            << unit;
        auto mm = std::dynamic_pointer_cast<RangeItem>(db->item(converter->itemName_mm()));
        ASSERT_NE(mm, nullptr);
        // A value a third of the way up lies clear of both bounds, so clamping cannot hide a wrong
        // conversion. For a range of 1000 to 3302 it is 1000 + 2302 / 3 = 1767.
        const std::int64_t middle = mm->min() + (mm->max() - mm->min()) / 3;
        ASSERT_TRUE(db->setValue(Value::valueWithLong(middle), converter->itemName_mm(), true))
            << converter->itemName_mm();
        // Looked up again after the change, so that the comparison uses what the database holds
        // now and not the pointer taken before it.
        mm = std::dynamic_pointer_cast<RangeItem>(db->item(converter->itemName_mm()));
        auto inch = std::dynamic_pointer_cast<RangeItem>(db->item(converter->itemName_in()));
        auto point = std::dynamic_pointer_cast<RangeItem>(db->item(converter->itemName_pt()));
        ASSERT_NE(inch, nullptr);
        ASSERT_NE(point, nullptr);
        // The tolerance is one unit of the item's last decimal: with exponent 2 it is 0.01, so
        // 176.7 mm, which is 6.957 inch, may be held as 6.96.
        EXPECT_NEAR(inch->realValue(), mm->realValue() / 25.4,
                    std::pow(10.0, -static_cast<double>(inch->exponent())))
            << converter->itemName_in();
        EXPECT_NEAR(point->realValue(), mm->realValue() * 72 / 25.4,
                    std::pow(10.0, -static_cast<double>(point->exponent())))
            << converter->itemName_pt();
    }
}

TEST_F(BundlePlistsTest, EveryPermanentItemExists) {
    const auto list = readPlist("permanent_psditems");
    ASSERT_NE(list.array(), nullptr);
    // A loop over an empty list would pass without checking anything.
    ASSERT_FALSE(list.array()->empty());
    for (const auto& name : *list.array()) {
        ASSERT_NE(name.string(), nullptr);
        EXPECT_TRUE(db->hasItem(*name.string())) << *name.string();
    }
}

} // namespace
} // namespace qz
