// The two record kinds that cover ranges of document pages: exceptions, printed with their own
// paper and image settings, and chapters, which divide the document and carry their own
// finishing. Exceptions that cross a chapter boundary are cut at it.
#pragma once

#include "dialog/specialpages/sprecord.h"

namespace qz {

class SheetRecord;
class FrontcoverRecord;
class ExceptionRecord;
class ChapterRecord;
using ExceptionRecordPtr = std::shared_ptr<ExceptionRecord>;
using ChapterRecordPtr = std::shared_ptr<ChapterRecord>;

// An exception: a page range (first and last page; last 0 = open to the end of the document)
// with its own settings.
class ExceptionRecord : public SPRecord {
public:
    // A record of the range with no other items than its range text; never fails.
    static ExceptionRecordPtr recordWithPageRange(platform::NSRange pageRange);

    std::string className() const override { return "QZ52M7K4_CLS_ExceptionRecord"; }
    SpecialPageKind kind() const override { return SpecialPageKind::Exception; }

    // The range derived from the stored first and last page (length 0 when open).
    platform::NSRange pageRange() const;
    // Replaces the stored pages and the item psp_exception_pagerange_value.
    void setPageRange(platform::NSRange pageRange);
    // The stored first and last page of a range: first 0 without pages, last 0 when open.
    static std::pair<std::uint64_t, std::uint64_t>
    QV_pageRangeDictWithRange(platform::NSRange range);
    // The edit window's position text: "5", or first and last joined by "-" ("5-0" when open).
    std::string pagePositionValueString() const;

    // A copy with its own items and the same pages.
    SPRecordPtr copy() const override;
    // Same kind and same page range; the items are not compared.
    [[nodiscard]] bool isEqual(const SPRecord* other) const override;
    using SPRecord::isEqual;
    platform::ComparisonResult compare(const SPRecord& other) const override;
    // At the sheet's page: after a sheet before it, before a sheet after it; else by page.
    platform::ComparisonResult compareWithSheet(const SheetRecord& sheet) const;
    // By first page; equal first pages compare as same.
    platform::ComparisonResult compareWithExceptionRecord(const ExceptionRecord& other) const;
    SpecialPageRecordDictionary serializableDictionary() const override;
    TableRow rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const override;
    using SPRecord::rowForSPTable;
    std::optional<SPRecordList> overwriteRecord(const SPRecordPtr& existing) override;
    // A new exception at page 1 blanks a printing cover; at page 2 a both-sides cover prints
    // its front only; nullopt otherwise.
    std::optional<SPRecordList> QV_overwriteFrontcover(const FrontcoverRecord& cover);
    // The existing exception loses this one's pages (zero, one or two pieces stay); nullopt
    // when they share no page.
    std::optional<SPRecordList> QV_overwriteException(const ExceptionRecord& existing);
    const DisplayItemSettings& displayItemSettings() const override;

protected:
    ExceptionRecord() = default;
    ExceptionRecord(const ExceptionRecord&) = default;

private:
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
};

// A chapter: first page and page count (0 = open to the end of the document), with the
// chapter finishing items.
class ChapterRecord : public SPRecord {
public:
    // A chapter of the range without items; never fails.
    static ChapterRecordPtr recordWithRange(platform::NSRange pageRange);

    std::string className() const override { return "QZ52M7K4_CLS_ChapterRecord"; }
    SpecialPageKind kind() const override { return SpecialPageKind::Chapter; }

    // First page and page count (0: open).
    platform::NSRange pageRange() const { return pageRange_; }
    void setPageRange(platform::NSRange pageRange) { pageRange_ = pageRange; }
    // Sets the four chapter finishing items to the database's defaults (missing items are
    // left out).
    void setDefaultChapterSetting(const CapsDB& capsDB);
    // "%lu-%lu" of first and last page, "%lu-" when open.
    std::string localizedPageRange() const;

    SPRecordPtr copy() const override;
    // Same kind and same page range.
    [[nodiscard]] bool isEqual(const SPRecord* other) const override;
    using SPRecord::isEqual;
    platform::ComparisonResult compare(const SPRecord& other) const override;
    SpecialPageRecordDictionary serializableDictionary() const override;
    TableRow rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const override;
    using SPRecord::rowForSPTable;
    std::optional<SPRecordList> overwriteRecord(const SPRecordPtr& existing) override;
    // Same start: the existing chapter stays alone; a start inside it splits it into two
    // chapters with its items; nullopt otherwise.
    std::optional<SPRecordList> QV_overwriteChapter(const ChapterRecordPtr& existing);
    // A one-page chapter at page 1 or a chapter at page 2 makes a both-sides cover print its
    // front only; nullopt otherwise.
    std::optional<SPRecordList> QV_overwriteFrontcover(const FrontcoverRecord& cover);
    // The exception is cut at this chapter's boundaries; nullopt when it lies inside or
    // outside (an open chapter cuts nothing).
    std::optional<SPRecordList> QV_overwriteException(const ExceptionRecord& exception);

protected:
    explicit ChapterRecord(platform::NSRange pageRange) : pageRange_(pageRange) {}
    ChapterRecord(const ChapterRecord&) = default;

private:
    platform::NSRange pageRange_;
};

// The chapter records of a list, in order.
std::vector<ChapterRecordPtr> chapterRecords(const SPRecordList& records);

// Whether two page ranges share a page (a range of length 0 shares none).
[[nodiscard]] bool pageRangesIntersect(platform::NSRange a, platform::NSRange b);

} // namespace qz
