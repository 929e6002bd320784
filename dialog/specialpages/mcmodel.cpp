// Building the media catalog rows from the checked "QZMedia" entries of the queue's PPD: one cell
// per column, lengths in the entry's unit, the paper size matched against the known sizes.
#include "dialog/specialpages/mcmodel.h"

#include "base/driverlog.h"
#include "dialog/specialpages/mctablecellfactory.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/mediacatalogentries.h"
#include "model/ppd/ppd.h"
#include "model/units/predefinedsize.h"
#include "platform/foundation/textnumbers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace qz {

namespace {

// The platform's reading of a text as a flag: after blanks, a sign and leading zeros, "Y", "y",
// "T", "t" or a digit 1 to 9.
bool textBoolValue(const std::string& text) {
    // Each loop also stops at the end of the text, so a text with nothing after its sign and zeros
    // reaches the size check and reads as false. " +01" skips the blank, the plus and the zero,
    // then "1" gives true; "-0" runs out and gives false. Only the first remaining character
    // decides, so "yes" and "y7" are both true.
    std::size_t at = 0;
    // The cast is needed because std::isspace has undefined behaviour for a negative char, which a
    // non-ASCII byte can be.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    if (at == text.size()) {
        return false;
    }
    const char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// A null cell or one without a stored text counts as 0. The number is in points whatever unit the
// row displays, because cellForPointString stores the points text unchanged.
std::int64_t integerOfCell(const TableItemCellPtr& cell) {
    return cell && cell->stringValue() ? platform::integerValue(*cell->stringValue()) : 0;
}

// Points to milli-points; nullopt when the product leaves the 64-bit range.
std::optional<long long> milliPoints(std::int64_t points) {
    // The range is tested before multiplying, since signed overflow would be undefined. 595 points
    // pass and become 595000.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
    if (points > limit || points < -limit) {
        return std::nullopt;
    }
    return static_cast<long long>(points) * 1000;
}

TableItemCellPtr paperSizeCell(const MediaCatalogEntry& entry, const TableItemCellPtr& widthCell,
                               const TableItemCellPtr& lengthCell, const PPD* ppd,
                               const platform::Bundle* bundle) {
    const TableItemCellPtr custom = TableItemCell::cellWithStringValue(kMcCustomPaperSizeText, "");
    // The flag is read before any size is compared, so an entry that sets it stays custom even if
    // its dimensions match a known size.
    if (textBoolValue(entry.value("media-operator-intervention-for-custom-dimension")) ||
        ppd == nullptr) {
        return custom;
    }
    const std::int64_t w = integerOfCell(widthCell);
    const std::int64_t l = integerOfCell(lengthCell);
    // The shorter side is passed as the width, so feed direction does not affect the match: 842 x
    // 595 and 595 x 842 are both looked up as 595000 x 842000.
    const auto width = milliPoints(std::min(w, l));
    const auto height = milliPoints(std::max(w, l));
    if (!width || !height) {
        writeLog(LogLevel::Full, "%s: media \"%s\" has an impossible size", "MCModel",
                 entry.mediaId().c_str());
        return custom;
    }
    const auto size = PreDefinedSize::sizeWithWidth(*width, *height, *ppd, bundle);
    if (!size) {
        return custom;
    }
    return TableItemCell::cellWithStringValue(size->name(), size->localizedName());
}

} // namespace

std::shared_ptr<MCModel> MCModel::modelWithPPD(ppd_file_t* ppdFile,
                                               std::shared_ptr<platform::Bundle> bundle) {
    // A null handle becomes a null wrapper, which the loader turns into an empty row list.
    return modelWithPPDObject(ppdFile ? PPD::ppdWithPPDStruct(ppdFile) : nullptr,
                              std::move(bundle));
}

std::shared_ptr<MCModel> MCModel::modelWithPPDObject(const std::shared_ptr<PPD>& ppdObject,
                                                     std::shared_ptr<platform::Bundle> bundle) {
    return std::make_shared<MCModel>(ppdObject, std::move(bundle));
}

// The rows must be built before the bundle parameter is moved from. Members are initialised in
// declaration order, so mediacatalogList_ has to stay declared ahead of bundle_; swapped, the
// loader would get a null bundle.
MCModel::MCModel(const std::shared_ptr<PPD>& ppdObject, std::shared_ptr<platform::Bundle> bundle)
    : mediacatalogList_(QV_loadMediaCatalogListFromPPD(ppdObject.get(), bundle.get())),
      bundle_(std::move(bundle)) {}

TableRowList MCModel::QV_loadMediaCatalogListFromPPD(const PPD* ppd,
                                                     const platform::Bundle* bundle) {
    TableRowList rows;
    if (ppd == nullptr || ppd->ppdFile() == nullptr) {
        writeLog(LogLevel::Full, "%s: no PPD, so no media catalog", "MCModel");
        return rows;
    }
    // The reader takes a shared_ptr while this method has only a raw pointer, so a second wrapper
    // is made around the same handle.
    const DynamicPPDReader reader(std::make_shared<PPD>(ppd->ppdFile()));
    for (const MediaCatalogEntry& entry : readMediaCatalog(reader)) {
        rows.push_back(rowForEntry(entry, ppd, bundle));
    }
    return rows;
}

TableRow MCModel::rowForEntry(const MediaCatalogEntry& entry, const PPD* ppd,
                              const platform::Bundle* bundle) {
    using Factory = MCTableCellFactory;
    // An empty unit text counts as millimetres here. The one flag then governs every length cell
    // of the row, so all of them display in the same unit.
    const bool metric = Factory::isMetricValue(entry.value("media-units"));
    const auto length = [&](const char* key) {
        return Factory::cellForPointString(entry.value(key), metric);
    };
    TableRow row;
    row[kMcColumnTray] = Factory::cellForTrayString(entry.value("media-input-tray-name"));
    row[kMcColumnName] = Factory::cellForNoLocalizedString(entry.mediaId());
    row[kMcColumnWidth] = length("media-x-dimension");
    row[kMcColumnLength] = length("media-y-dimension");
    row[kMcColumnUnit] = Factory::cellForMmInchString(entry.value("media-units"));
    // The width and length cells must already be in the row: this call and the next read them
    // back, and a cell not yet set would count as 0.
    row[kMcColumnPaperSize] =
        paperSizeCell(entry, row[kMcColumnWidth], row[kMcColumnLength], ppd, bundle);
    row[kMcColumnWidthLength] =
        Factory::cellForDimensionWithWidthCell(row[kMcColumnWidth], row[kMcColumnLength], metric);
    row[kMcColumnPaperDirection] = Factory::cellForOrientationValue(entry.value("media-feed-edge"));
    row[kMcColumnMediaWeight] = Factory::cellForWeightString(entry.value("media-weight"));
    // The detailed colour wins when present, since it can carry a user-named colour; the plain
    // colour attribute is only the fallback.
    const std::string& colorDetails = entry.value("media-color-details");
    row[kMcColumnMediaColor] = Factory::cellForColorString(
        colorDetails.empty() ? entry.value("media-color") : colorDetails);
    row[kMcColumnMediaType] = Factory::cellForTypeString(entry.value("media-type-details"),
                                                         entry.value("media-front-coating-detail"));
    row[kMcColumnMediaFrontCoated] =
        Factory::cellForCoatingString(entry.value("media-front-coatings"));
    const std::string& setCount = entry.value("media-set-count");
    // A count below 1 leaves both texts empty instead of showing the number; "5" is stored and
    // shown as it is.
    row[kMcColumnTabNumber] = platform::integerValue(setCount) >= 1
                                  ? Factory::cellForNoLocalizedString(setCount)
                                  : TableItemCell::cellWithStringValue("", "");
    row[kMcColumnTabOffset] = length("media-tab-offset");
    row[kMcColumnTabWidth] = length("media-tab-width");
    row[kMcColumnTabLength] = length("media-tab-extension");
    row[kMcColumnTabShift] = length("media-tab-shift");
    row[kMcColumnHoleType] = Factory::cellForHoleTypeString(entry.value("media-hole-count"));
    return row;
}

// Duplicate names are kept, one per row, and an empty stored name is kept too; only a missing cell
// or a missing stored text is skipped.
std::vector<std::string> MCModel::validMediaNames() const {
    std::vector<std::string> names;
    for (const TableRow& row : mediacatalogList_) {
        const auto cell = row.find(kMcColumnName);
        if (cell != row.end() && cell->second && cell->second->stringValue()) {
            names.push_back(*cell->second->stringValue());
        }
    }
    return names;
}

// The comparison is exact, including case. The name list is rebuilt on each call, so a caller
// checking many names should fetch validMediaNames once.
bool MCModel::isValidMediaName(const std::string& name) const {
    const std::vector<std::string> names = validMediaNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A null argument fails the cast and gives false. The bundle takes no part in the comparison, and
// two models without rows are equal.
bool MCModel::isEqual(const platform::Object* other) const {
    if (other == this) {
        return true;
    }
    const auto* model = dynamic_cast<const MCModel*>(other);
    if (model == nullptr) {
        return false;
    }
    // A cell equals only itself, so rows compare by their cell objects.
    return mediacatalogList_ == model->mediacatalogList_;
}

} // namespace qz
