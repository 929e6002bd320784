// Keeps the three range items of one length (millimetres, inches, points) in step: when the item
// of the unit the user works in changes, the other two are recomputed from it.
#pragma once

#include "model/database/capsdb.h"
#include "model/items/value.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class RangeItem;

// Factors from one unit to another (mm <-> inch <-> point).
inline constexpr double kMmToInch = 0.03937007874015748;
inline constexpr double kMmToPoint = 2.8346456692913384;
inline constexpr double kInchToMm = 25.4;
inline constexpr double kInchToPoint = 72.0;
inline constexpr double kPointToMm = 0.35277777777777775;
inline constexpr double kPointToInch = 0.013888888888888888;

// One length's converter; observes its database (which holds it weakly) once started.
class MeasurementUnitConverter : public platform::Object,
                                 public std::enable_shared_from_this<MeasurementUnitConverter> {
public:
    // A converter of the three items named by the format ("@unit@" replaced by "mm", "inch" and
    // "point"), with the current values recorded; nullptr (logged) when the database is null or
    // lacks one of the three or one is not a range item.
    static std::shared_ptr<MeasurementUnitConverter>
    converterWithFormat(const std::string& format, const std::string& unitItemName,
                        std::shared_ptr<CapsDB> capsDB);
    // Converters for every entry (unit item -> array of formats) of the bundle's property list
    // "<plistName>.plist", already observing; the caller keeps them alive. Entries and formats of
    // the wrong shape or naming missing items are skipped and logged; empty when the list is
    // missing or unreadable.
    static std::vector<std::shared_ptr<MeasurementUnitConverter>>
    registerConvertersWithPlistName(const std::string& plistName,
                                    const std::shared_ptr<CapsDB>& capsDB,
                                    const platform::Bundle* bundle);

    std::string className() const override { return "QZ52M7K4_CLS_MeasurementUnitConverter"; }

    // Registers QV_onPSDItemValueChanged as an item observer of the database.
    void startObserving();
    // Mirrors the first changed item of the selected unit into the other two (no broadcast).
    void QV_onPSDItemValueChanged(const PSDItemList& items);

    // Set the other two items from the given one (each computed from the given item).
    static void reflectMmItem(const PSDItemPtr& mmItem, const std::string& inchItemName,
                              const std::string& pointItemName, CapsDB& capsDB);
    static void reflectInchItem(const PSDItemPtr& inchItem, const std::string& mmItemName,
                                const std::string& pointItemName, CapsDB& capsDB);
    static void reflectPointItem(const PSDItemPtr& pointItem, const std::string& mmItemName,
                                 const std::string& inchItemName, CapsDB& capsDB);

    // The destination's value of source x coefficient, rounded half away from zero in the
    // destination's scaled unit; nullptr when either item is not a range item.
    static ValuePtr valueWithItem(const PSDItemPtr& item, const PSDItemPtr& toItem,
                                  double coefficient);
    // n / 10^exponent with 0 to exponent fraction digits (trailing zeros dropped).
    static std::string stringValueForIntValue(std::int64_t intValue, std::int64_t exponent);
    // Sets the value; when the database refuses it, sets the range item's valid value instead.
    static void QV_secureSetValue(const ValuePtr& value, const std::string& itemName,
                                  bool bloadcast, CapsDB& capsDB);

    // Records the current values of the three items.
    void QV_reserveOldValues();
    // True when a value is recorded for the item's name and the item's value differs from it.
    [[nodiscard]] bool QV_isValueChangedForItem(const PSDItemPtr& item) const;

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    void setCapsDB(std::shared_ptr<CapsDB> capsDB) { capsDB_ = std::move(capsDB); }
    const PSDValueDict& oldValueDict() const { return oldValueDict_; }
    void setOldValueDict(PSDValueDict dict) { oldValueDict_ = std::move(dict); }
    const std::string& itemName_mm() const { return itemName_mm_; }
    const std::string& itemName_in() const { return itemName_in_; }
    const std::string& itemName_pt() const { return itemName_pt_; }
    const std::string& itemName_unit() const { return itemName_unit_; }

    // The name made from a format by replacing every "@unit@" with the unit word.
    static std::string itemNameWithFormat(const std::string& format, const std::string& unit);

private:
    MeasurementUnitConverter(const std::string& format, std::string unitItemName,
                             std::shared_ptr<CapsDB> capsDB);

    std::shared_ptr<CapsDB> capsDB_;
    std::string itemName_mm_;
    std::string itemName_in_;
    std::string itemName_pt_;
    std::string itemName_unit_;
    PSDValueDict oldValueDict_;
};

} // namespace qz
