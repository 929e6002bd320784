// Display cells of the media catalog table: every conversion from a catalog entry's attribute
// text (as the printer reported it) to the stored and display texts of one table cell, with the
// lookup tables from the printer's codes to the driver's own value names.
#pragma once

#include "model/items/tableitem.h"
#include "qz/vocabulary.h"

#include <map>
#include <optional>
#include <string>

namespace qz {

// The 18 columns of a media catalog row.
inline constexpr const char* kMcColumnTray = vocabulary::psd_pmcTray;
inline constexpr const char* kMcColumnName = vocabulary::psd_pmcName;
inline constexpr const char* kMcColumnWidth = vocabulary::psd_pmcWidth;
inline constexpr const char* kMcColumnLength = vocabulary::psd_pmcLength;
inline constexpr const char* kMcColumnUnit = vocabulary::psd_pmcUnit;
inline constexpr const char* kMcColumnPaperSize = vocabulary::psd_pmcPapersize;
inline constexpr const char* kMcColumnWidthLength = vocabulary::psd_pmcWidthLength;
inline constexpr const char* kMcColumnPaperDirection = vocabulary::psd_pmcPaperDirection;
inline constexpr const char* kMcColumnMediaWeight = vocabulary::psd_pmcMediaweight;
inline constexpr const char* kMcColumnMediaColor = vocabulary::psd_pmcMediacolor;
inline constexpr const char* kMcColumnMediaType = vocabulary::psd_pmcMediatype;
// The two columns below are table columns only, not settings items.
inline constexpr const char* kMcColumnMediaFrontCoated = "pmc_mediafrontcoated";
inline constexpr const char* kMcColumnTabNumber = vocabulary::psd_pmcTabNumber;
inline constexpr const char* kMcColumnTabOffset = vocabulary::psd_pmcTabOffset;
inline constexpr const char* kMcColumnTabWidth = vocabulary::psd_pmcTabWidth;
inline constexpr const char* kMcColumnTabLength = vocabulary::psd_pmcTabLength;
inline constexpr const char* kMcColumnTabShift = vocabulary::psd_pmcTabShift;
inline constexpr const char* kMcColumnHoleType = "pmc_holetype";

// Stored text of a catalog entry whose size is no predefined paper size.
inline constexpr const char* kMcCustomPaperSizeText = "pmc_papersize_custompapersize";

// A lookup table: attribute text -> stored text of the cell.
using McLookupTable = std::map<std::string, std::string>;

// Class operations only. An absent text (nullopt) stands for an attribute the entry lacks;
// localised texts come from the bundle of the shared context (a missing key answers itself).
class MCTableCellFactory {
public:
    MCTableCellFactory() = delete;

    // Stored text the text ("notset" when absent), display text the text ("" when absent).
    static TableItemCellPtr cellForNoLocalizedString(const std::optional<std::string>& text);
    // As cellForNoLocalizedString, the display text with the locale's decimal separator.
    static TableItemCellPtr cellForWeightString(const std::optional<std::string>& text);
    // Stored text the points text ("0" when empty or absent), display text the length in the
    // entry's unit with the unit name.
    static TableItemCellPtr cellForPointString(const std::optional<std::string>& text, bool metric);
    // The trays of a "," separated list: stored texts in list order, display texts sorted.
    static TableItemCellPtr cellForTrayString(const std::optional<std::string>& text);
    // Stored and display text "W x L unit" of the two length cells.
    static TableItemCellPtr cellForDimensionWithWidthCell(const TableItemCellPtr& widthCell,
                                                          const TableItemCellPtr& lengthCell,
                                                          bool metric);
    // The feed edge's value name; no stored text for a code outside the table.
    static TableItemCellPtr cellForOrientationValue(const std::optional<std::string>& text);
    // A user-named colour as it is, else the colour's value name ("color" for unknown codes).
    static TableItemCellPtr cellForColorString(const std::optional<std::string>& text);
    // A user-named media type as it is, else the type's value name (stationery refined by the
    // front-coating detail); an unknown type keeps its text.
    static TableItemCellPtr cellForTypeString(const std::optional<std::string>& text,
                                              const std::optional<std::string>& frontCoatString);
    // Table entry, or the text itself when it is not a key; no display text.
    static TableItemCellPtr cellForCoatingString(const std::optional<std::string>& text);
    static TableItemCellPtr cellForYesNoString(const std::optional<std::string>& text);
    static TableItemCellPtr cellForMmInchString(const std::optional<std::string>& text);
    // Table entry; no stored text when the text is not a key; no display text.
    static TableItemCellPtr cellForCanDuplexString(const std::optional<std::string>& text);
    static TableItemCellPtr cellForTextureString(const std::optional<std::string>& text);
    // The hole type's value name, or the localised "holes" text with the count in it.
    static TableItemCellPtr cellForHoleTypeString(const std::optional<std::string>& text);

    // True when the unit text names millimetres ("" or "Millimeters"); false also when absent.
    [[nodiscard]] static bool isMetricValue(const std::optional<std::string>& text);

    // "<number> <unit name>" of a length in points.
    static std::string QV_localizedValueForPointWithDoubleValue(double points, bool metric);
    // "<width> x <length> <unit name>" of two length cells (stored texts in points).
    static std::string QV_localizedValueForDimensionWithWidth(const TableItemCellPtr& widthCell,
                                                              const TableItemCellPtr& lengthCell,
                                                              bool metric);
    // "%.1f" millimetres when metric, else "%.2f" inches, with ".".
    static std::string QV_mmInchValueStrForPoint(double points, bool metric);
    static double QV_inchForPoint(double points);
    static double QV_mmForPoint(double points);

    // The lookup tables, built anew on every call.
    static McLookupTable QV_dictMmInch();
    static McLookupTable QV_dictTray();
    static McLookupTable QV_dictOrientation();
    static McLookupTable QV_dictColor();
    static McLookupTable QV_dictType();
    static McLookupTable QV_dictYesNo();
    static McLookupTable QV_dictCanDuplex();
    static McLookupTable QV_dictCoating();
    static McLookupTable QV_dictTexture();
    static McLookupTable QV_dictHoleType();
};

} // namespace qz
