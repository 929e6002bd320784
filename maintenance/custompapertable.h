// The custom paper table as papercabinet edits it: the ten rows of the queue's table with their
// display texts, the conversions between millimetres, inches and points, the size ranges of the
// number fields and the edit of one row. Numbers are stored with "." and shown in the user's
// decimal separator.
#pragma once

#include "platform/foundation/plist.h"

#include <cstddef>
#include <optional>
#include <string>

namespace platform {
class Bundle;
}

namespace qz {

// The unit column's identifier (it stands for the row's unit key).
inline constexpr const char* kCustomPaperUnitColumn = "custompapersize_setting_unit";

// A unit of the table: its word, points per unit and the fraction digits its texts carry.
struct CustomPaperUnit {
    const char* name;
    double pointsPerUnit;
    int fractionDigits;
};

// The unit of a word ("mm", "inch", "point"); nullptr for any other word.
const CustomPaperUnit* customPaperUnit(const std::string& name);

// The value in points of a number in a unit; -1 for an unknown unit.
double QV_pointByConvertingValue(double value, const std::string& unit);
// Points as text in a unit, rounded half up to the unit's fraction digits, in the user's decimal
// separator; "" for an unknown unit.
std::string QV_valueByConvertingPoint(double points, const std::string& unit);
// A number text in the user's format converted from one unit to another; the text unchanged when
// the units are equal, "" when it does not read as a number or a unit is unknown.
std::string convertValue(const std::string& text, const std::string& fromUnit,
                         const std::string& toUnit);
// The label text with "$min" and "$max" replaced by the bounds (integers scaled by ten to the
// minus fractionDigits) written with that many fraction digits.
std::string QV_expandMacroWithString(const std::string& text, long min, long max,
                                     int fractionDigits);

// The size ranges of the number fields: "width"/"height" -> "min"/"max" -> unit -> integer.
class CustomSizeRange {
public:
    // The built-in ranges.
    CustomSizeRange();
    // The ranges of the bundle's resource "<name>.plist" when it reads as a dictionary, else the
    // built-in ones.
    static CustomSizeRange fromBundle(const platform::Bundle* bundle, const std::string& name);
    // The integer at a key path such as "width.min.mm"; 0 when it is missing or not a number.
    long value(const std::string& keyPath) const;
    const platform::PropertyList::Dictionary& dictionary() const { return ranges_; }

private:
    explicit CustomSizeRange(platform::PropertyList::Dictionary ranges);
    platform::PropertyList::Dictionary ranges_;
};

// The edited table (tableDataDict).
class CustomPaperTable {
public:
    // What the user set for one row: name, unit word, width and length in that unit as typed.
    struct RowEdit {
        std::string name;
        std::string unit;
        std::string width;
        std::string length;
    };

    // A table over a loaded one (the store's checked or factory table).
    explicit CustomPaperTable(platform::PropertyList::Dictionary table);

    // The number of rows (the length of the name array).
    std::size_t numberOfRows() const;
    // The data key a column shows for a row: the unit key for the unit column, the width or
    // length key of the row's own unit for the two size columns, else the identifier itself.
    std::string keyByTableColumn(const std::string& identifier, std::size_t row) const;
    // What a cell shows: the stored text, sizes with the user's decimal separator.
    std::string objectValue(const std::string& identifier, std::size_t row) const;
    // The stored text under a data key for a row; "" when there is none.
    std::string text(const std::string& key, std::size_t row) const;
    // The row's unit.
    std::string unit(std::size_t row) const;
    // The row's width and length in its own unit, in the user's decimal separator.
    std::string displayWidth(std::size_t row) const;
    std::string displayLength(std::size_t row) const;

    // Sets the row from the edit: the name, the unit and the three widths and lengths converted
    // from the edit's unit, stored with "."; false (nothing changed) for an empty name, a row
    // out of range or an unknown unit.
    [[nodiscard]] bool modifyRow(std::size_t row, const RowEdit& edit);

    const platform::PropertyList::Dictionary& dictionary() const { return table_; }

private:
    void setText(const std::string& key, std::size_t row, std::string value);
    platform::PropertyList::Dictionary table_;
};

} // namespace qz
