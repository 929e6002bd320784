// Conversion between settings item names and values and the ticket keys and values of the job
// ticket, and the masking of ticket values whose feature is switched off, all read from the one
// ticket key table.
#pragma once

#include "platform/tqg/jobticketinfo.h"

#include <map>
#include <optional>
#include <string>

namespace quorvane_driver {

// Item names and values to ticket keys and values and back.
class KeywordConverter {
public:
    // Every item name of the vocabulary, in name order, with its ticket key. Never fails.
    static const std::map<std::wstring, std::wstring>& mapItemnamePsd2Tqg();
    // The ticket key of an item; nothing when the name is no item of the vocabulary.
    static std::optional<std::wstring> toTqgItemname(const std::wstring& itemName);
    // The item of a ticket key; nothing when no item travels under that key.
    static std::optional<std::wstring> toPsdItemname(const std::wstring& ticketKey);
    // The ticket value of an item value; nothing when that value needs no conversion.
    static std::optional<std::wstring> toTqgValue(const std::wstring& itemName,
                                                  const std::wstring& value);
    // The item value of a ticket value under a ticket key (the inverse of toTqgValue); nothing
    // when the value needs no conversion.
    static std::optional<std::wstring> toPsdValue(const std::wstring& ticketKey,
                                                  const std::wstring& value);
};

// Drops ticket values that do not apply to the job as it is set.
class TQGValueMasker {
public:
    // Removes every entry whose key table row names a ticket key and value that the map holds
    // (a detail of a feature that is switched off). Never fails.
    static void maskValueForUIExclusion(job_ticket_generator::JTIMap& ticket);
};

} // namespace quorvane_driver
