// Decoding of a table item's value (rows ended by ";", cells joined by ":", with "\\", "\c" and
// "\s" standing for a backslash, a colon and a semicolon) for the ticket data.
#pragma once

#include <string>
#include <vector>

namespace quorvane_driver {

// Table item values as rows of cells.
class TableItemUtl {
public:
    // The rows of a table value, each the list of its unescaped cells in column order; the empty
    // text gives no rows. Never fails: every text decodes to some rows.
    static std::vector<std::vector<std::wstring>> DecodeTable(const std::wstring& table);
};

} // namespace quorvane_driver
