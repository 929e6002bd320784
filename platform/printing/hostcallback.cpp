// The Printing Manager calls on the dialog's page format, paper and print settings, the
// in-memory host of the tests, and the printers made from the running application's queue.
#include "platform/printing/hostcallback.h"

#include <mutex>

namespace platform {

PMPaper::PMPaper(double width, double height, std::optional<std::string> ppdPaperName,
                 std::string localizedName)
    : width_(width), height_(height), ppdPaperName_(std::move(ppdPaperName)),
      localizedName_(std::move(localizedName)) {}

PMStatus PMSessionValidatePageFormat(const PMPrintSession* session, const PMPageFormat* pageFormat,
                                     bool* changed) {
    if (changed != nullptr) {
        *changed = false;
    }
    if (session == nullptr || pageFormat == nullptr) {
        return kPMInvalidParameter;
    }
    if (session->validationStatus() != kPMNoError) {
        return session->validationStatus();
    }
    return pageFormat->paper() ? kPMNoError : kPMInvalidPageFormat;
}

PMStatus PMGetPageFormatPaper(const PMPageFormat* pageFormat, std::shared_ptr<PMPaper>* paper) {
    if (paper == nullptr) {
        return kPMInvalidParameter;
    }
    paper->reset();
    if (pageFormat == nullptr) {
        return kPMInvalidParameter;
    }
    if (!pageFormat->paper()) {
        return kPMInvalidPageFormat;
    }
    *paper = pageFormat->paper();
    return kPMNoError;
}

PMStatus PMPaperGetWidth(const PMPaper* paper, double* width) {
    if (width == nullptr) {
        return kPMInvalidParameter;
    }
    *width = paper != nullptr ? paper->width() : 0.0;
    return paper != nullptr ? kPMNoError : kPMInvalidParameter;
}

PMStatus PMPaperGetHeight(const PMPaper* paper, double* height) {
    if (height == nullptr) {
        return kPMInvalidParameter;
    }
    *height = paper != nullptr ? paper->height() : 0.0;
    return paper != nullptr ? kPMNoError : kPMInvalidParameter;
}

PMStatus PMPaperGetPPDPaperName(const PMPaper* paper, std::string* name) {
    if (paper == nullptr || name == nullptr) {
        return kPMInvalidParameter;
    }
    if (!paper->ppdPaperName()) {
        return kPMKeyNotFound;
    }
    *name = *paper->ppdPaperName();
    return kPMNoError;
}

std::optional<std::string> PMPrintSettingsGetValue(const PMPrintSettings* settings,
                                                   const std::string& key) {
    if (settings == nullptr) {
        return std::nullopt;
    }
    const auto found = settings->entries().find(key);
    if (found == settings->entries().end()) {
        return std::nullopt;
    }
    return found->second.value;
}

PMStatus PMPrintSettingsSetValue(PMPrintSettings* settings, const std::string& key,
                                 const std::string& value, bool locked) {
    if (settings == nullptr || key.empty()) {
        return kPMInvalidParameter;
    }
    settings->entries()[key] = PMPrintSettings::Entry{value, locked};
    return kPMNoError;
}

MemoryHostCallback::MemoryHostCallback()
    : printSession_(std::make_shared<PMPrintSession>()),
      printSettings_(std::make_shared<PMPrintSettings>()),
      pageFormat_(std::make_shared<PMPageFormat>()) {}

bool MemoryHostCallback::willChangePPDOptionKeyValue(const std::string& key,
                                                     const std::string& choice) {
    ppdChoiceRequests_.emplace_back(key, choice);
    if (refusesPPDChoices_) {
        return false;
    }
    if (ppdFile_ == nullptr) {
        return true;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (ppdFindChoice(ppdFindOption(ppdFile_, key.c_str()), choice.c_str()) == nullptr) {
        return false;
    }
    ppdMarkOption(ppdFile_, key.c_str(), choice.c_str());
#pragma GCC diagnostic pop
    return true;
}

ApplicationDelegate::~ApplicationDelegate() = default;

namespace {

struct ProcessPrinting {
    std::mutex mutex;
    std::shared_ptr<ApplicationDelegate> delegate;
    std::shared_ptr<CommandSender> sender;
};

ProcessPrinting& processPrinting() {
    // Never destroyed: printers may be made while static objects are being torn down.
    static auto* state = new ProcessPrinting();
    return *state;
}

} // namespace

void setApplicationDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    state.delegate = std::move(delegate);
}

std::shared_ptr<ApplicationDelegate> applicationDelegate() {
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    return state.delegate;
}

std::shared_ptr<::platform::PMPrinter> PMPrinterCreateFromPrinterID(const std::string& printerID) {
    if (!isUsableQueueName(printerID)) {
        return nullptr;
    }
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    if (!state.sender) {
        state.sender = std::make_shared<CupsCommandSender>();
    }
    return std::make_shared<::platform::PMPrinter>(printerID, state.sender);
}

void setCommandSenderForPrinters(std::shared_ptr<CommandSender> sender) {
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    state.sender = std::move(sender);
}

} // namespace platform
