// The special-pages model of a print job: the records in one sorted list, with collision
// resolution on adding, snapshots for undo, the value of the special-pages table and the
// publication of the records as a StoreSpecialPages command job for the next print job.
#pragma once

#include "dialog/specialpages/sprecord.h"
#include "model/items/tableitem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace platform {
class PMPrinter;
}

namespace qz {

class CapsDB;

// Copies of the model's records, kept for undo.
class SPMSnapshot : public platform::Object {
public:
    explicit SPMSnapshot(SPRecordList recordList) : recordList_(std::move(recordList)) {}
    std::string className() const override { return "QZ52M7K4_CLS_SPMSnapshot"; }
    const SPRecordList& records() const { return recordList_; }

private:
    SPRecordList recordList_;
};

class SPModel : public platform::Object {
public:
    // A new empty model.
    static std::shared_ptr<SPModel> model();
    // The number of records the dialog lets a job have.
    static constexpr std::int64_t capacity() { return 1000; }

    std::string className() const override { return "QZ52M7K4_CLS_SPModel"; }

    // Capacity minus the number of records (negative when the model holds more).
    std::int64_t vacancy() const;
    // Copies of every record in list order.
    SPRecordList allRecords() const;
    // A copy of the record at the index; nullptr for an index outside the list.
    SPRecordPtr recordAtIndex(std::size_t index) const;
    // Resolves the record's collisions with the held ones, adds what remains and sorts.
    void addRecord(const SPRecordPtr& record);
    // Swaps two records without sorting; nothing when an index is outside the list.
    void exchangeRecordAtIndex(std::size_t index, std::size_t otherIndex);
    // Removes every record equal to the given one.
    void removeRecord(const SPRecordPtr& record);
    // Removes one record, or those at the indexes; indexes outside the list are skipped.
    void removeRecordAtIndex(std::size_t index);
    void removeRecordsAtIndexes(const std::set<std::size_t>& indexes);
    void removeAllRecords() { recordList_.clear(); }
    // Removes every record when the names hold "psp_list".
    void restoreDefaultRecords(const std::vector<std::string>& itemNames);
    // Puts the record at the index without sorting or collision checks; nothing for an index
    // outside the list or a null record.
    void replaceRecordAtIndex(std::size_t index, const SPRecordPtr& record);
    // Sets psp_insert_mediacatalog_name of every tab stock to the value.
    void syncIndexMediaWithValue(const ValuePtr& value);
    // The held records (not copies) of a kind, their indexes, or removed from the list.
    SPRecordList allRecordsWithClass(SpecialPageKind kind) const;
    std::set<std::size_t> allIndexOfRecordsWithClass(SpecialPageKind kind) const;
    SPRecordList popAllRecordsWithClass(SpecialPageKind kind);

    // A snapshot of copies of the records.
    std::shared_ptr<SPMSnapshot> createSnapshot() const;
    // The list becomes copies of the snapshot's records (so a snapshot restores any number of
    // times); always true.
    [[nodiscard]] bool restoreSnapshot(const SPMSnapshot& snapshot);

    // The StoreSpecialPages command text for the UUID; nullopt without records or for a UUID
    // that is not in the standard form.
    std::optional<std::string> CFFCommandWithUUID(const std::string& uuid) const;
    // Publishes the records for the next print job through the shared context's database and
    // host printer; see the overload.
    [[nodiscard]] bool publishCFFCommand();
    // Sends the command text under a new UUID to the printer's queue and, when it was sent,
    // sets psp_uuid to that UUID. Without records nothing is sent and the answer is true. When
    // nothing was sent (no records, or the send failed) psp_uuid is emptied, so the job never
    // names a special-pages file that was not written for it. false when the send failed or
    // psp_uuid could not be set.
    [[nodiscard]] bool publishCFFCommand(CapsDB& capsDB, const platform::PMPrinter* printer);

    const SPRecordList& recordList() const { return recordList_; }
    void setRecordList(SPRecordList records) { recordList_ = std::move(records); }
    const SPRecordPtr& editingRecord() const { return editingRecord_; }
    void setEditingRecord(SPRecordPtr record) { editingRecord_ = std::move(record); }
    std::size_t editingRecordIndex() const { return editingRecordIndex_; }
    void setEditingRecordIndex(std::size_t index) { editingRecordIndex_ = index; }

    // Collision resolution of a new record against a list: the list with the record added, or
    // with the first record that objects replaced by the records of its answer (each of them
    // offered to the rest in the same way).
    static SPRecordList QV_validateRecords(const SPRecordList& records,
                                           const SPRecordPtr& newRecord);
    // The records sorted ascending by their order (records of equal order keep theirs).
    static SPRecordList QV_sortedRecords(const SPRecordList& records);
    // The special-pages property list text of the records; nullopt for none.
    static std::optional<std::string> QV_createPlistStringWithRecords(const SPRecordList& records);

private:
    SPRecordList recordList_;
    SPRecordPtr editingRecord_;
    std::size_t editingRecordIndex_ = 0;
};

// Builds the value of the special-pages table item: one row per record with the chapter
// numbers in "psp_chapnum".
class SPTableDataFactory {
public:
    // The table item's value for the records (a copy of the item is filled; the item itself is
    // not changed); nullptr when the item is null.
    static ValuePtr createValueForRecords(const SPRecordList& records, const TableItem* tableItem,
                                          const CapsDB* capsDB, const platform::Bundle* bundle);
    // The same with the shared context's database and bundle.
    static ValuePtr createValueForRecords(const SPRecordList& records, const TableItem* tableItem);
};

// A new random UUID in its standard lower-case text form (8-4-4-4-12 hexadecimal digits).
std::string newUuidText();

} // namespace qz
