// Insertions and tab stocks: their place, their order against the other kinds and the way a
// sheet cuts an exception or makes a both-sides front cover print one side only.
#include "dialog/specialpages/sheetrecords.h"

#include "dialog/specialpages/coverrecords.h"
#include "dialog/specialpages/pagerangerecords.h"
#include "qz/vocabulary.h"

namespace qz {

namespace voc = vocabulary;
using platform::ComparisonResult;
using platform::NSMakeRange;
using platform::NSRange;

int comparePageWithSheetPage(std::uint64_t page, std::int64_t sheetPage) {
    // The negative case must be settled before the cast below: as an unsigned number, -1 would
    // become the largest value and nearly every page would compare as below the sheet.
    if (sheetPage < 0) {
        return 1;
    }
    const auto sheet = static_cast<std::uint64_t>(sheetPage);
    return page < sheet ? -1 : (page == sheet ? 0 : 1);
}

namespace {

template <typename Record>
std::vector<std::shared_ptr<Record>> recordsForChapters(const std::vector<NSRange>& ranges,
                                                        bool insertBefore) {
    // A chapter at location 5 with length 3 covers pages 5 to 7, so its sheet goes before page 5
    // or after page 5 + 3 - 1 = 7.
    std::vector<std::shared_ptr<Record>> records;
    for (const NSRange& range : ranges) {
        if (insertBefore) {
            // The length plays no part here, so a chapter without a known end still gets its sheet
            // in front.
            records.push_back(
                Record::recordWithPage(static_cast<std::int64_t>(range.location), true));
        } else if (static_cast<std::int64_t>(range.length) > 0) {
            // The signed test above lets only positive lengths through. A length of 0, or one so
            // large that it turns negative as a signed number, has no last page to compute.
            records.push_back(Record::recordWithPage(
                static_cast<std::int64_t>(range.location + range.length - 1), false));
        }
    }
    return records;
}

} // namespace

// The page goes through setPage, so that the member and the stored item agree from construction
// on.
SheetRecord::SheetRecord(std::int64_t page, bool beforePage) : beforePage_(beforePage) {
    setPage(page);
}

void SheetRecord::setPage(std::int64_t page) {
    // Ordering and collision tests read page_, while the item carries the same number among the
    // record's settings; both have to change together.
    page_ = page;
    setObject(Value::valueWithLong(page), voc::psd_pspInsertPagepositionValue);
}

std::string SheetRecord::pagePositionValueString() const {
    return std::to_string(page_);
}

bool SheetRecord::isEqual(const SPRecord* other) const {
    // A copy never equals its original here, even with the same page and side.
    return other == this;
}

ComparisonResult SheetRecord::compare(const SPRecord& other) const {
    switch (other.kind()) {
    case SpecialPageKind::Chapter:
    case SpecialPageKind::FrontCover:
    case SpecialPageKind::BackCover:
    case SpecialPageKind::Exception:
        // Chapters, covers and exceptions hold the rule for their place against a sheet, so the
        // question is turned round and the answer inverted. Their compare must decide about sheets
        // itself; handing the question back would recurse without end.
        return inverseOrder(other.compare(*this));
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock:
        // The cast relies on kind(): a record that reports Insertion or TabStock has to derive
        // from SheetRecord.
        return compareWithSheet(static_cast<const SheetRecord&>(other));
    }
    return ComparisonResult::OrderedSame;
}

ComparisonResult SheetRecord::compareWithSheet(const SheetRecord& other) const {
    if (page_ == other.page_) {
        if (beforePage_ == other.beforePage_) {
            return ComparisonResult::OrderedSame;
        }
        // The resulting order is, for example: before page 5, after page 5, before page 6.
        // Insertions and tab stocks are not told apart, so two of them at one place compare as the
        // same.
        return beforePage_ ? ComparisonResult::OrderedAscending
                           : ComparisonResult::OrderedDescending;
    }
    return page_ < other.page_ ? ComparisonResult::OrderedAscending
                               : ComparisonResult::OrderedDescending;
}

TableRow SheetRecord::rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const {
    const std::string page =
        beforePage_ ? "_" + std::to_string(page_) : " " + std::to_string(page_) + "_";
    return standardRow(TableItemCell::cellWithStringValue(page, page), capsDB, bundle);
}

// Called on the new sheet for a record already in the list. nullopt means the two can stand side
// by side; a list replaces the existing record and includes the new sheet itself.
std::optional<SPRecordList> SheetRecord::overwriteRecord(const SPRecordPtr& existing) {
    if (!existing) {
        return std::nullopt;
    }
    switch (existing->kind()) {
    case SpecialPageKind::FrontCover:
        return QV_overwriteFrontcover(static_cast<const FrontcoverRecord&>(*existing));
    case SpecialPageKind::Exception:
        return QV_overwriteException(static_cast<const ExceptionRecord&>(*existing));
    case SpecialPageKind::Chapter:
    case SpecialPageKind::BackCover:
    case SpecialPageKind::Insertion:
    case SpecialPageKind::TabStock:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SPRecordList> SheetRecord::QV_overwriteFrontcover(const FrontcoverRecord& cover) {
    if (cover.pageRange().length != 2) {
        return std::nullopt;
    }
    // The gap between pages 1 and 2 can be named in two ways, after page 1 or before page 2, and
    // both have to match.
    if ((page_ == 1 && !beforePage_) || (page_ == 2 && beforePage_)) {
        // The change is made on a copy, so the record passed in keeps its two pages until the
        // caller replaces it.
        auto changed = std::static_pointer_cast<FrontcoverRecord>(cover.copy());
        changed->setPageRange(NSMakeRange(1, 1));
        return SPRecordList{self(), changed};
    }
    return std::nullopt;
}

std::optional<SPRecordList> SheetRecord::QV_overwriteException(const ExceptionRecord& exception) {
    const NSRange e = exception.pageRange();
    if (page_ < 0) {
        return std::nullopt;
    }
    const auto p = static_cast<std::uint64_t>(page_);
    const std::uint64_t x = e.location;
    const std::uint64_t n = e.length;
    // The first test keeps p - x from wrapping below zero. Comparing the difference with n also
    // avoids the sum x + n, which could overflow for a very large length.
    if (p < x || p - x >= n) {
        return std::nullopt;
    }
    // g becomes the last page of the first part; the second part starts at g + 1.
    std::uint64_t g = 0;
    if (beforePage_) {
        // A sheet before the first page lies outside the exception, so there is nothing to cut.
        if (p == x) {
            return std::nullopt;
        }
        g = p - 1;
    } else {
        // The same holds for a sheet after the last page: pages 3 to 8 have x = 3 and n = 6, and a
        // sheet after page 8 gives 9 on both sides.
        if (x + n == p + 1) {
            return std::nullopt;
        }
        g = p;
    }
    auto first = std::static_pointer_cast<ExceptionRecord>(exception.copy());
    // For pages 3 to 8, a sheet before page 6 gives g = 5, so the parts are 3 to 5 and 6 to 8. A
    // sheet after page 6 gives g = 6, so they are 3 to 6 and 7 to 8. The edge tests above keep
    // both parts at one page or more.
    first->setPageRange(NSMakeRange(x, g - x + 1));
    auto second = std::static_pointer_cast<ExceptionRecord>(exception.copy());
    second->setPageRange(NSMakeRange(g + 1, n - (g - x + 1)));
    return SPRecordList{self(), first, second};
}

// ---- InsertionRecord ----

InsertionRecordPtr InsertionRecord::recordWithPage(std::int64_t page, bool beforePage) {
    // The constructor is protected, so std::make_shared could not reach it; the record is made
    // with new inside the class.
    return InsertionRecordPtr(new InsertionRecord(page, beforePage));
}

std::vector<InsertionRecordPtr>
InsertionRecord::recordsWithChapterPageRanges(const std::vector<NSRange>& ranges,
                                              bool insertBefore) {
    return recordsForChapters<InsertionRecord>(ranges, insertBefore);
}

SPRecordPtr InsertionRecord::copy() const {
    return SPRecordPtr(new InsertionRecord(*this));
}

SpecialPageRecordDictionary InsertionRecord::serializableDictionary() const {
    return dictionaryWithRange({});
}

const DisplayItemSettings& InsertionRecord::displayItemSettings() const {
    static const std::pair<std::string, std::string> manual{
        voc::psd_pspInsertPaperselectiontype, voc::psd_pspInsertPaperselectiontype_manual};
    static const std::pair<std::string, std::string> catalog{
        voc::psd_pspInsertPaperselectiontype, voc::psd_pspInsertPaperselectiontype_mediacatalog};
    // Tray, print size, media type and weight are tied to the manual paper selection, and the
    // medium's name to the catalog selection. The weight is also tied to the user-set weight type.
    // The number of sheets carries no such condition.
    static const DisplayItemSettings settings{
        {voc::psd_pspInsertInsertsheets, voc::psd_pspInsertInsertsheets, {}, false},
        {voc::psd_pspInsertInputtray, std::nullopt, {manual}, false},
        {voc::psd_pspInsertPrintsize, std::nullopt, {manual}, false},
        {voc::psd_pspInsertMediatype, voc::psd_pspInsertMediatype, {manual}, false},
        {voc::psd_pspInsertMediaweight,
         voc::psd_pspInsertMediaweight,
         {manual,
          {voc::psd_pspInsertMediaweightType, voc::psd_pspInsertMediaweightType_usersetting}},
         true},
        {voc::psd_pspInsertMediacatalogName, voc::psd_pmcName, {catalog}, false},
    };
    return settings;
}

// ---- IndexRecord ----

IndexRecordPtr IndexRecord::recordWithPage(std::int64_t page, bool beforePage) {
    return IndexRecordPtr(new IndexRecord(page, beforePage));
}

std::vector<IndexRecordPtr>
IndexRecord::recordsWithChapterPageRanges(const std::vector<NSRange>& ranges, bool insertBefore) {
    return recordsForChapters<IndexRecord>(ranges, insertBefore);
}

SPRecordPtr IndexRecord::copy() const {
    return SPRecordPtr(new IndexRecord(*this));
}

SpecialPageRecordDictionary IndexRecord::serializableDictionary() const {
    return dictionaryWithRange({});
}

const DisplayItemSettings& IndexRecord::displayItemSettings() const {
    // No condition is attached, unlike the same item of an insertion, because a tab stock has no
    // manual paper choice.
    static const DisplayItemSettings settings{
        {voc::psd_pspInsertMediacatalogName, voc::psd_pmcName, {}, false},
    };
    return settings;
}

} // namespace qz
