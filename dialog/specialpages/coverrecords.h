// The front and back cover records: at most one of each per job. The front cover's document
// pages follow from its print mode (none, page 1, or pages 1 and 2); the back cover takes no
// document page and always comes last.
#pragma once

#include "dialog/specialpages/sprecord.h"

namespace qz {

class ExceptionRecord;
class SheetRecord;
class FrontcoverRecord;
class BackcoverRecord;
using FrontcoverRecordPtr = std::shared_ptr<FrontcoverRecord>;
using BackcoverRecordPtr = std::shared_ptr<BackcoverRecord>;

class FrontcoverRecord : public SPRecord {
public:
    // An empty front cover (no print mode: no document page); never fails.
    static FrontcoverRecordPtr record();

    std::string className() const override { return "QZ52M7K4_CLS_FrontcoverRecord"; }
    SpecialPageKind kind() const override { return SpecialPageKind::FrontCover; }

    // (NSNotFound, 0) for "leaveblank" or an unknown or missing print mode, (1, 1) for
    // "frontside" and "backside", (1, 2) for "bothsides".
    platform::NSRange pageRange() const;
    // Sets the print mode: "frontside" for (1, 1), "bothsides" for (1, 2), else "leaveblank".
    void setPageRange(platform::NSRange range);
    // The table's page text: "" without pages, " %lu" for one page, else " %lu-%lu".
    static std::string QV_localizedPageRange(platform::NSRange range);

    SPRecordPtr copy() const override;
    [[nodiscard]] bool isEqual(const SPRecord* other) const override;
    using SPRecord::isEqual;
    platform::ComparisonResult compare(const SPRecord& other) const override;
    SpecialPageRecordDictionary serializableDictionary() const override;
    TableRow rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const override;
    using SPRecord::rowForSPTable;
    std::optional<SPRecordList> overwriteRecord(const SPRecordPtr& existing) override;
    // A both-sides cover removes a sheet after page 1 or before page 2; nullopt otherwise.
    std::optional<SPRecordList> QV_overwriteSheet(const SheetRecord& sheet);
    // A printing cover takes the exception's pages it prints on (an open exception keeps the
    // pages after the cover, still open); nullopt when they share no page.
    std::optional<SPRecordList> QV_overwriteException(const ExceptionRecord& exception);
    const DisplayItemSettings& displayItemSettings() const override;

protected:
    FrontcoverRecord() = default;
    FrontcoverRecord(const FrontcoverRecord&) = default;
};

class BackcoverRecord : public SPRecord {
public:
    // An empty back cover; never fails.
    static BackcoverRecordPtr record();

    std::string className() const override { return "QZ52M7K4_CLS_BackcoverRecord"; }
    SpecialPageKind kind() const override { return SpecialPageKind::BackCover; }

    SPRecordPtr copy() const override;
    // Any two back covers are equal.
    [[nodiscard]] bool isEqual(const SPRecord* other) const override;
    using SPRecord::isEqual;
    platform::ComparisonResult compare(const SPRecord& other) const override;
    SpecialPageRecordDictionary serializableDictionary() const override;
    TableRow rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const override;
    using SPRecord::rowForSPTable;
    std::optional<SPRecordList> overwriteRecord(const SPRecordPtr& existing) override;
    const DisplayItemSettings& displayItemSettings() const override;

protected:
    BackcoverRecord() = default;
    BackcoverRecord(const BackcoverRecord&) = default;
};

} // namespace qz
