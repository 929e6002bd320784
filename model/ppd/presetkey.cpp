// The check of private PPD keyword names that command jobs may store under, and the one list of
// keywords the driver's own writers store.
#include "model/ppd/presetkey.h"

#include "model/ppd/custompaperppdstore.h"
#include "model/ppd/permanentvaluesstore.h"

#include <algorithm>
#include <array>

namespace qz {

namespace {

constexpr std::array<std::string_view, 5> kUserStoredPPDKeys = {
    kPSDValuesKey,    kCustomPaperSizeKey,     kWatermarkPresetsKey,
    kColorPresetsKey, kSpecialTonerPresetsKey,
};

} // namespace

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

std::span<const std::string_view> userStoredPPDKeys() {
    return kUserStoredPPDKeys;
}

bool isUserStorablePPDKey(std::string_view key) {
    return isStorablePPDKey(key) && std::find(kUserStoredPPDKeys.begin(), kUserStoredPPDKeys.end(),
                                              key) != kUserStoredPPDKeys.end();
}

} // namespace qz
