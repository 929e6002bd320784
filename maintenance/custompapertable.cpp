// Conversions, ranges and row edits of the custom paper table.
#include "maintenance/custompapertable.h"

#include "model/ppd/custompaperppdstore.h"
#include "model/units/decimalseparator.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/numberformatter.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace qz {

namespace {

// Converts paper sizes between three units by way of points, looks up the size ranges of the
// number fields and edits a table held as one array per data key, where a row is the same index in
// each array. Reading a size cell first finds the row's unit, which picks the stored column to
// show. An edit stores the size in all three units, so both directions depend on the same unit
// keys. Stored numbers use a period, and the decimal separator is swapped on the way in and out.
constexpr std::array<CustomPaperUnit, 3> kUnits = {{
    {"mm", 2.834645669, 1},
    {"inch", 72.0, 2},
    {"point", 1.0, 1},
}};

// The width and length keys of each unit.
struct UnitKeys {
    const char* unit;
    const char* width;
    const char* length;
};
constexpr std::array<UnitKeys, 3> kCustomPaperUnitKeys = {{
    {"mm", kCustomPaperWidthMmKey, kCustomPaperLengthMmKey},
    {"inch", kCustomPaperWidthInchKey, kCustomPaperLengthInchKey},
    {"point", kCustomPaperWidthPointKey, kCustomPaperLengthPointKey},
}};

const UnitKeys* unitKeys(const std::string& unit) {
    for (const UnitKeys& keys : kCustomPaperUnitKeys) {
        if (unit == keys.unit) {
            return &keys;
        }
    }
    return nullptr;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would keep finding a match.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The built-in ranges: key path and integer, as the number fields read them.
constexpr std::array<std::pair<const char*, long>, 12> kDefaultRanges = {{
    {"width.min.mm", 1000},
    {"width.max.mm", 3302},
    {"width.min.inch", 394},
    {"width.max.inch", 1300},
    {"width.min.point", 2835},
    {"width.max.point", 9360},
    {"height.min.mm", 1397},
    {"height.max.mm", 7000},
    {"height.min.inch", 550},
    {"height.max.inch", 2755},
    {"height.min.point", 3960},
    {"height.max.point", 19843},
}};

// Sets the value at a dotted key path, making the dictionaries on the way.
void setAtKeyPath(platform::PropertyList::Dictionary& dict, const std::string& keyPath,
                  platform::PropertyList value) {
    const std::size_t dot = keyPath.find('.');
    if (dot == std::string::npos) {
        dict.set(keyPath, std::move(value));
        return;
    }
    const std::string head = keyPath.substr(0, dot);
    platform::PropertyList* child = dict.find(head);
    // An entry that exists but is not a dictionary is replaced by an empty one. The child is then
    // looked up again, because the pointer from before is null or belongs to the old entry.
    if (child == nullptr || child->dictionary() == nullptr) {
        dict.set(head, platform::PropertyList::Dictionary{});
        child = dict.find(head);
    }
    setAtKeyPath(*child->dictionary(), keyPath.substr(dot + 1), std::move(value));
}

} // namespace

const CustomPaperUnit* customPaperUnit(const std::string& name) {
    for (const CustomPaperUnit& unit : kUnits) {
        if (name == unit.name) {
            return &unit;
        }
    }
    return nullptr;
}

// The result -1 is also what -1 point gives, so a caller that must tell an unknown unit apart
// checks the unit itself, as convertValue does. For example, 8.5 inch gives 612 points.
double QV_pointByConvertingValue(double value, const std::string& unit) {
    const CustomPaperUnit* found = customPaperUnit(unit);
    return found != nullptr ? value * found->pointsPerUnit : -1;
}

std::string QV_valueByConvertingPoint(double points, const std::string& unit) {
    const CustomPaperUnit* found = customPaperUnit(unit);
    if (found == nullptr) {
        return "";
    }
    const double scale = std::pow(10.0, found->fractionDigits);
    // Adding 0.5 before the floor rounds halves up at the last digit kept. For example, 283.5
    // points in inches are 3.9375, scaled to 393.75, floored from 394.25 to 394 and written as
    // 3.94.
    const double rounded = std::floor(points / found->pointsPerUnit * scale + 0.5) / scale;
    return QV_stringValueForDoubleValue(rounded, found->fractionDigits);
}

std::string convertValue(const std::string& text, const std::string& fromUnit,
                         const std::string& toUnit) {
    // Equal units return the text before it is parsed, so it is neither rounded nor checked, and
    // even a text that is no number passes through.
    if (fromUnit == toUnit) {
        return text;
    }
    const std::optional<double> value = QV_numberValue(text);
    // The source unit is checked here because its -1 would otherwise be converted like a real
    // size. An unknown target unit gives the empty text in the call below.
    if (!value || customPaperUnit(fromUnit) == nullptr) {
        return "";
    }
    return QV_valueByConvertingPoint(QV_pointByConvertingValue(*value, fromUnit), toUnit);
}

std::string QV_expandMacroWithString(const std::string& text, long min, long max,
                                     int fractionDigits) {
    platform::NumberFormatter formatter;
    // Without this a bound such as 1984.3 points could show a thousands separator.
    formatter.setUsesGroupingSeparator(false);
    formatter.setMinimumFractionDigits(fractionDigits);
    formatter.setMaximumFractionDigits(fractionDigits);
    // The bounds are integers in units of the last digit shown: 1000 with one fraction digit reads
    // 100.0, and 394 with two reads 3.94.
    formatter.setMultiplier(std::pow(0.1, fractionDigits));
    std::string expanded = replaceAll(text, "$min", formatter.stringFromNumber(double(min)));
    return replaceAll(expanded, "$max", formatter.stringFromNumber(double(max)));
}

CustomSizeRange::CustomSizeRange() {
    for (const auto& [keyPath, value] : kDefaultRanges) {
        setAtKeyPath(ranges_, keyPath, platform::PropertyList(static_cast<std::int64_t>(value)));
    }
}

CustomSizeRange::CustomSizeRange(platform::PropertyList::Dictionary ranges)
    : ranges_(std::move(ranges)) {}

CustomSizeRange CustomSizeRange::fromBundle(const platform::Bundle* bundle,
                                            const std::string& name) {
    if (bundle == nullptr || name.empty()) {
        return {};
    }
    const std::string path = bundle->pathForResource(name, "plist");
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::optional<platform::PropertyList> loaded = platform::propertyListFromData(bytes.str());
    if (!loaded || loaded->dictionary() == nullptr) {
        return {};
    }
    // The loaded dictionary replaces the built-in ranges as a whole. A key it lacks reads as 0 in
    // value() and is not filled from the defaults.
    return CustomSizeRange(std::move(*loaded->dictionary()));
}

long CustomSizeRange::value(const std::string& keyPath) const {
    const platform::PropertyList::Dictionary* dict = &ranges_;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = keyPath.find('.', start);
        // For the last part dot is npos, and substr cuts the huge count at the end of the text.
        // The path "width.min.mm" is read as "width" from 0, "min" from 6 and "mm" from 10.
        const platform::PropertyList* entry = dict->find(keyPath.substr(start, dot - start));
        if (entry == nullptr) {
            return 0;
        }
        if (dot == std::string::npos) {
            if (const std::optional<std::int64_t> number = entry->integer()) {
                return static_cast<long>(*number);
            }
            return 0;
        }
        dict = entry->dictionary();
        if (dict == nullptr) {
            return 0;
        }
        start = dot + 1;
    }
}

CustomPaperTable::CustomPaperTable(platform::PropertyList::Dictionary table)
    : table_(std::move(table)) {}

// The name array alone sets the row count; a shorter column gives empty texts for the rows it
// lacks.
std::size_t CustomPaperTable::numberOfRows() const {
    const platform::PropertyList* names = table_.find(kCustomPaperNameKey);
    return names != nullptr && names->array() != nullptr ? names->array()->size() : 0;
}

std::string CustomPaperTable::keyByTableColumn(const std::string& identifier,
                                               std::size_t row) const {
    if (identifier == kCustomPaperUnitColumn) {
        return kCustomPaperUnitKey;
    }
    const UnitKeys* keys = unitKeys(unit(row));
    // The size columns carry the millimetre keys as identifiers whatever the unit of the row. In
    // an inch row the width column therefore reads the inch width key, and with an unknown unit it
    // stays on the millimetre key.
    if (identifier == kCustomPaperWidthMmKey) {
        return keys != nullptr ? keys->width : identifier;
    }
    if (identifier == kCustomPaperLengthMmKey) {
        return keys != nullptr ? keys->length : identifier;
    }
    return identifier;
}

std::string CustomPaperTable::text(const std::string& key, std::size_t row) const {
    const platform::PropertyList* column = table_.find(key);
    if (column == nullptr || column->array() == nullptr || row >= column->array()->size()) {
        return "";
    }
    const std::string* cell = (*column->array())[row].string();
    return cell != nullptr ? *cell : "";
}

// Writes to existing cells only: a missing column or a row past its end is skipped, and no array
// grows.
void CustomPaperTable::setText(const std::string& key, std::size_t row, std::string value) {
    platform::PropertyList* column = table_.find(key);
    if (column != nullptr && column->array() != nullptr && row < column->array()->size()) {
        (*column->array())[row] = platform::PropertyList(std::move(value));
    }
}

std::string CustomPaperTable::objectValue(const std::string& identifier, std::size_t row) const {
    const std::string key = keyByTableColumn(identifier, row);
    const std::string stored = text(key, row);
    // Sizes are told by the words in their key, so a period in a text under another key stays as
    // stored.
    if (key.find("width") != std::string::npos || key.find("length") != std::string::npos) {
        return QV_replacePeriodWithDecimalSeparator(stored);
    }
    return stored;
}

std::string CustomPaperTable::unit(std::size_t row) const {
    return text(kCustomPaperUnitKey, row);
}

std::string CustomPaperTable::displayWidth(std::size_t row) const {
    return objectValue(kCustomPaperWidthMmKey, row);
}

std::string CustomPaperTable::displayLength(std::size_t row) const {
    return objectValue(kCustomPaperLengthMmKey, row);
}

bool CustomPaperTable::modifyRow(std::size_t row, const RowEdit& edit) {
    // Everything that can refuse the edit is tested before the first write, so a false result
    // leaves no half-changed row. The width and length texts are not tested here.
    if (edit.name.empty() || row >= numberOfRows() || unitKeys(edit.unit) == nullptr) {
        return false;
    }
    setText(kCustomPaperNameKey, row, edit.name);
    setText(kCustomPaperUnitKey, row, edit.unit);
    for (const UnitKeys& keys : kCustomPaperUnitKeys) {
        // convertValue reads and writes the user's number format, so the change to a period comes
        // last. An edit of 10 inch stores 254.0 for mm, 10 as typed for inch and 720.0 for point;
        // a text that is no number ends up empty in the two other units.
        setText(
            keys.width, row,
            QV_replaceDecimalSeparatorWithPeriod(convertValue(edit.width, edit.unit, keys.unit)));
        setText(
            keys.length, row,
            QV_replaceDecimalSeparatorWithPeriod(convertValue(edit.length, edit.unit, keys.unit)));
    }
    return true;
}

} // namespace qz
