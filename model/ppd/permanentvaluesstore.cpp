// Loading and storing the permanent values kept in the PPD.
#include "model/ppd/permanentvaluesstore.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/dynamicppdwriter.h"
#include "model/database/metadata.h"
#include "model/ppd/ppd.h"
#include "platform/printing/hostcallback.h"

#include <fstream>
#include <sstream>

namespace qz {

namespace {

// Returns nullopt when the file can't be opened or doesn't parse to an array, but an empty vector
// when the array holds no usable names. Callers inside the class treat both as an empty list;
// psdNameList() still shows the difference.
std::optional<std::vector<std::string>> readNameList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        writeLog(LogLevel::Full, "PSDValuePPDStore: no list of permanent items at %s",
                 path.c_str());
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::optional<platform::PropertyList> list = platform::propertyListFromData(bytes.str());
    if (!list || !list->array()) {
        writeLog(LogLevel::Full,
                 "PSDValuePPDStore: the list of permanent items at %s is not an array",
                 path.c_str());
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const platform::PropertyList& entry : *list->array()) {
        if (entry.string() == nullptr) {
            writeLog(LogLevel::Full,
                     "PSDValuePPDStore: an entry of %s is not an item name; skipped", path.c_str());
            continue;
        }
        // File order and duplicates are kept, because nothing here sorts or filters beyond the
        // text test.
        names.push_back(*entry.string());
    }
    return names;
}

} // namespace

// The list is read once, here. A later setPpd changes the queue but keeps the names, and a changed
// list file is noticed only by a new store.
PSDValuePPDStore::PSDValuePPDStore(std::shared_ptr<PPD> ppd, const std::string& plistPath)
    : ppd_(std::move(ppd)), psdNameList_(readNameList(plistPath)) {}

std::optional<platform::PropertyList> PSDValuePPDStore::QV_loadPSDKeyValue() const {
    if (!ppd_) {
        return std::nullopt;
    }
    return DynamicPPDReader(ppd_).dictionaryForPPDKey(kPSDValuesKey);
}

// Reads the PPD afresh on each call through QV_loadPSDKeyValue, then filters the result by the
// name list before the database sees it.
void PSDValuePPDStore::loadValuesToCapsDB(CapsDB& capsDB) const {
    const std::optional<platform::PropertyList> stored = QV_loadPSDKeyValue();
    if (!stored) {
        return;
    }
    const platform::PropertyList::Dictionary* values = stored->dictionary();
    if (values == nullptr) {
        writeLog(LogLevel::Full,
                 "PSDValuePPDStore: the stored %s is not a dictionary; nothing loaded",
                 kPSDValuesKey);
        return;
    }
    PSDValueDict dict;
    // The loop runs over the name list, not over the stored dictionary, so stored entries that are
    // not listed never reach the database. With the list a, b and the stored entries a=1, c=2,
    // only a=1 is passed on. A listed name without a stored value is skipped silently, since that
    // is a normal state.
    for (const std::string& name : psdNameList_.value_or(std::vector<std::string>{})) {
        const platform::PropertyList* value = values->find(name);
        if (value == nullptr) {
            continue;
        }
        if (value->string() == nullptr) {
            writeLog(LogLevel::Full,
                     "PSDValuePPDStore: the stored value of %s is not text; skipped", name.c_str());
            continue;
        }
        dict.setObject(Value::valueWithString(*value->string()), name);
    }
    capsDB.setValues(dict);
}

// Counterpart of loadValuesToCapsDB: it writes plain texts under the same item names, which is the
// form the loader accepts.
bool PSDValuePPDStore::storeValuesFromCapsDB(const CapsDB& capsDB) const {
    platform::PropertyList::Dictionary values;
    for (const std::string& name : psdNameList_.value_or(std::vector<std::string>{})) {
        const PSDItemPtr item = capsDB.item(name);
        // The tests run left to right, each guarding the dereference in the next: item, then its
        // value, then its text. An item failing one of them is left out of the dictionary and
        // doesn't make the store fail.
        if (!item || !item->value() || !item->value()->stringValue()) {
            continue;
        }
        values.set(name, *item->value()->stringValue());
    }
    return QV_writePPDwithPSDKeyValue(values);
}

bool PSDValuePPDStore::QV_writePPDwithPSDKeyValue(
    const platform::PropertyList::Dictionary& values) const {
    const std::shared_ptr<platform::HostCallback>& callback =
        Metadata::sharedInstance()->callback();
    // The printer comes from the host callback of the shared Metadata, not from ppd_, so storing
    // depends on that callback being set. The null test on the callback folds both missing cases
    // into the one check below.
    const std::shared_ptr<platform::PMPrinter> printer = callback ? callback->PMPrinter() : nullptr;
    if (!printer) {
        writeLog(LogLevel::Full,
                 "PSDValuePPDStore: no printer from the host; permanent values not stored");
        return false;
    }
    const std::shared_ptr<DynamicPPDWriter> writer = DynamicPPDWriter::writerWithPPDObject(ppd_);
    if (!writer) {
        writeLog(LogLevel::Full, "PSDValuePPDStore: no PPD; permanent values not stored");
        return false;
    }
    // True means the writer reported success in sending; nothing here reads the PPD back to
    // confirm the new values.
    if (!writer->writePPDForPPDKey(kPSDValuesKey, values, kUpdatingPPDJobTitle, printer)) {
        writeLog(LogLevel::Full, "PSDValuePPDStore: sending the permanent values to %s failed",
                 printer->queueName().c_str());
        return false;
    }
    return true;
}

} // namespace qz
