// Document size from the host's page format and PPD, and the preview geometry derived from it.
#include "model/units/documentsize.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "platform/printing/hostcallback.h"
#include "qz/vocabulary.h"

#include <cmath>
#include <cstdint>
#include <cups/ppd.h>
#include <limits>

namespace qz {

namespace {

// Aspect of the preview when the database has no "documentsize" item.
constexpr double kDefaultPreviewAspect = 1.4142857142857144;
// Area in square points at which the scale equals kCharacterScaleFactor, because the root in
// previewCharacterScale is then 1.
constexpr double kCharacterScaleArea = 483890.0;
constexpr double kCharacterScaleFactor = 5.421562393505914;

std::shared_ptr<platform::HostCallback> hostCallback() {
    return Metadata::sharedInstance()->callback();
}

// The stored text of a database item's value; nullopt when there is no database, item or text.
std::optional<std::string> itemValueText(const std::string& itemName) {
    const std::shared_ptr<CapsDB>& capsDB = Metadata::sharedInstance()->capsDB();
    if (!capsDB) {
        return std::nullopt;
    }
    const PSDItemPtr item = capsDB->item(itemName);
    if (!item || !item->value()) {
        return std::nullopt;
    }
    return item->value()->stringValue();
}

// Also protects the divisions in calcScalingPreviewRect, where a zero, negative or non-finite side
// would give a meaningless aspect or ratio.
bool isUsableSize(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0.0 &&
           size.height > 0.0;
}

// Whole points of an area, truncated toward zero and kept within 32 bits.
std::int32_t truncatedArea(double area) {
    if (!std::isfinite(area) || area <= 0.0) {
        return 0;
    }
    // The limit is tested before the cast because converting a double that does not fit the
    // integer type is undefined behaviour.
    if (area >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(area);
}

} // namespace

void DocumentSize::loadPaperSize() {
    // Reset first, so that each early return below leaves 0 x 0 and not the size of an earlier
    // load.
    paperSize_ = Size{};
    const std::shared_ptr<platform::HostCallback> callback = hostCallback();
    if (!callback) {
        return;
    }
    const std::shared_ptr<platform::PMPrintSession> session = callback->printSession();
    const std::shared_ptr<platform::PMPageFormat> pageFormat = callback->pageFormat();
    bool changed = false;
    if (platform::PMSessionValidatePageFormat(session.get(), pageFormat.get(), &changed) !=
        platform::kPMNoError) {
        writeLog(LogLevel::Full,
                 "DocumentSize: the host's page format does not validate; paper size 0 x 0");
        return;
    }
    std::shared_ptr<platform::PMPaper> paper;
    if (platform::PMGetPageFormatPaper(pageFormat.get(), &paper) != platform::kPMNoError) {
        writeLog(LogLevel::Full,
                 "DocumentSize: the host's page format has no paper; paper size 0 x 0");
        return;
    }
    // Filled in a local and stored only after the finite check, so a NaN or infinite side from the
    // host does not reach paperSize_.
    Size size;
    platform::PMPaperGetWidth(paper.get(), &size.width);
    platform::PMPaperGetHeight(paper.get(), &size.height);
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        writeLog(LogLevel::Full,
                 "DocumentSize: the host's paper size is not a number; paper size 0 x 0");
        return;
    }
    paperSize_ = size;
}

double DocumentSize::mmWidth() const {
    // For example, 595 points give 209.9 and so 210 mm, and 612 points give 215.9 and so 216 mm.
    return std::round(paperSize_.width * kMillimetresPerPoint);
}

double DocumentSize::mmLength() const {
    return std::round(paperSize_.height * kMillimetresPerPoint);
}

Size DocumentSize::ppdSizeWithDocumentSize(const std::string& sizeKeyword) const {
    // This keyword needs neither host nor PPD, but its answer depends on loadPaperSize or
    // setPaperSize having run before; until then it is 0 x 0.
    if (sizeKeyword == "custompapersize") {
        return paperSize_;
    }
    const std::shared_ptr<platform::HostCallback> callback = hostCallback();
    if (!callback || callback->ppdFile() == nullptr) {
        return Size{};
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const ppd_size_t* record = ppdPageSize(callback->ppdFile(), sizeKeyword.c_str());
#pragma GCC diagnostic pop
    if (record == nullptr) {
        return Size{};
    }
    // The record belongs to the PPD, so its dimensions are copied out and nothing is freed here.
    return Size{static_cast<double>(record->width), static_cast<double>(record->length)};
}

// A size of 595 x 842 points has the area 500990; divided by 483890 that is about 1.035, its root
// about 1.0175, and the scale about 5.52. An unknown size has area 0 and therefore scale 0.
double DocumentSize::previewCharacterScale() const {
    const std::optional<std::string> keyword = itemValueText(vocabulary::psd_documentsize);
    if (!keyword) {
        return 0.0;
    }
    const Size size = ppdSizeWithDocumentSize(*keyword);
    const std::int32_t area = truncatedArea(size.width * size.height);
    return std::sqrt(area / kCharacterScaleArea) * kCharacterScaleFactor;
}

Rect DocumentSize::calcScalingPreviewRect(Rect rect) const {
    double aspect = kDefaultPreviewAspect;
    const std::shared_ptr<CapsDB>& capsDB = Metadata::sharedInstance()->capsDB();
    // Two cases are kept apart: without a database or the item the default aspect applies, while
    // an item that leads to no usable size returns the input rectangle unchanged.
    if (capsDB && capsDB->hasItem(vocabulary::psd_documentsize)) {
        const std::optional<std::string> keyword = itemValueText(vocabulary::psd_documentsize);
        const Size size = keyword ? ppdSizeWithDocumentSize(*keyword) : Size{};
        if (!isUsableSize(size)) {
            return rect;
        }
        aspect = size.height / size.width;
    }
    if (!isUsableSize(Size{rect.width, rect.height})) {
        return rect;
    }
    const double ratio = rect.height / rect.width;
    const double shorter = ratio < 1.0 ? rect.height : rect.width;
    if (aspect == ratio) {
        return rect;
    }
    // Solves side * side + side * other = shorter * shorter with other = aspect * side. A 100 x
    // 100 input with the default aspect gives a side of about 64.4 and an other of about 91.0.
    const double side = shorter / std::sqrt(aspect + 1.0);
    const double other = aspect * side;
    Rect fitted = rect;
    // A missing orientation compares unequal to portrait and is therefore laid out as landscape.
    const bool portrait = itemValueText(vocabulary::psd_orientation) ==
                          std::optional<std::string>(vocabulary::psd_orientation_portrait);
    // An aspect below 1 makes "other" the shorter of the two lengths. Portrait puts the shorter
    // length in the width and landscape the longer one, whichever way round the document size was
    // given.
    const bool otherIsWidth = portrait ? aspect < 1.0 : aspect > 1.0;
    fitted.width = otherIsWidth ? other : side;
    fitted.height = otherIsWidth ? side : other;
    // Half of the leftover space goes on each side, which keeps the centre of the input rectangle.
    fitted.x = rect.x + (rect.width - fitted.width) * 0.5;
    fitted.y = rect.y + (rect.height - fitted.height) * 0.5;
    return fitted;
}

} // namespace qz
