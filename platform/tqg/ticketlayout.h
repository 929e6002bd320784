// How the ticket data lays out what is not a plain item: job-level keys behind their scope
// prefix, special-page values that travel divided by a power of ten, and the custom paper table
// as numbered keys. The filter's ticket data and the export and import of ticket files share it.
#pragma once

#include "platform/tqg/jobticketinfo.h"

#include <optional>
#include <string>

namespace quorvane_driver {

// The job-level ticket key behind its scope prefix ("mediacatalog_name" becomes
// "_job_mediacatalog_name"); the key itself when no prefix applies. Never fails.
std::wstring scopedTicketKey(const std::wstring& key);

// The inverse of scopedTicketKey: the key without the scope prefix that scopedTicketKey would
// give it; the key itself otherwise. Never fails.
std::wstring unscopedTicketKey(const std::wstring& key);

// A special-page value under one of the scaled ticket keys divided by its power of ten and
// written with 17 significant digits; other keys keep the value. Throws std::invalid_argument
// when a scaled value is not wholly a decimal number.
std::wstring scaleSpecialPageValue(const std::wstring& key, const std::wstring& value);

// The inverse of scaleSpecialPageValue: a scaled value multiplied back, as an integer text
// when it comes out whole; other keys keep the value. Nothing when a scaled value is not a
// finite decimal number.
std::optional<std::wstring> unscaleSpecialPageValue(const std::wstring& key,
                                                    const std::wstring& value);

// The ticket entries of a custom paper table (the custompapersize_setting value): for each of
// the first maxEntries rows with at least four cells, "custompaperN_unit" and the width and
// length under the unit's keys. Rows with fewer cells are left out. Never fails.
job_ticket_generator::JTIMap customPaperTicketEntries(const std::wstring& table,
                                                      long long maxEntries);

} // namespace quorvane_driver
