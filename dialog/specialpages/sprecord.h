// One special-page record of a print job: the settings values taken at registration, kept in
// the order they were set, plus the protocol every record kind answers (order in the model,
// collisions with other records, the record dictionary the job receives, the table row).
#pragma once

#include "model/items/ordereddictionary.h"
#include "model/items/tableitem.h"
#include "model/items/value.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/foundation/object.h"
#include "platform/foundation/range.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class CapsDB;
class SPRecord;
using SPRecordPtr = std::shared_ptr<SPRecord>;
using SPRecordList = std::vector<SPRecordPtr>;

// Column names of the special-pages table item psp_list.
inline constexpr const char* kSPColumnPage = "psp_page";
inline constexpr const char* kSPColumnType = "psp_type";
inline constexpr const char* kSPColumnItems = "psp_items";
inline constexpr const char* kSPColumnStaple = "psp_staple";
inline constexpr const char* kSPColumnStapleAdd = "psp_stapleadd";
inline constexpr const char* kSPColumnPunch = "psp_punch";
inline constexpr const char* kSPColumnFold = "psp_fold";
inline constexpr const char* kSPColumnChapterNumber = "psp_chapnum";

// One display setting of a record kind: the item whose value is shown, optionally the item
// whose localized name is shown before it, the conditions under which it is shown and whether
// the value is shown even when it is the item's default.
struct DisplayItemSetting {
    std::string value;
    std::optional<std::string> name;
    std::vector<std::pair<std::string, std::string>> condition;
    bool display = false;
};
using DisplayItemSettings = std::vector<DisplayItemSetting>;

// The abstract record. Records are always held by shared pointers (the kinds' factories make
// them), because a collision answer may list the record itself.
class SPRecord : public platform::Object, public std::enable_shared_from_this<SPRecord> {
public:
    ~SPRecord() override;

    // The record's kind (which of the six record classes it is).
    virtual SpecialPageKind kind() const = 0;
    // The kind's type string ("exception", "chapter", ...).
    const char* type() const { return specialPageRecordType(kind()); }

    // Dictionary operations; all act on the items in the order they were set.
    void setObject(ValuePtr value, const std::string& itemName);
    void removeObjectForKey(const std::string& itemName);
    std::size_t count() const { return compositionDict_.count(); }
    ValuePtr objectForKey(const std::string& itemName) const;
    std::vector<std::string> keyEnumerator() const { return compositionDict_.keyEnumerator(); }

    const SpecialPageItems& compositionDict() const { return compositionDict_; }
    // Values the mini table writes into the settings database when it loads the record.
    const OrderedDictionary<ValuePtr>& psdOnlyValues() const { return psdOnlyValues_; }
    OrderedDictionary<ValuePtr>& psdOnlyValues() { return psdOnlyValues_; }

    // A copy of the same kind with copies of both dictionaries and the position data.
    virtual SPRecordPtr copy() const = 0;
    // Equality of the kind (every kind gives its own rule).
    [[nodiscard]] virtual bool isEqual(const SPRecord* other) const;
    [[nodiscard]] bool isEqual(const SPRecordPtr& other) const { return isEqual(other.get()); }
    // Order of this record before (ascending) or after (descending) the other one in the model.
    virtual platform::ComparisonResult compare(const SPRecord& other) const = 0;
    // The record dictionary the job receives; never fails.
    virtual SpecialPageRecordDictionary serializableDictionary() const = 0;
    // One row of the special-pages table, texts localized through the bundle and display
    // settings judged against the database (either may be null); never fails.
    virtual TableRow rowForSPTable(const CapsDB* capsDB, const platform::Bundle* bundle) const = 0;
    // The same with the bundle and settings database of the shared context.
    TableRow rowForSPTable() const;
    // The collision of this (new) record with an existing one: nullopt when both stay,
    // otherwise the records that take the existing record's place (this one among them only
    // when it stays).
    virtual std::optional<SPRecordList> overwriteRecord(const SPRecordPtr& existing) = 0;
    // The kind's display settings in order (none for chapters).
    virtual const DisplayItemSettings& displayItemSettings() const;

    // The range text of a page range: "" without pages, "5-" when open, "3" or "3-7".
    static std::string rangeStringWithRange(platform::NSRange range);
    // "" for begin 0, "%lu-" for end 0, "%lu" when both are equal, else "%lu-%lu".
    static std::string rangeStringWithBegin(std::uint64_t begin, std::uint64_t end);

    // Whether every condition of the setting holds for the record's stored texts.
    [[nodiscard]] bool isDisplaySetting(const DisplayItemSetting& setting) const;
    // The localized item name cut before a literal backslash-n, trimmed, cut before the first
    // ":" (or, without one, the first full-width colon); nullopt for no name.
    static std::optional<std::string>
    localizedNameForItemName(const std::optional<std::string>& itemName,
                             const platform::Bundle* bundle);
    // The display text of the record's value of the item; nullopt when the record lacks the
    // item, or when it holds the default text and isDisplayDefaultValue is false.
    std::optional<std::string>
    localizedValueForItemName(const std::string& itemName,
                              const std::optional<std::string>& defautlValue,
                              const platform::Bundle* bundle, bool isDisplayDefaultValue) const;
    // The text one display setting shows ("name=value" or the value); nullopt when not shown.
    std::optional<std::string> editItemWithSetting(const DisplayItemSetting& setting,
                                                   const CapsDB* capsDB,
                                                   const platform::Bundle* bundle) const;

protected:
    SPRecord() = default;
    SPRecord(const SPRecord& other);
    SPRecord& operator=(const SPRecord&) = delete;

    // The table row every kind but the chapter starts from: page text, type, shown display
    // settings and "-" in the four finishing columns.
    TableRow standardRow(TableItemCellPtr pageCell, const CapsDB* capsDB,
                         const platform::Bundle* bundle) const;
    // The record dictionary of the items, type and the kind's position keys.
    SpecialPageRecordDictionary dictionaryWithRange(platform::NSRange pageRange) const {
        return specialPageRecordDictionary(kind(), compositionDict_, pageRange);
    }
    // This record as a shared pointer (records live only in shared pointers).
    SPRecordPtr self() { return shared_from_this(); }

private:
    SpecialPageItems compositionDict_;
    OrderedDictionary<ValuePtr> psdOnlyValues_;
};

// The inverse of an order: ascending and descending swap, same stays.
platform::ComparisonResult inverseOrder(platform::ComparisonResult order);

// The text "%llu" of an unsigned number.
std::string unsignedPageText(std::uint64_t number);

// Whether the record is of that kind (false for null).
[[nodiscard]] inline bool isRecordOfKind(const SPRecord* record, SpecialPageKind kind) {
    return record != nullptr && record->kind() == kind;
}

} // namespace qz
