// The check of private PPD keyword names that command jobs may store under.
#include "model/ppd/presetkey.h"

#include <algorithm>

namespace qz {

bool isStorablePPDKey(std::string_view key) {
    if (!key.starts_with("QZ")) {
        return false;
    }
    const std::string_view tail = key.substr(2);
    auto isAsciiAlnum = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    return !tail.empty() && tail.size() <= kMaxStoredKeyTail &&
           std::all_of(tail.begin(), tail.end(), isAsciiAlnum);
}

} // namespace qz
