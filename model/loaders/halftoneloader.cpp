// Halftone names from the PPD into the choices of "phlftn_set".
#include "model/loaders/halftoneloader.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/database/metadata.h"
#include "model/items/pickoneitem.h"
#include "model/ppd/ppd.h"
#include "platform/foundation/bundle.h"
#include "qz/vocabulary.h"

#include <cctype>

namespace qz {

namespace {

// Extends one pick-one item with the halftone names found in the PPD. updateCapsDB takes the item
// from the database, reads the stored value, checks its shape and appends a choice for each usable
// name in the first inner list, then hands the item back once. The stored text of a choice is the
// name exactly as the PPD has it; the name table serves just to find a localized display text, so
// a name it lacks is still offered.
constexpr const char* kHalftoneKey = "QZHalftone";
constexpr const char* kHalftoneItem = vocabulary::psd_phlftnSet;

// Spelling and case must match the stored names, since the lookup is exact. The display keys are
// derived from this list, so a new name needs no second entry but does need a localized string
// under its lower-case form.
constexpr const char* kHalftoneNames[] = {
    "150Dot",
    "168Dot",
    "168Line",
    "175Dot",
    "175Line",
    "200Dot",
    "200Line",
    "270Dot",
    "270Line",
    "300Dot",
    "300Line",
    "FMScreen",
    "Hybrid",
    "InterferenceReduction",
    "150DotFineText",
    "150DotFineTextLineArt",
    "150DotFineTextLineArtShade",
    "168DotFineText",
    "168DotFineTextLineArt",
    "168DotFineTextLineArtShade",
    "168LineFineText",
    "168LineFineTextLineArt",
    "168LineFineTextLineArtShade",
    "175DotFineText",
    "175DotFineTextLineArt",
    "175DotFineTextLineArtShade",
    "175LineFineText",
    "175LineFineTextLineArt",
    "175LineFineTextLineArtShade",
    "200DotFineText",
    "200DotFineTextLineArt",
    "200DotFineTextLineArtShade",
    "200LineFineText",
    "200LineFineTextLineArt",
    "200LineFineTextLineArtShade",
};

std::string lowerCase(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is required: std::tower functions such as std::tolower are
        // undefined for negative values other than EOF, which a plain char may hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

HalftoneLoader::HalftoneLoader(std::shared_ptr<PPD> ppd) : ppd_(std::move(ppd)) {}

const std::map<std::string, std::string>& HalftoneLoader::QV_dictPPDtoPSD() {
    // Built on the first call and then shared; initialization of a local static runs once even
    // with several threads.
    static const std::map<std::string, std::string> map = [] {
        std::map<std::string, std::string> names;
        for (const char* name : kHalftoneNames) {
            names.emplace(name, lowerCase(name));
        }
        return names;
    }();
    return map;
}

std::optional<platform::PropertyList> HalftoneLoader::QV_loadHalftoneNameFromPPD(const PPD& ppd) {
    return DynamicPPDReader(std::make_shared<PPD>(ppd.ppdFile())).arrayForPPDKey(kHalftoneKey);
}

void HalftoneLoader::updateCapsDB(CapsDB& capsDB) const {
    const auto item = std::dynamic_pointer_cast<PickOneItem>(capsDB.item(kHalftoneItem));
    // Both are checked before the PPD is read, so nothing is loaded when there is no item to fill.
    if (!item || !ppd_) {
        return;
    }
    const std::optional<platform::PropertyList> stored = QV_loadHalftoneNameFromPPD(*ppd_);
    if (!stored) {
        return;
    }
    const platform::PropertyList::Array* lists = stored->array();
    // The emptiness test guards the access to the first element. An empty outer list passes this
    // check and returns below without a log line, as it is well formed but offers nothing.
    if (lists == nullptr || (!lists->empty() && (*lists)[0].array() == nullptr)) {
        writeLog(LogLevel::Full,
                 "HalftoneLoader: %s is not a list of name lists; no halftones added",
                 kHalftoneKey);
        return;
    }
    if (lists->empty()) {
        return;
    }
    const std::shared_ptr<platform::Bundle>& bundle = Metadata::sharedInstance()->bundle();
    // Inner lists after the first are not read. A bad entry costs just itself, and the names after
    // it are still added.
    for (const platform::PropertyList& entry : *(*lists)[0].array()) {
        if (entry.string() == nullptr || entry.string()->empty()) {
            writeLog(LogLevel::Full, "HalftoneLoader: an entry of %s is not a name; skipped",
                     kHalftoneKey);
            continue;
        }
        const std::string& name = *entry.string();
        const auto known = QV_dictPPDtoPSD().find(name);
        // An unknown name is shown as it is. A known one such as "175Dot" is looked up as
        // "175dot", and that key itself is shown when there is no bundle.
        std::string display = name;
        if (known != QV_dictPPDtoPSD().end()) {
            display = bundle ? bundle->localizedString(known->second, "") : known->second;
        }
        // Appends without looking for an equal choice, so a second run on the same item would list
        // the names twice.
        item->addElement(Element::elementWithValue(Value::valueWithString(name, display)));
    }
    capsDB.updateItem(item);
}

} // namespace qz
