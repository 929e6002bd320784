// Key conversion between item names, PPD option keywords and print-settings keys.
#include "model/ppd/psdkeyconversion.h"

#include "base/driverlog.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "qz/buildconstants.h"

#include <cstring>

namespace qz {

namespace {

constexpr const char* kConversionMapKey = "QZPsdPpdConversionMap";

// Returns a copy, and keeps an absent key (nullopt) apart from a key mapped to an empty text.
std::optional<std::string> lookUp(const PSDKeyConversion::KeyMap& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

// The order matters: the first map is read through ppd_, and the reverse is built from the first.
// Neither is refreshed later, so setPpd leaves both maps as they were and setPsdToPpdDict doesn't
// rebuild the reverse.
PSDKeyConversion::PSDKeyConversion(std::shared_ptr<PPD> ppd) : ppd_(std::move(ppd)) {
    psdToPpdDict_ = QV_dictionaryPSDtoPPD();
    ppdToPsdDict_ = QV_reversedDict(psdToPpdDict_);
}

PSDKeyConversion::PSDKeyConversion(ppd_file_t* ppdFile)
    : PSDKeyConversion(PPD::ppdWithPPDStruct(ppdFile)) {}

std::shared_ptr<PSDKeyConversion> PSDKeyConversion::converterWithPPDFile(ppd_file_t* ppdFile) {
    return std::make_shared<PSDKeyConversion>(ppdFile);
}

std::optional<std::string> PSDKeyConversion::ppdKeyForPsdKey(const std::string& itemName) const {
    return lookUp(psdToPpdDict_, itemName);
}

std::optional<std::string> PSDKeyConversion::psdKeyForPpdKey(const std::string& keyword) const {
    return lookUp(ppdToPsdDict_, keyword);
}

// Tests the prefix only, case-sensitively, and never consults the maps: "Duplex" gives false even
// when an item maps to it.
bool PSDKeyConversion::isPPDKey(const std::string& keyword) const {
    return keyword.starts_with("QZ");
}

std::string PSDKeyConversion::pmprintsettingsKeyForPsdKey(const std::string& itemName) const {
    return std::string(PrintSettingsKeyPrefix) + itemName;
}

std::string PSDKeyConversion::psdKeyForPmprintsettingsKey(const std::string& key) const {
    const std::size_t prefixLength = std::strlen(PrintSettingsKeyPrefix);
    // The length test keeps substr from throwing std::out_of_range on a key shorter than the
    // prefix. A key of exactly the prefix length also gives an empty name.
    return key.size() > prefixLength ? key.substr(prefixLength) : std::string();
}

bool PSDKeyConversion::isPmprintsettingsKey(const std::string& key) const {
    return key.starts_with(PrintSettingsKeyPrefix);
}

// Reads the PPD anew on each call and leaves the members untouched; the constructor is what stores
// the result. Every failure ends in an empty map, so lookups then answer nullopt.
PSDKeyConversion::KeyMap PSDKeyConversion::QV_dictionaryPSDtoPPD() const {
    KeyMap map;
    if (!ppd_) {
        return map;
    }
    std::optional<platform::PropertyList> stored =
        DynamicPPDReader::readerWithPPDObject(ppd_)->dictionaryForPPDKey(kConversionMapKey);
    if (!stored) {
        return map;
    }
    const platform::PropertyList::Dictionary* entries = stored->dictionary();
    if (entries == nullptr) {
        writeLog(LogLevel::Full,
                 "PSDKeyConversion: %s does not hold a dictionary; no item is a PPD option",
                 kConversionMapKey);
        return map;
    }
    for (const auto& [item, keyword] : *entries) {
        if (keyword.string() != nullptr) {
            // One bad entry costs only itself; the remaining pairs are still taken over.
            map.emplace(item, *keyword.string());
        } else {
            writeLog(LogLevel::Full, "PSDKeyConversion: %s entry %s is not a keyword text; skipped",
                     kConversionMapKey, item.c_str());
        }
    }
    return map;
}

PSDKeyConversion::KeyMap PSDKeyConversion::QV_reversedDict(const KeyMap& map) {
    KeyMap reversed;
    for (const auto& [item, keyword] : map) {
        // Assignment overwrites, and std::map iterates in ascending key order, so the last item
        // name wins at present: a=K and b=K reverse to K=b. The header promises no winner, so
        // callers shouldn't rely on it.
        reversed[keyword] = item;
    }
    return reversed;
}

} // namespace qz
