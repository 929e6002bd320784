// Fetching and opening the queue's PPD.
#include "maintenance/queueppd.h"

#include "platform/foundation/systemlog.h"
#include "platform/printing/hostcallback.h"
#include "platform/printing/printingmanager.h"

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

ppd_file_t* openQueuePPD(const std::string& queueName) {
    const std::shared_ptr<platform::PMPrinter> printer =
        platform::PMPrinterCreateFromPrinterID(queueName);
    if (!printer) {
        platform::systemLog("No printer for the queue name \"%s\"", queueName.c_str());
        return nullptr;
    }
    std::string url;
    if (const platform::PMStatus status = platform::PMPrinterCopyDescriptionURL(
            printer.get(), platform::kPMPPDDescriptionType, &url);
        status != platform::kPMNoError) {
        platform::systemLog("Cannot get the PPD of %s (status %d)", queueName.c_str(),
                            static_cast<int>(status));
        return nullptr;
    }
    // The local copy lives as long as the printer; the PPD is read whole when it is opened.
    ppd_file_t* ppd = ppdOpenFile(printer->descriptionFile().c_str());
    if (ppd == nullptr) {
        platform::systemLog("Cannot read the PPD of %s", queueName.c_str());
    }
    return ppd;
}

} // namespace qz
