// Archived settings values: the dictionary form round-trips through the XML property list and
// refuses shapes that are not a value's.
#include "model/items/value.h"

#include <gtest/gtest.h>

namespace {

using platform::PropertyList;

// Archives values to a property list, passes them through XML text and restores them, then
// compares both texts of the original and the restored value. The later tests fix the archive's
// two keys and hand over malformed archives, which valueWithArchive must answer with null.
TEST(ValueArchiving, RoundTripsThroughXmlWithBothTextsOrNone) {
    // Covers both texts, the string alone, a UTF-8 letter together with characters XML has to
    // escape, and a default value built without texts.
    const std::vector<qz::ValuePtr> values = {
        qz::Value::valueWithString("a4", "A4 (210 x 297 mm)"),
        qz::Value::valueWithString("off"),
        qz::Value::valueWithString("caf\xc3\xa9 <&> \"q\""),
        std::make_shared<qz::Value>(),
    };
    for (const auto& value : values) {
        auto xml = platform::propertyListToXML(value->archive());
        ASSERT_TRUE(xml.has_value());
        auto back = platform::propertyListFromXML(*xml);
        ASSERT_TRUE(back.has_value());
        auto restored = qz::Value::valueWithArchive(*back);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->stringValue(), value->stringValue());
        EXPECT_EQ(restored->localizedValue(), value->localizedValue());
    }
}

TEST(ValueArchiving, UsesTheStringAndLocalizedStringKeys) {
    auto dict = qz::Value::valueWithString("on", "On")->archive();
    ASSERT_NE(dict.dictionary(), nullptr);
    EXPECT_EQ(*dict.dictionary()->find("string")->string(), "on");
    EXPECT_EQ(*dict.dictionary()->find("localizedString")->string(), "On");
    // The exact count makes an additional key in the archive fail the test.
    EXPECT_EQ(dict.dictionary()->size(), 2u);
}

TEST(ValueArchiving, RefusesShapesThatAreNotAValue) {
    PropertyList::Dictionary numberText;
    numberText.set("string", PropertyList(std::int64_t{5}));
    PropertyList::Dictionary arrayDisplay;
    // The string is valid here, so the refusal can come only from the array under localizedString.
    arrayDisplay.set("string", "a4");
    arrayDisplay.set("localizedString", PropertyList(PropertyList::Array{}));
    const std::vector<PropertyList> bad = {PropertyList("a4"), PropertyList(PropertyList::Array{}),
                                           PropertyList(numberText), PropertyList(arrayDisplay)};
    for (const auto& archive : bad) {
        EXPECT_EQ(qz::Value::valueWithArchive(archive), nullptr);
    }
}

} // namespace
