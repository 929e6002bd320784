// New UUID texts as the platform writes them (random, version 4, upper-case hex in the groups
// 8-4-4-4-12), for special-page file names and document identifiers.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A new random UUID, such as "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"; never fails.
std::string newUUIDString();
// Whether the text has the form newUUIDString writes (36 characters, hex digits of either case
// in the groups 8-4-4-4-12).
bool isUUIDString(std::string_view text);

} // namespace platform
