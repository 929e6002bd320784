// The paper database of the cell-size calculator: the bundled paper list against the printer's
// paper choices, lookups by whole names, the queue's custom sizes, and what malformed lists give.
#include "dialog/specialpages/qvpaperdb.h"
#include "model/items/commonitem.h"
#include "model/items/pickoneitem.h"
#include "model/ppd/custompaperppdstore.h"
#include "tests/dialog/specialpages/mcfixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qz {
namespace {

using mctest::FixturePpd;
using platform::PropertyList;

// Loads paper lists into QVPaperDB and checks the printable rectangles it returns for a name and a
// unit. The bundled list is checked against the paper choices of the reference PPD, while the
// PaperList fixture writes small lists to a folder to reach the edge cases. Custom sizes and the
// current paper do not come from the list alone: they depend on the PPD and the CapsDB in the
// shared context, so each test sets up a context before it loads a list.
std::string bundledPapersPath() {
    return mctest::plistsBundle()->pathForResource("papers", "plist");
}

// The tolerance absorbs binary rounding of the scaled values; 1000.5 * 0.1, for example, need not
// be exactly 100.05.
void expectRect(const NSRect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.origin.x, x, 1e-9);
    EXPECT_NEAR(r.origin.y, y, 1e-9);
    EXPECT_NEAR(r.size.width, w, 1e-9);
    EXPECT_NEAR(r.size.height, h, 1e-9);
}

TEST(PaperDatabase, BundledListHoldsEveryNamedPaperOfThePrinterInEveryUnit) {
    ASSERT_FALSE(bundledPapersPath().empty());
    mctest::ScopedContext context(nullptr, nullptr, nullptr, nullptr);
    const auto papers = QVPaperDB::paperDBWithURL(bundledPapersPath());

    FixturePpd ppd;
    const auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd.file(), ReferenceModelId);
    // The cast gives null if the item is absent or of another kind, and the assertion then stops
    // before the list is read.
    const auto printSize = std::dynamic_pointer_cast<PickOneItem>(db->item("printsize"));
    ASSERT_NE(printSize, nullptr);
    // Counts the papers really compared, so the test cannot pass by skipping every choice.
    std::size_t checked = 0;
    for (const auto& element : printSize->elementList()) {
        const std::string name = *element->value()->stringValue();
        // Custom sizes belong to the queue, and "sameasoriginalsize" refers to the document's
        // size, so neither is looked up in the bundled list. Calling rfind with position 0 tests
        // for a prefix.
        if (name.rfind(kCustomPaperNamePrefix, 0) == 0 || name == "sameasoriginalsize") {
            continue;
        }
        SCOPED_TRACE(name);
        ASSERT_NE(papers->dictionaryByName(name), nullptr);
        const NSRect mm = papers->printableAreaByName(name, "mm");
        const NSRect inch = papers->printableAreaByName(name, "inch");
        const NSRect point = papers->printableAreaByName(name, "point");
        EXPECT_GT(mm.size.width, 50.0);
        // Papers are listed in portrait order; the 0.9 leaves room for nearly square ones.
        EXPECT_GT(mm.size.height, mm.size.width * 0.9);
        // The three units describe one area (within their rounding).
        EXPECT_NEAR(inch.size.width * 25.4, mm.size.width, 0.3);
        // Whole points are up to 0.18 mm off (half of 25.4 / 72), and hundredths of an inch up to
        // 0.13 mm. With 0.05 mm more for the tenths of a millimetre, both stay below 0.3.
        EXPECT_NEAR(point.size.height * 25.4 / 72, mm.size.height, 0.3);
        // The printable area lies inside the sheet.
        const auto& entry = *papers->dictionaryByName(name)->find("mm")->dictionary();
        // Takes the margin as equal on both sides. The sheet size is in tenths of a millimetre:
        // for A4, 5 * 2 + 200 must not exceed 2100 * 0.1 = 210.
        EXPECT_LE(mm.origin.x * 2 + mm.size.width, *entry.find("width")->integer() * 0.1 + 1e-9);
        EXPECT_LE(mm.origin.y * 2 + mm.size.height, *entry.find("height")->integer() * 0.1 + 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 20u);
    expectRect(papers->printableAreaByName("a4", "mm"), 5.0, 5.0, 200.0, 287.0);
    // This name contains a dot and is still found as one key. Its margins add up as well: 0.2 * 2
    // + 12.2 = 12.6.
    expectRect(papers->printableAreaByName("12.6x18.5", "inch"), 0.2, 0.2, 12.2, 18.1);
}

// A paper list written for one test.
class PaperList : public ::testing::Test {
protected:
    // Overwrites the same file on each call, and the stream is closed at the end of its statement,
    // before the database reads the path. The list must be expressible as XML, since the result is
    // dereferenced unchecked.
    std::shared_ptr<QVPaperDB> load(const PropertyList& list) {
        const std::string path = folder_.file("papers.plist");
        std::ofstream(path) << *platform::propertyListToXML(list);
        return QVPaperDB::paperDBWithURL(path);
    }
    // Only the page size and the offset, used for both axes, vary. The sheet's width and height
    // stay at 2100 x 2970 in every unit, which is harmless here because the returned rectangle
    // does not depend on them.
    static PropertyList unitEntry(PropertyList pageWidth, PropertyList pageHeight,
                                  PropertyList offset = PropertyList(10)) {
        return PropertyList(PropertyList::Dictionary{{"width", 2100},
                                                     {"height", 2970},
                                                     {"page_width", std::move(pageWidth)},
                                                     {"page_height", std::move(pageHeight)},
                                                     {"offsetx", offset},
                                                     {"offsety", offset}});
    }

    rig::TempFolder folder_{"qzpaperdb"};
};

TEST_F(PaperList, LooksUpWholeNamesInTheirUnitsAndGivesZeroForWhatIsMissing) {
    mctest::ScopedContext context(nullptr, nullptr, nullptr, nullptr);
    // A decoy for the dotted name: if "a.b" were followed as a path, it would end at this 0.1 x
    // 0.1 mm area and not at the 100.05 x 148 mm paper.
    const PropertyList::Dictionary nested{{"b", PropertyList::Dictionary{{"mm", unitEntry(1, 1)}}}};
    const auto papers = load(PropertyList(PropertyList::Dictionary{
        {"standard_papers",
         PropertyList::Dictionary{
             {"sheet", PropertyList::Dictionary{{"mm", unitEntry(2000, 2870)},
                                                {"inch", unitEntry(800, 1100)},
                                                {"point", unitEntry(576, 792)},
                                                {"cm", unitEntry(20, 28)}}},
             {"a.b", PropertyList::Dictionary{{"mm", unitEntry(1000.5, 1480.0)}}},
             {"a", nested},
             {"texts", PropertyList::Dictionary{{"mm", unitEntry("2000", "2870")}}},
             {"broken", PropertyList::Dictionary{{"mm", PropertyList("not a dictionary")}}},
             {"huge", PropertyList::Dictionary{{"mm", unitEntry(1e308 * 10, 1.0)}}},
         }}}));
    // Stored numbers are scaled by unit: 0.1 for mm (2000 gives 200), 0.01 for inch (800 gives 8)
    // and 1 for point. The offset of 10 is scaled the same way.
    expectRect(papers->printableAreaByName("sheet", "mm"), 1.0, 1.0, 200.0, 287.0);
    expectRect(papers->printableAreaByName("sheet", "inch"), 0.1, 0.1, 8.0, 11.0);
    expectRect(papers->printableAreaByName("sheet", "point"), 10.0, 10.0, 576.0, 792.0);
    // A unit without a factor gives a rectangle of zeros.
    expectRect(papers->printableAreaByName("sheet", "cm"), 0, 0, 0, 0);
    // Names with dots are whole names, never paths into the list.
    expectRect(papers->printableAreaByName("a.b", "mm"), 1.0, 1.0, 100.05, 148.0);
    EXPECT_EQ(papers->dictionaryByName("a.b.mm"), nullptr);
    // One unusable value empties the whole rectangle, including the valid offset and height beside
    // it. "texts" holds its numbers as strings, and the width of "huge" overflows to infinity.
    const struct {
        const char* name;
        const char* unit;
    } zeros[] = {{"nosuchpaper", "mm"},     {"sheet", "furlong"}, {"texts", "mm"},
                 {"broken", "mm"},          {"huge", "mm"},       {"", "mm"},
                 {"custompapersize1", "mm"}};
    for (const auto& z : zeros) {
        SCOPED_TRACE(std::string(z.name) + " " + z.unit);
        EXPECT_TRUE(NSEqualRects(papers->printableAreaByName(z.name, z.unit), NSZeroRect));
    }
}

TEST_F(PaperList, UnreadableListsGiveNoPapers) {
    mctest::ScopedContext context(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(QVPaperDB::paperDBWithURL(folder_.file("absent.plist"))->papers().empty());
    EXPECT_TRUE(QVPaperDB::paperDBWithURL("")->papers().empty());
    // The XML breaks off inside the dictionary, so the file exists but cannot be parsed.
    std::ofstream(folder_.file("garbage.plist")) << "<plist><dict><key>x</key>";
    EXPECT_TRUE(QVPaperDB::paperDBWithURL(folder_.file("garbage.plist"))->papers().empty());
    // Well-formed, but the top level is an array where a dictionary is needed.
    EXPECT_TRUE(load(PropertyList(PropertyList::Array{"a"}))->papers().empty());
}

TEST_F(PaperList, CustomSizesComeFromTheQueuesTableInMillimetres) {
    // Starts from the factory table, so that only the two columns set below differ from a complete
    // one.
    PropertyList::Dictionary table = CustomPaperPPDStore::QV_dictFactoryDefaultTableData();
    PropertyList::Array widths(10, PropertyList("100.0"));
    PropertyList::Array lengths(10, PropertyList("150.5"));
    // The arrays count from 0 and the names from 1, so index 2 is custompapersize3 and index 4 is
    // custompapersize5.
    widths[2] = PropertyList("297.0");
    lengths[2] = PropertyList("420.0");
    widths[4] = PropertyList("wide");
    table.set(kCustomPaperWidthMmKey, PropertyList(widths));
    table.set(kCustomPaperLengthMmKey, PropertyList(lengths));
    const auto ppd =
        std::make_unique<FixturePpd>(mctest::storedKeywordLines(kCustomPaperSizeKey, table));
    // The database is given only a path, so the queue's table reaches it through this context,
    // which must hold the PPD before the list is loaded.
    mctest::ScopedContext context(nullptr, nullptr, ppd->ppd(), nullptr);

    PropertyList::Dictionary custom;
    custom.set("custompapersize3", PropertyList::Dictionary{{"mm", unitEntry(1, 1)}});
    // Number 11 lies beyond the queue's ten sizes, so this entry stays as listed. It gives 50 x 60
    // and not 5 x 6, because custom papers are not scaled by 0.1.
    custom.set("custompapersize11", PropertyList::Dictionary{{"mm", unitEntry(50, 60, 0)}});
    PropertyList::Dictionary list;
    list.set("standard_papers", PropertyList::Dictionary{});
    list.set("custom_papers", std::move(custom));
    const auto papers = load(PropertyList(std::move(list)));
    // The queue's size replaces the list's entry of the same name; the factor is 1.
    expectRect(papers->printableAreaByName("custompapersize3", "mm"), 0, 0, 297.0, 420.0);
    // Sizes 1 and 10 are not in the list at all; they come from the first and last places of the
    // queue's table.
    expectRect(papers->printableAreaByName("custompapersize1", "mm"), 0, 0, 100.0, 150.5);
    expectRect(papers->printableAreaByName("custompapersize10", "mm"), 0, 0, 100.0, 150.5);
    expectRect(papers->printableAreaByName("custompapersize11", "mm"), 0, 0, 50.0, 60.0);
    // A width that is no number reads as 0.
    expectRect(papers->printableAreaByName("custompapersize5", "mm"), 0, 0, 0.0, 150.5);
    // The queue's sizes exist in millimetres only, and they are not converted for another unit.
    EXPECT_TRUE(NSEqualRects(papers->printableAreaByName("custompapersize3", "inch"), NSZeroRect));

    // Without "custom_papers" in the list there are no custom papers.
    const auto plain = load(
        PropertyList(PropertyList::Dictionary{{"standard_papers", PropertyList::Dictionary{}}}));
    // The context still holds the queue's table here, so its sizes are added only when the list
    // has that section.
    EXPECT_EQ(plain->dictionaryByName("custompapersize3"), nullptr);
}

TEST_F(PaperList, CurrentPaperIsThePrintSizeOrTheDocumentsSize) {
    auto db = std::make_shared<CapsDB>();
    db->addItem(
        CommonItem::commonItemWithName("printsize", Value::valueWithString("a4"), true, false, 1));
    db->addItem(CommonItem::commonItemWithName("documentsize", Value::valueWithString("sheet"),
                                               true, false, 2));
    // The context shares the database with the local pointer, so the change of print size below is
    // seen without a new context.
    mctest::ScopedContext context(db, nullptr, nullptr, nullptr);
    const auto papers = load(PropertyList(PropertyList::Dictionary{
        {"standard_papers",
         PropertyList::Dictionary{
             {"sheet", PropertyList::Dictionary{{"mm", unitEntry(2000, 2870)}}}}}}));
    EXPECT_EQ(QVPaperDB::currentPaperName(), "a4");
    // "a4" is the current name but not in this list, so the area is all zeros.
    EXPECT_TRUE(NSEqualRects(papers->currentPrintableAreaWithUnit("mm"), NSZeroRect));
    // With this value the name is taken from "documentsize", which holds "sheet", the one paper in
    // the list.
    ASSERT_TRUE(db->setValue(Value::valueWithString("sameasoriginalsize"), "printsize"));
    EXPECT_EQ(QVPaperDB::currentPaperName(), "sheet");
    expectRect(papers->currentPrintableAreaWithUnit("mm"), 1.0, 1.0, 200.0, 287.0);
}

} // namespace
} // namespace qz
