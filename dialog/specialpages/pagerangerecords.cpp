// Exceptions and chapters: their position data, their order against every other kind and the
// collision rules that cut exceptions at chapter boundaries and split chapters.
#include "dialog/specialpages/pagerangerecords.h"

#include "dialog/specialpages/coverrecords.h"
#include "dialog/specialpages/sheetrecords.h"
#include "dialog/specialpages/sptext.h"
#include "model/database/capsdb.h"
#include "qz/vocabulary.h"

#include <algorithm>

namespace qz {

namespace voc = vocabulary;
using platform::ComparisonResult;
using platform::NSMakeRange;
using platform::NSRange;

namespace {

// A chapter without an end counts as this many pages when a new chapter start is tested.
constexpr std::uint64_t kOpenChapterSpan = 4294967295ULL;

// Copies the record together with its items, then moves the copy to the new range. setPageRange
// also rewrites the range text item, so a cut piece does not keep the text of the range it was cut
// from. The source record stays unchanged.
ExceptionRecordPtr exceptionCopy(const ExceptionRecord& record, NSRange range) {
    auto piece = std::static_pointer_cast<ExceptionRecord>(record.copy());
    piece->setPageRange(range);
    return piece;
}

ChapterRecordPtr chapterCopy(const ChapterRecord& record, NSRange range) {
    auto piece = std::static_pointer_cast<ChapterRecord>(record.copy());
    piece->setPageRange(range);
    return piece;
}

// The given cover is const and stays as it is. The changed range lives only in the copy that the
// collision result hands back.
SPRecordPtr coverCopy(const FrontcoverRecord& cover, NSRange range) {
    auto changed = std::static_pointer_cast<FrontcoverRecord>(cover.copy());
    changed->setPageRange(range);
    return changed;
}

} // namespace

bool pageRangesIntersect(NSRange a, NSRange b) {
    // Open ranges are stored with length 0, so they leave here. This is why open exceptions and
    // open chapters take no part in the cutting further down.
    if (a.length == 0 || b.length == 0) {
        return false;
    }
    // Compares half-open intervals: the later start must lie before the earlier end. Pages 3-5
    // (location 3, length 3) and 6-7 give max 6 and min 6, so touching neighbours do not
    // intersect.
    return std::max(a.location, b.location) <
           std::min(a.location + a.length, b.location + b.length);
}

// ---- ExceptionRecord ----

ExceptionRecordPtr ExceptionRecord::recordWithPageRange(NSRange pageRange) {
    ExceptionRecordPtr record(new ExceptionRecord());
    record->setPageRange(pageRange);
    return record;
}

NSRange ExceptionRecord::pageRange() const {
    // An end of 0 marks an open range and must give length 0; the subtraction would wrap around
    // for it. Pages 5 to 7 give location 5 and length 3.
    return NSMakeRange(start_, end_ > 0 ? end_ - start_ + 1 : end_);
}

void ExceptionRecord::setPageRange(NSRange pageRange) {
    // The pages and the range text item are two forms of the same range and are always written
    // together here. Setting only one of them would let the table row and the stored item
    // disagree.
    std::tie(start_, end_) = QV_pageRangeDictWithRange(pageRange);
    setObject(Value::valueWithString(rangeStringWithRange(pageRange)),
              voc::psd_pspExceptionPagerangeValue);
}

std::pair<std::uint64_t, std::uint64_t> ExceptionRecord::QV_pageRangeDictWithRange(NSRange range) {
    const std::uint64_t begin = range.location == platform::NSNotFound ? 0 : range.location;
    // The last page is inclusive, hence the -1: location 5 with length 3 gives 7. Length 0 is
    // caught first because 0 already stands for an open end.
    const std::uint64_t end = range.length == 0 ? 0 : range.location + range.length - 1;
    return {begin, end};
}

std::string ExceptionRecord::pagePositionValueString() const {
    if (start_ == end_) {
        return unsignedPageText(start_);
    }
    return unsignedPageText(start_) + "-" + unsignedPageText(end_);
}

SPRecordPtr ExceptionRecord::copy() const {
    return SPRecordPtr(new ExceptionRecord(*this));
}

bool ExceptionRecord::isEqual(const SPRecord* other) const {
    if (other == this) {
        return true;
    }
    // The cast yields null for a null pointer as well as for another record class, so both compare
    // as unequal without a separate test.
    auto exception = dynamic_cast<const ExceptionRecord*>(other);
    return exception != nullptr && platform::NSEqualRanges(exception->pageRange(), pageRange());
}

ComparisonResult ExceptionRecord::compare(const SPRecord& other) const {
    switch (other.kind()) {
    case SpecialPageKind::Chapter:
    case SpecialPageKind::FrontCover:
    case SpecialPageKind::BackCover:
        // The other record knows the rule, and its answer is turned round to fit this side.
        // ChapterRecord::compare decides the exception case itself, so the two methods do not call
        // each other in a loop.
        return inverseOrder(other.compare(*this));
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock:
        return compareWithSheet(static_cast<const SheetRecord&>(other));
    case SpecialPageKind::Exception:
        return compareWithExceptionRecord(static_cast<const ExceptionRecord&>(other));
    }
    return ComparisonResult::OrderedSame;
}

// A tie on the page is settled by the side the sheet is on. With an exception starting at page 5,
// a sheet before page 5 sorts ahead of it and a sheet after page 5 sorts behind it. Only the first
// page of the exception counts.
ComparisonResult ExceptionRecord::compareWithSheet(const SheetRecord& sheet) const {
    const int order = comparePageWithSheetPage(pageRange().location, sheet.page());
    if (order == 0) {
        return sheet.beforePage() ? ComparisonResult::OrderedDescending
                                  : ComparisonResult::OrderedAscending;
    }
    return order < 0 ? ComparisonResult::OrderedAscending : ComparisonResult::OrderedDescending;
}

ComparisonResult ExceptionRecord::compareWithExceptionRecord(const ExceptionRecord& other) const {
    // Equal first pages (open exceptions never collide, so they can meet) compare as same;
    // answering "descending" both ways would not be an order at all.
    const std::uint64_t s = pageRange().location;
    const std::uint64_t x = other.pageRange().location;
    if (s == x) {
        return ComparisonResult::OrderedSame;
    }
    return s < x ? ComparisonResult::OrderedAscending : ComparisonResult::OrderedDescending;
}

SpecialPageRecordDictionary ExceptionRecord::serializableDictionary() const {
    return dictionaryWithRange(pageRange());
}

TableRow ExceptionRecord::rowForSPTable(const CapsDB* capsDB,
                                        const platform::Bundle* bundle) const {
    std::string page;
    // The open case is tested before the single page, so an end of 0 is written as a trailing
    // dash. The three forms are " 5-", " 5" and " 5-7", each with a leading space.
    if (end_ == 0) {
        page = " " + unsignedPageText(start_) + "-";
    } else if (start_ == end_) {
        page = " " + unsignedPageText(start_);
    } else {
        page = " " + unsignedPageText(start_) + "-" + unsignedPageText(end_);
    }
    return standardRow(TableItemCell::cellWithStringValue(page, localizedText(page, bundle)),
                       capsDB, bundle);
}

// Tells how this new exception collides with a record already there. nullopt means no collision; a
// list holds the records that result from it, which can be this record alone when the existing one
// is fully covered.
std::optional<SPRecordList> ExceptionRecord::overwriteRecord(const SPRecordPtr& existing) {
    if (!existing) {
        return std::nullopt;
    }
    switch (existing->kind()) {
    case SpecialPageKind::Chapter:
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock:
        // The roles are swapped: the existing record decides what happens to this exception. For a
        // chapter this leads to ChapterRecord::QV_overwriteException, which cuts the exception at
        // the chapter's edges and puts the chapter first in the list.
        return existing->overwriteRecord(self());
    case SpecialPageKind::FrontCover:
        return QV_overwriteFrontcover(static_cast<const FrontcoverRecord&>(*existing));
    case SpecialPageKind::BackCover:
        return std::nullopt;
    case SpecialPageKind::Exception:
        return QV_overwriteException(static_cast<const ExceptionRecord&>(*existing));
    }
    return std::nullopt;
}

std::optional<SPRecordList> ExceptionRecord::QV_overwriteFrontcover(const FrontcoverRecord& cover) {
    const NSRange c = cover.pageRange();
    // A cover located at NSNotFound holds no document pages, so there is nothing to take from it.
    // This is also the state that the page 1 case below produces.
    if (c.location == platform::NSNotFound) {
        return std::nullopt;
    }
    const std::uint64_t s = pageRange().location;
    // Only the first page of the exception is looked at, so 1-1, 1-9 and an open exception from
    // page 1 have the same effect.
    if (s == 1 && c.length != 0) {
        return SPRecordList{self(), coverCopy(cover, NSMakeRange(platform::NSNotFound, 0))};
    }
    // The two-page cover gives up page 2 and keeps page 1, as location 1 with length 1.
    if (s == 2 && c.length == 2) {
        return SPRecordList{self(), coverCopy(cover, NSMakeRange(1, 1))};
    }
    return std::nullopt;
}

std::optional<SPRecordList>
ExceptionRecord::QV_overwriteException(const ExceptionRecord& existing) {
    const NSRange mine = pageRange();
    const NSRange theirs = existing.pageRange();
    // Past this test both lengths are at least 1, so the last page computed below cannot wrap
    // below its first page.
    if (!pageRangesIntersect(mine, theirs)) {
        return std::nullopt;
    }
    const std::uint64_t s = mine.location;
    const std::uint64_t l = mine.length;
    const std::uint64_t x = theirs.location;
    const std::uint64_t xl = x + theirs.length - 1;
    SPRecordList result{self()};
    // Keeps the part in front of the new exception. For a new 5-7 over an existing 3-10 this is
    // location 3, length 2, that is pages 3-4. The strict comparison matters: a piece of length 0
    // would be read as an open exception, not as an empty one.
    if (s > x) {
        result.push_back(exceptionCopy(existing, NSMakeRange(x, s - x)));
    }
    // Keeps the part behind the new exception. In the same example s + l is 8 and xl is 10, which
    // gives location 8, length 3, pages 8-10. When xl equals s + l exactly one page remains.
    if (xl >= s + l) {
        result.push_back(exceptionCopy(existing, NSMakeRange(s + l, xl - (s + l) + 1)));
    }
    return result;
}

const DisplayItemSettings& ExceptionRecord::displayItemSettings() const {
    static const std::pair<std::string, std::string> manual{
        voc::psd_pspExceptionPaperselectiontype, voc::psd_pspExceptionPaperselectiontype_manual};
    static const std::pair<std::string, std::string> catalog{
        voc::psd_pspExceptionPaperselectiontype,
        voc::psd_pspExceptionPaperselectiontype_mediacatalog};
    // Built on the first call and shared by all exception records, so callers get a reference that
    // outlives the record. Tray, size, type and weight carry the manual pair while the catalog
    // name carries the catalog pair; both pairs use the same selection item with different values.
    static const DisplayItemSettings settings{
        {voc::psd_spExceptionInputtray, std::nullopt, {manual}, false},
        {voc::psd_spExceptionPrintsize, std::nullopt, {manual}, false},
        {voc::psd_spExceptionMediatype, voc::psd_spExceptionMediatype, {manual}, false},
        {voc::psd_spExceptionMediaweight,
         voc::psd_spExceptionMediaweight,
         {manual,
          {voc::psd_spExceptionMediaweightType, voc::psd_spExceptionMediaweightType_usersetting}},
         true},
        {voc::psd_pspExceptionMediacatalogName, voc::psd_pmcName, {catalog}, false},
        {voc::psd_spExceptionDuplex, voc::psd_spExceptionDuplex, {}, false},
        {voc::psd_spExceptionColorSetting, std::nullopt, {}, false},
        {voc::psd_spExceptionReduceenlarge, voc::psd_spExceptionReduceenlarge, {}, false},
        {voc::psd_spExceptionShiftimage, voc::psd_spExceptionShiftimage, {}, false},
        {voc::psd_pspExceptionRotated, voc::psd_pspExceptionRotated, {}, false},
        {voc::psd_spExceptionAdjustimgpos, voc::psd_spExceptionAdjustimgpos, {}, false},
    };
    return settings;
}

// ---- ChapterRecord ----

ChapterRecordPtr ChapterRecord::recordWithRange(NSRange pageRange) {
    return ChapterRecordPtr(new ChapterRecord(pageRange));
}

void ChapterRecord::setDefaultChapterSetting(const CapsDB& capsDB) {
    for (const char* name : {voc::psd_pspChapterStaple, voc::psd_pspChapterAddtopreviouschapter,
                             voc::psd_pspChapterPunch, voc::psd_pspChapterFold}) {
        // A name without an item or without a default is skipped, and a value the record already
        // holds under that name stays.
        if (const PSDItemPtr item = capsDB.item(name); item && item->defaultValue()) {
            // The record gets its own copy, so a later change to its value does not reach the
            // database's default.
            setObject(item->defaultValue()->copy(), name);
        }
    }
}

std::string ChapterRecord::localizedPageRange() const {
    if (pageRange_.length == 0) {
        return unsignedPageText(pageRange_.location) + "-";
    }
    // A one-page chapter keeps both numbers: location 5 with length 1 gives "5-5", unlike the
    // exception text, which shortens to a single number.
    return unsignedPageText(pageRange_.location) + "-" +
           unsignedPageText(pageRange_.location + pageRange_.length - 1);
}

SPRecordPtr ChapterRecord::copy() const {
    return SPRecordPtr(new ChapterRecord(*this));
}

bool ChapterRecord::isEqual(const SPRecord* other) const {
    if (other == this) {
        return true;
    }
    auto chapter = dynamic_cast<const ChapterRecord*>(other);
    return chapter != nullptr && platform::NSEqualRanges(chapter->pageRange_, pageRange_);
}

// Orders by the first page and settles ties by kind. At one page the chapter comes first, then a
// sheet before the page, then the exception, then a sheet after the page. The tie rules here and
// in ExceptionRecord::compareWithSheet have to agree, or sorting a mixed list has no consistent
// order.
ComparisonResult ChapterRecord::compare(const SPRecord& other) const {
    const std::uint64_t s = pageRange_.location;
    switch (other.kind()) {
    case SpecialPageKind::Chapter: {
        const std::uint64_t x = static_cast<const ChapterRecord&>(other).pageRange_.location;
        if (s == x) {
            return ComparisonResult::OrderedSame;
        }
        return s < x ? ComparisonResult::OrderedAscending : ComparisonResult::OrderedDescending;
    }
    case SpecialPageKind::FrontCover:
    case SpecialPageKind::BackCover:
        return inverseOrder(other.compare(*this));
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock: {
        const auto& sheet = static_cast<const SheetRecord&>(other);
        // A tie counts as ascending, whichever side of the page the sheet is on, so the chapter
        // start precedes all sheets at its first page.
        return comparePageWithSheetPage(s, sheet.page()) > 0 ? ComparisonResult::OrderedDescending
                                                             : ComparisonResult::OrderedAscending;
    }
    case SpecialPageKind::Exception: {
        const std::uint64_t x = static_cast<const ExceptionRecord&>(other).pageRange().location;
        // On equal first pages the chapter goes ahead of the exception.
        return x < s ? ComparisonResult::OrderedDescending : ComparisonResult::OrderedAscending;
    }
    }
    return ComparisonResult::OrderedSame;
}

SpecialPageRecordDictionary ChapterRecord::serializableDictionary() const {
    return dictionaryWithRange(pageRange_);
}

TableRow ChapterRecord::rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const {
    TableRow row;
    const std::string page = unsignedPageText(pageRange_.location);
    // The cell's value is the first page alone, while its text shows the whole range: "5" and "
    // 5-9" for pages 5 to 9.
    row[kSPColumnPage] = TableItemCell::cellWithStringValue(page, " " + localizedPageRange());
    const std::string typeKey = std::string("psp_type_") + type();
    row[kSPColumnType] =
        TableItemCell::cellWithStringValue(typeKey, localizedText(typeKey, bundle));
    row[kSPColumnItems] = TableItemCell::cellWithStringValue("-", std::nullopt);

    // Stays false without a database, item or value, and the finishing columns then show a dash.
    bool perChapter = false;
    if (capsDB != nullptr) {
        if (const PSDItemPtr item = capsDB->item(voc::psd_applyfinishingper);
            item && item->value()) {
            perChapter = item->value()->stringValue() == voc::psd_applyfinishingper_chapter;
        }
    }
    const std::pair<const char*, const char*> columns[] = {
        {kSPColumnStaple, voc::psd_pspChapterStaple},
        {kSPColumnStapleAdd, voc::psd_pspChapterAddtopreviouschapter},
        {kSPColumnPunch, voc::psd_pspChapterPunch},
        {kSPColumnFold, voc::psd_pspChapterFold},
    };
    for (const auto& [column, itemName] : columns) {
        // While finishing is not applied per chapter, the chapter's own values are hidden behind
        // "-" even if the record holds some. An item that is merely unset gets an empty cell
        // instead, which keeps the two cases apart.
        if (!perChapter) {
            row[column] = TableItemCell::cellWithStringValue("-", std::nullopt);
        } else if (const ValuePtr value = objectForKey(itemName)) {
            row[column] =
                TableItemCell::cellWithStringValue(value->stringValue(), value->localizedValue());
        } else {
            row[column] = TableItemCell::cellWithStringValue(std::nullopt, std::nullopt);
        }
    }
    return row;
}

// Back covers, insertions and tab stocks never collide with a new chapter. The other kinds go to
// their own method, where nullopt again means that nothing changes.
std::optional<SPRecordList> ChapterRecord::overwriteRecord(const SPRecordPtr& existing) {
    if (!existing) {
        return std::nullopt;
    }
    switch (existing->kind()) {
    case SpecialPageKind::Chapter:
        return QV_overwriteChapter(std::static_pointer_cast<ChapterRecord>(existing));
    case SpecialPageKind::FrontCover:
        return QV_overwriteFrontcover(static_cast<const FrontcoverRecord&>(*existing));
    case SpecialPageKind::Exception:
        return QV_overwriteException(static_cast<const ExceptionRecord&>(*existing));
    case SpecialPageKind::BackCover:
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SPRecordList> ChapterRecord::QV_overwriteChapter(const ChapterRecordPtr& chapter) {
    const ChapterRecord& existing = *chapter;
    const std::uint64_t s = pageRange_.location;
    const std::uint64_t x = existing.pageRange_.location;
    if (x == s) {
        // The list names only the existing chapter, not this one, so its length and finishing
        // items win over those of the new record.
        return SPRecordList{chapter};
    }
    // Must come before the subtraction below: the pages are unsigned, and s - x would wrap to a
    // huge number.
    if (s < x) {
        return std::nullopt;
    }
    const bool open = existing.pageRange_.length == 0;
    const std::uint64_t span = open ? kOpenChapterSpan : existing.pageRange_.length;
    // A start just behind the chapter is outside it. For pages 3-7 (x 3, span 5) a start at 8
    // gives 5 >= 5 and no split, while a start at 6 gives 3 and splits.
    if (s - x >= span) {
        return std::nullopt;
    }
    // Both parts are copies of the existing chapter; this record lends only its start page.
    // Splitting 3-7 at 6 gives location 3, length 3 and location 6, length 2. An open chapter from
    // 3 gives 3-5 and a second part that stays open, which is why its length is set to 0 and not
    // computed from the substitute span.
    return SPRecordList{chapterCopy(existing, NSMakeRange(x, s - x)),
                        chapterCopy(existing, NSMakeRange(s, open ? 0 : span - (s - x)))};
}

std::optional<SPRecordList> ChapterRecord::QV_overwriteFrontcover(const FrontcoverRecord& cover) {
    const NSRange c = cover.pageRange();
    if (c.location == platform::NSNotFound) {
        return std::nullopt;
    }
    const std::uint64_t s = pageRange_.location;
    const std::uint64_t l = pageRange_.length;
    // In both cases a chapter boundary falls between pages 1 and 2, so the two pages of the cover
    // would belong to different chapters. A longer or open chapter from page 1 keeps them together
    // and leaves the cover alone.
    if ((s == 1 && l == 1 && c.length == 2) || (s == 2 && c.length == 2)) {
        return SPRecordList{self(), coverCopy(cover, NSMakeRange(1, 1))};
    }
    return std::nullopt;
}

// Unlike an exception laid over another exception, a chapter takes no pages away. The pieces
// together cover the same pages as before and keep the exception's items; only the cuts are new.
// The examples below use a chapter of pages 5-9, so cl is 9 and e1 is 10.
std::optional<SPRecordList> ChapterRecord::QV_overwriteException(const ExceptionRecord& exception) {
    const NSRange e = exception.pageRange();
    if (!pageRangesIntersect(pageRange_, e)) {
        return std::nullopt;
    }
    const std::uint64_t s = pageRange_.location;
    const std::uint64_t l = pageRange_.length;
    const std::uint64_t cl = s + l - 1;
    const std::uint64_t e1 = s + l;
    const std::uint64_t x = e.location;
    const std::uint64_t xl = x + e.length - 1;
    // The exception runs out of the chapter's end: 7-12 becomes 7-9 and 10-12.
    if (x >= s && xl > cl) {
        return SPRecordList{self(), exceptionCopy(exception, NSMakeRange(x, cl - x + 1)),
                            exceptionCopy(exception, NSMakeRange(e1, xl - e1 + 1))};
    }
    // The exception runs in from before the chapter: 3-6 becomes 3-4 and 5-6.
    if (x < s && xl <= cl) {
        return SPRecordList{self(), exceptionCopy(exception, NSMakeRange(x, s - x)),
                            exceptionCopy(exception, NSMakeRange(s, xl - s + 1))};
    }
    // The exception covers the chapter and more on both sides: 3-12 becomes 3-4, 5-9 and 10-12.
    if (x < s && xl > cl) {
        return SPRecordList{self(), exceptionCopy(exception, NSMakeRange(x, s - x)),
                            exceptionCopy(exception, NSMakeRange(s, l)),
                            exceptionCopy(exception, NSMakeRange(e1, xl - e1 + 1))};
    }
    // What is left is an exception wholly inside the chapter, edges included, which needs no cut.
    return std::nullopt;
}

std::vector<ChapterRecordPtr> chapterRecords(const SPRecordList& records) {
    std::vector<ChapterRecordPtr> chapters;
    for (const SPRecordPtr& record : records) {
        if (isRecordOfKind(record.get(), SpecialPageKind::Chapter)) {
            // The kind test above makes the static cast valid. The result shares its records with
            // the given list, so a change made through it shows in both.
            chapters.push_back(std::static_pointer_cast<ChapterRecord>(record));
        }
    }
    return chapters;
}

} // namespace qz
