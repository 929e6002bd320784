// The three names of a setting: item name in the settings database, PPD option keyword (through
// the map stored in the PPD under QZPsdPpdConversionMap) and print-settings key
// (PrintSettingsKeyPrefix + item name), and the conversions between them.
#pragma once

#include "model/ppd/ppdhandle.h"
#include "platform/foundation/object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class PPD;

// Converter of one queue; its map is read once, at construction.
class PSDKeyConversion : public platform::Object {
public:
    using KeyMap = std::map<std::string, std::string>;

    // Reads the map from the PPD (empty when it is absent, unreadable or not a dictionary of
    // strings; entries whose value is not a string are skipped) and builds its reverse.
    explicit PSDKeyConversion(std::shared_ptr<PPD> ppd);
    // Wraps the handle first.
    explicit PSDKeyConversion(ppd_file_t* ppdFile);
    // A converter of the handle.
    static std::shared_ptr<PSDKeyConversion> converterWithPPDFile(ppd_file_t* ppdFile);

    std::string className() const override { return "QZ52M7K4_CLS_PSDKeyConversion"; }

    // The PPD option keyword of an item; nullopt when the item has no PPD option.
    std::optional<std::string> ppdKeyForPsdKey(const std::string& itemName) const;
    // The item of a PPD option keyword; nullopt when none.
    std::optional<std::string> psdKeyForPpdKey(const std::string& keyword) const;
    // True when the keyword begins with "QZ" (the driver's private PPD keywords).
    [[nodiscard]] bool isPPDKey(const std::string& keyword) const;
    // PrintSettingsKeyPrefix followed by the item name.
    std::string pmprintsettingsKeyForPsdKey(const std::string& itemName) const;
    // The key without its first k bytes, k the prefix length (the prefix is not tested; a
    // shorter key gives "").
    std::string psdKeyForPmprintsettingsKey(const std::string& key) const;
    // True when the key begins with PrintSettingsKeyPrefix.
    [[nodiscard]] bool isPmprintsettingsKey(const std::string& key) const;

    // The stored map item name -> PPD option keyword (empty when absent or unreadable).
    KeyMap QV_dictionaryPSDtoPPD() const;
    // Keys and values swapped (which of two items naming one keyword wins is not defined).
    static KeyMap QV_reversedDict(const KeyMap& map);

    const std::shared_ptr<PPD>& ppd() const { return ppd_; }
    void setPpd(std::shared_ptr<PPD> ppd) { ppd_ = std::move(ppd); }
    const KeyMap& psdToPpdDict() const { return psdToPpdDict_; }
    void setPsdToPpdDict(KeyMap map) { psdToPpdDict_ = std::move(map); }
    const KeyMap& ppdToPsdDict() const { return ppdToPsdDict_; }
    void setPpdToPsdDict(KeyMap map) { ppdToPsdDict_ = std::move(map); }

private:
    std::shared_ptr<PPD> ppd_;
    KeyMap psdToPpdDict_;
    KeyMap ppdToPsdDict_;
};

} // namespace qz
