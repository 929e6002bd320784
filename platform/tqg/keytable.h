// Private to the job-ticket generator: the one ticket key table (item name, ticket key, value
// conversion, mask rule, JDF home) that the keyword converter, the masker and the JDF writer read.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvane_driver::detail {

// One JDF attribute a ticket value is written as.
struct JdfAttribute {
    std::string name;
    std::string text;
};

// How the value of one ticket key travels in the JDF.
enum class HomeKind { Private, Mapped, Integer, Real, NmToken };

// One row of the key table.
struct KeyRow {
    std::wstring item;
    std::wstring ticketKey;
    std::map<std::wstring, std::wstring> toTicket; // item value -> ticket value
    std::map<std::wstring, std::wstring> toItem;   // ticket value -> item value
    std::wstring maskKey;                          // drop this row when maskKey == maskValue
    std::wstring maskValue;
    HomeKind home = HomeKind::Private;
    std::string homeResource;  // "StitchingParams", "ComponentLink", ...
    std::string homeAttribute; // the attribute that Integer/Real/NmToken use
    std::vector<std::pair<std::wstring, std::vector<JdfAttribute>>> homeValues; // Mapped only
};

// The table, one row per vocabulary item in vocabulary order, with its indexes.
struct KeyTable {
    std::vector<KeyRow> rows;
    std::map<std::wstring, std::size_t> byItem;
    std::map<std::wstring, std::size_t> byTicketKey;
};

// The table, built once per process from the generated rows. Never fails.
const KeyTable& keyTable();

} // namespace quorvane_driver::detail
