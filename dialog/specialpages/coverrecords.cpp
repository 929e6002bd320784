// Front and back covers: the front cover's pages from its print mode, the covers' order and
// how a new front cover trims exceptions and removes sheets between its two pages.
#include "dialog/specialpages/coverrecords.h"

#include "dialog/specialpages/pagerangerecords.h"
#include "dialog/specialpages/sheetrecords.h"
#include "qz/vocabulary.h"

namespace qz {

namespace voc = vocabulary;
using platform::ComparisonResult;
using platform::NSMakeRange;
using platform::NSRange;

namespace {

// Decides how a front or back cover sits among the special-page records: which document pages it
// takes, where it sorts and what remains of an existing record when the cover is added. The front
// cover stores no page range; pageRange derives it from the print mode item, and equality, order,
// table text and overwriting all build on that. overwriteRecord branches on the existing record's
// kind and returns the records that take its place, or nullopt when the two do not collide. The
// back cover has no pages, so only another back cover collides with it.
DisplayItemSettings coverSettings(const char* inputTray, const char* printSize,
                                  const char* mediaType, const char* mediaWeight,
                                  const char* mediaWeightType, const char* catalogName,
                                  const char* printMode, const char* selectionType) {
    const std::pair<std::string, std::string> manual{
        selectionType, voc::psd_pspFrontcoverPaperselectiontype_manual};
    const std::pair<std::string, std::string> catalog{
        selectionType, voc::psd_pspFrontcoverPaperselectiontype_mediacatalog};
    return {
        {inputTray, std::nullopt, {manual}, false},
        {printSize, std::nullopt, {manual}, false},
        {mediaType, mediaType, {manual}, false},
        {mediaWeight,
         mediaWeight,
         {manual, {mediaWeightType, voc::psd_spFrontcoverMediaweightType_usersetting}},
         true},
        {catalogName, voc::psd_pmcName, {catalog}, false},
        {printMode, printMode, {}, false},
    };
}

} // namespace

// ---- FrontcoverRecord ----

FrontcoverRecordPtr FrontcoverRecord::record() {
    // The constructor is protected, so std::make_shared could not reach it; the same holds for the
    // copies made in copy().
    return FrontcoverRecordPtr(new FrontcoverRecord());
}

NSRange FrontcoverRecord::pageRange() const {
    const ValuePtr mode = objectForKey(voc::psd_spFrontcoverPrintmode);
    // A missing item or text stays nullopt, which equals none of the modes and so falls through to
    // the range without pages.
    const std::optional<std::string> text = mode ? mode->stringValue() : std::nullopt;
    // Ranges are one-based pairs of first page and length. A cover printed on its back still uses
    // up document page 1, so both one-sided modes give the same range.
    if (text == voc::psd_spFrontcoverPrintmode_frontside ||
        text == voc::psd_spFrontcoverPrintmode_backside) {
        return NSMakeRange(1, 1);
    }
    if (text == voc::psd_spFrontcoverPrintmode_bothsides) {
        return NSMakeRange(1, 2);
    }
    return NSMakeRange(platform::NSNotFound, 0);
}

// The range cannot tell the front side from the back: writing a "backside" cover's own range (1,
// 1) back to it turns it into "frontside". Ranges other than the two tested, such as (2, 1), leave
// the cover blank.
void FrontcoverRecord::setPageRange(NSRange range) {
    const char* mode = voc::psd_spFrontcoverPrintmode_leaveblank;
    if (platform::NSEqualRanges(range, NSMakeRange(1, 1))) {
        mode = voc::psd_spFrontcoverPrintmode_frontside;
    } else if (platform::NSEqualRanges(range, NSMakeRange(1, 2))) {
        mode = voc::psd_spFrontcoverPrintmode_bothsides;
    }
    setObject(Value::valueWithString(std::string(mode)), voc::psd_spFrontcoverPrintmode);
}

std::string FrontcoverRecord::QV_localizedPageRange(NSRange range) {
    if (range.location == platform::NSNotFound) {
        return "";
    }
    if (range.length == 1) {
        return " " + unsignedPageText(range.location);
    }
    // The last page is location + length - 1, so (1, 2) reads " 1-2".
    return " " + unsignedPageText(range.location) + "-" +
           unsignedPageText(range.location + range.length - 1);
}

SPRecordPtr FrontcoverRecord::copy() const {
    return SPRecordPtr(new FrontcoverRecord(*this));
}

bool FrontcoverRecord::isEqual(const SPRecord* other) const {
    if (other == this) {
        return true;
    }
    // Only the page ranges count: covers with different trays or media are equal when they take
    // the same pages, as are two blank covers and a front-side and a back-side one. A null
    // argument fails the cast and is unequal.
    auto cover = dynamic_cast<const FrontcoverRecord*>(other);
    return cover != nullptr && platform::NSEqualRanges(cover->pageRange(), pageRange());
}

ComparisonResult FrontcoverRecord::compare(const SPRecord& other) const {
    const std::uint64_t c0 = pageRange().location;
    switch (other.kind()) {
    case SpecialPageKind::Chapter: {
        // Against a chapter, a blank cover is placed as if it took page 1. A chapter starting at
        // page 5 follows the cover, while one starting at page 1 precedes it, because 1 < 1 is
        // false.
        const std::uint64_t first = c0 == platform::NSNotFound ? 1 : c0;
        return first < static_cast<const ChapterRecord&>(other).pageRange().location
                   ? ComparisonResult::OrderedAscending
                   : ComparisonResult::OrderedDescending;
    }
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock: {
        // Has to be settled before the page comparison, since NSNotFound is a marker and no page
        // number.
        if (c0 == platform::NSNotFound) {
            return ComparisonResult::OrderedAscending;
        }
        const auto& sheet = static_cast<const SheetRecord&>(other);
        const int order = comparePageWithSheetPage(c0, sheet.page());
        // On the same page the sheet's side decides: a sheet before page 1 precedes the cover, one
        // after page 1 follows it. Only the cover's first page is compared, even when it prints on
        // two.
        if (order == 0) {
            return sheet.beforePage() ? ComparisonResult::OrderedDescending
                                      : ComparisonResult::OrderedAscending;
        }
        return order < 0 ? ComparisonResult::OrderedAscending : ComparisonResult::OrderedDescending;
    }
    case SpecialPageKind::FrontCover: {
        // Two front covers never stay in one list; between themselves a blank cover (which sorts
        // before every sheet) comes before a printing one, so that the order stays transitive.
        const bool blank = c0 == platform::NSNotFound;
        const bool otherBlank = static_cast<const FrontcoverRecord&>(other).pageRange().location ==
                                platform::NSNotFound;
        // Two blank or two printing covers tie, whatever their print modes.
        if (blank == otherBlank) {
            return ComparisonResult::OrderedSame;
        }
        return blank ? ComparisonResult::OrderedAscending : ComparisonResult::OrderedDescending;
    }
    // No page is compared here: the front cover precedes even an exception that starts on page 1.
    case SpecialPageKind::BackCover:
    case SpecialPageKind::Exception:
        return ComparisonResult::OrderedAscending;
    }
    return ComparisonResult::OrderedSame;
}

SpecialPageRecordDictionary FrontcoverRecord::serializableDictionary() const {
    // No range is passed, because the pages follow from the print mode.
    return dictionaryWithRange({});
}

TableRow FrontcoverRecord::rowForSPTable(const CapsDB* capsDB,
                                         const platform::Bundle* bundle) const {
    const std::string page = QV_localizedPageRange(pageRange());
    return standardRow(TableItemCell::cellWithStringValue(page, page), capsDB, bundle);
}

std::optional<SPRecordList> FrontcoverRecord::overwriteRecord(const SPRecordPtr& existing) {
    if (!existing) {
        return std::nullopt;
    }
    switch (existing->kind()) {
    case SpecialPageKind::Chapter:
        // The chapter's own rule decides, with the roles swapped: the new cover is passed to it as
        // the existing record.
        return existing->overwriteRecord(self());
    case SpecialPageKind::FrontCover:
        // The new cover alone replaces the old one, which keeps the list at one front cover.
        return SPRecordList{self()};
    case SpecialPageKind::BackCover:
        return std::nullopt;
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock:
        // kind() has already settled the type, so a static cast is enough here and for exceptions.
        return QV_overwriteSheet(static_cast<const SheetRecord&>(*existing));
    case SpecialPageKind::Exception:
        return QV_overwriteException(static_cast<const ExceptionRecord&>(*existing));
    }
    return std::nullopt;
}

std::optional<SPRecordList> FrontcoverRecord::QV_overwriteSheet(const SheetRecord& sheet) {
    const NSRange c = pageRange();
    // Only a cover printed on both sides has pages 1 and 2 on one sheet of paper, where nothing
    // can be inserted between them.
    if (c.location == platform::NSNotFound || c.length != 2) {
        return std::nullopt;
    }
    // "After page 1" and "before page 2" name the same gap. The returned list holds just the
    // cover, so the sheet goes; a sheet before page 1 or after page 2 is untouched.
    if ((sheet.page() == 1 && !sheet.beforePage()) || (sheet.page() == 2 && sheet.beforePage())) {
        return SPRecordList{self()};
    }
    return std::nullopt;
}

std::optional<SPRecordList>
FrontcoverRecord::QV_overwriteException(const ExceptionRecord& exception) {
    const NSRange c = pageRange();
    if (c.location == platform::NSNotFound) {
        return std::nullopt;
    }
    const NSRange e = exception.pageRange();
    const std::uint64_t x = e.location;
    const std::uint64_t n = e.length;
    // k becomes the first page the exception may keep, the one after the cover's last: 2 for a
    // one-page cover, 3 for a two-page cover. An exception starting at k or later shares no page
    // and ends in nullopt.
    std::uint64_t k = 0;
    if (c.length == 1 && x == 1) {
        k = 2;
    } else if (c.length == 2 && x <= 2) {
        k = 3;
    } else {
        return std::nullopt;
    }
    // Trimming works on a copy, so the existing record stays as it was while its other settings
    // carry over to the remainder.
    auto rest = std::static_pointer_cast<ExceptionRecord>(exception.copy());
    // This case must come before the end-page test: with n = 0, x + n - 1 is x - 1, which is below
    // k, and the open exception would be dropped whole.
    if (n == 0) {
        // An open exception runs to the last page: it keeps its pages from k on, still open.
        rest->setPageRange(NSMakeRange(k, 0));
        return SPRecordList{self(), rest};
    }
    // The exception ends before k, so the cover takes all its pages. With a one-page cover, an
    // exception on page 1 alone ends at 1 < 2 and disappears.
    if (x + n - 1 < k) {
        return SPRecordList{self()};
    }
    // The end page stays and only the start moves. For a two-page cover and an exception on pages
    // 2 to 5, x = 2, n = 4 and k = 3 give length 3, pages 3 to 5.
    rest->setPageRange(NSMakeRange(k, x + n - k));
    return SPRecordList{self(), rest};
}

const DisplayItemSettings& FrontcoverRecord::displayItemSettings() const {
    // Built on the first call and then shared by all front covers, so the returned reference stays
    // valid after the record is gone.
    static const DisplayItemSettings settings =
        coverSettings(voc::psd_spFrontcoverInputtray, voc::psd_spFrontcoverPrintsize,
                      voc::psd_spFrontcoverMediatype, voc::psd_spFrontcoverMediaweight,
                      voc::psd_spFrontcoverMediaweightType, voc::psd_pspFrontcoverMediacatalogName,
                      voc::psd_spFrontcoverPrintmode, voc::psd_pspFrontcoverPaperselectiontype);
    return settings;
}

// ---- BackcoverRecord ----

BackcoverRecordPtr BackcoverRecord::record() {
    return BackcoverRecordPtr(new BackcoverRecord());
}

SPRecordPtr BackcoverRecord::copy() const {
    return SPRecordPtr(new BackcoverRecord(*this));
}

bool BackcoverRecord::isEqual(const SPRecord* other) const {
    // Settings are not compared, so a changed tray or medium does not make two back covers differ.
    // Null is unequal.
    return other == this || dynamic_cast<const BackcoverRecord*>(other) != nullptr;
}

ComparisonResult BackcoverRecord::compare(const SPRecord& other) const {
    // Two back covers never stay in one list; between themselves they are not ordered.
    return other.kind() == SpecialPageKind::BackCover ? ComparisonResult::OrderedSame
                                                      : ComparisonResult::OrderedDescending;
}

SpecialPageRecordDictionary BackcoverRecord::serializableDictionary() const {
    return dictionaryWithRange({});
}

TableRow BackcoverRecord::rowForSPTable(const CapsDB* capsDB,
                                        const platform::Bundle* bundle) const {
    // The page cell is empty because the back cover takes no document page.
    return standardRow(TableItemCell::cellWithStringValue("", ""), capsDB, bundle);
}

std::optional<SPRecordList> BackcoverRecord::overwriteRecord(const SPRecordPtr& existing) {
    // A null or any other kind of record is left alone; a second back cover gives way to the new
    // one.
    if (existing && existing->kind() == SpecialPageKind::BackCover) {
        return SPRecordList{self()};
    }
    return std::nullopt;
}

const DisplayItemSettings& BackcoverRecord::displayItemSettings() const {
    // A table of its own, separate from the front cover's, because the item names differ.
    static const DisplayItemSettings settings =
        coverSettings(voc::psd_spBackcoverInputtray, voc::psd_spBackcoverPrintsize,
                      voc::psd_spBackcoverMediatype, voc::psd_spBackcoverMediaweight,
                      voc::psd_spBackcoverMediaweightType, voc::psd_pspBackcoverMediacatalogName,
                      voc::psd_spBackcoverPrintmode, voc::psd_spBackcoverPaperselectiontype);
    return settings;
}

} // namespace qz
