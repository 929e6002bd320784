// Tests of the localizers: long and short item names with the range placeholders, messages, the
// range formatter in both decimal-separator locales, and texts without translation.
#include "controls_testsupport.h"
#include "dialog/controls/widgetlocalizer.h"
#include "dialog/controls/zadilocalizer.h"
#include "model/items/commonitem.h"
#include "model/items/rangeitem.h"
#include "platform/appkit/appkit.h"
#include "platform/foundation/numberformatter.h"
#include "qz/resourcepaths.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;

// Checks how an item's name becomes its long or short text, and how messages and widgets get
// theirs. The calls under test are static and take only an item or a key, so the shared Metadata
// must hold a database and bundle first. Items come from db or, when only the name matters, from
// named(). The last test stands outside the fixture: it sets up the shared context from the
// reference tables itself and resets it afterwards.
class LocalizersTest : public ControlsTest {
protected:
    // The item is not added to db, so any name will do. It carries no bounds, which the last
    // placeholder check relies on.
    static PSDItemPtr named(const std::string& name) {
        return CommonItem::commonItemWithName(name, Value::valueWithString(""), true, false, 0);
    }
};

TEST_F(LocalizersTest, ShortNamesCutTheRemarkAndSecondLineAndTrimBlanksThenColons) {
    struct Case {
        std::string item;
        std::string longName;
        std::string shortName;
    };
    // Blanks are trimmed before colons: "First Line \nSecond Line" is cut to "First Line " and
    // then "First Line", while "Ends with blank :" loses its colon and keeps the blank this
    // uncovers. Colons inside a text stay. The tab stock item is the exception that keeps its
    // remark.
    const std::vector<Case> cases = {
        {"btn_psp_tabstock", "Tab Stock (Index):", "Tab Stock (Index)"},
        {"twolines", "First Line \nSecond Line", "First Line"},
        {"spacecolon", "Ends with blank :", "Ends with blank "},
        {"staple", "Staple: left", "Staple: left"},
        {"punch", "Punch：holes", "Punch：holes"},
        {"untranslated", "untranslated", "untranslated"},
    };
    for (const auto& c : cases) {
        const PSDItemPtr item = named(c.item);
        EXPECT_EQ(ZADILocalizer::localizedNameForItem(*item), c.longName) << c.item;
        EXPECT_EQ(ZADILocalizer::localizedShortNameForItem(*item), c.shortName) << c.item;
    }
    // A remark in parentheses goes for every other item.
    EXPECT_EQ(ZADILocalizer::localizedShortNameForItem(*db->item("copies")), "Copies");
}

TEST_F(LocalizersTest, RangePlaceholdersShowTheBoundsWithTheItemsFractionDigits) {
    EXPECT_EQ(ZADILocalizer::localizedNameForItem(*db->item("copies")), "Copies (1-999)");
    EXPECT_EQ(ZADILocalizer::localizedNameForItem(*db->item("margin")),
              "Margin (mm) 0.0 to 100.0:");
    // The cut runs from the opening parenthesis to the end, so the range after "(mm)" goes too.
    EXPECT_EQ(ZADILocalizer::localizedShortNameForItem(*db->item("margin")), "Margin");
    {
        // The separator is looked up at each call. The block ends the override before the checks
        // below, which expect a period again.
        platform::ScopedLocaleOverride comma(qztest::metricCommaLocale());
        EXPECT_EQ(ZADILocalizer::localizedNameForItem(*db->item("margin")),
                  "Margin (mm) 0,0 to 100,0:");
    }
    // Bounds are stored as whole numbers of the smallest step: with one fraction digit, 10 reads
    // as 1.0 and 99990 as 9999.0.
    const auto tenths = RangeItem::rangeItemWithName("r", Value::valueWithLong(10), true, false, 0,
                                                     10, 99990, 1, 1);
    // Every occurrence is replaced, not just the first.
    EXPECT_EQ(ZADILocalizer::QV_replaceMacroMin("from $min, again $min", *tenths),
              "from 1.0, again 1.0");
    // No grouping separator appears in the thousands.
    EXPECT_EQ(ZADILocalizer::formatterWithRangeItem(*tenths)->stringFromNumber(99990), "9999.0");
    // A text without the placeholder, or an item without bounds, is left as it is.
    EXPECT_EQ(ZADILocalizer::QV_replaceMacroMax("no bound", *tenths), "no bound");
    EXPECT_EQ(ZADILocalizer::QV_replaceMacroMax("$max", *named("x")), "$max");
}

TEST_F(LocalizersTest, MessagesFillBothPlaceholdersAndUntranslatedKeysComeBackUnchanged) {
    EXPECT_EQ(ZADILocalizer::localizedMessage("msg_range", "1", "9999"),
              "Enter a value from 1 to 9999.");
    EXPECT_EQ(ZADILocalizer::localizedMessage("no_such_message", "1", "2"), "no_such_message");
}

TEST_F(LocalizersTest, TheWidgetLocalizerReplacesTitleElseLabelElseStringValue) {
    auto button = platform::NSButton::buttonWithTitle("Print", nullptr, "");
    auto field = platform::NSTextField::labelWithString("Print");
    auto box = std::make_shared<platform::NSBox>();
    box->setTitle("unit");
    auto untranslated = platform::NSTextField::labelWithString("no translation");
    auto localizer = std::make_shared<WidgetLocalizer>();
    localizer->setLocalizeObject(1, button);
    localizer->setLocalizeObject(4, field);
    localizer->setLocalizeObject(9, box);
    localizer->setLocalizeObject(15, untranslated);
    // The replacing happens here, so the objects must be set before it. Their slot numbers may
    // have gaps.
    localizer->awakeFromNib();
    EXPECT_EQ(button->title(), "Print Now");
    EXPECT_EQ(field->stringValue(), "Print Now");
    EXPECT_EQ(box->title(), "Unit");
    EXPECT_EQ(untranslated->stringValue(), "no translation");
    // An object with none of the three texts is left alone.
    localizer->localizeByClass(db);
    // A null object must be accepted as well.
    localizer->localizeByClass(nullptr);
}

// The driver's own strings table against the reference printer's items.
TEST(ReferenceStringsTable, EveryReferenceItemHasALongAndAShortName) {
    qztest::CapturedLog log;
    platform::ScopedLocaleOverride locale(qztest::metricPeriodLocale());
    Metadata::resetSharedInstanceForTesting();
    auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, nullptr, ReferenceModelId);
    // Without this check an empty table would let the loop below pass without testing anything.
    ASSERT_GT(db->count(), 100u);
    Metadata::sharedInstance()->initWithCapsDB(
        db, nullptr, std::make_shared<platform::Bundle>(ResourcesSourceDir), nullptr, nullptr,
        nullptr);
    for (const auto& item : db->itemList()) {
        const std::string shortName = ZADILocalizer::localizedShortNameForItem(*item);
        EXPECT_FALSE(shortName.empty()) << item->name();
        // A short name must fit on one line, so no line break may survive the cut.
        EXPECT_EQ(shortName.find('\n'), std::string::npos) << item->name();
        EXPECT_FALSE(ZADILocalizer::localizedNameForItem(*item).empty()) << item->name();
    }
    EXPECT_EQ(ZADILocalizer::localizedNameForItem(*db->item("booklet_creepoffset_mm")),
              "Booklet Creep Offset (mm)");
    EXPECT_EQ(ZADILocalizer::localizedShortNameForItem(*db->item("booklet_creepoffset_mm")),
              "Booklet Creep Offset");
    // No fixture cleans up here, so the reference database is dropped by hand before other tests
    // run.
    Metadata::resetSharedInstanceForTesting();
}

} // namespace
} // namespace qz
