// Keyword conversion and masking over the ticket key table.
#include "platform/tqg/keywordconverter.h"

#include "platform/tqg/keytable.h"

#include <vector>

namespace quorvane_driver {

using detail::keyTable;

// Built from the key table on the first call and kept. Should an item name occur in two rows,
// emplace keeps the first, which agrees with the byItem index.
const std::map<std::wstring, std::wstring>& KeywordConverter::mapItemnamePsd2Tqg() {
    static const std::map<std::wstring, std::wstring> map = [] {
        std::map<std::wstring, std::wstring> out;
        for (const auto& row : keyTable().rows) {
            out.emplace(row.item, row.ticketKey);
        }
        return out;
    }();
    return map;
}

// The index gives a row position, and the key is returned as a copy, so the caller may change it
// without touching the shared table.
std::optional<std::wstring> KeywordConverter::toTqgItemname(const std::wstring& itemName) {
    const auto& table = keyTable();
    const auto found = table.byItem.find(itemName);
    if (found == table.byItem.end()) {
        return std::nullopt;
    }
    return table.rows[found->second].ticketKey;
}

std::optional<std::wstring> KeywordConverter::toPsdItemname(const std::wstring& ticketKey) {
    const auto& table = keyTable();
    const auto found = table.byTicketKey.find(ticketKey);
    if (found == table.byTicketKey.end()) {
        return std::nullopt;
    }
    return table.rows[found->second].item;
}

// An unknown item and a known item whose value has no conversion give the same empty answer; a
// caller that must tell them apart asks toTqgItemname first.
std::optional<std::wstring> KeywordConverter::toTqgValue(const std::wstring& itemName,
                                                         const std::wstring& value) {
    const auto& table = keyTable();
    const auto found = table.byItem.find(itemName);
    if (found == table.byItem.end()) {
        return std::nullopt;
    }
    const auto& conversions = table.rows[found->second].toTicket;
    const auto converted = conversions.find(value);
    if (converted == conversions.end()) {
        return std::nullopt;
    }
    return converted->second;
}

// Where several item values share one ticket value, the answer is the first of them in the row, so
// a round trip through toTqgValue can end at a different item value.
std::optional<std::wstring> KeywordConverter::toPsdValue(const std::wstring& ticketKey,
                                                         const std::wstring& value) {
    const auto& table = keyTable();
    const auto found = table.byTicketKey.find(ticketKey);
    if (found == table.byTicketKey.end()) {
        return std::nullopt;
    }
    const auto& conversions = table.rows[found->second].toItem;
    const auto converted = conversions.find(value);
    if (converted == conversions.end()) {
        return std::nullopt;
    }
    return converted->second;
}

void TQGValueMasker::maskValueForUIExclusion(job_ticket_generator::JTIMap& ticket) {
    // Decide every rule on the map as given, then erase, so that the order of the rows (or a
    // masked key that is itself a condition) never changes the outcome.
    std::vector<std::wstring> masked;
    for (const auto& row : keyTable().rows) {
        // A row matters only if it has a mask rule and its own key is in the ticket.
        if (row.maskKey.empty() || ticket.find(row.ticketKey) == ticket.end()) {
            continue;
        }
        const auto condition = ticket.find(row.maskKey);
        // An absent condition key masks nothing; the feature must be present with exactly the
        // value named in the row.
        if (condition != ticket.end() && condition->second == row.maskValue) {
            masked.push_back(row.ticketKey);
        }
    }
    // Suppose A is masked by B=off and B by C=off, and the ticket holds A, B=off and C=off. Both A
    // and B are in the list by now, so erasing B first cannot save A.
    for (const auto& key : masked) {
        ticket.erase(key);
    }
}

} // namespace quorvane_driver
