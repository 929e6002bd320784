// Custom paper choices and the custom paper table item from the stored table.
#include "model/loaders/custompapersizeloader.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/units/decimalseparator.h"
#include "model/items/tableitem.h"
#include "qz/vocabulary.h"

#include <optional>
#include <utility>

namespace qz {

namespace {

// Turns the stored custom paper table into two matching forms: choices for the paper-size items
// and one text value for the table item. Both start from a fresh read of the table through
// entriesOf, which joins its separate columns into one entry per index, and both name entry i
// through choiceValue, so a selected choice leads to its row in the table value. updateCapsDB
// first replaces the choices item by item and then sets the table. Sizes get the locale's decimal
// separator in the display text, while the table value keeps them as stored.
constexpr const char* kCustomPaperChoicePrefix = "custompapersize";
constexpr const char* kCustomPaperTableItem = vocabulary::psd_custompapersizeSetting;

// One entry of the table as the loader uses it.
struct CustomPaperEntry {
    std::string name;
    std::string unit;
    // The width and length of the entry's unit; nullopt for an unknown unit.
    std::optional<std::pair<std::string, std::string>> size;
};

// Reads one cell and gives an empty text for a missing column, a column that is not a list, an
// index past its end or a cell that is not text. A damaged table thus loses single cells, and the
// other entries keep their positions.
std::string cellAt(const platform::PropertyList::Dictionary& table, const char* key,
                   std::size_t index) {
    const platform::PropertyList* column = table.find(key);
    if (column == nullptr || column->array() == nullptr || index >= column->array()->size()) {
        return {};
    }
    const std::string* text = (*column->array())[index].string();
    return text != nullptr ? *text : std::string();
}

std::vector<CustomPaperEntry> entriesOf(const platform::PropertyList::Dictionary& table) {
    // Pairs each known unit with the two columns that hold width and length in that unit. The unit
    // text must match exactly; with "cm" no row matches and the size stays nullopt.
    static const std::pair<const char*, std::pair<const char*, const char*>> kUnitColumns[] = {
        {"mm", {kCustomPaperWidthMmKey, kCustomPaperLengthMmKey}},
        {"inch", {kCustomPaperWidthInchKey, kCustomPaperLengthInchKey}},
        {"point", {kCustomPaperWidthPointKey, kCustomPaperLengthPointKey}},
    };
    std::vector<CustomPaperEntry> entries;
    // The count is fixed and does not follow the column lengths, so short or absent columns still
    // yield an entry, with empty cells, and the numbering of the choices stays stable.
    for (std::size_t i = 0; i < kCustomPaperCount; ++i) {
        CustomPaperEntry entry{cellAt(table, kCustomPaperNameKey, i),
                               cellAt(table, kCustomPaperUnitKey, i), std::nullopt};
        for (const auto& [unit, columns] : kUnitColumns) {
            if (entry.unit == unit) {
                entry.size =
                    std::pair{cellAt(table, columns.first, i), cellAt(table, columns.second, i)};
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Choice numbers start at 1: index 0 gives "custompapersize1". The choices and the table rows both
// rely on this text being the same.
std::string choiceValue(std::size_t index) {
    return kCustomPaperChoicePrefix + std::to_string(index + 1);
}

} // namespace

CustomPaperSizeLoader::CustomPaperSizeLoader(std::shared_ptr<PPD> ppd) : ppd_(std::move(ppd)) {}

const std::vector<std::string>& CustomPaperSizeLoader::QV_listOfPaperSizePSDItems() {
    static const std::vector<std::string> names = {
        vocabulary::psd_documentsize,
        vocabulary::psd_printsize,
        vocabulary::psd_papersettingsPapersize,
        vocabulary::psd_perfectbindingCoversheetsize,
        vocabulary::psd_insertseparationsheetPrintsize,
        vocabulary::psd_insertjobseparationsheetPrintsize,
        vocabulary::psd_pspSlipsheetPrintsize,
        vocabulary::psd_bookletcoverPrintsize,
        vocabulary::psd_spFrontcoverPrintsize,
        vocabulary::psd_spBackcoverPrintsize,
        vocabulary::psd_spExceptionPrintsize,
        vocabulary::psd_pspInsertPrintsize,
    };
    return names;
}

void CustomPaperSizeLoader::QV_removeCustomPaperElements(PickOneItem& item) {
    const std::string prefix = kCustomPaperChoicePrefix;
    const ElementList& elements = item.elementList();
    // Runs from the last element to the first, because a removal shifts just the elements behind
    // it, which have been checked already. Decrementing inside the condition ends the loop at zero
    // without wrapping the unsigned index: with three elements it visits 2, 1, 0.
    for (std::size_t i = elements.size(); i-- > 0;) {
        const ValuePtr value = elements[i] ? elements[i]->value() : nullptr;
        const std::optional<std::string> text = value ? value->stringValue() : std::nullopt;
        // The length test spares a choice whose value is the bare prefix. Elements without a value
        // or without stored text stay as well.
        if (text && text->size() > prefix.size() && text->compare(0, prefix.size(), prefix) == 0) {
            item.removeElementAtIndex(static_cast<std::int64_t>(i));
        }
    }
}

ElementList CustomPaperSizeLoader::QV_customPaperElements() const {
    ElementList elements;
    const std::vector<CustomPaperEntry> entries =
        entriesOf(CustomPaperPPDStore(ppd_).loadCustomPapers());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CustomPaperEntry& entry = entries[i];
        // An entry "Card" in mm with the cells "100.5" and "148" is shown as "Card(100.5 x 148
        // mm)", or with "100,5" where the locale uses a comma.
        std::string display = entry.name + "(";
        if (entry.size) {
            display += QV_replacePeriodWithDecimalSeparator(entry.size->first) + " x " +
                       QV_replacePeriodWithDecimalSeparator(entry.size->second) + " ";
        }
        display += entry.unit + ")";
        elements.push_back(
            Element::elementWithValue(Value::valueWithString(choiceValue(i), display)));
    }
    return elements;
}

ValuePtr CustomPaperSizeLoader::QV_valueOfCustomPaperRegisterTablePSD() const {
    std::string rows;
    const std::vector<CustomPaperEntry> entries =
        entriesOf(CustomPaperPPDStore(ppd_).loadCustomPapers());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CustomPaperEntry& entry = entries[i];
        // Each cell is escaped on its own before the separators are added; a ":" or ";" inside a
        // cell would otherwise split it. A size of 100 by 148 mm at index 0 gives
        // "custompapersize1:mm:100:148;". The paper's name is not part of the row.
        rows += QV_escapeZadiTableStringValue(choiceValue(i)) + ":" +
                QV_escapeZadiTableStringValue(entry.unit) + ":" +
                QV_escapeZadiTableStringValue(entry.size ? entry.size->first : "") + ":" +
                QV_escapeZadiTableStringValue(entry.size ? entry.size->second : "") + ";";
    }
    return Value::valueWithString(rows);
}

std::string CustomPaperSizeLoader::QV_escapeZadiTableStringValue(const std::string& text) {
    return QV_escapedString(text);
}

void CustomPaperSizeLoader::updateCapsDB(CapsDB& capsDB) const {
    for (const std::string& name : QV_listOfPaperSizePSDItems()) {
        // The cast gives null for an absent item and for one that is not a pick-one item, so both
        // are passed over.
        const auto item = std::dynamic_pointer_cast<PickOneItem>(capsDB.item(name));
        if (!item) {
            continue;
        }
        // Old custom choices go first, so that a repeated run replaces them and does not add
        // duplicates. The new elements are built again for each item, which keeps items from
        // sharing element objects.
        QV_removeCustomPaperElements(*item);
        for (ElementPtr& element : QV_customPaperElements()) {
            item->addElement(std::move(element));
        }
        capsDB.updateItem(item);
    }
    // Comes after the loop because this call runs the constraint pass, which should see the new
    // choices already in place. A refusal is just logged, and the choices added above remain.
    if (!capsDB.setValue(QV_valueOfCustomPaperRegisterTablePSD(), kCustomPaperTableItem)) {
        writeLog(LogLevel::Full, "CustomPaperSizeLoader: %s did not take the custom paper table",
                 kCustomPaperTableItem);
    }
}

} // namespace qz
