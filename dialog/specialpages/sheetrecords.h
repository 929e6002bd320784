// The two record kinds that place extra sheets between document pages: insertions (blank sheets
// from a tray or the media catalog) and tab stocks (one index sheet from the media catalog),
// each at a page, before or after it.
#pragma once

#include "dialog/specialpages/sprecord.h"

namespace qz {

class ExceptionRecord;
class FrontcoverRecord;

// What both sheet kinds share: the page, the side and their collision rules.
class SheetRecord : public SPRecord {
public:
    std::int64_t page() const { return page_; }
    [[nodiscard]] bool beforePage() const { return beforePage_; }
    // Sets the page and the item psp_insert_pageposition_value.
    void setPage(std::int64_t page);
    // "%ld" of the page, for the edit window.
    std::string pagePositionValueString() const;
    // 0 when the sheet goes before its page, 1 when after.
    int pagePositionBeforeAfter() const { return beforePage_ ? 0 : 1; }

    // Only the same object: two sheets at the same place are different records.
    [[nodiscard]] bool isEqual(const SPRecord* other) const override;
    using SPRecord::isEqual;
    platform::ComparisonResult compare(const SPRecord& other) const override;
    // Same page and side: same; same page: the sheet before it first; else lower page first.
    platform::ComparisonResult compareWithSheet(const SheetRecord& other) const;
    TableRow rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const override;
    using SPRecord::rowForSPTable;
    std::optional<SPRecordList> overwriteRecord(const SPRecordPtr& existing) override;
    // A sheet between the two pages of a both-sides cover makes it print its front only;
    // nullopt otherwise.
    std::optional<SPRecordList> QV_overwriteFrontcover(const FrontcoverRecord& cover);
    // A sheet inside a closed exception cuts it in two at the sheet; nullopt otherwise.
    std::optional<SPRecordList> QV_overwriteException(const ExceptionRecord& exception);

protected:
    SheetRecord(std::int64_t page, bool beforePage);
    SheetRecord(const SheetRecord&) = default;

private:
    std::int64_t page_ = 0;
    bool beforePage_ = true;
};

class InsertionRecord;
class IndexRecord;
using InsertionRecordPtr = std::shared_ptr<InsertionRecord>;
using IndexRecordPtr = std::shared_ptr<IndexRecord>;

// Blank sheets inserted before or after a page.
class InsertionRecord : public SheetRecord {
public:
    static InsertionRecordPtr recordWithPage(std::int64_t page, bool beforePage);
    // One record per chapter range: before its first page, or after its last page (open
    // chapters get no sheet after them).
    static std::vector<InsertionRecordPtr>
    recordsWithChapterPageRanges(const std::vector<platform::NSRange>& ranges, bool insertBefore);

    std::string className() const override { return "QZ52M7K4_CLS_InsertionRecord"; }
    SpecialPageKind kind() const override { return SpecialPageKind::Insertion; }
    SPRecordPtr copy() const override;
    SpecialPageRecordDictionary serializableDictionary() const override;
    const DisplayItemSettings& displayItemSettings() const override;

protected:
    using SheetRecord::SheetRecord;
    InsertionRecord(const InsertionRecord&) = default;
};

// One tab-stock index sheet inserted before or after a page; its paper is always the media
// catalog's.
class IndexRecord : public SheetRecord {
public:
    static IndexRecordPtr recordWithPage(std::int64_t page, bool beforePage);
    static std::vector<IndexRecordPtr>
    recordsWithChapterPageRanges(const std::vector<platform::NSRange>& ranges, bool insertBefore);

    std::string className() const override { return "QZ52M7K4_CLS_IndexRecord"; }
    SpecialPageKind kind() const override { return SpecialPageKind::TabStock; }
    SPRecordPtr copy() const override;
    SpecialPageRecordDictionary serializableDictionary() const override;
    const DisplayItemSettings& displayItemSettings() const override;

protected:
    using SheetRecord::SheetRecord;
    IndexRecord(const IndexRecord&) = default;
};

// -1, 0 or 1 as a page (counted from 1) is below, at or above a sheet's page; a negative sheet
// page is below every page.
int comparePageWithSheetPage(std::uint64_t page, std::int64_t sheetPage);

} // namespace qz
