// Tests of the measurement-unit converter on a real settings database: the conversions and
// their rounding, mirroring only the selected unit's item without broadcasting, limits clamped
// to the range items, the converters registered from a bundle list, and weak observation.
#include "context_testsupport.h"
#include "model/database/capsdb.h"
#include "model/units/unitconverter.h"
#include "platform/foundation/locale.h"

#include <gtest/gtest.h>

namespace {

using qz::MeasurementUnitConverter;
using qz::PSDItemList;

// Records every list of changed item names the database delivers.
class Recorder : public platform::Object {
public:
    std::string className() const override { return "Recorder"; }
    // Stores names instead of items, and one list per call, so lists.size() counts notifications
    // and each entry shows what was delivered together.
    void changed(const PSDItemList& items) {
        std::vector<std::string> names;
        for (const auto& item : items) {
            names.push_back(item->name());
        }
        lists.push_back(names);
    }
    std::vector<std::vector<std::string>> lists;
};

class UnitConverterTest : public qztest::ContextTest {
protected:
    // The range items must exist before the converter is made, since converterWithFormat gives
    // null unless all three names lead to range items.
    void SetUp() override {
        ContextTest::SetUp();
        db_ = std::make_shared<qz::CapsDB>();
        // A width: millimetres whole (exponent 0), inches in hundredths, points in tenths.
        db_->addItem(qztest::range("cell_width_mm", 210, 10, 500, 0));
        // The numbers are value, minimum, maximum and exponent: 827 with exponent 2 means 8.27 in.
        // The three starting values describe the same width, 210 mm being 8.268 in and 595.3 pt.
        db_->addItem(qztest::range("cell_width_inch", 827, 40, 1969, 2));
        db_->addItem(qztest::range("cell_width_point", 5953, 283, 14173, 1));
        db_->addItem(qztest::pickOne("cell_unit", {"mm", "inch", "point"}));
        converter_ =
            MeasurementUnitConverter::converterWithFormat("cell_width_@unit@", "cell_unit", db_);
        // A fatal failure here ends the set-up before the null converter is used, and Google Test
        // then skips the test body.
        ASSERT_NE(converter_, nullptr);
        converter_->startObserving();
    }

    // The assertion returns only from this helper; the calling test goes on after a failure.
    void setUnit(const char* unit) { ASSERT_TRUE(db_->setValue(value(unit), "cell_unit")); }
    static qz::ValuePtr value(const std::string& text) { return qz::Value::valueWithString(text); }
    // The stored text is a whole number scaled by the item's exponent, such as "1169", while
    // shown() gives the readable form, such as "11.69".
    std::string text(const char* name) const { return qztest::valueText(*db_, name); }
    std::string shown(const char* name) const { return qztest::displayText(*db_, name); }

    std::shared_ptr<qz::CapsDB> db_;
    // The fixture keeps the converter alive. Observation is weak, so resetting this pointer ends
    // the mirroring.
    std::shared_ptr<MeasurementUnitConverter> converter_;
};

TEST_F(UnitConverterTest, NamesComeFromTheFormat) {
    EXPECT_EQ(converter_->itemName_mm(), "cell_width_mm");
    EXPECT_EQ(converter_->itemName_in(), "cell_width_inch");
    EXPECT_EQ(converter_->itemName_pt(), "cell_width_point");
    EXPECT_EQ(converter_->itemName_unit(), "cell_unit");
    // Each occurrence of the placeholder is replaced, and a format without one is returned as it
    // is.
    EXPECT_EQ(MeasurementUnitConverter::itemNameWithFormat("@unit@_a_@unit@", "mm"), "mm_a_mm");
    EXPECT_EQ(MeasurementUnitConverter::itemNameWithFormat("plain", "mm"), "plain");
    // The old values are already recorded before the first change, which gives that change
    // something to be compared with.
    EXPECT_EQ(converter_->oldValueDict().count(), 3u);
}

TEST_F(UnitConverterTest, MillimetreChangeIsMirroredIntoInchesAndPoints) {
    setUnit("mm");
    // 297 mm is 11.693 in, 1169.3 hundredths, stored as 1169. It is also 841.89 pt, 8418.9 tenths,
    // stored as 8419.
    ASSERT_TRUE(db_->setValue(value("297"), "cell_width_mm"));
    EXPECT_EQ(text("cell_width_inch"), "1169");
    EXPECT_EQ(shown("cell_width_inch"), "11.69");
    EXPECT_EQ(text("cell_width_point"), "8419");
    EXPECT_EQ(shown("cell_width_point"), "841.9");
    // The mirror also moves the recorded value on to 297, so the next notification is compared
    // with the new width.
    EXPECT_EQ(converter_->oldValueDict().objectForKey("cell_width_mm")->stringValue(), "297");
}

TEST_F(UnitConverterTest, DisplayTextsUseTheLocalesDecimalSeparator) {
    // The override is bound to this object's lifetime and so covers the rest of the test.
    platform::ScopedLocaleOverride german(qztest::metricCommaLocale());
    setUnit("mm");
    ASSERT_TRUE(db_->setValue(value("297"), "cell_width_mm"));
    EXPECT_EQ(shown("cell_width_inch"), "11,69");
    // The stored text has no separator and must not depend on the locale.
    EXPECT_EQ(text("cell_width_inch"), "1169");
}

// The number fields are stored texts, each in its own item's exponent. The last three are the
// expected state of the width items after newValue is set on item while unit is selected.
struct MirrorCase {
    const char* unit;
    const char* item;
    const char* newValue;
    const char* mm;
    const char* inch;
    const char* point;
};

class UnitConverterMirrorTest : public UnitConverterTest,
                                public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(UnitConverterMirrorTest, OtherTwoItemsFollowTheSelectedUnit) {
    const MirrorCase& c = GetParam();
    // Selecting a unit must not mirror anything by itself. In the case that selects inches and
    // changes the mm item, points stay at 5953; a mirror from 8.27 in would have made them 5954.
    setUnit(c.unit);
    ASSERT_TRUE(db_->setValue(value(c.newValue), c.item));
    EXPECT_EQ(text("cell_width_mm"), c.mm);
    EXPECT_EQ(text("cell_width_inch"), c.inch);
    EXPECT_EQ(text("cell_width_point"), c.point);
}

// Both targets are computed from the changed item, not from each other's rounded result: 8.50 in
// gives 612.0 pt, stored as 6120, whereas going through the rounded 216 mm would give 6123. Where
// nothing is mirrored, the expected numbers are the starting values 210, 827 and 5953.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitConverterMirrorTest,
    ::testing::Values(
        // mm x 0.03937007874015748 (x100) and x 2.8346456692913384 (x10)
        MirrorCase{"mm", "cell_width_mm", "100", "100", "394", "2835"},
        MirrorCase{"mm", "cell_width_mm", "216", "216", "850", "6123"},
        // inch x 25.4 and x 72: 8.50 in = 215.9 mm -> 216, 612.0 pt
        MirrorCase{"inch", "cell_width_inch", "850", "216", "850", "6120"},
        MirrorCase{"inch", "cell_width_inch", "1000", "254", "1000", "7200"},
        // point x 0.35277777777777775 and x 0.013888888888888888: 612.0 pt -> 215.9 -> 216 mm
        MirrorCase{"point", "cell_width_point", "6120", "216", "850", "6120"},
        // 283.5 pt = 100.01 mm -> 100, 3.9375 in -> 393.75 hundredths -> 394
        MirrorCase{"point", "cell_width_point", "2835", "100", "394", "2835"},
        // Exact halves go away from zero, not to the even neighbour: 7.50 in = 190.5 mm -> 191,
        // 45.0 pt = 0.625 in -> 62.5 hundredths -> 63 (and 15.875 mm -> 16).
        MirrorCase{"inch", "cell_width_inch", "750", "191", "750", "5400"},
        MirrorCase{"point", "cell_width_point", "450", "16", "63", "450"},
        // The changed item is not the selected unit's: nothing is mirrored.
        MirrorCase{"inch", "cell_width_mm", "297", "297", "827", "5953"},
        MirrorCase{"point", "cell_width_inch", "1000", "210", "1000", "5953"},
        MirrorCase{"mm", "cell_width_point", "7000", "210", "827", "7000"}));

TEST_F(UnitConverterTest, ValuesBeyondTheDestinationsLimitsAreClampedToThem) {
    setUnit("mm");
    // 500 mm = 19.685 in -> 1969 (the maximum), 1417.3 pt -> 14173 (the maximum).
    ASSERT_TRUE(db_->setValue(value("500"), "cell_width_mm"));
    EXPECT_EQ(text("cell_width_inch"), "1969");
    // The replacement lowers the maximum to 1000.0 pt, so that the limit, and no longer the
    // conversion, decides the result.
    db_->updateItem(qztest::range("cell_width_point", 5953, 283, 10000, 1));
    // The point item has just been replaced by one built with another value, so the recorded
    // values are taken afresh before the next change.
    converter_->QV_reserveOldValues();
    // The width has to differ from the 500 already set, because an unchanged value is not
    // mirrored.
    ASSERT_TRUE(db_->setValue(value("499"), "cell_width_mm"));
    EXPECT_EQ(text("cell_width_point"), "10000") << "1414.5 pt is beyond 1000.0 pt";
    // 10 mm is 0.394 in, which rounds to 39 and is raised to 40. In points it is 28.35, which
    // rounds to 283 and just meets the minimum without being raised.
    ASSERT_TRUE(db_->setValue(value("10"), "cell_width_mm"));
    EXPECT_EQ(text("cell_width_inch"), "40") << "0.39 in is below 0.40 in";
    EXPECT_EQ(text("cell_width_point"), "283");
}

TEST_F(UnitConverterTest, MirroredValuesAreNotBroadcast) {
    auto recorder = std::make_shared<Recorder>();
    db_->addItemObserver(recorder, &Recorder::changed);
    setUnit("mm");
    // Drops whatever selecting the unit delivered, so that the count below covers only the width
    // change.
    recorder->lists.clear();
    ASSERT_TRUE(db_->setValue(value("297"), "cell_width_mm"));
    ASSERT_EQ(recorder->lists.size(), 1u);
    // Observers hear of the source item alone. Code that shows the other two units has to read
    // them again when this item changes.
    EXPECT_EQ(recorder->lists[0], std::vector<std::string>{"cell_width_mm"});
    // Proves that the mirror did happen; without this check a converter doing nothing would pass
    // as well.
    EXPECT_EQ(text("cell_width_inch"), "1169");
}

TEST_F(UnitConverterTest, OnlyTheFirstQualifyingItemOfANotificationIsMirrored) {
    setUnit("mm");
    // The inch item changed and the mm item changed in one list: only the mm item counts.
    auto inch = db_->item("cell_width_inch");
    // Changes to an item fetched from the database stay outside it, as the final check shows: the
    // stored mm width is still 210.
    inch->setValue(value("1000"));
    auto mm = db_->item("cell_width_mm");
    mm->setValue(value("100"));
    // Calling the handler directly puts both changes into one list, with the inch item first. It
    // is passed over because mm is selected, so its 10.00 in is not used and 100 mm gives 394
    // hundredths.
    converter_->QV_onPSDItemValueChanged({inch, mm});
    EXPECT_EQ(text("cell_width_inch"), "394");
    EXPECT_EQ(text("cell_width_point"), "2835");
    EXPECT_EQ(text("cell_width_mm"), "210") << "the source item itself is not set";
}

TEST_F(UnitConverterTest, UnchangedItemsAndForeignItemsAreNotChanges) {
    // Both items still hold their starting values, so neither counts as changed.
    EXPECT_FALSE(converter_->QV_isValueChangedForItem(db_->item("cell_width_mm")));
    EXPECT_FALSE(converter_->QV_isValueChangedForItem(db_->item("cell_unit")));
    auto mm = db_->item("cell_width_mm");
    mm->setValue(value("211"));
    // The item differs from the recorded 210. The comparison only looks at the record and does not
    // update it.
    EXPECT_TRUE(converter_->QV_isValueChangedForItem(mm));
    // With inches selected, a changed mm item does not qualify, so the handler neither mirrors it
    // nor records its 211.
    setUnit("inch");
    converter_->QV_onPSDItemValueChanged({mm});
    EXPECT_EQ(converter_->oldValueDict().objectForKey("cell_width_mm")->stringValue(), "210")
        << "recorded values are refreshed only after a mirror";
}

TEST_F(UnitConverterTest, IntegerTextsDropTrailingZeros) {
    const struct {
        long long value;
        long long exponent;
        const char* text;
    } cases[] = {{1169, 2, "11.69"}, {1100, 2, "11"},  {1110, 2, "11.1"}, {8419, 1, "841.9"},
                 {2100, 0, "2100"},  {-55, 1, "-5.5"}, {5, 3, "0.005"},   {7, -1, "70"}};
    for (const auto& c : cases) {
        // Only zeros after the decimal separator are dropped, along with the separator if nothing
        // follows it: 1100 with exponent 2 is "11", but 2100 with exponent 0 stays "2100". Small
        // values are padded, 5 with exponent 3 giving "0.005", and a negative exponent appends
        // zeros.
        EXPECT_EQ(MeasurementUnitConverter::stringValueForIntValue(c.value, c.exponent), c.text)
            << c.value << "e-" << c.exponent;
    }
}

TEST_F(UnitConverterTest, ValueWithItemNeedsTwoRangeItems) {
    const auto mm = db_->item("cell_width_mm");
    const auto inch = db_->item("cell_width_inch");
    // The arguments are source, destination and factor. The source's exponent scales the number
    // down, the destination's scales the product up, and the selected unit plays no part.
    const auto made = MeasurementUnitConverter::valueWithItem(mm, inch, qz::kMmToInch);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->stringValue(), "827"); // 210 mm = 8.2677 in
    // A choice item as source or a null destination gives null, so callers must check the result
    // before using it.
    EXPECT_EQ(MeasurementUnitConverter::valueWithItem(db_->item("cell_unit"), inch, 1.0), nullptr);
    EXPECT_EQ(MeasurementUnitConverter::valueWithItem(mm, nullptr, 1.0), nullptr);
}

TEST_F(UnitConverterTest, ValueWithItemRoundsExactHalvesAwayFromZero) {
    // Points in tenths to inches in hundredths: 45.0 pt = 62.5, 30.6 pt = 42.5 hundredths.
    const auto inch = qztest::range("offset_inch", 0, -10000, 10000, 2);
    const struct {
        long long points;
        const char* stored;
        const char* shown;
    } cases[] = {{450, "63", "0.63"},    {-450, "-63", "-0.63"}, {306, "43", "0.43"},
                 {-306, "-43", "-0.43"}, {449, "62", "0.62"},    {0, "0", "0"}};
    // -30.6 pt is -0.425 in, or -42.5 hundredths, and must become -43; rounding to the even
    // neighbour would give -42. The factor 1/72 has no exact binary form, so a product may land
    // just beside the half and still has to count as one. 44.9 pt is 62.36 hundredths and goes
    // down to 62.
    for (const auto& c : cases) {
        const auto point = qztest::range("offset_point", c.points, -10000, 10000, 1);
        const auto made = MeasurementUnitConverter::valueWithItem(point, inch, qz::kPointToInch);
        ASSERT_NE(made, nullptr) << c.points;
        EXPECT_EQ(made->stringValue(), c.stored) << c.points;
        EXPECT_EQ(made->localizedValue(), c.shown) << c.points;
    }
}

TEST_F(UnitConverterTest, FormatsWithoutThreeRangeItemsGiveNoConverter) {
    // No item matches any of the names built from this format.
    EXPECT_EQ(MeasurementUnitConverter::converterWithFormat("missing_@unit@", "cell_unit", db_),
              nullptr);
    // Two of the three items are ranges and the third is a choice; a single item of the wrong kind
    // is enough to refuse the converter.
    db_->addItem(qztest::range("half_mm", 1, 0, 9, 0));
    db_->addItem(qztest::range("half_inch", 1, 0, 9, 0));
    db_->addItem(qztest::pickOne("half_point", {"1"}));
    EXPECT_EQ(MeasurementUnitConverter::converterWithFormat("half_@unit@", "cell_unit", db_),
              nullptr);
    EXPECT_EQ(
        MeasurementUnitConverter::converterWithFormat("cell_width_@unit@", "cell_unit", nullptr),
        nullptr);
    // The log names the offending item, which makes a wrong format in a settings list traceable.
    EXPECT_NE(log_.text().find("half_point is not a range item"), std::string::npos);
}

TEST_F(UnitConverterTest, ConvertersComeFromTheBundleList) {
    db_->addItem(qztest::range("cell_length_mm", 297, 10, 500, 0));
    db_->addItem(qztest::range("cell_length_inch", 1169, 40, 1969, 2));
    db_->addItem(qztest::range("cell_length_point", 8419, 283, 14173, 1));
    // The offset items use other exponents than the widths, 1 for mm and 0 for points, so the
    // converter has to take the scale from each item.
    db_->addItem(qztest::range("offset_mm", 0, -1000, 1000, 1));
    db_->addItem(qztest::range("offset_inch", 0, -400, 400, 2));
    db_->addItem(qztest::range("offset_point", 0, -3000, 3000, 0));
    // The test never selects an offset unit, so the mirror below relies on the first choice, inch,
    // being the selected one.
    db_->addItem(qztest::pickOne("offset_unit", {"inch", "mm", "point"}));
    const auto bundle = testBundle();

    // The result has to be kept: the converters observe weakly and would stop mirroring once this
    // vector is gone.
    auto converters = MeasurementUnitConverter::registerConvertersWithPlistName(
        "measurement_unit_prefixes", db_, bundle.get());
    ASSERT_EQ(converters.size(), 3u) << "missing items, a non-array entry and a non-text format "
                                        "are skipped";
    // The converters come back in a fixed order, and one skipped entry does not keep the others
    // from being made.
    EXPECT_EQ(converters[0]->itemName_mm(), "cell_width_mm");
    EXPECT_EQ(converters[1]->itemName_mm(), "cell_length_mm");
    EXPECT_EQ(converters[2]->itemName_mm(), "offset_mm");
    EXPECT_EQ(converters[2]->itemName_unit(), "offset_unit");
    EXPECT_NE(log_.text().find("margin_unit is not an array"), std::string::npos);

    // Already observing: a change of the offset in inches reaches millimetres and points.
    ASSERT_TRUE(db_->setValue(value("100"), "offset_inch"));
    EXPECT_EQ(text("offset_mm"), "254");   // 25.4 mm in tenths
    EXPECT_EQ(text("offset_point"), "72"); // whole points

    // An unknown list name and a null bundle both give an empty result.
    EXPECT_TRUE(
        MeasurementUnitConverter::registerConvertersWithPlistName("nosuchlist", db_, bundle.get())
            .empty());
    EXPECT_TRUE(MeasurementUnitConverter::registerConvertersWithPlistName(
                    "measurement_unit_prefixes", db_, nullptr)
                    .empty());
}

TEST_F(UnitConverterTest, ADroppedConverterStopsMirroring) {
    setUnit("mm");
    // Releases the fixture's reference, and the database's observation does not keep the converter
    // alive. The width can still be set, but inches stay at the starting 827.
    converter_.reset();
    ASSERT_TRUE(db_->setValue(value("297"), "cell_width_mm"));
    EXPECT_EQ(text("cell_width_inch"), "827");
}

} // namespace
