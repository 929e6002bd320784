// Table items: cell escaping, encoding and decoding of the table value, the row operations and
// the row cache that never outlives a change of the value.
#include "model/items/tableitem.h"

#include "platform/foundation/textparts.h"

namespace qz {
namespace {

// Turns a table into one string value and back. A row operation decodes the current value, changes
// the row list, encodes it again, stores it through setValue and then caches the rows together
// with the value object and texts they belong to. rowList uses the cache only while that record
// matches value(), so a value set by another path leads to a fresh decode. Stored and display
// texts are encoded side by side in the same shape, and decoding joins them again by row position
// and column name.
std::vector<std::string> columnsFromText(const std::string& text) {
    std::size_t first = text.find_first_not_of(';');
    std::size_t last = text.find_last_not_of(';');
    return platform::splitAt(
        first == std::string::npos ? std::string() : text.substr(first, last - first + 1), ":");
}

} // namespace

// The escapes use the letters c and s instead of a backslash before the separator itself, so the
// result holds no ":" or ";" and can be split without looking at escapes. Working in one pass
// keeps an added backslash from being escaped again: a:b becomes a\cb.
std::string QV_escapedString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ':':
            out += "\\c";
            break;
        case ';':
            out += "\\s";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string QV_unescapedString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound test lets a lone backslash at the end fall through and be copied as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == '\\' || next == 'c' || next == 's') {
                out += next == '\\' ? '\\' : (next == 'c' ? ':' : ';');
                // Both characters of the pair are consumed. Without this step, the second
                // backslash of \\c would pair with the c and give ":" instead of the text \c.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

TableItemCell::TableItemCell(std::optional<std::string> stringValue,
                             std::optional<std::string> localizedValue)
    : stringValue_(std::move(stringValue)), localizedValue_(std::move(localizedValue)) {}

TableItemCellPtr TableItemCell::cellWithStringValue(std::optional<std::string> stringValue,
                                                    std::optional<std::string> localizedValue) {
    return std::make_shared<TableItemCell>(std::move(stringValue), std::move(localizedValue));
}

TableItem::TableItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                     std::int32_t priority, std::vector<std::string> columnNameList)
    : CommonItem(std::move(name), std::move(defaultValue), restorable, defaultHidden, priority),
      columnNameList_(std::move(columnNameList)) {}

TableItem::TableItem(std::string name, ValuePtr defaultValue, bool restorable, bool defaultHidden,
                     std::int32_t priority, const std::string& columnsStrValue)
    : TableItem(std::move(name), std::move(defaultValue), restorable, defaultHidden, priority,
                columnsFromText(columnsStrValue)) {}

// The cache fields are left empty because they are tied to one value object by its pointer;
// rowList on the copy decodes the copy's own value.
TableItem::TableItem(const TableItem& other)
    : CommonItem(other), columnNameList_(other.columnNameList_) {}

TableItemPtr TableItem::tableItemWithName(std::string name, ValuePtr defaultValue, bool restorable,
                                          bool defaultHidden, std::int32_t priority,
                                          std::vector<std::string> columnNameList) {
    return std::make_shared<TableItem>(std::move(name), std::move(defaultValue), restorable,
                                       defaultHidden, priority, std::move(columnNameList));
}

TableItemPtr TableItem::tableItemWithName(std::string name, ValuePtr defaultValue, bool restorable,
                                          bool defaultHidden, std::int32_t priority,
                                          const std::string& columnsStrValue) {
    return std::make_shared<TableItem>(std::move(name), std::move(defaultValue), restorable,
                                       defaultHidden, priority, columnsStrValue);
}

PSDItemPtr TableItem::copy() const {
    return std::shared_ptr<TableItem>(new TableItem(*this));
}

bool TableItem::isEqual(const PSDItem* other) const {
    if (other == this) {
        return true;
    }
    auto item = dynamic_cast<const TableItem*>(other);
    return item && compare(*item) && columnNameList_ == item->columnNameList_;
}

bool TableItem::cacheDescribesValue() const {
    ValuePtr current = value();
    // The pointer shows whether the value object was replaced, and the two texts show whether the
    // same object was changed in place. Both are needed to trust the cached rows.
    return cachedRowList_ && current && current == cachedFor_ &&
           current->stringValue() == cachedStored_ && current->localizedValue() == cachedLocalized_;
}

void TableItem::setCachedRowList(std::optional<TableRowList> rows) {
    cachedRowList_ = std::move(rows);
    // Takes value() as it stands at this moment, so the call belongs after the value is set. Made
    // earlier, the record would name the old object and rowList would pass over the cache.
    cachedFor_ = value();
    cachedStored_ = cachedFor_ ? cachedFor_->stringValue() : std::nullopt;
    cachedLocalized_ = cachedFor_ ? cachedFor_->localizedValue() : std::nullopt;
}

TableRowList TableItem::rowList() const {
    if (cacheDescribesValue()) {
        return *cachedRowList_;
    }
    // The decoded rows are not kept, since the method is const. Until a row operation or
    // setCachedRowList fills the cache, each call decodes again.
    return QV_rowsByDeserializingValue(value(), *this);
}

TableRow TableItem::rowAtIndex(std::int64_t index) const {
    TableRowList rows = rowList();
    if (index < 0 || static_cast<std::uint64_t>(index) >= rows.size()) {
        return TableRow();
    }
    return rows[static_cast<std::size_t>(index)];
}

void TableItem::storeRows(const TableRowList& rows) {
    // The value goes first, because setCachedRowList ties the rows to the value that is current
    // when it runs.
    setValue(valueBySerializingRows(rows, columnNameList_));
    setCachedRowList(rows);
}

void TableItem::appendRow(const TableRow& row) {
    // Decodes the value instead of calling rowList, so the new encoding builds on what is stored
    // even if setCachedRowList was handed other rows.
    TableRowList rows = QV_rowsByDeserializingValue(value(), *this);
    rows.push_back(row);
    storeRows(rows);
}

void TableItem::appendRows(const TableRowList& added) {
    TableRowList rows = QV_rowsByDeserializingValue(value(), *this);
    // The whole batch costs one decode and one encode, where repeated appendRow calls would pay
    // for both on each row.
    rows.insert(rows.end(), added.begin(), added.end());
    storeRows(rows);
}

void TableItem::removeRowWithIndex(std::int64_t index) {
    TableRowList rows = QV_rowsByDeserializingValue(value(), *this);
    // Returning here leaves both the value and the cache as they were.
    if (index < 0 || static_cast<std::uint64_t>(index) >= rows.size()) {
        return;
    }
    rows.erase(rows.begin() + index);
    storeRows(rows);
}

void TableItem::swapWithIndex(std::uint64_t index, std::uint64_t otherIndex) {
    TableRowList rows = QV_rowsByDeserializingValue(value(), *this);
    if (index >= rows.size() || otherIndex >= rows.size()) {
        return;
    }
    std::swap(rows[index], rows[otherIndex]);
    storeRows(rows);
}

void TableItem::removeAll() {
    // The empty text is the encoding of a table without rows, and decoding it gives an empty list.
    setValue(Value::valueWithString(std::string()));
    setCachedRowList(std::nullopt);
}

ValuePtr TableItem::valueBySerializingRows(const TableRowList& rows,
                                           const std::vector<std::string>& columnNames) {
    std::string stored;
    std::string display;
    for (const TableRow& row : rows) {
        // The column list drives the order, not the map, which sorts by name; a cell under a name
        // outside the list is not written. For columns name and width, the cells A:1 and 5 give
        // "A\c1:5;".
        for (std::size_t i = 0; i < columnNames.size(); ++i) {
            if (i > 0) {
                stored += ':';
                display += ':';
            }
            auto cell = row.find(columnNames[i]);
            // A missing cell still has its separator, so later columns keep their place: a row
            // with only a width of 5 becomes ":5;".
            if (cell != row.end() && cell->second) {
                stored += QV_escapedString(cell->second->stringValue().value_or(std::string()));
                display += QV_escapedString(cell->second->localizedValue().value_or(std::string()));
            }
        }
        // The last row is closed as well. This keeps one empty row of a single column, ";", apart
        // from a table without rows, "".
        stored += ';';
        display += ';';
    }
    return Value::valueWithString(stored, display);
}

std::vector<std::map<std::string, std::string>>
TableItem::QV_rowsByDeserializingString(const std::string& text,
                                        const std::vector<std::string>& columnNames) {
    std::string body = text;
    // Removes only the one semicolon that closes the last row. With one column, "a;;" holds a row
    // "a" and an empty row, and stripping further would lose the empty one.
    if (!body.empty() && body.back() == ';') {
        body.pop_back();
    }
    std::vector<std::map<std::string, std::string>> rows;
    for (const std::string& rowText : platform::splitAt(body, ";")) {
        std::map<std::string, std::string> row;
        std::vector<std::string> cells = platform::splitAt(rowText, ":");
        for (std::size_t i = 0; i < cells.size() && i < columnNames.size(); ++i) {
            // Unescaping waits until both splits are done, or a ":" or ";" inside a cell would be
            // taken for a separator. emplace keeps the first cell when a column name occurs twice,
            // and a row with too few cells lacks the remaining columns.
            row.emplace(columnNames[i], QV_unescapedString(cells[i]));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string TableItem::QV_createEmptyLocalizedStringWithRowCount(std::uint64_t rowCount) const {
    // A row needs one colon fewer than it has columns, and the test keeps zero columns from
    // wrapping below zero. Three columns and two rows give "::;::;".
    std::string row(columnNameList_.size() > 1 ? columnNameList_.size() - 1 : 0, ':');
    row += ';';
    std::string text;
    text.reserve(row.size() * rowCount);
    for (std::uint64_t i = 0; i < rowCount; ++i) {
        text += row;
    }
    return text;
}

TableRowList TableItem::QV_rowsByDeserializingValue(const ValuePtr& value, const TableItem& item) {
    if (!value || !value->stringValue() || value->stringValue()->empty()) {
        return TableRowList();
    }
    const std::vector<std::string>& columns = item.columnNameList_;
    auto storedRows = QV_rowsByDeserializingString(*value->stringValue(), columns);
    // Without a display text, a blank one with the same number of rows takes its place, so the
    // decoding below needs no separate path and finds no display text for the cells.
    std::string displayText =
        value->localizedValue() ? *value->localizedValue()
                                : item.QV_createEmptyLocalizedStringWithRowCount(storedRows.size());
    auto displayRows = QV_rowsByDeserializingString(displayText, columns);
    TableRowList rows;
    rows.reserve(storedRows.size());
    for (std::size_t i = 0; i < storedRows.size(); ++i) {
        TableRow row;
        for (const std::string& column : columns) {
            // Stays absent when the row text had too few cells, which differs from an empty cell
            // that was present.
            std::optional<std::string> stored;
            if (auto cell = storedRows[i].find(column); cell != storedRows[i].end()) {
                stored = cell->second;
            }
            std::optional<std::string> display;
            // The display text is decoded separately and may have fewer rows than the stored one.
            // Cells beyond its end simply have no display text.
            if (i < displayRows.size()) {
                // An empty display cell is read as absent. The encoder writes both as nothing, so
                // they cannot be told apart here.
                if (auto cell = displayRows[i].find(column);
                    cell != displayRows[i].end() && !cell->second.empty()) {
                    display = cell->second;
                }
            }
            // Each column gets a cell object even when both texts are absent, so a decoded row can
            // be searched for any column of the item.
            row[column] = TableItemCell::cellWithStringValue(stored, display);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace qz
