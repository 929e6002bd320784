// The media catalog's cell conversions and their lookup tables: printer codes to the driver's
// value names, lengths in points to millimetres or inches, tray lists to localised tray names.
#include "dialog/specialpages/mctablecellfactory.h"

#include "model/database/metadata.h"
#include "model/units/decimalseparator.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/textnumbers.h"
#include "platform/foundation/textparts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace qz {

namespace {

constexpr const char* kNotSet = "notset";
constexpr const char* kCustomColorPrefix = "velocarta:CustomMediaColor_";
constexpr const char* kCustomTypePrefix = "velocarta:CustomMediaType_";
constexpr const char* kHoleCountKey = "pmc_holetype_rxgeneric";
constexpr const char* kHoleCountPlaceholder = "$num";
// Millimetres per inch as the single-precision number the catalog's lengths were shown with.
constexpr double kMmPerInch = static_cast<double>(25.4f);

// Without a bundle the key itself is returned, so callers get a usable text either way.
std::string localized(const std::string& key) {
    const auto& bundle = Metadata::sharedInstance()->bundle();
    return bundle ? bundle->localizedString(key, "") : key;
}

// An absent text and a text outside the table both give nullopt, and the caller picks the
// fallback. An empty text is looked up like any other, since some tables have "" as a key.
std::optional<std::string> lookup(const McLookupTable& table,
                                  const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto found = table.find(*text);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The display text is left absent, which is not the same as the empty display text other cells
// get.
TableItemCellPtr storedOnly(std::optional<std::string> stored) {
    return TableItemCell::cellWithStringValue(std::move(stored), std::nullopt);
}

// compare looks only at the characters that exist, so a text shorter than the prefix is simply
// unequal and needs no length check.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: find would then match at every
// position and the loop might not end.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : separator) + parts[i];
    }
    return text;
}

std::string unitName(bool metric) {
    return localized(metric ? "mediacatalog_unit_mm" : "mediacatalog_unit_inch");
}

// A null cell or one without a stored text counts as 0 points, so a dimension text can still be
// built from it.
double pointsOfCell(const TableItemCellPtr& cell) {
    return cell && cell->stringValue() ? platform::doubleValue(*cell->stringValue()) : 0.0;
}

} // namespace

TableItemCellPtr
MCTableCellFactory::cellForNoLocalizedString(const std::optional<std::string>& text) {
    return TableItemCell::cellWithStringValue(text ? *text : kNotSet, text ? *text : "");
}

// Only the display text is adapted to the locale. With a decimal comma, "52.5" is stored as "52.5"
// and shown as "52,5", so the stored text does not depend on the user's settings.
TableItemCellPtr MCTableCellFactory::cellForWeightString(const std::optional<std::string>& text) {
    return TableItemCell::cellWithStringValue(
        text ? *text : kNotSet, QV_replacePeriodWithDecimalSeparator(text ? *text : ""));
}

TableItemCellPtr MCTableCellFactory::cellForPointString(const std::optional<std::string>& text,
                                                        bool metric) {
    // The points text is stored whatever the display unit is. The paper size match and the
    // dimension text read it back as points, so storing the converted length here would break
    // both.
    const std::string stored = text && !text->empty() ? *text : "0";
    return TableItemCell::cellWithStringValue(
        stored, QV_localizedValueForPointWithDoubleValue(platform::doubleValue(stored), metric));
}

TableItemCellPtr MCTableCellFactory::cellForTrayString(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return TableItemCell::cellWithStringValue("", "");
    }
    const McLookupTable trays = QV_dictTray();
    std::vector<std::string> keys;
    std::vector<std::string> names;
    for (const std::string& part : platform::splitAt(*text, ",")) {
        // Empty parts, as from "Tray-1,,Tray-2", would otherwise add an empty name to both lists.
        if (part.empty()) {
            continue;
        }
        // A tray the driver does not know is kept under its own name.
        const auto found = trays.find(part);
        keys.push_back(found != trays.end() ? found->second : part);
        names.push_back(localized(keys.back()));
    }
    // Only the display names are sorted, so the two lists need not correspond by position.
    // "Tray-2,Tray-1" is stored as "pmc_tray_tray2,pmc_tray_tray1", while the shown order depends
    // on the localised names.
    std::sort(names.begin(), names.end());
    return TableItemCell::cellWithStringValue(joined(keys, ","), joined(names, ","));
}

TableItemCellPtr
MCTableCellFactory::cellForDimensionWithWidthCell(const TableItemCellPtr& widthCell,
                                                  const TableItemCellPtr& lengthCell, bool metric) {
    // Here the stored text is the localised one too, with unit name and decimal separator.
    // Calculations should use the width and length cells instead.
    const std::string text = QV_localizedValueForDimensionWithWidth(widthCell, lengthCell, metric);
    return TableItemCell::cellWithStringValue(text, text);
}

TableItemCellPtr
MCTableCellFactory::cellForOrientationValue(const std::optional<std::string>& text) {
    return storedOnly(lookup(QV_dictOrientation(), text));
}

TableItemCellPtr MCTableCellFactory::cellForColorString(const std::optional<std::string>& text) {
    // The prefix is tested before the table, because a prefixed name is not a key and would end up
    // as "color". "velocarta:CustomMediaColor_Sand" gives "Sand" as both stored and display text.
    if (text && startsWith(*text, kCustomColorPrefix)) {
        const std::string name = text->substr(std::string(kCustomColorPrefix).size());
        return TableItemCell::cellWithStringValue(name, name);
    }
    return storedOnly(lookup(QV_dictColor(), text).value_or("color"));
}

TableItemCellPtr
MCTableCellFactory::cellForTypeString(const std::optional<std::string>& text,
                                      const std::optional<std::string>& frontCoatString) {
    if (text && startsWith(*text, kCustomTypePrefix)) {
        const std::string name = text->substr(std::string(kCustomTypePrefix).size());
        return TableItemCell::cellWithStringValue(name, name);
    }
    std::optional<std::string> type = text;
    // The refined names must be keys of QV_dictType, because the result is looked up there.
    // "Stationery" with detail "1" becomes "Magnetic" and is stored as "magnet", with "2" it is
    // stored as "metallicpearl", and with any other detail as "plain". Other types ignore the
    // detail.
    if (type == "Stationery") {
        const std::int32_t detail = frontCoatString ? platform::intValue(*frontCoatString) : 0;
        if (detail == 1) {
            type = "Magnetic";
        } else if (detail == 2) {
            type = "MetallicPearl";
        }
    }
    const std::optional<std::string> stored = lookup(QV_dictType(), type);
    // An unknown type keeps its own text, unlike an unknown colour, and an absent type leaves the
    // stored text absent.
    return storedOnly(stored ? stored : type);
}

TableItemCellPtr MCTableCellFactory::cellForCoatingString(const std::optional<std::string>& text) {
    const std::optional<std::string> stored = lookup(QV_dictCoating(), text);
    return storedOnly(stored ? stored : text);
}

TableItemCellPtr MCTableCellFactory::cellForYesNoString(const std::optional<std::string>& text) {
    const std::optional<std::string> stored = lookup(QV_dictYesNo(), text);
    return storedOnly(stored ? stored : text);
}

TableItemCellPtr MCTableCellFactory::cellForMmInchString(const std::optional<std::string>& text) {
    const std::optional<std::string> stored = lookup(QV_dictMmInch(), text);
    return storedOnly(stored ? stored : text);
}

TableItemCellPtr
MCTableCellFactory::cellForCanDuplexString(const std::optional<std::string>& text) {
    return storedOnly(lookup(QV_dictCanDuplex(), text));
}

TableItemCellPtr MCTableCellFactory::cellForTextureString(const std::optional<std::string>& text) {
    return storedOnly(lookup(QV_dictTexture(), text));
}

TableItemCellPtr MCTableCellFactory::cellForHoleTypeString(const std::optional<std::string>& text) {
    // The table is asked first, so "1" is stored as "s1generic" and an empty text as "notset". A
    // count such as "4" is no key and takes the localised text with each "$num" replaced by "4".
    // That stored text therefore depends on the language.
    if (const std::optional<std::string> stored = lookup(QV_dictHoleType(), text)) {
        return storedOnly(stored);
    }
    return storedOnly(
        replaceAll(localized(kHoleCountKey), kHoleCountPlaceholder, text.value_or("")));
}

bool MCTableCellFactory::isMetricValue(const std::optional<std::string>& text) {
    // The test goes through the same table as the unit column, so a unit added there as "mm" is
    // picked up here as well. Comparing nullopt with "mm" is false, so unknown units are not
    // metric.
    return lookup(QV_dictMmInch(), text) == "mm";
}

std::string MCTableCellFactory::QV_localizedValueForPointWithDoubleValue(double points,
                                                                         bool metric) {
    // The separator is replaced in the number alone, before the unit name is appended, so a period
    // in a localised unit name stays as it is.
    return QV_replacePeriodWithDecimalSeparator(QV_mmInchValueStrForPoint(points, metric)) + " " +
           unitName(metric);
}

std::string MCTableCellFactory::QV_localizedValueForDimensionWithWidth(
    const TableItemCellPtr& widthCell, const TableItemCellPtr& lengthCell, bool metric) {
    // Both lengths are converted from points separately and share one unit name at the end. 595
    // and 842 points in metric give "209.9 x 297.0 " and the unit name, where the locale uses a
    // decimal point.
    return QV_replacePeriodWithDecimalSeparator(
               QV_mmInchValueStrForPoint(pointsOfCell(widthCell), metric)) +
           " x " +
           QV_replacePeriodWithDecimalSeparator(
               QV_mmInchValueStrForPoint(pointsOfCell(lengthCell), metric)) +
           " " + unitName(metric);
}

std::string MCTableCellFactory::QV_mmInchValueStrForPoint(double points, bool metric) {
    const char* format = metric ? "%.1f" : "%.2f";
    const double number = metric ? QV_mmForPoint(points) : QV_inchForPoint(points);
    // Sized for the text: a huge length from the printer must not be cut.
    const int length = std::snprintf(nullptr, 0, format, number);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, number);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

double MCTableCellFactory::QV_inchForPoint(double points) {
    // A point is 1/72 inch, so 612 points are 8.5 inches and are formatted as "8.50".
    return points / 72.0;
}

double MCTableCellFactory::QV_mmForPoint(double points) {
    // The factor is 25.4f widened to double, slightly below 25.4. Using the double 25.4 could
    // change the last shown digit of a length that lies at a rounding edge.
    return QV_inchForPoint(points) * kMmPerInch;
}

McLookupTable MCTableCellFactory::QV_dictMmInch() {
    // The empty text is a key of its own and makes millimetres the default unit.
    return {{"", "mm"}, {"Inches", "inch"}, {"Millimeters", "mm"}, {"Points", "point"}};
}

McLookupTable MCTableCellFactory::QV_dictTray() {
    // The values are also localisation keys: cellForTrayString stores them and looks up their
    // display names.
    return {{"Tray-1", "pmc_tray_tray1"},
            {"Tray-2", "pmc_tray_tray2"},
            {"Tray-3", "pmc_tray_tray3"},
            {"Tray-4", "pmc_tray_tray4"},
            {"Tray-5", "pmc_tray_tray5"},
            {"Tray-6", "pmc_tray_tray6"},
            {"Tray-7", "pmc_tray_tray7"},
            {"Tray-8", "pmc_tray_tray8"},
            {"velocarta:Tray-A", "pmc_tray_bypasstray"}};
}

McLookupTable MCTableCellFactory::QV_dictOrientation() {
    return {{"0", "unknown"}, {"1", "lef"}, {"2", "sef"}};
}

McLookupTable MCTableCellFactory::QV_dictColor() {
    // Codes missing here are stored as "color" by cellForColorString, the same value "Colored"
    // has.
    return {{"61", "white"},  {"4", "blue"},    {"22", "gray"},      {"25", "green"},
            {"28", "ivory"},  {"43", "orange"}, {"46", "pink"},      {"49", "red"},
            {"64", "yellow"}, {"1", "black"},   {"Colored", "color"}};
}

McLookupTable MCTableCellFactory::QV_dictType() {
    return {{"Stationery", "plain"},
            {"Transparency", "transparency"},
            {"Envelope", "envelope"},
            {"Labels", "labels"},
            {"TabStock", "tabstock"},
            {"Letterhead", "letterhead"},
            {"PrePrinted", "preprinted"},
            {"Recycled", "recycled"},
            {"Translucent", "translucent"},
            {"Artificial", "synthetic"},
            {"PlasticFolder", "clearfile"},
            {"Magnetic", "magnet"},
            {"MetallicPearl", "metallicpearl"},
            {"NoCarbonRequired", "ncr"}};
}

McLookupTable MCTableCellFactory::QV_dictYesNo() {
    return {{"0", "no"}, {"1", "yes"}};
}

McLookupTable MCTableCellFactory::QV_dictCanDuplex() {
    // Codes "1" and "4" share one value, so the code cannot be recovered from the stored text.
    return {{"0", "notset"}, {"1", "unknown"}, {"2", "yes"}, {"3", "no"}, {"4", "unknown"}};
}

McLookupTable MCTableCellFactory::QV_dictCoating() {
    // The empty text is not a key here, so cellForCoatingString stores it as empty and not as
    // "notset".
    return {{"0", "notset"},       {"1", "none"},      {"2", "coated"},  {"3", "glossy"},
            {"4", "glossycoated"}, {"5", "matcoated"}, {"6", "polymer"}, {"7", "satin"},
            {"8", "semigloss"},    {"9", "silver"}};
}

McLookupTable MCTableCellFactory::QV_dictTexture() {
    // These entries are listed one by one because their value or key does not follow the rule of
    // the loop below: "Smooth" is stored as "none", and "Linen" has no prefix.
    McLookupTable table = {{"", "notset"},
                           {"Smooth", "none"},
                           {"velocarta:Embossed", "texture"},
                           {"Antique", "antique"},
                           {"Calendared", "calendared"},
                           {"Linen", "linen"},
                           {"Stipple", "stipple"},
                           {"Uncalendared", "uncalendared"},
                           {"Vellum", "vellum"}};
    for (const char* word : {"Cockle",      "Dull",
                             "Eggshell",    "EmbossedLinen",
                             "English",     "Felt",
                             "Laid",        "LightCockle",
                             "Luster",      "MachineFinished",
                             "Mottled",     "Parchment",
                             "SemiVellum",  "Silk",
                             "Suede",       "SuperCalendared",
                             "SuperSmooth", "TraditionalLaid",
                             "UltraSmooth", "Velvet",
                             "Wove"}) {
        // The value is the word in lower case and the key is the word with the prefix, so
        // "velocarta:LightCockle" gives "lightcockle". A word added to this list must fit both
        // rules.
        std::string lower = word;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // emplace does not overwrite, so an entry listed above would win over a loop word with the
        // same key.
        table.emplace(std::string("velocarta:") + word, lower);
    }
    return table;
}

McLookupTable MCTableCellFactory::QV_dictHoleType() {
    // Counts other than these keys are left out on purpose of the lookup: cellForHoleTypeString
    // puts them into the localised text.
    return {{"", "notset"}, {"0", "no"}, {"-1", "sgeneric"}, {"1", "s1generic"}};
}

} // namespace qz
