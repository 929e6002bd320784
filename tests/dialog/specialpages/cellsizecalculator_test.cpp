// The imposition cell size: tables of sheet sources, layouts, margins and gutters against the
// stored cell items and their inch and point twins, with the cases that give no cell (zero
// cells, no sheet, a missing paper or medium) and sizes beyond the items' ranges.
#include "base/driverlog.h"
#include "dialog/specialpages/cellsizecalculator.h"
#include "model/items/commonitem.h"
#include "model/items/rangeitem.h"
#include "model/units/documentsize.h"
#include "tests/dialog/specialpages/mcfixtures.h"

#include <gtest/gtest.h>
#include <limits>

namespace qz {
namespace {

using mctest::FixturePpd;
using mctest::mediaEntry;
using platform::PropertyList;

constexpr const char* kCellWidth = "customcellsize_width_mm";
constexpr const char* kCellLength = "customcellsize_length_mm";
constexpr const char* kTop = "imposition_margin_top_mm";
constexpr const char* kBottom = "imposition_margin_bottom_mm";
constexpr const char* kLeft = "imposition_margin_left_mm";
constexpr const char* kRight = "imposition_margin_right_mm";
// A gutter is named after the direction in which it runs: the horizontal one lies between cells
// stacked above each other and reduces their length, the vertical one lies between neighbours and
// reduces their width.
constexpr const char* kGutterH = "imposition_gutter_horizontal_mm";
constexpr const char* kGutterV = "imposition_gutter_vertical_mm";
// The cells' value before any computation.
constexpr const char* kUntouched = "555";

// Fixture with a database, a PPD with a media catalog and a calculator wired to the item names.
// The default settings give 2 x 2 cells on a4 without margins, so a case needs to name only what
// differs from that.
class CellSize : public ::testing::Test {
protected:
    // Database and PPD come first, then the context that shares them, then the calculator, because
    // calculator() returns null while there is no shared database. Nothing is computed here: the
    // cells still hold 555 afterwards.
    void SetUp() override {
        db_ = std::make_shared<CapsDB>();
        std::int32_t priority = 0;
        const auto text = [&](const char* name, const char* value) {
            db_->addItem(CommonItem::commonItemWithName(name, Value::valueWithString(value), true,
                                                        false, ++priority));
        };
        // The last argument sets the decimals of the stored whole number: with 1, 2100 means
        // 210.0, and with 2, 366 means 3.66.
        const auto range = [&](const char* name, const char* value, std::int64_t min,
                               std::int64_t max, std::int64_t exponent) {
            db_->addItem(RangeItem::rangeItemWithName(name, Value::valueWithString(value), true,
                                                      false, ++priority, min, max, 1, exponent));
        };
        text("usecustomcellsize", "off");
        text("layouttype", "standard");
        text("layout", "4pagepersheet");
        text("ganguptype", "speed");
        text("repeat", "off");
        text("standardpages_paperselectiontype", "manual");
        text("standardpages_mediacatalog_name", "");
        text("printsize", "a4");
        text("documentsize", "a4");
        range("custompapersize_width_mm", "2100", 0, 100000, 1);
        range("custompapersize_length_mm", "2970", 0, 100000, 1);
        for (const char* margin : {kTop, kBottom, kLeft, kRight, kGutterH, kGutterV}) {
            range(margin, "0", 0, 10000, 1);
        }
        // The starting value lies inside the limits and equals no result expected in the tests, so
        // an untouched cell can be told from a computed or a limited one. The limits stand for
        // 10.0 and 488.0 mm.
        range(kCellWidth, kUntouched, 100, 4880, 1);
        range(kCellLength, kUntouched, 100, 4880, 1);
        range("customcellsize_width_inch", "0", 0, 100000, 2);
        range("customcellsize_length_inch", "0", 0, 100000, 2);
        range("customcellsize_width_point", "0", 0, 100000, 1);
        range("customcellsize_length_point", "0", 0, 100000, 1);

        // The dimensions are in points: 595.28 x 841.89 is 210 x 297 mm. The last entry's 1e400 is
        // beyond the range of a double, which gives a medium without a finite width.
        ppd_ = FixturePpd::withCatalog(PropertyList(PropertyList::Array{
            mediaEntry({{"media-id", "A4 Gloss"},
                        {"media-x-dimension", "595.28"},
                        {"media-y-dimension", "841.89"}}),
            mediaEntry({{"media-id", "A4 across"},
                        {"media-x-dimension", "841.89"},
                        {"media-y-dimension", "595.28"}}),
            mediaEntry({{"media-id", "Endless"},
                        {"media-x-dimension", "1e400"},
                        {"media-y-dimension", "841.89"}}),
        }));
        context_ = std::make_unique<mctest::ScopedContext>(
            db_, mctest::plistsBundle(), ppd_->ppd(),
            MCModel::modelWithPPDObject(ppd_->ppd(), nullptr));
        calculator_ = QVCellSizeCalculator::calculator();
        ASSERT_NE(calculator_, nullptr);
        calculator_->setItemNameCellWidth(kCellWidth);
        calculator_->setItemNameCellLength(kCellLength);
        calculator_->setItemNameMarginTop(kTop);
        calculator_->setItemNameMarginBottom(kBottom);
        calculator_->setItemNameMarginLeft(kLeft);
        calculator_->setItemNameMarginRight(kRight);
        calculator_->setItemNameGutterHoriz(kGutterH);
        calculator_->setItemNameGutterVert(kGutterV);
    }
    // Tests also call this between cases. The context is emptied here because the assignment in
    // SetUp alone would build the new context before destroying the old one.
    void TearDown() override {
        calculator_.reset();
        context_.reset();
    }

    // Sets one item through the same call that the tables use for several. An empty result means
    // that the value was taken; a failed ASSERT leaves only this helper, so the message names the
    // item and its value.
    void set(const std::string& name, const std::string& value) {
        PSDValueDict values;
        values.setObject(Value::valueWithString(value), name);
        ASSERT_TRUE(db_->setValues(values).empty()) << name << "=" << value;
    }
    std::string value(const std::string& name) const {
        return db_->item(name)->value()->stringValue().value_or("<none>");
    }

    // Declared so that destruction in reverse order releases the calculator before the context,
    // and the context before the PPD and the database it was given.
    std::shared_ptr<CapsDB> db_;
    std::unique_ptr<FixturePpd> ppd_;
    std::unique_ptr<mctest::ScopedContext> context_;
    std::shared_ptr<QVCellSizeCalculator> calculator_;
};

// One row of the table: settings that differ from the defaults, and the expected texts of the two
// cell items in tenths of a millimetre.
struct SizeCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> settings;
    const char* width;
    const char* length;
};

// Margins and the gutters between the cells are taken off the sheet, and the rest is divided. For
// four cells on a4 the width is (200 - 5 - 5 - 4) / 2 = 93.0 mm, stored as 930, and the length is
// (287 - 5 - 5 - 4) / 2 = 136.5 mm, stored as 1365.
TEST_F(CellSize, FollowsTheSheetTheLayoutTheMarginsAndTheGutters) {
    // Fractions below a tenth are cut, not rounded: a third of 200 mm is 66.67 and is stored as
    // 666, a quarter of 287 mm is 71.75 and is stored as 717. Margins of 150 mm on both sides
    // leave a negative width, which ends at the item's minimum of 100.
    const SizeCase cases[] = {
        // The bundled a4 prints 200 x 287 mm.
        {"four cells on a4",
         {{kLeft, "50"},
          {kRight, "50"},
          {kTop, "50"},
          {kBottom, "50"},
          {kGutterV, "40"},
          {kGutterH, "40"}},
         "930",
         "1365"},
        {"the custom paper of 190 mm",
         {{"printsize", "custompapersize"},
          {"custompapersize_width_mm", "1900"},
          {kLeft, "50"},
          {kRight, "50"},
          {kGutterV, "40"}},
         "880",
         "1485"},
        {"two cells lie one above the other",
         {{"layout", "2pagepersheet"},
          {kLeft, "50"},
          {kRight, "50"},
          {kTop, "50"},
          {kBottom, "50"},
          {kGutterH, "40"}},
         "1900",
         "1365"},
        {"sixteen cells are 4 x 4", {{"layout", "16pagepersheet"}}, "500", "717"},
        {"nine cells are 3 x 3", {{"layout", "9pagepersheet"}}, "666", "956"},
        {"eight cells are 2 x 2", {{"layout", "8pagepersheet"}}, "1000", "1435"},
        {"one cell is the sheet", {{"layout", "1pagepersheet"}}, "2000", "2870"},
        {"a sign is no part of the count", {{"layout", "-9"}}, "666", "956"},
        {"double gang-up counts the repeats",
         {{"layouttype", "gangup"}, {"ganguptype", "double"}, {"repeat", "9repeat"}},
         "666",
         "956"},
        {"speed gang-up is 1 x 2",
         {{"layouttype", "gangup"}, {"ganguptype", "speed"}},
         "2000",
         "1435"},
        {"booklets are 1 x 2", {{"layouttype", "booklet"}}, "2000", "1435"},
        {"a paper with a dot in its name",
         {{"printsize", "12.6x18.5"}, {"layout", "1"}},
         "3100",
         "4599"},
        {"the catalog medium's sheet",
         {{"standardpages_paperselectiontype", "mediacatalog"},
          {"standardpages_mediacatalog_name", "A4 Gloss"},
          {"layout", "1"}},
         "2100",
         "2970"},
        {"a catalog medium lying across",
         {{"standardpages_paperselectiontype", "mediacatalog"},
          {"standardpages_mediacatalog_name", "A4 across"},
          {"layout", "1"}},
         "2970",
         "2100"},
        // Out of range: stored as the items' limits.
        {"margins wider than the sheet", {{kLeft, "1500"}, {kRight, "1500"}}, "100", "1435"},
        {"a cell larger than the item allows",
         {{"printsize", "custompapersize"}, {"custompapersize_width_mm", "90000"}, {"layout", "1"}},
         "4880",
         "2970"},
        // No cell: the cells keep their values.
        {"a layout without a count", {{"layout", "custom"}}, kUntouched, kUntouched},
        {"a gang-up without repeats",
         {{"layouttype", "gangup"}, {"ganguptype", "double"}, {"repeat", "off"}},
         kUntouched,
         kUntouched},
        {"a paper the database lacks", {{"printsize", "nosuchpaper"}}, kUntouched, kUntouched},
        {"a custom paper of no width",
         {{"printsize", "custompapersize"}, {"custompapersize_width_mm", "0"}},
         kUntouched,
         kUntouched},
        {"a medium the catalog lacks",
         {{"standardpages_paperselectiontype", "mediacatalog"},
          {"standardpages_mediacatalog_name", "Gone"}},
         kUntouched,
         kUntouched},
        {"no medium chosen",
         {{"standardpages_paperselectiontype", "mediacatalog"}},
         kUntouched,
         kUntouched},
        {"a medium of endless width",
         {{"standardpages_paperselectiontype", "mediacatalog"},
          {"standardpages_mediacatalog_name", "Endless"}},
         kUntouched,
         kUntouched},
        {"the document's size while it has none",
         {{"printsize", "sameasoriginalsize"}},
         kUntouched,
         kUntouched},
        {"a custom cell size",
         {{"usecustomcellsize", "on"}, {"layout", "1"}},
         kUntouched,
         kUntouched},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from fresh items, as a cell computed by the previous case would hide
        // that the next one leaves it alone. The first pass discards the fixture that GoogleTest
        // has already set up.
        TearDown();
        SetUp();
        // All at once, so that the calculator sees only the case's settings.
        PSDValueDict values;
        for (const auto& [name, text] : c.settings) {
            values.setObject(Value::valueWithString(text), name);
        }
        ASSERT_TRUE(db_->setValues(values).empty());
        // Called directly, so that the result does not depend on whether the changed items trigger
        // a computation by themselves.
        calculator_->updateCellSize();
        EXPECT_EQ(value(kCellWidth), c.width);
        EXPECT_EQ(value(kCellLength), c.length);
    }
}

// The twins hold the same size in hundredths of an inch and tenths of a point, and they are
// rounded to the nearest step, whereas the cell itself is cut.
TEST_F(CellSize, MirrorsTheCellIntoItsInchAndPointTwins) {
    set(kLeft, "50");
    set(kRight, "50");
    set(kGutterV, "40");
    calculator_->updateCellSize();
    ASSERT_EQ(value(kCellWidth), "930");
    // 93.0 mm is 3.661 inches, stored as 366, and 263.62 points, stored as 2636.
    EXPECT_EQ(value("customcellsize_width_inch"), "366");
    EXPECT_EQ(value("customcellsize_width_point"), "2636");
    EXPECT_EQ(value(kCellLength), "1435");
    // Here the rounding shows: 143.5 mm is 5.6496 inches, which gives 565 where cutting would give
    // 564, and 406.77 points, which gives 4068.
    EXPECT_EQ(value("customcellsize_length_inch"), "565");
    EXPECT_EQ(value("customcellsize_length_point"), "4068");
}

TEST_F(CellSize, TheDocumentsSizeIsUsedInWholeMillimetres) {
    // The size is set before the paper choice refers to it; without one, the same choice gives no
    // cell. In millimetres it is 210.0015 x 297.0001, of which 210 x 297 is used, with no
    // unprintable border taken off.
    Metadata::sharedInstance()->documentSize()->setPaperSize({595.28, 841.89});
    set("printsize", "sameasoriginalsize");
    set("layout", "1");
    calculator_->updateCellSize();
    EXPECT_EQ(value(kCellWidth), "2100");
    EXPECT_EQ(value(kCellLength), "2970");
}

// There is no call of updateCellSize in this test, so each new value must come from the change of
// an item alone.
TEST_F(CellSize, ChangesOfTheTriggerItemsRecomputeUnlessTheCellIsCustom) {
    set("layout", "1pagepersheet");
    EXPECT_EQ(value(kCellWidth), "2000");
    set(kLeft, "100");
    // A left margin of 100 is 10.0 mm, which leaves 190 of the 200 mm.
    EXPECT_EQ(value(kCellWidth), "1900");
    set("standardpages_paperselectiontype", "mediacatalog");
    set("standardpages_mediacatalog_name", "A4 across");
    // The medium lies across, so its width is 297 mm, less the left margin of 10 mm that is still
    // set. The length is the full 210 mm.
    EXPECT_EQ(value(kCellWidth), "2870");
    EXPECT_EQ(value(kCellLength), "2100");

    // With a custom cell size nothing a trigger item does changes the cells.
    set("usecustomcellsize", "on");
    set(kCellWidth, "1234");
    set("layout", "4pagepersheet");
    set(kLeft, "0");
    set("standardpages_mediacatalog_name", "A4 Gloss");
    // The width entered by hand stays, and the length is still the one computed before the switch,
    // although the layout, the margin and the medium have all changed since.
    EXPECT_EQ(value(kCellWidth), "1234");
    EXPECT_EQ(value(kCellLength), "2100");
}

TEST_F(CellSize, CountsCellsFromTheFirstDigitsOfTheLayoutText) {
    // Reading starts at the first digit and stops at the next character that is none, so "x12y34"
    // gives 12 and a minus sign is skipped. Text without digits gives 0, and a number too large
    // for the type gives its maximum.
    const std::pair<const char*, std::int64_t> numbers[] = {
        {"4pagepersheet", 4},
        {"16", 16},
        {"-3", 3},
        {"x12y34", 12},
        {"", 0},
        {"custom", 0},
        {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()}};
    for (const auto& [text, number] : numbers) {
        EXPECT_EQ(QVCellSizeCalculator::extractNumberFromString(text), number) << text;
    }
    // Two cells are a case of their own, 1 x 2. The other counts use the whole part of the square
    // root in both directions, so 15 gives 3 x 3 and 6 gives 2 x 2. For the largest count that is
    // 3037000499, whose square still fits into 64 signed bits.
    const struct {
        const char* layout;
        std::uint64_t perLine;
        std::uint64_t perRow;
    } cells[] = {{"2", 1, 2}, {"4", 2, 2},  {"6", 2, 2},
                 {"9", 3, 3}, {"15", 3, 3}, {"16", 4, 4},
                 {"0", 0, 0}, {"1", 1, 1},  {"99999999999999999999999", 3037000499, 3037000499}};
    for (const auto& c : cells) {
        set("layout", c.layout);
        // Starts at a number that no row expects, so that the zeros of the "0" row must have been
        // written by the call.
        std::uint64_t perLine = 99;
        std::uint64_t perRow = 99;
        calculator_->getCellsPerLine(perLine, perRow);
        EXPECT_EQ(perLine, c.perLine) << c.layout;
        EXPECT_EQ(perRow, c.perRow) << c.layout;
    }
}

TEST_F(CellSize, ZeroCellsGiveZeroNeverAnInfiniteSize) {
    set(kLeft, "50");
    // With no cells there is nothing to divide by, and the result is 0 whatever the margins are.
    EXPECT_EQ(calculator_->cellSizeWithMediaSize(200.0, kLeft, kRight, kGutterV, 0), 0.0);
    // A single cell loses only the margins: 200 - 5 = 195 mm. Gutters count only between cells.
    EXPECT_DOUBLE_EQ(calculator_->cellSizeWithMediaSize(200.0, kLeft, kRight, kGutterV, 1), 195.0);
    // Items that are no range items count as 0.
    EXPECT_DOUBLE_EQ(calculator_->cellSizeWithMediaSize(200.0, "layout", "nosuchitem", kGutterV, 2),
                     100.0);
}

// The calculator remembers the name and the rectangle of the last medium it found. A failed lookup
// returns the zero rectangle and leaves that memory as it was, so "A4 Gloss" is still there after
// "Gone".
TEST_F(CellSize, ACatalogLookupIsKeptForTheSameName) {
    set("standardpages_paperselectiontype", "mediacatalog");
    set("standardpages_mediacatalog_name", "A4 Gloss");
    const NSRect first = calculator_->currentCatalogSize();
    EXPECT_NEAR(first.size.width, 210.0, 0.01);
    EXPECT_NEAR(first.size.height, 297.0, 0.01);
    EXPECT_EQ(calculator_->cachedMCName(), "A4 Gloss");
    EXPECT_TRUE(NSEqualRects(calculator_->cachedMCRect(), first));
    set("standardpages_mediacatalog_name", "Gone");
    EXPECT_TRUE(NSEqualRects(calculator_->currentCatalogSize(), NSZeroRect));
    EXPECT_EQ(calculator_->cachedMCName(), "A4 Gloss");
}

TEST_F(CellSize, EveryCaseWithoutACellSaysWhyInTheDriverLog) {
    const rig::TempFolder folder("qz-cellsizelog");
    // The folder variable and the file with the level must be in place before the level is read
    // again. The temporary stream is closed at the end of its statement, so the file is complete
    // by then.
    setenv(kDriverCachesDirVariable, folder.path().c_str(), 1);
    std::ofstream(folder.file("QuorvaneDrv.ini")) << "level=FULL\n";
    resetLogLevelForTesting();
    loadLogLevel();
    const std::pair<std::vector<std::pair<const char*, const char*>>, const char*> cases[] = {
        {{{"layout", "custom"}}, "the layout gives no cells"},
        {{{"printsize", "nosuchpaper"}}, "no paper \"nosuchpaper\""},
        {{{"printsize", "custompapersize"}, {"custompapersize_width_mm", "0"}},
         "custom paper size 0 x 297 mm gives no sheet"},
        {{{"standardpages_paperselectiontype", "mediacatalog"},
          {"standardpages_mediacatalog_name", "Gone"}},
         "medium \"Gone\" is not in the media catalog"},
        {{{"standardpages_paperselectiontype", "mediacatalog"},
          {"standardpages_mediacatalog_name", "Endless"}},
         "gives no cell size"},
        {{{kLeft, "9000"}}, "outside the range of \"customcellsize_width_mm\""},
    };
    // Each row gives its settings and a part of the expected log line. The left margin of 900 mm,
    // for example, makes the width (200 - 900) / 2 = -350 mm, far below the item's minimum.
    for (const auto& [settings, line] : cases) {
        PSDValueDict values;
        for (const auto& [name, text] : settings) {
            values.setObject(Value::valueWithString(text), name);
        }
        ASSERT_TRUE(db_->setValues(values).empty());
        calculator_->updateCellSize();
        const std::string log = rig::fileText(folder.file("QuorvaneDrv.log"));
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // The fixture is renewed after the check, since GoogleTest has already set it up for the
        // first row and TearDown runs once more after the last.
        TearDown();
        SetUp();
    }
    // The log level and the environment variable belong to the whole process, so both are put back
    // for the tests that follow.
    resetLogLevelForTesting();
    unsetenv(kDriverCachesDirVariable);
}

// A plain TEST without the fixture, whose SetUp would provide a database. The context here holds
// only nulls, and the factory answers with null instead of a calculator that has nothing to read.
TEST(CellSizeCalculator, NeedsTheSharedDatabase) {
    mctest::ScopedContext context(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(QVCellSizeCalculator::calculator(), nullptr);
}

} // namespace
} // namespace qz
