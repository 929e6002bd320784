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
enum class HomeKind { Private, Mapped, Integer, Real, NmToken, Process };

// What a mapped home says for one ticket value.
enum class HomeForm {
    Standard,  // the JDF attributes below
    NoProcess, // the value asks for none of the process: the JDF leaves it out
    NoForm,    // JDF has no form for it: the value travels in the private extension only
};

// One ticket value of a mapped home and its JDF form.
struct HomeValue {
    std::wstring value;
    HomeForm form = HomeForm::NoForm;
    std::vector<JdfAttribute> attributes; // Standard only
    std::string resource; // Standard of a Process home: the parameter resource to write
    bool shared = false;  // another value of the row has the same attributes
};

// One row of the key table.
struct KeyRow {
    std::wstring item;
    std::wstring ticketKey;
    std::map<std::wstring, std::wstring> toTicket; // item value -> ticket value
    std::map<std::wstring, std::wstring> toItem;   // ticket value -> item value
    std::wstring maskKey;                          // drop this row when maskKey == maskValue
    std::wstring maskValue;
    HomeKind home = HomeKind::Private;
    std::string homeResource;          // "StitchingParams", "ComponentLink", ...
    std::string homeAttribute;         // the attribute that Integer/Real/NmToken use
    std::vector<HomeValue> homeValues; // Mapped and Process only, in table order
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
