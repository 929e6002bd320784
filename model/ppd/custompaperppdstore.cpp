// Reading, checking and sending the custom paper table.
#include "model/ppd/custompaperppdstore.h"

#include "base/driverlog.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/dynamicppdwriter.h"
#include "model/database/metadata.h"
#include "model/ppd/ppd.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/printing/hostcallback.h"

#include <array>

namespace qz {

namespace {

// Loads, checks, builds and sends a table made of eight parallel arrays, in which one index across
// the arrays describes one paper. Loading goes through DynamicPPDReader and takes the stored table
// whole or not at all; otherwise a table is built from constants picked by locale. Saving hands
// the caller's table to DynamicPPDWriter, which sends a job and leaves the PPD wrapper held here
// unchanged. The order of this key list matters, because the factory builder pairs columns with
// keys by position.
constexpr std::array<const char*, 8> kTableKeys = {
    kCustomPaperNameKey,       kCustomPaperUnitKey,        kCustomPaperWidthMmKey,
    kCustomPaperLengthMmKey,   kCustomPaperWidthInchKey,   kCustomPaperLengthInchKey,
    kCustomPaperWidthPointKey, kCustomPaperLengthPointKey,
};

// One factory entry: the unit and the three pairs, in the order of kTableKeys after the name.
struct FactoryEntry {
    std::array<const char*, 7> values;
};

// The pairs give one size in three units: 210.0 mm / 25.4 is 8.27 inches, and that times 72 is
// 595.3 points. They are texts because the shape check accepts only string cells.
constexpr FactoryEntry kMetricFactoryEntry{
    {"mm", "210.0", "297.0", "8.27", "11.69", "595.3", "841.9"}};
constexpr FactoryEntry kOtherFactoryEntry{
    {"inch", "215.9", "279.4", "8.50", "11.00", "612.0", "792.0"}};

} // namespace

std::shared_ptr<CustomPaperPPDStore> CustomPaperPPDStore::storeWithPPD(std::shared_ptr<PPD> ppd) {
    return std::make_shared<CustomPaperPPDStore>(std::move(ppd));
}

// The two lists are parallel: entry i of titleKeys_ is the title of column i in orderedKeys_, so a
// column must be added to or removed from both.
CustomPaperPPDStore::CustomPaperPPDStore(std::shared_ptr<PPD> ppd)
    : ppd_(std::move(ppd)), orderedKeys_{kCustomPaperNameKey, "custompapersize_setting_unit",
                                         kCustomPaperWidthMmKey, kCustomPaperLengthMmKey},
      titleKeys_{"custompapersize_setting_name", "custompapersize_setting_unit",
                 "custompapersize_setting_width", "custompapersize_setting_length"} {}

// Only the shape is checked: the cell texts are not parsed as numbers, and further keys in the
// dictionary do not matter. One bad cell refuses the whole table.
bool CustomPaperPPDStore::isValidCustomPaperTable(const platform::PropertyList& table) {
    const platform::PropertyList::Dictionary* dict = table.dictionary();
    if (dict == nullptr) {
        return false;
    }
    for (const char* key : kTableKeys) {
        const platform::PropertyList* column = dict->find(key);
        if (column == nullptr || column->array() == nullptr ||
            column->array()->size() != kCustomPaperCount) {
            return false;
        }
        for (const platform::PropertyList& cell : *column->array()) {
            if (cell.string() == nullptr) {
                return false;
            }
        }
    }
    return true;
}

platform::PropertyList::Dictionary CustomPaperPPDStore::loadCustomPapers() const {
    if (ppd_) {
        const std::optional<platform::PropertyList> stored =
            DynamicPPDReader(ppd_).dictionaryForPPDKey(kCustomPaperSizeKey);
        if (stored && isValidCustomPaperTable(*stored)) {
            // dictionary() points into the local stored value, so the return by value has to copy
            // it out. It cannot be null here, since the shape check has refused anything but a
            // dictionary.
            return *stored->dictionary();
        }
        if (stored) {
            writeLog(LogLevel::Full,
                     "CustomPaperPPDStore: the stored %s is not eight arrays of %zu strings; "
                     "using the factory table",
                     kCustomPaperSizeKey, kCustomPaperCount);
        }
    }
    return QV_dictFactoryDefaultTableData();
}

bool CustomPaperPPDStore::writePPDCustomPapers(
    const platform::PropertyList::Dictionary& table) const {
    // Without a delegate the queue name is empty and the lookup still runs; the null test on the
    // printer decides whether to go on.
    const std::shared_ptr<platform::ApplicationDelegate> delegate = platform::applicationDelegate();
    const std::string queueName = delegate ? delegate->queueName() : std::string();
    const std::shared_ptr<platform::PMPrinter> printer =
        platform::PMPrinterCreateFromPrinterID(queueName);
    if (!printer) {
        writeLog(LogLevel::Full,
                 "CustomPaperPPDStore: no usable queue to store the custom papers to");
        return false;
    }
    // The factory returns null for a null ppd_, so a store without a wrapper can load the factory
    // table but cannot send one.
    const std::shared_ptr<DynamicPPDWriter> writer = DynamicPPDWriter::writerWithPPDObject(ppd_);
    if (!writer) {
        writeLog(LogLevel::Full, "CustomPaperPPDStore: no PPD to store the custom papers for");
        return false;
    }
    // The caller must pass a table of the valid shape: it is not checked here, and
    // loadCustomPapers answers a stored table of another shape with the factory table.
    const bool sent =
        writer->writePPDForPPDKey(kCustomPaperSizeKey, table, kUpdatingPPDJobTitle, printer);
    if (!sent) {
        writeLog(LogLevel::Full, "CustomPaperPPDStore: sending the custom papers to %s failed",
                 queueName.c_str());
    }
    return sent;
}

platform::PropertyList::Dictionary CustomPaperPPDStore::QV_dictFactoryDefaultTableData() {
    const FactoryEntry& entry =
        platform::Locale::current().usesMetricSystem ? kMetricFactoryEntry : kOtherFactoryEntry;
    const std::shared_ptr<platform::Bundle> bundle = Metadata::sharedInstance()->bundle();
    std::array<platform::PropertyList::Array, kTableKeys.size()> columns;
    for (std::size_t i = 0; i < kCustomPaperCount; ++i) {
        const std::string nameKey = "custompapersize" + std::to_string(i + 1);
        // Index 0 asks for "custompapersize1" and index 9 for "custompapersize10". Without a
        // bundle the key itself becomes the name, so the cell is a string in either case.
        columns[0].emplace_back(bundle ? bundle->localizedString(nameKey, "") : nameKey);
        for (std::size_t c = 0; c < entry.values.size(); ++c) {
            // Column 0 holds the names, so value c goes to column c + 1: values[0], the unit,
            // lands under kTableKeys[1] and values[6], the length in points, under kTableKeys[7].
            columns[c + 1].emplace_back(entry.values[c]);
        }
    }
    platform::PropertyList::Dictionary table;
    for (std::size_t c = 0; c < kTableKeys.size(); ++c) {
        table.set(kTableKeys[c], std::move(columns[c]));
    }
    return table;
}

} // namespace qz
