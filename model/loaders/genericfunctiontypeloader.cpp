// Generic function types from the PPD into "genericfunctiontype1" ... .
#include "model/loaders/genericfunctiontypeloader.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"

namespace qz {

namespace {

// Translates the list of function type codes stored in the PPD into values for numbered items.
// loadGenericFunctionType reads the list and builds an ordered dictionary from item name to value
// without touching the database, so it can be used on its own; updateCapsDB then applies the
// result to those items the database holds. The position in the list decides the item number, so
// each entry yields a value even when it cannot be read.
constexpr const char* kGenericFunctionTypeKey = "QZGenericFunctionType";
constexpr const char* kGenericFunctionTypeItemPrefix = "genericfunctiontype";
constexpr const char* kDisabledFunctionType = "disable";

} // namespace

GenericFunctionTypeLoader::GenericFunctionTypeLoader(std::shared_ptr<PPD> ppd)
    : ppd_(std::move(ppd)) {}

const std::map<std::string, std::string>& GenericFunctionTypeLoader::QV_dictGenericFunctionTypes() {
    static const std::map<std::string, std::string> map = {
        {"0", "disable"},
        {"1", "outsingle"},
        {"2", "outbundle"},
    };
    return map;
}

std::optional<platform::PropertyList>
GenericFunctionTypeLoader::QV_loadGenericFunctionTypeFromPPD(const PPD& ppd) {
    // The reader takes shared ownership while just a reference is at hand here, so it gets a new
    // PPD object made from the same file.
    return DynamicPPDReader(std::make_shared<PPD>(ppd.ppdFile()))
        .arrayForPPDKey(kGenericFunctionTypeKey);
}

GenericFunctionTypeDict GenericFunctionTypeLoader::loadGenericFunctionType(const PPD& ppd) {
    GenericFunctionTypeDict types;
    const std::optional<platform::PropertyList> stored = QV_loadGenericFunctionTypeFromPPD(ppd);
    // An absent key is an ordinary case and returns an empty dictionary without a log line, unlike
    // a value of the wrong type below.
    if (!stored) {
        return types;
    }
    const platform::PropertyList::Array* entries = stored->array();
    if (entries == nullptr) {
        writeLog(LogLevel::Full,
                 "GenericFunctionTypeLoader: %s is not a list; no function types loaded",
                 kGenericFunctionTypeKey);
        return types;
    }
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const std::string* text = (*entries)[i].string();
        // Logs but does not skip: leaving the entry out would leave its item unset.
        if (text == nullptr) {
            writeLog(LogLevel::Full,
                     "GenericFunctionTypeLoader: entry %zu of %s is not text; read as %s", i,
                     kGenericFunctionTypeKey, kDisabledFunctionType);
        }
        // Text without a mapping, such as "7", also ends as "disable", though without a log line.
        // A stored list of "1", a number and "2" gives "outsingle", "disable" and "outbundle" for
        // items 1 to 3.
        const auto found = text != nullptr ? QV_dictGenericFunctionTypes().find(*text)
                                           : QV_dictGenericFunctionTypes().end();
        types.setObject(found != QV_dictGenericFunctionTypes().end() ? found->second
                                                                     : kDisabledFunctionType,
                        kGenericFunctionTypeItemPrefix + std::to_string(i + 1));
    }
    return types;
}

void GenericFunctionTypeLoader::updateCapsDB(CapsDB& capsDB) const {
    if (!ppd_) {
        return;
    }
    const GenericFunctionTypeDict types = loadGenericFunctionType(*ppd_);
    for (const std::string& itemName : types.keyEnumerator()) {
        if (!capsDB.hasItem(itemName)) {
            continue; // nothing to set, and no constraint pass for nothing
        }
        capsDB.setValue(Value::valueWithString(types.objectForKey(itemName)), itemName);
    }
}

} // namespace qz
