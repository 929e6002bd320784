// The imposition cell size of n-up and gang-up layouts: unless the user asks for a custom cell
// size, keeps the cell width and length items equal to the sheet's printable size less margins
// and gutters, divided by the cells across and down, and mirrors them into their inch and point
// twins. The sheet comes from the chosen catalog medium, the document, the custom size or the
// paper database.
#pragma once

#include "dialog/specialpages/qvpaperdb.h"
#include "dialog/specialpages/sheetrect.h"
#include "model/database/itemchangenotifier.h"
#include "model/items/value.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

class CapsDB;

// One calculator per layout settings view; observes its database, which holds it weakly.
class QVCellSizeCalculator : public platform::Object,
                             public std::enable_shared_from_this<QVCellSizeCalculator> {
public:
    // A calculator of the shared context's database with its own paper database from the
    // bundle's "papers" list, registered as item observer; nullptr (logged) without a database.
    static std::shared_ptr<QVCellSizeCalculator> calculator();
    // A calculator of the database and paper database, not yet observing.
    QVCellSizeCalculator(std::shared_ptr<CapsDB> capsDB, std::shared_ptr<QVPaperDB> paperDB);

    std::string className() const override { return "QZ52M7K4_CLS_QVCellSizeCalculator"; }

    // True while "usecustomcellsize" is "off".
    [[nodiscard]] bool isNeedCalc() const;
    // Recomputes the cell size when the changed items name a trigger item.
    void QV_onPSDItemValueChanged(const PSDItemList& items);
    // Computes and stores the cell size; the cell items keep their values (logged) when no
    // sheet size is found, the sheet or the cell count is zero, or an output is no range item.
    void updateCellSize();
    // The sheet's printable area in millimetres; the zero rectangle when no size is found.
    NSRect printableRect();
    // The chosen catalog medium's size in millimetres; the zero rectangle when none is chosen
    // or the catalog lacks it.
    NSRect currentCatalogSize();
    // Cells across and down for the layout items: 1 x 2 for two cells, else the square root
    // of the count each way (0 x 0 when the count text holds no positive number).
    void getCellsPerLine(std::uint64_t& perLine, std::uint64_t& perRow) const;
    // The first run of decimal digits in the text (signs ignored), saturating; 0 when none.
    static std::int64_t extractNumberFromString(const std::string& text);
    // (media - (margin2 + margin1 + (n - 1) x gutter)) / n with the items' real values;
    // 0 (logged) for zero cells.
    double cellSizeWithMediaSize(double mediaSize, const std::string& margin1,
                                 const std::string& margin2, const std::string& gutter,
                                 std::uint64_t numCells) const;

    // The names of the range items (millimetres) the nib sets.
    const std::string& itemNameCellWidth() const { return itemNameCellWidth_; }
    void setItemNameCellWidth(std::string name) { itemNameCellWidth_ = std::move(name); }
    const std::string& itemNameCellLength() const { return itemNameCellLength_; }
    void setItemNameCellLength(std::string name) { itemNameCellLength_ = std::move(name); }
    const std::string& itemNameMarginTop() const { return itemNameMarginTop_; }
    void setItemNameMarginTop(std::string name) { itemNameMarginTop_ = std::move(name); }
    const std::string& itemNameMarginBottom() const { return itemNameMarginBottom_; }
    void setItemNameMarginBottom(std::string name) { itemNameMarginBottom_ = std::move(name); }
    const std::string& itemNameMarginLeft() const { return itemNameMarginLeft_; }
    void setItemNameMarginLeft(std::string name) { itemNameMarginLeft_ = std::move(name); }
    const std::string& itemNameMarginRight() const { return itemNameMarginRight_; }
    void setItemNameMarginRight(std::string name) { itemNameMarginRight_ = std::move(name); }
    const std::string& itemNameGutterHoriz() const { return itemNameGutterHoriz_; }
    void setItemNameGutterHoriz(std::string name) { itemNameGutterHoriz_ = std::move(name); }
    const std::string& itemNameGutterVert() const { return itemNameGutterVert_; }
    void setItemNameGutterVert(std::string name) { itemNameGutterVert_ = std::move(name); }

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::shared_ptr<QVPaperDB>& paperDB() const { return paperDB_; }
    const std::string& cachedMCName() const { return cachedMCName_; }
    const NSRect& cachedMCRect() const { return cachedMCRect_; }

private:
    std::string text(const std::string& itemName) const;
    double realValue(const std::string& itemName) const;
    // The value of one computed size for its millimetre item, floored in the item's scaled
    // unit and kept within its range (logged when cut); nullptr (logged) for no range item.
    ValuePtr cellValue(double size, const std::string& itemName) const;

    std::string itemNameCellWidth_;
    std::string itemNameCellLength_;
    std::string itemNameMarginTop_;
    std::string itemNameMarginBottom_;
    std::string itemNameMarginLeft_;
    std::string itemNameMarginRight_;
    std::string itemNameGutterHoriz_;
    std::string itemNameGutterVert_;
    std::shared_ptr<CapsDB> capsDB_;
    std::shared_ptr<QVPaperDB> paperDB_;
    std::string cachedMCName_;
    NSRect cachedMCRect_ = NSZeroRect;
};

} // namespace qz
