// One left-to-right scan of a table value: separators split, escapes are undone.
#include "platform/tqg/tableitemutl.h"

namespace quorvane_driver {

std::vector<std::vector<std::wstring>> TableItemUtl::DecodeTable(const std::wstring& table) {
    std::vector<std::vector<std::wstring>> rows;
    if (table.empty()) {
        return rows;
    }
    // One final ";" ends the last row; without it the last row ends with the text.
    const std::size_t end = table.back() == L';' ? table.size() - 1 : table.size();
    std::vector<std::wstring> row;
    std::wstring cell;
    for (std::size_t i = 0; i < end; ++i) {
        const wchar_t c = table[i];
        if (c == L'\\' && i + 1 < end) {
            const wchar_t next = table[i + 1];
            if (next == L'\\' || next == L'c' || next == L's') {
                cell += next == L'\\' ? L'\\' : (next == L'c' ? L':' : L';');
                ++i;
                continue;
            }
            cell += c;
        } else if (c == L':') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (c == L';') {
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
    return rows;
}

} // namespace quorvane_driver
