// The media catalog model on the reference PPD with catalogs stored under "QZMedia" as the
// scheduler writes capsquery's status lines: rows and their cells, the names a choice may take,
// and what badly stored catalogs give.
#include "dialog/specialpages/mcmodel.h"
#include "dialog/specialpages/mctablecellfactory.h"
#include "tests/dialog/specialpages/mcfixtures.h"

#include <gtest/gtest.h>
#include <set>

namespace qz {
namespace {

using mctest::FixturePpd;
using mctest::mediaEntry;
using mctest::texts;
using platform::PropertyList;
using Texts = std::pair<std::string, std::string>;

// Stores a property list in a copy of the reference PPD, builds an MCModel from it and checks the
// rows, the choosable names and equality. The tests share the fixture's modelOf, which goes
// through the stored form rather than handing entries to the model directly, so encoding and
// decoding are exercised too. Catalogs that cannot be produced that way are given as raw PPD
// lines. Cells are compared as pairs of stored and display text.
class MediaCatalogModel : public ::testing::Test {
protected:
    // Keeps the new PPD in ppd_, so the file stays open after the call and a test can build a
    // second model from it. Each call closes the PPD of the call before, so a file pointer taken
    // earlier must not be used afterwards.
    std::shared_ptr<MCModel> modelOf(const PropertyList& catalog) {
        ppd_ = FixturePpd::withCatalog(catalog);
        return MCModel::modelWithPPD(ppd_->file(), bundle_);
    }

    std::shared_ptr<platform::Bundle> bundle_ = mctest::stringsBundle();
    // Must be declared after bundle_, because members are initialised in declaration order and
    // this one takes a copy of that pointer. On destruction ppd_ goes first, then the context is
    // reset.
    mctest::ScopedContext context_{nullptr, bundle_, nullptr, nullptr};
    std::unique_ptr<FixturePpd> ppd_;
};

// The reference PPD's A4 has an imageable area of 571 x 818 points.
const PropertyList kCatalog(PropertyList::Array{
    mediaEntry({{"media-id", "A4 Plain"},
                {"media-input-tray-name", "Tray-2,Tray-1"},
                {"media-units", "Millimeters"},
                {"media-x-dimension", "571"},
                {"media-y-dimension", "818"},
                {"media-feed-edge", "2"},
                {"media-weight", "80.5"},
                {"media-color", "61"},
                {"media-type-details", "Stationery"},
                {"media-front-coating-detail", "2"},
                {"media-front-coatings", "3"},
                {"media-hole-count", "3"}}),
    mediaEntry({{"media-id", "GLT across"},
                {"media-units", "Inches"},
                {"media-x-dimension", "756"},
                {"media-y-dimension", "576"},
                {"media-color", "4"},
                {"media-color-details", "velocarta:CustomMediaColor_Sunset"},
                {"media-type-details", "velocarta:CustomMediaType_Board"}}),
    mediaEntry({{"media-id", "A4 by hand"},
                {"media-units", "Points"},
                {"media-x-dimension", "571"},
                {"media-y-dimension", "818"},
                {"media-operator-intervention-for-custom-dimension", "true"},
                {"media-color", "4"}}),
    mediaEntry({{"media-id", "Tabs 5"},
                {"media-input-tray-name", "velocarta:Tray-A"},
                {"media-x-dimension", "595.28"},
                {"media-y-dimension", "841.89"},
                {"media-type-details", "TabStock"},
                {"media-set-count", "5"},
                {"media-tab-offset", "36"},
                {"media-tab-width", "72"},
                {"media-tab-extension", "18"},
                {"media-tab-shift", "7.2"},
                {"media-hole-count", "-1"}}),
});

TEST_F(MediaCatalogModel, EveryEntryBecomesARowOfItsEighteenCells) {
    const auto model = modelOf(kCatalog);
    const TableRowList& rows = model->mediacatalogList();
    // Later checks index rows 0 to 3, so a wrong count has to end the test.
    ASSERT_EQ(rows.size(), 4u);
    const std::set<std::string> columns = {
        kMcColumnTray,        kMcColumnName,       kMcColumnWidth,       kMcColumnLength,
        kMcColumnUnit,        kMcColumnPaperSize,  kMcColumnWidthLength, kMcColumnPaperDirection,
        kMcColumnMediaWeight, kMcColumnMediaColor, kMcColumnMediaType,   kMcColumnMediaFrontCoated,
        kMcColumnTabNumber,   kMcColumnTabOffset,  kMcColumnTabWidth,    kMcColumnTabLength,
        kMcColumnTabShift,    kMcColumnHoleType};
    // Guards the expectation itself: two column constants with the same text would collapse into
    // one set element and weaken the comparison below.
    ASSERT_EQ(columns.size(), 18u);
    for (const TableRow& row : rows) {
        std::set<std::string> keys;
        for (const auto& [column, cell] : row) {
            keys.insert(column);
            EXPECT_NE(cell, nullptr) << column;
        }
        // Comparing whole sets catches a column that is absent as well as one that should not be
        // there.
        EXPECT_EQ(keys, columns);
    }

    struct Expected {
        std::size_t row;
        const char* column;
        Texts cell;
    };
    // Row numbers follow the order of kCatalog. Millimetres are points times 25.4 / 72, so 571
    // gives 201.4 and 818 gives 288.6. The tab extension of 18 points shows as 6.3 and not 6.4 mm,
    // because the single-precision factor puts it just below 6.35. Attributes left empty by
    // mediaEntry still give cells: the tab offset of row 0 becomes "0" and the colour of row 3
    // becomes "color".
    const Expected expected[] = {
        {0, kMcColumnTray, {"pmc_tray_tray2,pmc_tray_tray1", "Tray 1,Tray 2"}},
        {0, kMcColumnName, {"A4 Plain", "A4 Plain"}},
        {0, kMcColumnWidth, {"571", "201.4 mm"}},
        {0, kMcColumnLength, {"818", "288.6 mm"}},
        {0, kMcColumnUnit, {"mm", "<none>"}},
        {0, kMcColumnPaperSize, {"A4", "A4"}},
        {0, kMcColumnWidthLength, {"201.4 x 288.6 mm", "201.4 x 288.6 mm"}},
        {0, kMcColumnPaperDirection, {"sef", "<none>"}},
        {0, kMcColumnMediaWeight, {"80.5", "80.5"}},
        {0, kMcColumnMediaColor, {"white", "<none>"}},
        {0, kMcColumnMediaType, {"metallicpearl", "<none>"}},
        {0, kMcColumnMediaFrontCoated, {"glossy", "<none>"}},
        {0, kMcColumnTabNumber, {"", ""}},
        {0, kMcColumnTabOffset, {"0", "0.0 mm"}},
        {0, kMcColumnHoleType, {"3 holes", "<none>"}},
        // Width above length: the size is looked up in portrait order.
        {1, kMcColumnPaperSize, {"glt", "GLT (8 x 10.5 in)"}},
        {1, kMcColumnWidth, {"756", "10.50 in"}},
        {1, kMcColumnUnit, {"inch", "<none>"}},
        {1, kMcColumnMediaColor, {"Sunset", "Sunset"}},
        {1, kMcColumnMediaType, {"Board", "Board"}},
        {1, kMcColumnTray, {"", ""}},
        {1, kMcColumnHoleType, {"notset", "<none>"}},
        // Operator intervention never matches a known size; points show as inches.
        {2, kMcColumnPaperSize, {kMcCustomPaperSizeText, ""}},
        {2, kMcColumnUnit, {"point", "<none>"}},
        {2, kMcColumnWidthLength, {"7.93 x 11.36 in", "7.93 x 11.36 in"}},
        {2, kMcColumnMediaColor, {"blue", "<none>"}},
        // An empty unit counts as millimetres; no known size of 595 x 841 points.
        {3, kMcColumnPaperSize, {kMcCustomPaperSizeText, ""}},
        {3, kMcColumnWidthLength, {"210.0 x 297.0 mm", "210.0 x 297.0 mm"}},
        {3, kMcColumnTray, {"pmc_tray_bypasstray", "Bypass Tray"}},
        {3, kMcColumnMediaType, {"tabstock", "<none>"}},
        {3, kMcColumnTabNumber, {"5", "5"}},
        {3, kMcColumnTabOffset, {"36", "12.7 mm"}},
        {3, kMcColumnTabWidth, {"72", "25.4 mm"}},
        {3, kMcColumnTabLength, {"18", "6.3 mm"}},
        {3, kMcColumnTabShift, {"7.2", "2.5 mm"}},
        {3, kMcColumnHoleType, {"sgeneric", "<none>"}},
        {3, kMcColumnMediaColor, {"color", "<none>"}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::to_string(e.row) + " " + e.column);
        // The row's at() throws for an unknown column, so a lost cell fails the test instead of
        // being compared as an empty one.
        EXPECT_EQ(texts(rows[e.row].at(e.column)), e.cell);
    }
}

TEST_F(MediaCatalogModel, TabCountShowsOnlyPositiveCounts) {
    // Zero, empty and negative counts give an empty text in both places. "12x" is kept whole, so a
    // positive leading number is enough and the text is not normalised to "12".
    const std::pair<const char*, Texts> cases[] = {{"0", {"", ""}},
                                                   {"", {"", ""}},
                                                   {"-3", {"", ""}},
                                                   {"5", {"5", "5"}},
                                                   {"12x", {"12x", "12x"}}};
    for (const auto& [count, cell] : cases) {
        SCOPED_TRACE(count);
        // Every count gets a PPD and a model of its own, so no result can carry over from the
        // previous case.
        const auto model = modelOf(PropertyList(
            PropertyList::Array{mediaEntry({{"media-id", "Tabs"}, {"media-set-count", count}})}));
        ASSERT_EQ(model->mediacatalogList().size(), 1u);
        EXPECT_EQ(texts(model->mediacatalogList()[0].at(kMcColumnTabNumber)), cell);
    }
}

TEST_F(MediaCatalogModel, ChoosableNamesAreTheCatalogsMediaIds) {
    const auto model = modelOf(kCatalog);
    EXPECT_EQ(model->validMediaNames(),
              (std::vector<std::string>{"A4 Plain", "GLT across", "A4 by hand", "Tabs 5"}));
    // Matching is exact: a change of case or a trailing space makes a name invalid. "notset" is
    // the text stored for an absent name, so it must not pass as a medium.
    const std::pair<const char*, bool> names[] = {{"A4 Plain", true},  {"Tabs 5", true},
                                                  {"a4 plain", false}, {"A4 Plain ", false},
                                                  {"", false},         {"notset", false}};
    for (const auto& [name, valid] : names) {
        EXPECT_EQ(model->isValidMediaName(name), valid) << name;
    }
}

TEST_F(MediaCatalogModel, BadlyStoredCatalogsGiveNoRowsOrLeaveBadEntriesOut) {
    // An entry whose media-id is a number instead of a string; it must be left out, not converted
    // to "7".
    PropertyList::Dictionary numericId;
    numericId.set("media-id", PropertyList(7));
    // One character more than the limit. It is put in media-weight, which shows that one overlong
    // value drops the whole entry even though its id is fine.
    const std::string longText(kMaxMediaValueLength + 1, 'x');
    // The raw lines cover chains that cannot be decoded, while storedKeywordLines covers
    // well-stored lists of the wrong shape. Of the six entries in the last case four are dropped:
    // the string, the empty id, the numeric id and the overlong weight. "Sparse" stays although it
    // has only a media-id, so absent keys are no reason to drop an entry.
    const struct {
        const char* what;
        std::string ppdLines;
        std::vector<std::string> names;
    } cases[] = {
        {"no catalog", "", {}},
        {"empty catalog",
         mctest::storedKeywordLines("QZMedia", PropertyList(PropertyList::Array{})),
         {}},
        {"a dictionary",
         mctest::storedKeywordLines("QZMedia",
                                    PropertyList(PropertyList::Dictionary{{"media-id", "A"}})),
         {}},
        {"not base64 of zlib data", "*QZMedia.0: bm90IHpsaWI=\n*QZMedia.1: \n", {}},
        {"a chain with a gap", "*QZMedia.1: AAAA\n*QZMedia.2: \n", {}},
        {"bad entries",
         mctest::storedKeywordLines(
             "QZMedia", PropertyList(PropertyList::Array{
                            PropertyList("not a dictionary"), mediaEntry({{"media-id", ""}}),
                            PropertyList(numericId), mediaEntry({{"media-id", "Kept"}}),
                            mediaEntry({{"media-id", "Long"}, {"media-weight", longText.c_str()}}),
                            PropertyList(PropertyList::Dictionary{{"media-id", "Sparse"}})})),
         {"Kept", "Sparse"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixturePpd ppd(c.ppdLines);
        // Uses the factory that takes a PPD object, whereas modelOf uses the one that takes the
        // file pointer.
        const auto model = MCModel::modelWithPPDObject(ppd.ppd(), bundle_);
        EXPECT_EQ(model->validMediaNames(), c.names);
        // Rows and choosable names must agree, so a dropped entry may not leave a row behind.
        EXPECT_EQ(model->mediacatalogList().size(), c.names.size());
    }
    // Without a PPD both factories still return a model, not null, and callers can use its empty
    // list directly.
    EXPECT_TRUE(MCModel::modelWithPPD(nullptr, bundle_)->mediacatalogList().empty());
    EXPECT_TRUE(MCModel::modelWithPPDObject(nullptr, bundle_)->mediacatalogList().empty());
}

TEST_F(MediaCatalogModel, HugeOrUnreadableSizesBecomeCustomSizes) {
    // The first entry holds numbers beyond the range of a 64-bit integer, the second holds text
    // and a not-a-number value. Both must survive as rows, since an odd size is no reason to drop
    // the medium.
    const auto model = modelOf(PropertyList(PropertyList::Array{
        mediaEntry({{"media-id", "Huge"},
                    {"media-x-dimension", "99999999999999999999"},
                    {"media-y-dimension", "1e308"}}),
        mediaEntry(
            {{"media-id", "Words"}, {"media-x-dimension", "wide"}, {"media-y-dimension", "nan"}}),
    }));
    ASSERT_EQ(model->mediacatalogList().size(), 2u);
    for (const TableRow& row : model->mediacatalogList()) {
        EXPECT_EQ(row.at(kMcColumnPaperSize)->stringValue(), kMcCustomPaperSizeText);
    }
    // "wide" reads as 0 points, and the empty unit counts as millimetres, hence "0.0 mm".
    EXPECT_EQ(model->mediacatalogList()[1].at(kMcColumnWidth)->localizedValue(), "0.0 mm");
}

TEST_F(MediaCatalogModel, EqualOnlyToItselfOrAModelHoldingTheSameCells) {
    const auto model = modelOf(kCatalog);
    // Built from the same open PPD, so its texts equal the first model's, but its cells are
    // separate objects. The models are therefore unequal, and isEqual cannot be used to find out
    // whether two readings gave the same catalog.
    const auto again = MCModel::modelWithPPD(ppd_->file(), bundle_);
    EXPECT_TRUE(model->isEqual(model.get()));
    EXPECT_FALSE(model->isEqual(again.get()));
    EXPECT_FALSE(model->isEqual(nullptr));
    // An object of another class is accepted as an argument and compares as unequal.
    EXPECT_FALSE(model->isEqual(bundle_.get()));
    // Two models without rows hold equal (empty) row lists.
    EXPECT_TRUE(MCModel::modelWithPPD(nullptr, bundle_)
                    ->isEqual(MCModel::modelWithPPD(nullptr, nullptr).get()));
}

} // namespace
} // namespace qz
