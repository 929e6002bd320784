// The custom paper table of papercabinet in-process: unit conversions and label bounds, the
// columns' keys and display texts, row edits in period and comma locales, the size ranges and
// their resource, and a table of edits stored as the queue's "QZCustomPaperSize" and read back
// through the store and the loader.
#include "maintenance/custompapertable.h"
#include "model/database/capsdb.h"
#include "model/items/tableitem.h"
#include "model/loaders/custompapersizeloader.h"
#include "model/ppd/custompaperppdstore.h"
#include "platform/printing/hostcallback.h"
#include "tests/model/context_testsupport.h"

#include <gtest/gtest.h>

namespace {

using platform::PropertyList;
using qz::CustomPaperTable;
using Dict = PropertyList::Dictionary;

// Supplies the queue name while a table is being stored; the round-trip test installs it and takes
// it away again at its end.
class QueueDelegate : public platform::ApplicationDelegate {
public:
    std::string queueName() const override { return "qpc7100"; }
};

class PaperTable : public qztest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // The shared metadata gets just the test bundle here, after the base fixture's own setup.
        qz::Metadata::sharedInstance()->initWithCapsDB(nullptr, nullptr, testBundle(), nullptr,
                                                       nullptr, nullptr);
    }
    // Builds a new table on each call, so edits in one test or case never show in another. It has
    // ten rows, and row 0 is 210.0 x 297.0 mm.
    static CustomPaperTable factoryTable() {
        return CustomPaperTable(qz::CustomPaperPPDStore::QV_dictFactoryDefaultTableData());
    }
    // Collects a row's stored texts in a fixed order: name, unit, then width and length in mm,
    // inch and point. Expected rows in the tests follow this order, and the texts are the raw ones
    // with periods whatever the locale is.
    static std::vector<std::string> row(const CustomPaperTable& table, std::size_t r) {
        std::vector<std::string> texts;
        for (const char* key : {qz::kCustomPaperNameKey, qz::kCustomPaperUnitKey,
                                qz::kCustomPaperWidthMmKey, qz::kCustomPaperLengthMmKey,
                                qz::kCustomPaperWidthInchKey, qz::kCustomPaperLengthInchKey,
                                qz::kCustomPaperWidthPointKey, qz::kCustomPaperLengthPointKey}) {
            texts.push_back(table.text(key, r));
        }
        return texts;
    }
};

TEST_F(PaperTable, ConversionsRoundHalfUpToTheUnitsDigits) {
    // Millimetres and points get one digit and inches two. For example 595.2755905 points / 72 is
    // 8.2677, shown as 8.27, and the same length is 210.0 mm. An unknown unit gives an empty text.
    const struct {
        double points;
        const char* unit;
        const char* text;
    } cases[] = {
        {595.2755905, "mm", "210.0"},
        {595.2755905, "inch", "8.27"},
        {595.2755905, "point", "595.3"},
        {612.0, "inch", "8.50"},
        {612.0, "mm", "215.9"},
        {0.0, "mm", "0.0"},
        // Halves go up, not to the even neighbour.
        {0.25, "point", "0.3"},
        {0.45, "point", "0.5"},
        {0.36, "inch", "0.01"},
        {100.0, "cm", ""},
    };
    // 0.25 is an exact half in binary, which printf would usually turn into 0.2, so the expected
    // 0.3 tells the two roundings apart. 0.36 points is 0.005 inch and becomes 0.01.
    for (const auto& c : cases) {
        EXPECT_EQ(qz::QV_valueByConvertingPoint(c.points, c.unit), c.text)
            << c.points << " " << c.unit;
    }
    EXPECT_DOUBLE_EQ(qz::QV_pointByConvertingValue(2, "inch"), 144);
    // The factor is 2.834645669 points per mm, cut to nine decimals. The exact 72 / 25.4 would
    // give 28.3464566929, which this comparison would refuse.
    EXPECT_DOUBLE_EQ(qz::QV_pointByConvertingValue(10, "mm"), 28.34645669);
    EXPECT_DOUBLE_EQ(qz::QV_pointByConvertingValue(7, "point"), 7);
    // An unknown unit is reported as -1 in this direction, since 0 is a valid length.
    EXPECT_DOUBLE_EQ(qz::QV_pointByConvertingValue(7, "pica"), -1);

    // The text goes through points: 210.0 mm is about 595.28 points, and divided by 72 that is
    // 8.27 inch.
    EXPECT_EQ(qz::convertValue("210.0", "mm", "inch"), "8.27");
    EXPECT_EQ(qz::convertValue("210", "mm", "mm"), "210") << "same unit: unchanged";
    // Text that is no number and a unit that is not known both end in an empty text instead of a
    // zero.
    EXPECT_EQ(qz::convertValue("abc", "mm", "inch"), "");
    EXPECT_EQ(qz::convertValue("8.5", "inch", "furlong"), "");
}

TEST_F(PaperTable, LabelBoundsUseTheUnitsDigits) {
    // Bounds are whole numbers scaled by the digit count: 1000 with one digit is 100.0, and 394
    // with two digits is 3.94.
    EXPECT_EQ(qz::QV_expandMacroWithString("Width ($min - $max mm)", 1000, 3302, 1),
              "Width (100.0 - 330.2 mm)");
    EXPECT_EQ(qz::QV_expandMacroWithString("$min..$max", 394, 1300, 2), "3.94..13.00");
    // The override lasts until the end of the test and changes just the decimal sign of the
    // result.
    platform::ScopedLocaleOverride german(qztest::metricCommaLocale());
    EXPECT_EQ(qz::QV_expandMacroWithString("$min-$max", 19843, 19843, 1), "1984,3-1984,3");
}

TEST_F(PaperTable, ColumnsShowThePairOfTheRowsUnit) {
    Dict dict = qz::CustomPaperPPDStore::QV_dictFactoryDefaultTableData();
    CustomPaperTable table(dict);
    // Rows 1 and 2 are switched to inch and point so that, together with row 0 in mm, each unit
    // has a row.
    ASSERT_TRUE(table.modifyRow(1, {"Tab", "inch", "9.00", "11.00"}));
    ASSERT_TRUE(table.modifyRow(2, {"Pt", "point", "600.0", "800.0"}));
    EXPECT_EQ(table.numberOfRows(), 10u);
    // The width and length columns carry the mm identifiers whatever the row holds. The row's unit
    // selects the key actually read, so the mm width column of row 1 reads the inch width, 9.00.
    const struct {
        std::size_t row;
        const char* column;
        const char* key;
        const char* shown;
    } cases[] = {
        {0, "custompapersize_setting_unit", "custompapersize_unit_register", "mm"},
        {0, "custompapersize_width_mm_register", "custompapersize_width_mm_register", "210.0"},
        {1, "custompapersize_width_mm_register", "custompapersize_width_inch_register", "9.00"},
        {1, "custompapersize_length_mm_register", "custompapersize_length_inch_register", "11.00"},
        {2, "custompapersize_length_mm_register", "custompapersize_length_point_register", "800.0"},
        {2, "custompapersize_name_register", "custompapersize_name_register", "Pt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.keyByTableColumn(c.column, c.row), c.key) << c.row << " " << c.column;
        EXPECT_EQ(table.objectValue(c.column, c.row), c.shown) << c.row << " " << c.column;
    }
}

TEST_F(PaperTable, AnEntryOfAnUnknownUnitShowsItsIdentifiersKey) {
    // The unknown unit is put into the dictionary before the table is built, because modifyRow
    // refuses such a unit.
    Dict dict = qz::CustomPaperPPDStore::QV_dictFactoryDefaultTableData();
    (*dict.find(qz::kCustomPaperUnitKey)->array())[4] = PropertyList("bogus");
    const CustomPaperTable table(dict);
    // With no pair to choose, the lookup falls back to the column's own identifier as the key.
    EXPECT_EQ(table.keyByTableColumn("custompapersize_width_mm_register", 4),
              "custompapersize_width_mm_register");
    EXPECT_EQ(table.objectValue("custompapersize_setting_unit", 4), "bogus");
}

TEST_F(PaperTable, ModifyStoresAllThreePairsWithPeriods) {
    // Each edit gives one pair, and the other two are derived from it. 297 mm is 841.9 points and
    // 11.69 inch; 8.50 inch is 612.0 points and 215.9 mm. The pair in the edit's own unit is not
    // reformatted, so 210 stays 210, though a decimal comma becomes a period.
    const struct {
        const char* name;
        platform::Locale locale;
        CustomPaperTable::RowEdit edit;
        std::vector<std::string> stored;
    } cases[] = {
        {"mmField",
         qztest::metricPeriodLocale(),
         {"A4", "mm", "210.0", "297.0"},
         {"A4", "mm", "210.0", "297.0", "8.27", "11.69", "595.3", "841.9"}},
        {"textKeptInItsOwnUnit",
         qztest::metricPeriodLocale(),
         {"A4", "mm", "210", "297"},
         {"A4", "mm", "210", "297", "8.27", "11.69", "595.3", "841.9"}},
        {"germanComma",
         qztest::metricCommaLocale(),
         {"Brief", "mm", "210,0", "297,0"},
         {"Brief", "mm", "210.0", "297.0", "8.27", "11.69", "595.3", "841.9"}},
        {"inchField",
         qztest::inchLocale(),
         {"Letter", "inch", "8.50", "11.00"},
         {"Letter", "inch", "215.9", "279.4", "8.50", "11.00", "612.0", "792.0"}},
        {"pointField",
         qztest::metricPeriodLocale(),
         {"P", "point", "612.0", "792.0"},
         {"P", "point", "215.9", "279.4", "8.50", "11.00", "612.0", "792.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the edit because modifyRow reads the typed numbers with the current locale's
        // decimal sign.
        platform::ScopedLocaleOverride locale(c.locale);
        CustomPaperTable table = factoryTable();
        ASSERT_TRUE(table.modifyRow(3, c.edit));
        EXPECT_EQ(row(table, 3), c.stored);
        // The comparison with a new factory table shows that the edit touched its own row alone;
        // the neighbouring row is the sample.
        EXPECT_EQ(row(table, 2), row(factoryTable(), 2)) << "other rows stay";
    }
}

TEST_F(PaperTable, GermanLocaleShowsCommasButStoresPeriods) {
    platform::ScopedLocaleOverride german(qztest::metricCommaLocale());
    CustomPaperTable table = factoryTable();
    // displayWidth and objectValue are for the screen and use the locale, while text returns what
    // is stored. Stored texts keep periods so that a table reads the same under another locale.
    EXPECT_EQ(table.displayWidth(0), "210,0");
    EXPECT_EQ(table.objectValue("custompapersize_length_mm_register", 0), "297,0");
    EXPECT_EQ(table.text(qz::kCustomPaperWidthMmKey, 0), "210.0");
}

TEST_F(PaperTable, RefusedEditsChangeNothing) {
    CustomPaperTable table = factoryTable();
    // A copy of the whole dictionary, so a refused edit that had already changed a part of it
    // would be noticed.
    const Dict before = table.dictionary();
    EXPECT_FALSE(table.modifyRow(0, {"", "mm", "200.0", "300.0"})) << "empty name";
    // Rows count from 0, so the ten rows end at 9 and 10 is the first one outside.
    EXPECT_FALSE(table.modifyRow(10, {"X", "mm", "200.0", "300.0"})) << "no such row";
    EXPECT_FALSE(table.modifyRow(0, {"X", "cm", "20.0", "30.0"})) << "unknown unit";
    EXPECT_TRUE(table.dictionary() == before);
}

TEST_F(PaperTable, SizeRangesAndTheirResource) {
    const qz::CustomSizeRange defaults;
    // A key path names dimension, bound and unit. Values are tenths for mm and point and
    // hundredths for inch: the largest width is 3302, 1300 and 9360, that is 330.2 mm, 13.00 inch
    // and 936.0 points, all the same length. An unknown unit or dimension, or a path that stops at
    // a dictionary, gives 0.
    const struct {
        const char* keyPath;
        long value;
    } cases[] = {
        {"width.min.mm", 1000},    {"width.max.mm", 3302},     {"width.min.inch", 394},
        {"width.max.inch", 1300},  {"width.min.point", 2835},  {"width.max.point", 9360},
        {"height.min.mm", 1397},   {"height.max.mm", 7000},    {"height.min.inch", 550},
        {"height.max.inch", 2755}, {"height.min.point", 3960}, {"height.max.point", 19843},
        {"height.max.cm", 0},      {"depth.min.mm", 0},        {"width.min", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.value(c.keyPath), c.value) << c.keyPath;
    }

    qztest::ScratchFolder folder;
    folder.write("ranges.plist", *platform::propertyListToXML(PropertyList(
                                     Dict{{"width", Dict{{"min", Dict{{"mm", 500}}}}}})));
    folder.write("notadict.plist",
                 *platform::propertyListToXML(PropertyList(PropertyList::Array{"x"})));
    const platform::Bundle bundle(folder.path().string());
    // The resource holds a single value, so any other path shows whether defaults are mixed in.
    const qz::CustomSizeRange replaced = qz::CustomSizeRange::fromBundle(&bundle, "ranges");
    EXPECT_EQ(replaced.value("width.min.mm"), 500);
    EXPECT_EQ(replaced.value("width.max.mm"), 0) << "the resource replaces the defaults whole";
    // A resource that is no dictionary, a missing one, a name that climbs out of the folder and an
    // empty name all leave the built-in ranges in force.
    for (const char* name : {"notadict", "missing", "../ranges", ""}) {
        EXPECT_EQ(qz::CustomSizeRange::fromBundle(&bundle, name).value("width.max.mm"), 3302)
            << name;
    }
}

TEST_F(PaperTable, EditedTableIsStoredAndReadBackThroughTheLoader) {
    // Keeps the command in memory instead of sending it to a scheduler, so its bytes can be
    // applied to a PPD further down.
    auto sender = std::make_shared<platform::MemoryCommandSender>();
    platform::setCommandSenderForPrinters(sender);
    platform::setApplicationDelegate(std::make_shared<QueueDelegate>());
    qztest::OpenedPPD plain(qztest::contextFixture("context-plain.ppd"));

    // Rows count from 0 but the stored identifiers from 1, so row 4 is custompapersize5. The sizes
    // sit on the limits of the ranges, and one name holds a colon, the sign that separates the
    // fields of a table row.
    const struct {
        std::size_t row;
        CustomPaperTable::RowEdit edit;
        const char* choiceText; // what the dialog's paper pop-ups then show
        const char* tableRow;   // the row of the table item custompapersize_setting
    } edits[] = {
        {0,
         {"Flyer", "mm", "100.0", "139.7"},
         "Flyer(100.0 x 139.7 mm)",
         "custompapersize1:mm:100.0:139.7;"},
        {4,
         {"Banner: long", "inch", "13.00", "27.55"},
         "Banner: long(13.00 x 27.55 inch)",
         "custompapersize5:inch:13.00:27.55;"},
        {9,
         {"Poster", "point", "936.0", "1984.3"},
         "Poster(936.0 x 1984.3 point)",
         "custompapersize10:point:936.0:1984.3;"},
    };
    // Editing starts from what the store loads from the plain PPD, as it would for a queue without
    // a stored table.
    CustomPaperTable table(qz::CustomPaperPPDStore(plain.ppd()).loadCustomPapers());
    for (const auto& e : edits) {
        ASSERT_TRUE(table.modifyRow(e.row, e.edit));
    }
    ASSERT_TRUE(qz::CustomPaperPPDStore(plain.ppd()).writePPDCustomPapers(table.dictionary()));
    ASSERT_EQ(sender->sent().size(), 1u);

    qztest::ScratchFolder folder;
    // The command is applied to the plain PPD, and the result is opened as a separate file, so the
    // values read back can come only from the command.
    qztest::OpenedPPD stored(qztest::applyStoreCommand(
        sender->sent()[0].commandBytes, qztest::contextFixture("context-plain.ppd"), folder));
    const Dict readBack = qz::CustomPaperPPDStore(stored.ppd()).loadCustomPapers();
    // Equality of the whole dictionaries covers the untouched rows and all three unit pairs, not
    // just the edited texts.
    EXPECT_TRUE(readBack == table.dictionary());

    auto db = std::make_shared<qz::CapsDB>();
    // The one standard size takes place 0 in the list, which puts the custom paper of row r at r +
    // 1.
    db->addItem(qztest::pickOne("documentsize", {"a4"}));
    db->addItem(qz::TableItem::tableItemWithName(
        "custompapersize_setting", qz::Value::valueWithString(""), true, false, 0, "a:b:c:d"));
    qz::CustomPaperSizeLoader(stored.ppd()).updateCapsDB(*db);
    const auto item = std::dynamic_pointer_cast<qz::PickOneItem>(db->item("documentsize"));
    ASSERT_TRUE(item);
    const std::string tableValue = qztest::valueText(*db, "custompapersize_setting");
    for (const auto& e : edits) {
        const auto& element = item->elementList().at(e.row + 1);
        EXPECT_EQ(element->value()->localizedValue().value_or(""), e.choiceText);
        EXPECT_NE(tableValue.find(e.tableRow), std::string::npos) << e.tableRow;
    }
    // The delegate and the sender are process-wide, so they are taken away again for the tests
    // that follow.
    platform::setApplicationDelegate(nullptr);
    platform::setCommandSenderForPrinters(nullptr);
}

} // namespace
