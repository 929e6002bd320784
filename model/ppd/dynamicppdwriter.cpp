// The StoreUserPresets command text and its sending through the Printing Manager call.
#include "model/ppd/dynamicppdwriter.h"

#include "base/driverlog.h"
#include "model/ppd/ppd.h"
#include "model/ppd/presetkey.h"
#include "platform/printing/printingmanager.h"
#include "qz/buildconstants.h"

namespace qz {

// Builds the text of a store command and sends it to a print queue as a job. writePPDForPPDKey
// gets the text from QV_commandStringWithPPDKey, which checks the key and then serialises the
// value, and hands it to the Printing Manager call. The PPD wrapper is not consulted on the way,
// but both factories return null without one, so their result must be tested before use.
std::shared_ptr<DynamicPPDWriter> DynamicPPDWriter::writerWithPPDObject(std::shared_ptr<PPD> ppd) {
    if (!ppd) {
        return nullptr;
    }
    return std::make_shared<DynamicPPDWriter>(std::move(ppd));
}

std::shared_ptr<DynamicPPDWriter> DynamicPPDWriter::writerWithPPDFile(ppd_file_t* ppdFile) {
    if (ppdFile == nullptr) {
        return nullptr;
    }
    return writerWithPPDObject(PPD::ppdWithPPDStruct(ppdFile));
}

DynamicPPDWriter::DynamicPPDWriter(std::shared_ptr<PPD> ppd) : ppdObject_(std::move(ppd)) {}

std::optional<std::string>
DynamicPPDWriter::QV_commandStringWithPPDKey(const std::string& key,
                                             const platform::PropertyList& propertyList) {
    // The key is checked before any serialising, and the refused key is left out of the log line.
    if (!isUserStorablePPDKey(key)) {
        writeLog(LogLevel::Full,
                 "DynamicPPDWriter: refused to store under a key that is not one of the driver's "
                 "stored private PPD keywords");
        return std::nullopt;
    }
    std::optional<std::string> xml = platform::propertyListToXML(propertyList);
    if (!xml) {
        writeLog(LogLevel::Full,
                 "DynamicPPDWriter: the value for %s cannot be written as a property list",
                 key.c_str());
        return std::nullopt;
    }
    // The line break after the key separates it from the value; the XML behind it may span many
    // lines.
    return std::string(VendorCommandPrefix) + ".StoreUserPresets " + key + "\n" + *xml;
}

bool DynamicPPDWriter::writePPDForPPDKey(
    const std::string& key, const platform::PropertyList& propertyList, const std::string& jobTitle,
    const std::shared_ptr<platform::PMPrinter>& printer) const {
    std::optional<std::string> command = QV_commandStringWithPPDKey(key, propertyList);
    // The text is built before the printer and title are tested, so a refused key is logged even
    // when there is no printer. A missing printer or an empty title returns false without a
    // message.
    if (!command || !printer || jobTitle.empty()) {
        return false;
    }
    return platform::PMPrinterSendCommand(*printer, *command, jobTitle) == platform::kPMNoError;
}

bool DynamicPPDWriter::writePPDForPPDKey(
    const std::string& key, const platform::PropertyList& propertyList,
    const std::shared_ptr<platform::PMPrinter>& printer) const {
    return writePPDForPPDKey(key, propertyList, kUpdatePPDJobTitle, printer);
}

} // namespace qz
