// Mirroring of one length between its millimetre, inch and point items.
#include "model/units/unitconverter.h"

#include "base/driverlog.h"
#include "model/items/rangeitem.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/numberformatter.h"
#include "platform/foundation/plist.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace qz {

namespace {

// Marks the spot in an item name format where itemNameWithFormat puts the unit.
constexpr const char* kUnitPlaceholder = "@unit@";

// Gives nullptr for a null item as well as for an item of another type, so callers need only one
// check.
std::shared_ptr<RangeItem> asRangeItem(const PSDItemPtr& item) {
    return std::dynamic_pointer_cast<RangeItem>(item);
}

// Rounded half away from zero and kept within 32 bits (NaN gives 0).
std::int32_t roundedScaledValue(double scaled) {
    if (std::isnan(scaled)) {
        return 0;
    }
    const double rounded = std::round(scaled);
    // Infinities end up at the limits here too. Both limits are tested before the cast, which
    // would be undefined for a value outside 32 bits.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

std::optional<platform::PropertyList> readPropertyListFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return platform::propertyListFromData(bytes.str());
}

// Sets the two destinations from the source, each through the secure setter without broadcast.
void reflect(const PSDItemPtr& source, const std::string& firstName, double firstFactor,
             const std::string& secondName, double secondFactor, CapsDB& capsDB) {
    // Both destinations are computed from the source itself and not one from the other, so the
    // rounding of the first does not carry into the second.
    for (const auto& [name, factor] :
         {std::pair{firstName, firstFactor}, std::pair{secondName, secondFactor}}) {
        const ValuePtr value =
            MeasurementUnitConverter::valueWithItem(source, capsDB.item(name), factor);
        // A destination that is not a range item gives no value and is skipped; the other one is
        // still set.
        if (value) {
            MeasurementUnitConverter::QV_secureSetValue(value, name, false, capsDB);
        }
    }
}

} // namespace

// Replaces each placeholder: "width_@unit@" with "mm" gives "width_mm". The search resumes behind
// the placeholder in the format, so the inserted unit is not searched. A format without a
// placeholder comes back unchanged.
std::string MeasurementUnitConverter::itemNameWithFormat(const std::string& format,
                                                         const std::string& unit) {
    std::string name;
    const std::string placeholder = kUnitPlaceholder;
    std::size_t start = 0;
    for (std::size_t found = format.find(placeholder); found != std::string::npos;
         found = format.find(placeholder, start)) {
        name.append(format, start, found - start).append(unit);
        start = found + placeholder.size();
    }
    return name.append(format, start, std::string::npos);
}

MeasurementUnitConverter::MeasurementUnitConverter(const std::string& format,
                                                   std::string unitItemName,
                                                   std::shared_ptr<CapsDB> capsDB)
    : capsDB_(std::move(capsDB)), itemName_mm_(itemNameWithFormat(format, "mm")),
      itemName_in_(itemNameWithFormat(format, "inch")),
      itemName_pt_(itemNameWithFormat(format, "point")), itemName_unit_(std::move(unitItemName)) {
    // The first snapshot is taken at construction, so the first notification is compared with the
    // values the database held then.
    QV_reserveOldValues();
}

std::shared_ptr<MeasurementUnitConverter> MeasurementUnitConverter::converterWithFormat(
    const std::string& format, const std::string& unitItemName, std::shared_ptr<CapsDB> capsDB) {
    if (!capsDB) {
        writeLog(LogLevel::Full, "MeasurementUnitConverter: no settings database for %s",
                 format.c_str());
        return nullptr;
    }
    // All three items must exist as range items before a converter is built, because mirroring
    // reads and writes them as such. The unit item is not checked here; while it has no text,
    // QV_onPSDItemValueChanged mirrors nothing.
    for (const char* unit : {"mm", "inch", "point"}) {
        const std::string name = itemNameWithFormat(format, unit);
        if (!asRangeItem(capsDB->item(name))) {
            writeLog(LogLevel::Full,
                     "MeasurementUnitConverter: %s is not a range item of the database; no "
                     "converter for %s",
                     name.c_str(), format.c_str());
            return nullptr;
        }
    }
    return std::shared_ptr<MeasurementUnitConverter>(
        new MeasurementUnitConverter(format, unitItemName, std::move(capsDB)));
}

// Expects a dictionary that maps the name of a unit item to an array of item name formats, and
// builds one converter per usable format. A bad entry or format is logged and skipped without
// stopping the rest. The result is empty when the list cannot be read.
std::vector<std::shared_ptr<MeasurementUnitConverter>>
MeasurementUnitConverter::registerConvertersWithPlistName(const std::string& plistName,
                                                          const std::shared_ptr<CapsDB>& capsDB,
                                                          const platform::Bundle* bundle) {
    std::vector<std::shared_ptr<MeasurementUnitConverter>> converters;
    const std::string path = bundle != nullptr ? bundle->pathForResource(plistName, "plist") : "";
    const std::optional<platform::PropertyList> list =
        path.empty() ? std::nullopt : readPropertyListFile(path);
    if (!list || !list->dictionary()) {
        writeLog(LogLevel::Full,
                 "MeasurementUnitConverter: the list %s is missing or not a dictionary",
                 plistName.c_str());
        return converters;
    }
    for (const auto& [unitItemName, formats] : *list->dictionary()) {
        if (!formats.array()) {
            writeLog(LogLevel::Full, "MeasurementUnitConverter: the entry %s is not an array",
                     unitItemName.c_str());
            continue;
        }
        for (const platform::PropertyList& format : *formats.array()) {
            if (!format.string()) {
                writeLog(LogLevel::Full, "MeasurementUnitConverter: a format of %s is not a string",
                         unitItemName.c_str());
                continue;
            }
            auto converter = converterWithFormat(*format.string(), unitItemName, capsDB);
            if (converter) {
                // Registration waits until the converter is held by a shared pointer, because
                // startObserving calls shared_from_this, which fails on an object without such an
                // owner. It therefore cannot move into the constructor.
                converter->startObserving();
                converters.push_back(std::move(converter));
            }
        }
    }
    return converters;
}

void MeasurementUnitConverter::startObserving() {
    if (capsDB_) {
        capsDB_->addItemObserver(shared_from_this(),
                                 &MeasurementUnitConverter::QV_onPSDItemValueChanged);
    }
}

// Mirrors a change only from the item of the currently selected unit. With the unit "mm", a
// changed millimetre item rewrites the inch and point items, while a changed inch item is passed
// over.
void MeasurementUnitConverter::QV_onPSDItemValueChanged(const PSDItemList& items) {
    if (!capsDB_) {
        return;
    }
    const PSDItemPtr unitItem = capsDB_->item(itemName_unit_);
    const std::string unit = unitItem && unitItem->value() && unitItem->value()->stringValue()
                                 ? *unitItem->value()->stringValue()
                                 : std::string();
    for (const PSDItemPtr& item : items) {
        // Drops items equal to the snapshot, and also items of other names, since the snapshot
        // holds no more than this converter's three.
        if (!item || !QV_isValueChangedForItem(item)) {
            continue;
        }
        const std::string& name = item->name();
        if (name == itemName_mm_ && unit == "mm") {
            reflectMmItem(item, itemName_in_, itemName_pt_, *capsDB_);
        } else if (name == itemName_in_ && unit == "inch") {
            reflectInchItem(item, itemName_mm_, itemName_pt_, *capsDB_);
        } else if (name == itemName_pt_ && unit == "point") {
            reflectPointItem(item, itemName_mm_, itemName_in_, *capsDB_);
        } else {
            continue;
        }
        // The snapshot is renewed after the mirrored values are written. Otherwise those values
        // would still differ from the old ones and count as changes in a later notification, for
        // instance once the unit has been switched.
        QV_reserveOldValues();
        // Only one of the three names can belong to the selected unit, so the remaining items need
        // no look.
        return;
    }
}

void MeasurementUnitConverter::reflectMmItem(const PSDItemPtr& mmItem,
                                             const std::string& inchItemName,
                                             const std::string& pointItemName, CapsDB& capsDB) {
    reflect(mmItem, inchItemName, kMmToInch, pointItemName, kMmToPoint, capsDB);
}

void MeasurementUnitConverter::reflectInchItem(const PSDItemPtr& inchItem,
                                               const std::string& mmItemName,
                                               const std::string& pointItemName, CapsDB& capsDB) {
    reflect(inchItem, mmItemName, kInchToMm, pointItemName, kInchToPoint, capsDB);
}

void MeasurementUnitConverter::reflectPointItem(const PSDItemPtr& pointItem,
                                                const std::string& mmItemName,
                                                const std::string& inchItemName, CapsDB& capsDB) {
    reflect(pointItem, mmItemName, kPointToMm, inchItemName, kPointToInch, capsDB);
}

// Stores the length as a whole number of the destination's smallest step. From 210 mm with the
// coefficient 1/25.4 and exponent 2, the scaled value is about 826.77, n is 827 and the text is
// that of 8.27. Both items must be range items, or the result is nullptr.
ValuePtr MeasurementUnitConverter::valueWithItem(const PSDItemPtr& item, const PSDItemPtr& toItem,
                                                 double coefficient) {
    const auto source = asRangeItem(item);
    const auto destination = asRangeItem(toItem);
    if (!source || !destination) {
        return nullptr;
    }
    const std::int64_t exponent = destination->exponent();
    const double scaled =
        source->realValue() * coefficient * std::pow(10.0, static_cast<double>(exponent));
    const std::int32_t n = roundedScaledValue(scaled);
    return Value::valueWithLong(n, stringValueForIntValue(n, exponent));
}

// Undoes the power of ten applied in valueWithItem. With no minimum of fraction digits, trailing
// zeros are dropped: 850 with exponent 2 is shown as 8.5 and not 8.50.
std::string MeasurementUnitConverter::stringValueForIntValue(std::int64_t intValue,
                                                             std::int64_t exponent) {
    // Only the digit count is clamped; the division uses the exponent as given. A negative
    // exponent thus shows no fraction but still scales up: 21 with exponent -1 becomes 210.
    const int digits = static_cast<int>(std::clamp<std::int64_t>(exponent, 0, 30));
    platform::NumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(digits);
    return formatter.stringFromNumber(static_cast<double>(intValue) /
                                      std::pow(10.0, static_cast<double>(exponent)));
}

// Tries the value as it is, and only when the database refuses it asks the range item for a valid
// value in its place. An item that is not a range item keeps what it had.
void MeasurementUnitConverter::QV_secureSetValue(const ValuePtr& value, const std::string& itemName,
                                                 bool bloadcast, CapsDB& capsDB) {
    if (capsDB.setValue(value, itemName, bloadcast)) {
        return;
    }
    const auto range = asRangeItem(capsDB.item(itemName));
    if (range) {
        capsDB.setValue(range->validValue(value), itemName, bloadcast);
    }
}

void MeasurementUnitConverter::QV_reserveOldValues() {
    // Cleared first, so an item that has no value now leaves no stale entry behind.
    oldValueDict_.removeAllObjects();
    if (!capsDB_) {
        return;
    }
    for (const std::string* name : {&itemName_mm_, &itemName_in_, &itemName_pt_}) {
        const PSDItemPtr item = capsDB_->item(*name);
        if (item && item->value()) {
            oldValueDict_.setObject(item->value(), *name);
        }
    }
}

// An item that had no value at the last snapshot has no entry and counts as unchanged until
// QV_reserveOldValues records one.
bool MeasurementUnitConverter::QV_isValueChangedForItem(const PSDItemPtr& item) const {
    if (!item || !oldValueDict_.containsKey(item->name())) {
        return false;
    }
    // Compares the values through valuesEqual, so a notification that brings an equal value
    // triggers no mirroring.
    return !valuesEqual(item->value(), oldValueDict_.objectForKey(item->name()));
}

} // namespace qz
