// The cell-size arithmetic of imposed layouts and its guards: a sheet, a cell count or a size
// that cannot give a cell leaves the cell items as they are; a size outside an item's range is
// stored as the nearest limit.
#include "dialog/specialpages/cellsizecalculator.h"

#include "base/driverlog.h"
#include "dialog/specialpages/mcmodel.h"
#include "dialog/specialpages/mctablecellfactory.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/items/rangeitem.h"
#include "model/units/documentsize.h"
#include "model/units/unitconverter.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/textnumbers.h"
#include "qz/vocabulary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qz {

namespace {

namespace voc = vocabulary;

// Keeps the cell width and length items in step with the sheet, the margins, the gutters and the
// layout. A database notification enters at QV_onPSDItemValueChanged, which filters by item name
// and hands over to updateCellSize; that asks for the sheet in millimetres, then the cell counts,
// then one size per direction, and writes only when every step gave a result. The steps share the
// database pointer and the eight item names, which start empty and must be set before a
// computation can store anything. The last catalog medium found is cached between runs.
constexpr const char* kClassName = "QVCellSizeCalculator";

// The items whose change can change the cell size, beside the eight the nib names.
constexpr const char* kFixedTriggerItems[] = {
    voc::psd_usecustomcellsize,
    voc::psd_layouttype,
    voc::psd_layout,
    voc::psd_ganguptype,
    voc::psd_repeat,
    voc::psd_standardpagesPaperselectiontype,
    voc::psd_custompapersizeWidthMm,
    voc::psd_custompapersizeLengthMm,
    voc::psd_standardpagesMediacatalogName,
    voc::psd_printsize,
    voc::psd_documentsize,
};

// Infinity would pass the greater-than-zero tests, hence the finite checks. The origin plays no
// part.
bool isUsableSheet(const NSRect& rect) {
    return std::isfinite(rect.size.width) && std::isfinite(rect.size.height) &&
           rect.size.width > 0.0 && rect.size.height > 0.0;
}

// The sheet itself when it has a positive finite size, else the zero rectangle (logged).
NSRect usableOrZero(const NSRect& sheet, const char* source) {
    if (isUsableSheet(sheet)) {
        return sheet;
    }
    writeLog(LogLevel::Full, "%s: the %s %g x %g mm gives no sheet", kClassName, source,
             sheet.size.width, sheet.size.height);
    // The zero rectangle is the agreed sign for "no sheet": updateCellSize returns on it without
    // logging again.
    return NSZeroRect;
}

// floor(scaled) within [min, max]; NaN gives min.
std::int64_t flooredWithin(double scaled, std::int64_t min, std::int64_t max) {
    const double floored = std::floor(scaled);
    // The negated test also catches NaN, for which each ordered comparison is false; a plain
    // "floored <= min" would let it through to the cast below.
    if (!(floored > static_cast<double>(min))) {
        return min;
    }
    // The largest int64 has no exact double and rounds up to 2^63, one more than the type holds.
    // The second test therefore uses >=, so that 2^63 itself never reaches the cast, where the
    // conversion would be undefined.
    if (floored >= static_cast<double>(max) ||
        floored >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return max;
    }
    return static_cast<std::int64_t>(floored);
}

} // namespace

std::shared_ptr<QVCellSizeCalculator> QVCellSizeCalculator::calculator() {
    const auto metadata = Metadata::sharedInstance();
    if (!metadata->capsDB()) {
        writeLog(LogLevel::Full, "%s: no settings database", kClassName);
        return nullptr;
    }
    const std::string path =
        metadata->bundle() ? metadata->bundle()->pathForResource("papers", "plist") : "";
    auto calculator =
        std::make_shared<QVCellSizeCalculator>(metadata->capsDB(), QVPaperDB::paperDBWithURL(path));
    // Registration happens here and not in the constructor because the observer list is given a
    // shared pointer, which exists only once the object has an owner. The caller must keep the
    // returned pointer, and the item names are still empty at this point.
    calculator->capsDB_->addItemObserver(calculator,
                                         &QVCellSizeCalculator::QV_onPSDItemValueChanged);
    return calculator;
}

QVCellSizeCalculator::QVCellSizeCalculator(std::shared_ptr<CapsDB> capsDB,
                                           std::shared_ptr<QVPaperDB> paperDB)
    : capsDB_(std::move(capsDB)), paperDB_(std::move(paperDB)) {}

// A missing database, item, value or string form all come out as an empty string, so callers
// compare texts without null checks.
std::string QVCellSizeCalculator::text(const std::string& itemName) const {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName) : nullptr;
    const ValuePtr value = item ? item->value() : nullptr;
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

// An item that is absent or no range item counts as 0.0, so an unset margin or gutter simply takes
// no room.
double QVCellSizeCalculator::realValue(const std::string& itemName) const {
    const auto item =
        std::dynamic_pointer_cast<RangeItem>(capsDB_ ? capsDB_->item(itemName) : nullptr);
    return item ? item->realValue() : 0.0;
}

// Only an explicit "off" enables the computation; when the item is missing, the cell size is left
// alone.
bool QVCellSizeCalculator::isNeedCalc() const {
    return text(voc::psd_usecustomcellsize) == voc::psd_usecustomcellsize_off;
}

void QVCellSizeCalculator::QV_onPSDItemValueChanged(const PSDItemList& items) {
    // The list is rebuilt on each call because the setters can change the eight names at any time.
    // The two output items are triggers too: while isNeedCalc holds, a change to them from
    // elsewhere is replaced by the computed size.
    std::vector<std::string> triggers(std::begin(kFixedTriggerItems), std::end(kFixedTriggerItems));
    triggers.insert(triggers.end(),
                    {itemNameCellWidth_, itemNameCellLength_, itemNameMarginTop_,
                     itemNameMarginBottom_, itemNameMarginLeft_, itemNameMarginRight_,
                     itemNameGutterHoriz_, itemNameGutterVert_});
    // One match is enough, so a notification with several changed triggers causes a single
    // recomputation. Null entries are skipped.
    const bool triggered = std::any_of(items.begin(), items.end(), [&](const PSDItemPtr& item) {
        return item && std::find(triggers.begin(), triggers.end(), item->name()) != triggers.end();
    });
    if (triggered) {
        updateCellSize();
    }
}

void QVCellSizeCalculator::updateCellSize() {
    // The null test comes first and covers the rest of the method and cellValue, which use the
    // database pointer unchecked.
    if (!capsDB_ || !isNeedCalc()) {
        return;
    }
    const NSRect sheet = printableRect();
    if (NSEqualRects(sheet, NSZeroRect)) {
        return;
    }
    // Catalog and paper database sizes do not pass through usableOrZero, so they are checked here.
    // A medium of 0 x 297 mm, for example, is not the zero rectangle but still gives no cell.
    if (!isUsableSheet(sheet)) {
        writeLog(LogLevel::Full, "%s: sheet of %g x %g mm gives no cell size", kClassName,
                 sheet.size.width, sheet.size.height);
        return;
    }
    std::uint64_t perLine = 0;
    std::uint64_t perRow = 0;
    getCellsPerLine(perLine, perRow);
    if (perLine == 0 || perRow == 0) {
        writeLog(LogLevel::Full, "%s: the layout gives no cells, the cell size stays", kClassName);
        return;
    }
    // Across the sheet count the left and right margins and the vertical gutter, which separates
    // columns; down the sheet count top, bottom and the horizontal gutter.
    const double width = cellSizeWithMediaSize(sheet.size.width, itemNameMarginLeft_,
                                               itemNameMarginRight_, itemNameGutterVert_, perLine);
    const double length = cellSizeWithMediaSize(
        sheet.size.height, itemNameMarginTop_, itemNameMarginBottom_, itemNameGutterHoriz_, perRow);
    const ValuePtr widthValue = cellValue(width, itemNameCellWidth_);
    const ValuePtr lengthValue = cellValue(length, itemNameCellLength_);
    // Both values are made before either is stored, so a wrong output item leaves width and length
    // as a matching old pair instead of changing just one.
    if (!widthValue || !lengthValue) {
        return;
    }
    (void)capsDB_->setValueAuto(widthValue, itemNameCellWidth_, true);
    (void)capsDB_->setValueAuto(lengthValue, itemNameCellLength_, true);
    // The inch and point items are derived from the millimetre items, so this has to follow the
    // two stores above.
    MeasurementUnitConverter::reflectMmItem(capsDB_->item(itemNameCellWidth_),
                                            voc::psd_customcellsizeWidthInch,
                                            voc::psd_customcellsizeWidthPoint, *capsDB_);
    MeasurementUnitConverter::reflectMmItem(capsDB_->item(itemNameCellLength_),
                                            voc::psd_customcellsizeLengthInch,
                                            voc::psd_customcellsizeLengthPoint, *capsDB_);
}

ValuePtr QVCellSizeCalculator::cellValue(double size, const std::string& itemName) const {
    const auto item = std::dynamic_pointer_cast<RangeItem>(capsDB_->item(itemName));
    if (!item) {
        writeLog(LogLevel::Full, "%s: \"%s\" is no range item, the cell size stays", kClassName,
                 itemName.c_str());
        return nullptr;
    }
    // The item stores whole numbers scaled by a power of ten: with exponent 2, 63.337 mm becomes
    // 6333.7 and is stored as 6333. Rounding down keeps the cells from adding up to more than the
    // sheet.
    const double scaled = size * std::pow(10.0, static_cast<double>(item->exponent()));
    const std::int64_t n = flooredWithin(scaled, item->min(), item->max());
    // Decides only about logging. A fraction above the maximum is ordinary rounding: with a
    // maximum of 3000, 3000.9 is stored as 3000 silently, while 3001 is logged as cut. NaN fails
    // the inner test and is logged too.
    if (!(scaled >= static_cast<double>(item->min()) &&
          scaled < static_cast<double>(item->max()) + 1.0)) {
        writeLog(LogLevel::Full, "%s: cell size %g mm outside the range of \"%s\", stored as %lld",
                 kClassName, size, itemName.c_str(), static_cast<long long>(n));
    }
    return Value::valueWithLong(n);
}

// The catalog choice wins over the print size item, which is then not read. Document, custom and
// catalog sizes are used as whole sheets; only the paper database is asked for a printable area.
NSRect QVCellSizeCalculator::printableRect() {
    if (text(voc::psd_standardpagesPaperselectiontype) ==
        voc::psd_standardpagesPaperselectiontype_mediacatalog) {
        return currentCatalogSize();
    }
    const std::string printSize = text(voc::psd_printsize);
    if (printSize == voc::psd_printsize_sameasoriginalsize) {
        const auto& documentSize = Metadata::sharedInstance()->documentSize();
        if (!documentSize) {
            writeLog(LogLevel::Full, "%s: no document size", kClassName);
            return NSZeroRect;
        }
        return usableOrZero(NSMakeRect(0, 0, documentSize->mmWidth(), documentSize->mmLength()),
                            "document size");
    }
    if (printSize == voc::psd_printsize_custompapersize) {
        return usableOrZero(NSMakeRect(0, 0, realValue(voc::psd_custompapersizeWidthMm),
                                       realValue(voc::psd_custompapersizeLengthMm)),
                            "custom paper size");
    }
    return paperDB_ ? paperDB_->printableAreaByName(printSize, "mm") : NSZeroRect;
}

NSRect QVCellSizeCalculator::currentCatalogSize() {
    const std::string name = text(voc::psd_standardpagesMediacatalogName);
    if (name.empty()) {
        return NSZeroRect;
    }
    // A one-entry cache keyed by the medium's name. Failed lookups are not cached, so a medium
    // that appears in the catalog later is found on the next call.
    if (name == cachedMCName_) {
        return cachedMCRect_;
    }
    const auto& model = Metadata::sharedInstance()->mediaCatalogModel();
    if (!model) {
        writeLog(LogLevel::Full, "%s: no media catalog model", kClassName);
        return NSZeroRect;
    }
    // A missing column, null cell or cell without text gives 0.0, which makes a rectangle that
    // updateCellSize rejects.
    const auto points = [](const TableRow& row, const char* column) {
        const auto cell = row.find(column);
        return cell != row.end() && cell->second && cell->second->stringValue()
                   ? platform::doubleValue(*cell->second->stringValue())
                   : 0.0;
    };
    for (const TableRow& row : model->mediacatalogList()) {
        const auto cell = row.find(kMcColumnName);
        if (cell == row.end() || !cell->second || cell->second->stringValue() != name) {
            continue;
        }
        // Name and rectangle are set together, since a hit on the name returns the rectangle
        // unchecked. The first row with the name wins. A width of 612 points becomes about 215.9
        // mm.
        cachedMCName_ = name;
        cachedMCRect_ = NSMakeRect(0, 0, points(row, kMcColumnWidth) * kMillimetresPerPoint,
                                   points(row, kMcColumnLength) * kMillimetresPerPoint);
        return cachedMCRect_;
    }
    writeLog(LogLevel::Full, "%s: medium \"%s\" is not in the media catalog", kClassName,
             name.c_str());
    return NSZeroRect;
}

void QVCellSizeCalculator::getCellsPerLine(std::uint64_t& perLine, std::uint64_t& perRow) const {
    const std::string layoutType = text(voc::psd_layouttype);
    std::string countText;
    if (layoutType == voc::psd_layouttype_standard) {
        countText = text(voc::psd_layout);
    } else if (layoutType == voc::psd_layouttype_gangup &&
               text(voc::psd_ganguptype) == voc::psd_ganguptype_double) {
        countText = text(voc::psd_repeat);
    } else {
        // Each other layout, including a gang-up that is not "double", counts as two cells without
        // reading a count item.
        perLine = 1;
        perRow = 2;
        return;
    }
    const std::int64_t x = extractNumberFromString(countText);
    // Two is no square, so it is handled apart; the root below would make it 1 x 1.
    if (x == 2) {
        perLine = 1;
        perRow = 2;
        return;
    }
    // Exact integer square root (the double root can be one off for large counts).
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
    // Corrects a root that came out too high. A count of 0 skips both loops and leaves 0 x 0, on
    // which updateCellSize gives up.
    while (root > 0 && root * root > static_cast<std::uint64_t>(x)) {
        --root;
    }
    // Dividing instead of squaring avoids overflow. For 9 with a root of 2, 3 <= 9 / 3 raises it
    // to 3, and 4 <= 9 / 4 fails. A count that is no square rounds down: 8 gives 2 x 2.
    while ((root + 1) <= static_cast<std::uint64_t>(x) / (root + 1)) {
        ++root;
    }
    perLine = root;
    perRow = root;
}

std::int64_t QVCellSizeCalculator::extractNumberFromString(const std::string& text) {
    // Only the first run of digits counts, so "2x4" gives 2.
    const std::size_t start = text.find_first_of("0123456789");
    if (start == std::string::npos) {
        return 0;
    }
    std::int64_t number = 0;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    for (std::size_t at = start; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // Tested before multiplying, because signed overflow is undefined: the condition holds
        // exactly when number * 10 + digit would exceed the maximum.
        if (number > (max - digit) / 10) {
            return max;
        }
        number = number * 10 + digit;
    }
    return number;
}

double QVCellSizeCalculator::cellSizeWithMediaSize(double mediaSize, const std::string& margin1,
                                                   const std::string& margin2,
                                                   const std::string& gutter,
                                                   std::uint64_t numCells) const {
    // Must precede the arithmetic: numCells is unsigned, so 0 - 1 would wrap to a huge gap count,
    // and the division would be by zero.
    if (numCells == 0) {
        writeLog(LogLevel::Full, "%s: no cells to divide %g mm into", kClassName, mediaSize);
        return 0.0;
    }
    const auto n = static_cast<double>(numCells);
    const auto gaps = static_cast<double>(numCells - 1);
    // There is one gutter fewer than cells. A 210 mm sheet with margins of 5 and 5, a gutter of 10
    // and 2 cells gives (210 - 20) / 2 = 95 mm. Margins wider than the sheet give a negative size,
    // which cellValue raises to the item's minimum if it lies below it.
    return (mediaSize - (realValue(margin2) + realValue(margin1) + gaps * realValue(gutter))) / n;
}

} // namespace qz
