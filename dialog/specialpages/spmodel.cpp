// The special-pages model: its sorted list of records, collision resolution on adding,
// snapshots, and the value of the special-pages table.
#include "dialog/specialpages/spmodel.h"

#include "base/driverlog.h"
#include "dialog/specialpages/pagerangerecords.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "qz/vocabulary.h"

#include <algorithm>
#include <cstdio>

namespace qz {

namespace voc = vocabulary;

std::shared_ptr<SPModel> SPModel::model() {
    return std::make_shared<SPModel>();
}

std::int64_t SPModel::vacancy() const {
    // The size is cast to signed before subtracting, so a list longer than the capacity gives a
    // negative number instead of wrapping round.
    return capacity() - static_cast<std::int64_t>(recordList_.size());
}

// Callers get copies and can edit them without touching the model; allRecordsWithClass hands out
// the held records instead.
SPRecordList SPModel::allRecords() const {
    SPRecordList copies;
    copies.reserve(recordList_.size());
    for (const SPRecordPtr& record : recordList_) {
        copies.push_back(record->copy());
    }
    return copies;
}

SPRecordPtr SPModel::recordAtIndex(std::size_t index) const {
    if (index >= recordList_.size()) {
        writeLog(LogLevel::Full, "SPModel: no record at index %zu of %zu", index,
                 recordList_.size());
        return nullptr;
    }
    // Being a copy, the answer can be edited and dropped at will; a change reaches the model only
    // when the record is put back, for example with replaceRecordAtIndex.
    return recordList_[index]->copy();
}

void SPModel::addRecord(const SPRecordPtr& record) {
    if (!record) {
        return;
    }
    // Collisions are settled first, because that step can replace and add records, and the sort
    // then places all of them. The list keeps the record passed in, not a copy of it.
    recordList_ = QV_sortedRecords(QV_validateRecords(recordList_, record));
}

void SPModel::exchangeRecordAtIndex(std::size_t index, std::size_t otherIndex) {
    if (index >= recordList_.size() || otherIndex >= recordList_.size()) {
        writeLog(LogLevel::Full, "SPModel: cannot exchange records %zu and %zu of %zu", index,
                 otherIndex, recordList_.size());
        return;
    }
    // The list is not sorted again here. The next addRecord sorts it, so an exchange lasts beyond
    // that only between records that compare as the same.
    std::swap(recordList_[index], recordList_[otherIndex]);
}

void SPModel::removeRecord(const SPRecordPtr& record) {
    std::erase_if(recordList_, [&](const SPRecordPtr& held) { return held->isEqual(record); });
}

void SPModel::removeRecordAtIndex(std::size_t index) {
    removeRecordsAtIndexes({index});
}

void SPModel::removeRecordsAtIndexes(const std::set<std::size_t>& indexes) {
    // Indexes are taken from the highest down, since erasing shifts everything behind it. With {1,
    // 3}, erasing 1 first would move the record at 3 to 2 and the wrong one would go next.
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
        if (*index >= recordList_.size()) {
            writeLog(LogLevel::Full, "SPModel: no record to remove at index %zu of %zu", *index,
                     recordList_.size());
            continue;
        }
        recordList_.erase(recordList_.begin() + static_cast<std::ptrdiff_t>(*index));
    }
}

void SPModel::restoreDefaultRecords(const std::vector<std::string>& itemNames) {
    // Only the name of the special-pages list itself clears the records; other item names leave
    // them alone.
    if (std::find(itemNames.begin(), itemNames.end(), voc::psd_pspList) != itemNames.end()) {
        removeAllRecords();
    }
}

void SPModel::replaceRecordAtIndex(std::size_t index, const SPRecordPtr& record) {
    if (index >= recordList_.size() || !record) {
        writeLog(LogLevel::Full, "SPModel: cannot replace the record at index %zu of %zu", index,
                 recordList_.size());
        return;
    }
    // The record is stored as it is, without collision handling or sorting, so a changed page or
    // range can leave the list out of order until the next addRecord.
    recordList_[index] = record;
}

void SPModel::syncIndexMediaWithValue(const ValuePtr& value) {
    for (const SPRecordPtr& record : recordList_) {
        // Insertions use the same item name for their own medium, so the kind test is what keeps
        // their choice from being overwritten.
        if (record->kind() == SpecialPageKind::TabStock) {
            record->setObject(value, voc::psd_pspInsertMediacatalogName);
        }
    }
}

SPRecordList SPModel::allRecordsWithClass(SpecialPageKind kind) const {
    SPRecordList records;
    for (const SPRecordPtr& record : recordList_) {
        if (record->kind() == kind) {
            // These are the held records themselves, so editing one changes the model.
            records.push_back(record);
        }
    }
    return records;
}

std::set<std::size_t> SPModel::allIndexOfRecordsWithClass(SpecialPageKind kind) const {
    std::set<std::size_t> indexes;
    for (std::size_t i = 0; i < recordList_.size(); ++i) {
        if (recordList_[i]->kind() == kind) {
            indexes.insert(i);
        }
    }
    return indexes;
}

SPRecordList SPModel::popAllRecordsWithClass(SpecialPageKind kind) {
    // The records are gathered before the erase; the shared pointers in the answer keep them alive
    // once the list lets go of them.
    SPRecordList popped = allRecordsWithClass(kind);
    std::erase_if(recordList_,
                  [kind](const SPRecordPtr& record) { return record->kind() == kind; });
    return popped;
}

std::shared_ptr<SPMSnapshot> SPModel::createSnapshot() const {
    // allRecords copies each record, so later edits in the model do not reach the snapshot.
    return std::make_shared<SPMSnapshot>(allRecords());
}

bool SPModel::restoreSnapshot(const SPMSnapshot& snapshot) {
    SPRecordList copies;
    copies.reserve(snapshot.records().size());
    for (const SPRecordPtr& record : snapshot.records()) {
        if (record) {
            // Copying again on the way back keeps the snapshot apart from the live list, so it can
            // be restored more than once. Null entries are skipped because the other methods use
            // held records without a check.
            copies.push_back(record->copy());
        }
    }
    recordList_ = std::move(copies);
    return true;
}

// Adds one record and settles its collisions by recursion. The new record is asked about each held
// one in order, and the first that answers with a list is taken out and the answer's records are
// added one by one in the same way.
SPRecordList SPModel::QV_validateRecords(const SPRecordList& records,
                                         const SPRecordPtr& newRecord) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::optional<SPRecordList> answer = newRecord->overwriteRecord(records[i]);
        if (!answer) {
            continue;
        }
        SPRecordList result = records;
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
        for (const SPRecordPtr& record : *answer) {
            // If an insertion before page 6 meets an exception for pages 3 to 8, the exception
            // goes and the insertion, pages 3 to 5 and pages 6 to 8 are added in turn. Each is
            // checked against all that remains, so further collisions are found too. An empty
            // answer would drop both the old and the new record.
            result = QV_validateRecords(result, record);
        }
        return result;
    }
    SPRecordList result = records;
    // Reached only when no held record collides; the new one goes to the end and addRecord sorts
    // it into place.
    result.push_back(newRecord);
    return result;
}

SPRecordList SPModel::QV_sortedRecords(const SPRecordList& records) {
    SPRecordList sorted = records;
    // A stable sort keeps records that compare as the same in their existing order, so a newly
    // added sheet lands behind earlier ones at the same place.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SPRecordPtr& a, const SPRecordPtr& b) {
        return a->compare(*b) == platform::ComparisonResult::OrderedAscending;
    });
    return sorted;
}

std::optional<std::string> SPModel::QV_createPlistStringWithRecords(const SPRecordList& records) {
    std::vector<SpecialPageRecordDictionary> dictionaries;
    dictionaries.reserve(records.size());
    for (const SPRecordPtr& record : records) {
        dictionaries.push_back(record->serializableDictionary());
    }
    return specialPagesPropertyListText(dictionaries);
}

ValuePtr SPTableDataFactory::createValueForRecords(const SPRecordList& records,
                                                   const TableItem* tableItem, const CapsDB* capsDB,
                                                   const platform::Bundle* bundle) {
    if (tableItem == nullptr) {
        writeLog(LogLevel::Full, "SPTableDataFactory: no table item for the special pages");
        return nullptr;
    }
    // Working on a copy leaves the caller's table item unchanged; its rows are cleared so that
    // only the given records appear.
    auto table = std::dynamic_pointer_cast<TableItem>(tableItem->copy());
    table->removeAll();
    TableRowList rows;
    rows.reserve(records.size());
    int chapterNumber = 0;
    for (const SPRecordPtr& record : records) {
        TableRow row = record->rowForSPTable(capsDB, bundle);
        if (record->kind() == SpecialPageKind::Chapter) {
            // Chapters are numbered by their order in the list and other records do not count:
            // chapter, insertion, chapter gives "1 ", "" and "2 ". The number is therefore right
            // only for a list already in page order.
            const std::string number = std::to_string(++chapterNumber) + " ";
            row[kSPColumnChapterNumber] = TableItemCell::cellWithStringValue(number, number);
        } else {
            row[kSPColumnChapterNumber] = TableItemCell::cellWithStringValue("", "");
        }
        rows.push_back(std::move(row));
    }
    table->appendRows(rows);
    return table->value();
}

ValuePtr SPTableDataFactory::createValueForRecords(const SPRecordList& records,
                                                   const TableItem* tableItem) {
    const std::shared_ptr<Metadata> metadata = Metadata::sharedInstance();
    return createValueForRecords(records, tableItem, metadata->capsDB().get(),
                                 metadata->bundle().get());
}

} // namespace qz
