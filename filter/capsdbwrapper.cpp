// The job's settings database for the ticket data: values read as text (range items by their
// real quantity) and the job's values set so that every pick-one value the job gives is kept.
#include "filter/capsdbwrapper.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/items/pickoneitem.h"
#include "model/items/rangeitem.h"

#include <cstdio>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

CapsDBWrapper::CapsDBWrapper(std::shared_ptr<CapsDB> capsDB) : capsDB_(std::move(capsDB)) {}

std::shared_ptr<CapsDBWrapper> CapsDBWrapper::wrapperWithPPD(ppd_file_t* ppdFile) {
    ppd_attr_t* directory = ppdFile ? ppdFindAttr(ppdFile, "QZPsdDirectory", nullptr) : nullptr;
    ppd_attr_t* model = ppdFile ? ppdFindAttr(ppdFile, "QZPsdModelName", nullptr) : nullptr;
    if (directory == nullptr || directory->value == nullptr || model == nullptr ||
        model->value == nullptr) {
        writeLog(LogLevel::Full,
                 "ERROR: QZPsdDirectory or QZPsdModelName is missing in the PPD; the job has "
                 "no settings database");
        return std::make_shared<CapsDBWrapper>(nullptr);
    }
    return std::make_shared<CapsDBWrapper>(
        CapsDB::capsDBWithDirectory(directory->value, ppdFile, model->value));
}

std::string CapsDBWrapper::itemValueString(const std::string& itemName) const {
    if (!capsDB_) {
        return std::string();
    }
    // Read in place: the ticket data reads hundreds of items per job, and a copy of each (what
    // CapsDB::item answers) is not needed to read its value.
    const PSDItemPtr item = capsDB_->psdItemDict().objectForKey(itemName);
    if (!item) {
        return std::string();
    }
    if (const auto range = std::dynamic_pointer_cast<const RangeItem>(item)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", range->realValue());
        return text;
    }
    const ValuePtr value = item->value();
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

void CapsDBWrapper::addMissingPickOneElement(const std::string& itemName,
                                             const std::string& value) {
    if (!capsDB_) {
        return;
    }
    // Looked at in place: most values are choices the item has, and only an item that gets a
    // choice needs the copy that goes back into the database.
    const auto stored =
        std::dynamic_pointer_cast<const PickOneItem>(capsDB_->psdItemDict().objectForKey(itemName));
    if (!stored) {
        return;
    }
    const ValuePtr wanted = Value::valueWithString(value);
    if (stored->indexOfValue(wanted) != ElementNotFound) {
        return;
    }
    const auto pickOne = std::dynamic_pointer_cast<PickOneItem>(stored->copy());
    pickOne->addElement(Element::elementWithValue(wanted));
    capsDB_->updateItem(pickOne);
}

void CapsDBWrapper::setItemValue(const std::string& itemName, const std::string& value) {
    addMissingPickOneElement(itemName, value);
    if (capsDB_) {
        capsDB_->setValue(Value::valueWithString(value), itemName);
    }
}

void CapsDBWrapper::setPSDItemToCapsDB(const std::map<std::string, std::string>& values) {
    writeLog(LogLevel::Full, "\tsetPSDItemToCapsDB:\t(PSD_KEY, PSD_VALUE) ---------->");
    PSDValueDict dictionary;
    const bool logging = isLogging(LogLevel::Full);
    for (const auto& [name, value] : values) {
        if (logging) {
            writeLog(LogLevel::Full, "\tsetPSDItemToCapsDB:\t(%s, %s)", name.c_str(),
                     loggableValue(name, value.c_str()).c_str());
        }
        dictionary.setObject(Value::valueWithString(value), name);
        addMissingPickOneElement(name, value);
    }
    if (capsDB_) {
        capsDB_->setValues(dictionary);
    }
}

} // namespace qz
