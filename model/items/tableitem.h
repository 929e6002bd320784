// Table items: a whole table held in one value (rows of escaped cells, ":" between cells, ";"
// after each row) so that it travels like any other setting; with the row operations the
// dialog's tables use and the cell escaping of ":", ";" and "\".
#pragma once

#include "model/items/commonitem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// "\" -> "\\", ":" -> "\c", ";" -> "\s", in that order.
std::string QV_escapedString(const std::string& text);
// The exact inverse of QV_escapedString; any other "\x" is copied as it is.
std::string QV_unescapedString(const std::string& text);

// One cell: stored text and display text (absent when empty).
class TableItemCell : public platform::Object {
public:
    TableItemCell(std::optional<std::string> stringValue,
                  std::optional<std::string> localizedValue);
    static std::shared_ptr<TableItemCell>
    cellWithStringValue(std::optional<std::string> stringValue,
                        std::optional<std::string> localizedValue);

    std::string className() const override { return "QZ52M7K4_CLS_TableItemCell"; }

    const std::optional<std::string>& stringValue() const { return stringValue_; }
    const std::optional<std::string>& localizedValue() const { return localizedValue_; }

private:
    std::optional<std::string> stringValue_;
    std::optional<std::string> localizedValue_;
};
using TableItemCellPtr = std::shared_ptr<TableItemCell>;
// A row: column name -> cell; a missing column counts as an empty cell.
using TableRow = std::map<std::string, TableItemCellPtr>;
using TableRowList = std::vector<TableRow>;

class TableItem;
using TableItemPtr = std::shared_ptr<TableItem>;

class TableItem : public CommonItem {
public:
    TableItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
              std::int32_t priority, std::vector<std::string> columnNameList);
    // Columns from a text such as "name:width:unit" (";" stripped from both ends).
    TableItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
              std::int32_t priority, const std::string& columnsStrValue);
    static TableItemPtr tableItemWithName(std::string name, ValuePtr defaultValue, bool restorable,
                                          bool defaultHidden, std::int32_t priority,
                                          std::vector<std::string> columnNameList);
    static TableItemPtr tableItemWithName(std::string name, ValuePtr defaultValue, bool restorable,
                                          bool defaultHidden, std::int32_t priority,
                                          const std::string& columnsStrValue);

    std::string className() const override { return "QZ52M7K4_CLS_TableItem"; }

    // A copy with its own column list and no cached rows.
    PSDItemPtr copy() const override;
    [[nodiscard]] bool isEqual(const PSDItem* other) const override;
    using PSDItem::isEqual;

    // The rows of the current value (the cache while it still describes the value).
    TableRowList rowList() const;
    // The row at index; an empty row when the index is out of range.
    TableRow rowAtIndex(std::int64_t index) const;
    // Row operations: decode the value, change the rows, keep them as cache, store the encoding.
    void appendRow(const TableRow& row);
    void appendRows(const TableRowList& rows);
    // Nothing when the index is out of range.
    void removeRowWithIndex(std::int64_t index);
    // Nothing when either index is out of range.
    void swapWithIndex(std::uint64_t index, std::uint64_t otherIndex);
    // Stores the empty table and drops the cache.
    void removeAll();

    // The value of rows: stored and display texts, cells in column order.
    static ValuePtr valueBySerializingRows(const TableRowList& rows,
                                           const std::vector<std::string>& columnNames);
    // The rows of a value with the item's columns; no rows for an empty or absent text.
    static TableRowList QV_rowsByDeserializingValue(const ValuePtr& value, const TableItem& item);
    // The rows of one text: column name -> unescaped cell text (extra cells are dropped).
    static std::vector<std::map<std::string, std::string>>
    QV_rowsByDeserializingString(const std::string& text,
                                 const std::vector<std::string>& columnNames);
    // The display text of rowCount empty rows.
    std::string QV_createEmptyLocalizedStringWithRowCount(std::uint64_t rowCount) const;

    const std::vector<std::string>& columnNameList() const { return columnNameList_; }
    const std::optional<TableRowList>& cachedRowList() const { return cachedRowList_; }
    void setCachedRowList(std::optional<TableRowList> rows);

protected:
    TableItem(const TableItem& other);

private:
    void storeRows(const TableRowList& rows);
    [[nodiscard]] bool cacheDescribesValue() const;

    std::vector<std::string> columnNameList_;
    std::optional<TableRowList> cachedRowList_;
    // The value object and its texts that the cache was made from.
    ValuePtr cachedFor_;
    std::optional<std::string> cachedStored_;
    std::optional<std::string> cachedLocalized_;
};

} // namespace qz
