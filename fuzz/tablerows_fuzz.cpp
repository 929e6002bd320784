// Fuzz target for the table-item row form: any text as a table value (stored and display text)
// must decode, re-encode and decode again to the same rows without crashing.
#include "model/items/tableitem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    // First line: column text; second: stored text; rest: display text.
    std::size_t first = input.find('\n');
    std::string columns = input.substr(0, first);
    std::string rest = first == std::string::npos ? std::string() : input.substr(first + 1);
    std::size_t second = rest.find('\n');
    std::string stored = rest.substr(0, second);
    std::optional<std::string> display;
    if (second != std::string::npos) {
        display = rest.substr(second + 1);
    }
    auto item = qz::TableItem::tableItemWithName("t", qz::Value::valueWithString(stored, display),
                                                 true, false, 1, columns);
    qz::TableRowList rows = item->rowList();
    qz::ValuePtr encoded = qz::TableItem::valueBySerializingRows(rows, item->columnNameList());
    item->setValue(encoded);
    qz::TableRowList again = item->rowList();
    if (again.size() != rows.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const std::string& column : item->columnNameList()) {
            auto a = rows[i].at(column);
            auto b = again[i].at(column);
            if (a->stringValue().value_or("") != b->stringValue().value_or("") ||
                a->localizedValue().value_or("") != b->localizedValue().value_or("")) {
                std::abort();
            }
        }
    }
    if (qz::QV_unescapedString(qz::QV_escapedString(stored)) != stored) {
        std::abort();
    }
    if (!rows.empty()) {
        item->swapWithIndex(0, rows.size() - 1);
        item->removeRowWithIndex(0);
    }
    return 0;
}
