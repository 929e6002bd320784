// The one check of the private PPD keywords under which command jobs may store property lists;
// the writer refuses to send, and capsquery's updater refuses to print, any other key.
#pragma once

#include <cstddef>
#include <string_view>

namespace qz {

// Longest key name after the "QZ" prefix.
inline constexpr std::size_t kMaxStoredKeyTail = 30;

// True when key is "QZ" followed by 1 to 30 ASCII letters or digits; anything else (blanks,
// "=", quotes, full stops, other bytes, over-long names) could rewrite other PPD keywords.
[[nodiscard]] bool isStorablePPDKey(std::string_view key);

} // namespace qz
