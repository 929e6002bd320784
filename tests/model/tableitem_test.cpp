// Table items: escaping round trips, the row form with ":" and ";", display texts, row
// operations and the row cache that never outlives a value change.
#include "model/items/tableitem.h"

#include <gtest/gtest.h>

namespace {

using qz::TableItem;
using qz::TableItemCell;
using qz::TableRow;
using qz::Value;

// The stored text defaults to an empty one, not an absent one. The text given here is also what
// restoreDefault goes back to in the cache test.
qz::TableItemPtr table(const std::string& columns, const std::optional<std::string>& value = "") {
    return TableItem::tableItemWithName("t", Value::valueWithString(value), true, false, 1,
                                        columns);
}

// Columns left out of the list get no entry in the row at all, which differs from a cell holding
// an empty text. The cells carry no display text.
TableRow row(std::initializer_list<std::pair<const char*, const char*>> cells) {
    TableRow r;
    for (const auto& [column, text] : cells) {
        r[column] = TableItemCell::cellWithStringValue(std::string(text), std::nullopt);
    }
    return r;
}

// Folds three cases into nullopt: no entry for the column, a null cell, and a cell without text. A
// test that must tell them apart has to look at the row itself, as DecodingEdgeForms does with
// count().
std::optional<std::string> cellText(const TableRow& r, const std::string& column) {
    auto found = r.find(column);
    return found == r.end() || !found->second ? std::nullopt : found->second->stringValue();
}

TEST(TableEscaping, RoundTripsEveryAwkwardCell) {
    // Each pair is the cell and its escaped form: ":" becomes \c, ";" becomes \s and a backslash
    // is doubled. The C++ literals double every backslash once more. A cell holding a literal \c
    // must become \\c, otherwise decoding would turn it into a colon.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\scans;x", "C\\c\\\\scans\\sx"},
        {"plain", "plain"},
        {"", ""},
        {"\\", "\\\\"},
        {"\\c", "\\\\c"},
        {":;:", "\\c\\s\\c"},
    };
    for (const auto& [cell, escaped] : cases) {
        EXPECT_EQ(qz::QV_escapedString(cell), escaped) << cell;
        EXPECT_EQ(qz::QV_unescapedString(escaped), cell) << cell;
    }
    // A backslash that ends the text or stands before an unknown letter is kept along with what
    // follows, so malformed text loses no characters.
    EXPECT_EQ(qz::QV_unescapedString("end\\"), "end\\");
    EXPECT_EQ(qz::QV_unescapedString("a\\xb"), "a\\xb");
}

TEST(TableItem, AppendRowEncodesEscapedCells) {
    auto item = table("name:width");
    item->appendRow(row({{"name", "A:B"}, {"width", "10"}}));
    // The colon inside "A:B" is stored as \c, which leaves the bare ":" to separate cells and ";"
    // to end the row.
    EXPECT_EQ(*item->value()->stringValue(), "A\\cB:10;");
    // Neither cell has a display text, yet the display form keeps the same shape as the stored
    // one: two empty cells and a row end.
    EXPECT_EQ(*item->value()->localizedValue(), ":;");
    // The row has no "width" cell. It is encoded as an empty one, so the separator is still
    // written and later cells would keep their column.
    item->appendRow(row({{"name", "x;y\\"}}));
    EXPECT_EQ(*item->value()->stringValue(), "A\\cB:10;x\\sy\\\\:;");
    auto rows = item->rowList();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cellText(rows[1], "name"), "x;y\\");
    EXPECT_EQ(cellText(rows[1], "width"), std::nullopt);  // the cached row as it was given
    auto decoded = item->copy();  // a copy decodes its rows from the value
    auto decodedRows = std::dynamic_pointer_cast<TableItem>(decoded)->rowList();
    // Encoding cannot tell a missing cell from an empty one, so the width that was absent in the
    // cached row comes back as an empty text after decoding.
    EXPECT_EQ(cellText(decodedRows[1], "width"), "");
}

TEST(TableItem, DecodingEdgeForms) {
    struct Case {
        const char* columns;
        const char* stored;
        std::size_t rows;
    };
    // The closing ";" is optional for the last row, and an empty text means no rows, while a lone
    // ";" is one row. In the last case the surplus cells of a one-column table do not add rows.
    const Case cases[] = {{"x:y", "a:b;c:d;", 2}, {"x:y", "a:b;c:d", 2}, {"x:y", ";", 1},
                          {"x:y", ":;", 1},       {"x:y", "", 0},        {"x", "a:b:c;", 1}};
    for (const Case& c : cases) {
        auto item = table(c.columns, c.stored);
        EXPECT_EQ(item->rowList().size(), c.rows) << c.stored;
    }
    // ";" holds a single empty cell, so x is "" and y gets a cell without text. ":;" holds two
    // empty cells, so y is "" as well.
    auto semicolon = table("x:y", ";")->rowList();
    ASSERT_EQ(semicolon.size(), 1u);
    EXPECT_EQ(cellText(semicolon[0], "x"), "");
    ASSERT_EQ(semicolon[0].count("y"), 1u); // every column has a cell
    EXPECT_EQ(cellText(semicolon[0], "y"), std::nullopt);
    auto empties = table("x:y", ":;")->rowList();
    EXPECT_EQ(cellText(empties[0], "y"), "");
    auto noDisplay = table("x:y", "a:b;c:d")->rowList();
    EXPECT_EQ(noDisplay[1].at("y")->localizedValue(), std::nullopt);
    EXPECT_EQ(cellText(noDisplay[1], "y"), "d");
    // A leading or trailing ";" around the column list does not produce extra names.
    EXPECT_EQ(table(";name:width:unit;")->columnNameList(),
              (std::vector<std::string>{"name", "width", "unit"}));
    // An empty column list still yields one column, whose name is empty.
    EXPECT_EQ(table("")->columnNameList(), std::vector<std::string>{""});
}

TEST(TableItem, DisplayTextsTravelBesideStoredTexts) {
    qz::TableRowList rows(2);
    rows[0]["n"] = TableItemCell::cellWithStringValue(std::string("a4"), std::string("A4 paper"));
    rows[0]["u"] = TableItemCell::cellWithStringValue(std::string("mm"), std::nullopt);
    rows[1]["n"] = TableItemCell::cellWithStringValue(std::string("b:5"), std::string("B:5"));
    // The column vector fixes the order of the cells. The second row lacks "u", so its stored form
    // is the escaped b\c5 followed by an empty cell.
    auto value = TableItem::valueBySerializingRows(rows, {"n", "u"});
    EXPECT_EQ(*value->stringValue(), "a4:mm;b\\c5:;");
    EXPECT_EQ(*value->localizedValue(), "A4 paper:;B\\c5:;");
    auto item = table("n:u");
    item->setValue(value);
    auto decoded = item->rowList();
    EXPECT_EQ(decoded[0].at("n")->localizedValue(), "A4 paper");
    // An empty cell in the display text is read as no display text, unlike an empty stored cell,
    // which is read as "".
    EXPECT_EQ(decoded[0].at("u")->localizedValue(), std::nullopt);
    EXPECT_EQ(decoded[1].at("n")->localizedValue(), "B:5");
    // A display text with fewer rows leaves the missing rows without display text.
    item->setValue(Value::valueWithString("a:1;b:2;", "A:;"));
    decoded = item->rowList();
    EXPECT_EQ(decoded[0].at("n")->localizedValue(), "A");
    EXPECT_EQ(decoded[1].at("n")->localizedValue(), std::nullopt);
    // Each row needs one separator fewer than there are columns, plus its ";": two columns give
    // ":;" per row, one column gives just ";".
    EXPECT_EQ(item->QV_createEmptyLocalizedStringWithRowCount(3), ":;:;:;");
    EXPECT_EQ(table("one")->QV_createEmptyLocalizedStringWithRowCount(2), ";;");
}

TEST(TableItem, RowOperations) {
    auto item = table("n:v", "a:1;b:2;");
    item->swapWithIndex(0, 1);
    EXPECT_EQ(*item->value()->stringValue(), "b:2;a:1;");
    item->swapWithIndex(0, 5); // out of range: nothing
    EXPECT_EQ(*item->value()->stringValue(), "b:2;a:1;");
    item->appendRows({row({{"n", "c"}, {"v", "3"}}), row({{"n", "d"}, {"v", "4"}})});
    EXPECT_EQ(*item->value()->stringValue(), "b:2;a:1;c:3;d:4;");
    item->removeRowWithIndex(1);
    EXPECT_EQ(*item->value()->stringValue(), "b:2;c:3;d:4;");
    // Three rows are left, so index 3 is one past the end and nothing is removed.
    item->removeRowWithIndex(3);
    EXPECT_EQ(item->rowList().size(), 3u);
    EXPECT_EQ(cellText(item->rowAtIndex(2), "n"), "d");
    // An index outside the list, negative ones included, gives an empty row instead of failing.
    EXPECT_TRUE(item->rowAtIndex(3).empty());
    EXPECT_TRUE(item->rowAtIndex(-1).empty());
    item->appendRow(row({{"n", "e"}}));
    item->removeAll();
    EXPECT_TRUE(item->rowList().empty());
    // Clearing leaves an empty stored text but no display text at all.
    EXPECT_EQ(*item->value()->stringValue(), "");
    EXPECT_EQ(item->value()->localizedValue(), std::nullopt);
}

TEST(TableItem, CacheNeverOutlivesAValueChange) {
    auto item = table("n", "a;");
    item->appendRow(row({{"n", "b"}}));
    // Appending must have filled the cache, otherwise the steps below would have nothing stale to
    // detect.
    ASSERT_TRUE(item->cachedRowList().has_value());
    EXPECT_EQ(item->rowList().size(), 2u);
    item->setValue(Value::valueWithString("x;y;z;"));
    EXPECT_EQ(item->rowList().size(), 3u);
    item->appendRow(row({{"n", "w"}}));
    // The value returns to "a;", so a row count of four would mean that the cached rows had
    // survived.
    item->restoreDefault();
    EXPECT_EQ(item->rowList().size(), 1u);
    item->appendRow(row({{"n", "v"}}));
    // The text is edited inside the value object the item already holds, without calling the item.
    // Watching only for a replaced value object would therefore miss it, and the two cached rows
    // would still be returned.
    item->value()->setStringValue("only;"); // changed in place
    EXPECT_EQ(item->rowList().size(), 1u);

    auto copy = std::dynamic_pointer_cast<TableItem>(item->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->cachedRowList().has_value());
    EXPECT_TRUE(copy->isEqual(item));
    EXPECT_FALSE(table("other", "only;")->isEqual(item));
}

TEST(TableItem, RowsByDeserializingStringDropsExtraCells) {
    auto rows = TableItem::QV_rowsByDeserializingString("a:b:c;d", {"x", "y"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 2u);
    // This static decoder leaves out columns the text has no cell for: "d" gives only "x". In
    // rowList() each column has a cell, if need be one without text.
    EXPECT_EQ(rows[1].size(), 1u);
    EXPECT_EQ(rows[1].at("x"), "d");
}

} // namespace
