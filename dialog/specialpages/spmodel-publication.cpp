// Publication of the special pages for the next print job: the StoreSpecialPages command text
// under a new UUID, sent as a command job to the dialog's printer, and the item psp_uuid that
// tells the job which stored file is its own.
#include "base/driverlog.h"
#include "dialog/specialpages/spmodel.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "platform/printing/hostcallback.h"
#include "platform/printing/printingmanager.h"
#include "qz/vocabulary.h"

#include <uuid/uuid.h>

namespace qz {

namespace voc = vocabulary;

namespace {

// Empties psp_uuid so that the next job names no special-pages file (a database without the
// item has nothing to empty); false when the database refuses (logged).
bool clearSpecialPagesUuid(CapsDB& capsDB) {
    const PSDItemPtr item = capsDB.item(voc::psd_pspUuid);
    if (!item || (item->value() && item->value()->stringValue().value_or("").empty())) {
        return true;
    }
    if (!capsDB.setValue(Value::valueWithString(std::string()), voc::psd_pspUuid)) {
        writeLog(LogLevel::Full, "ERROR: SPModel: psp_uuid cannot be emptied");
        return false;
    }
    return true;
}

} // namespace

std::string newUuidText() {
    uuid_t id;
    uuid_generate(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

std::optional<std::string> SPModel::CFFCommandWithUUID(const std::string& uuid) const {
    if (recordList_.empty()) {
        return std::nullopt;
    }
    std::vector<SpecialPageRecordDictionary> dictionaries;
    dictionaries.reserve(recordList_.size());
    for (const SPRecordPtr& record : recordList_) {
        dictionaries.push_back(record->serializableDictionary());
    }
    return storeSpecialPagesCommandText(uuid, dictionaries);
}

bool SPModel::publishCFFCommand() {
    const std::shared_ptr<Metadata> metadata = Metadata::sharedInstance();
    if (!metadata->capsDB()) {
        writeLog(LogLevel::Full, "ERROR: SPModel: no settings database to publish for");
        return false;
    }
    const std::shared_ptr<platform::PMPrinter> printer =
        metadata->callback() ? metadata->callback()->PMPrinter() : nullptr;
    return publishCFFCommand(*metadata->capsDB(), printer.get());
}

bool SPModel::publishCFFCommand(CapsDB& capsDB, const platform::PMPrinter* printer) {
    const char* signature = "-[SPModel publishCFFCommand]";
    writeLog(LogLevel::Light, "BEGIN: %s", signature);
    const std::string uuid = newUuidText();
    const std::optional<std::string> text = CFFCommandWithUUID(uuid);
    if (!text) {
        // Nothing to send: the job must not carry the UUID of an earlier publication.
        const bool cleared = clearSpecialPagesUuid(capsDB);
        writeLog(LogLevel::Light, "END: %s", signature);
        return cleared;
    }
    if (printer == nullptr ||
        platform::PMPrinterSendCommand(*printer, *text, uuid) != platform::kPMNoError) {
        writeLog(LogLevel::Full, "ERROR: %s: the special pages could not be sent to %s", signature,
                 printer != nullptr ? printer->queueName().c_str() : "(no printer)");
        static_cast<void>(clearSpecialPagesUuid(capsDB)); // the send's failure is the answer
        writeLog(LogLevel::Light, "END: %s", signature);
        return false;
    }
    if (!capsDB.setValue(Value::valueWithString(uuid), voc::psd_pspUuid)) {
        writeLog(LogLevel::Full, "ERROR: %s: psp_uuid does not take %s", signature, uuid.c_str());
        static_cast<void>(clearSpecialPagesUuid(capsDB)); // the refused uuid is the answer
        writeLog(LogLevel::Light, "END: %s", signature);
        return false;
    }
    writeLog(LogLevel::Full, "%s: special pages sent as %s", signature, uuid.c_str());
    writeLog(LogLevel::Light, "END: %s", signature);
    return true;
}

} // namespace qz
