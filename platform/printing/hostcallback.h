// What the print dialog host gives the driver's settings model: the queue's PPD handle, the
// print session, print settings, page format with its paper, the printer, and PPD choice
// requests. The libcups-backed host grows with the dialog; MemoryHostCallback serves tests.
#pragma once

#include "platform/foundation/object.h"
#include "platform/printing/printingmanager.h"

#include <cups/ppd.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Result code of the Printing Manager calls: 0 is success.
using PMStatus = int;
inline constexpr PMStatus kPMNoError = 0;
// A missing or unusable object was passed.
inline constexpr PMStatus kPMInvalidParameter = -50;
// The page format does not fit the session (or has no paper).
inline constexpr PMStatus kPMInvalidPageFormat = -30876;
// The print settings hold no value for the key.
inline constexpr PMStatus kPMKeyNotFound = -30870;

// A paper of the page format: its size in points and the PPD "PageSize" keyword when it has one.
class PMPaper : public Object {
public:
    PMPaper(double width, double height, std::optional<std::string> ppdPaperName = std::nullopt,
            std::string localizedName = "");
    std::string className() const override { return "PMPaper"; }

    double width() const { return width_; }
    double height() const { return height_; }
    const std::optional<std::string>& ppdPaperName() const { return ppdPaperName_; }
    const std::string& localizedName() const { return localizedName_; }

private:
    double width_;
    double height_;
    std::optional<std::string> ppdPaperName_;
    std::string localizedName_;
};

// The page format of the dialog: the chosen paper (none until one is set).
class PMPageFormat : public Object {
public:
    std::string className() const override { return "PMPageFormat"; }
    const std::shared_ptr<PMPaper>& paper() const { return paper_; }
    void setPaper(std::shared_ptr<PMPaper> paper) { paper_ = std::move(paper); }

private:
    std::shared_ptr<PMPaper> paper_;
};

// The print session; validating a page format against it answers its validation status.
class PMPrintSession : public Object {
public:
    std::string className() const override { return "PMPrintSession"; }
    // What validating a page format answers (kPMNoError unless told otherwise).
    PMStatus validationStatus() const { return validationStatus_; }
    void setValidationStatus(PMStatus status) { validationStatus_ = status; }

private:
    PMStatus validationStatus_ = kPMNoError;
};

// The print settings of the dialog: key to text value, each with its locked flag.
class PMPrintSettings : public Object {
public:
    struct Entry {
        std::string value;
        bool locked = false;
    };
    std::string className() const override { return "PMPrintSettings"; }
    const std::map<std::string, Entry>& entries() const { return entries_; }
    std::map<std::string, Entry>& entries() { return entries_; }

private:
    std::map<std::string, Entry> entries_;
};

// Checks the page format against the session; kPMInvalidParameter for a missing object, the
// session's validation status otherwise, kPMInvalidPageFormat for a page format without paper.
PMStatus PMSessionValidatePageFormat(const PMPrintSession* session, const PMPageFormat* pageFormat,
                                     bool* changed);
// The page format's paper; kPMInvalidParameter without a page format, kPMInvalidPageFormat
// without a paper (the output is then reset).
PMStatus PMGetPageFormatPaper(const PMPageFormat* pageFormat, std::shared_ptr<PMPaper>* paper);
// The paper's width or height in points; kPMInvalidParameter without a paper (output 0).
PMStatus PMPaperGetWidth(const PMPaper* paper, double* width);
PMStatus PMPaperGetHeight(const PMPaper* paper, double* height);
// The paper's PPD keyword; kPMInvalidParameter without a paper, kPMKeyNotFound when it has none.
PMStatus PMPaperGetPPDPaperName(const PMPaper* paper, std::string* name);
// The value of a key; nullopt without settings or value.
std::optional<std::string> PMPrintSettingsGetValue(const PMPrintSettings* settings,
                                                   const std::string& key);
// Sets the value of a key; kPMInvalidParameter without settings or with an empty key.
PMStatus PMPrintSettingsSetValue(PMPrintSettings* settings, const std::string& key,
                                 const std::string& value, bool locked);

// The print dialog host's callback object, as the settings model and the panels use it.
class HostCallback : public Object {
public:
    // The CUPS handle of the queue's PPD, owned by the host (nullptr when there is none).
    virtual ppd_file_t* ppdFile() const = 0;
    // The Printing Manager objects of the dialog (nullptr when the host has none).
    virtual std::shared_ptr<PMPrintSession> printSession() const = 0;
    virtual std::shared_ptr<PMPrintSettings> printSettings() const = 0;
    virtual std::shared_ptr<PMPageFormat> pageFormat() const = 0;
    virtual std::shared_ptr<::platform::PMPrinter> PMPrinter() const = 0;
    // Asks the host to select the choice of a PPD option; false when it refuses.
    [[nodiscard]] virtual bool willChangePPDOptionKeyValue(const std::string& key,
                                                           const std::string& choice) = 0;
};

// A host kept in memory for tests: every object is set by the test. A PPD choice request is
// recorded; with a PPD it is granted (and marked) only for a choice the PPD defines, without a
// PPD it is granted unless refusals were switched on.
class MemoryHostCallback : public HostCallback {
public:
    MemoryHostCallback();
    std::string className() const override { return "MemoryHostCallback"; }

    ppd_file_t* ppdFile() const override { return ppdFile_; }
    std::shared_ptr<PMPrintSession> printSession() const override { return printSession_; }
    std::shared_ptr<PMPrintSettings> printSettings() const override { return printSettings_; }
    std::shared_ptr<PMPageFormat> pageFormat() const override { return pageFormat_; }
    std::shared_ptr<::platform::PMPrinter> PMPrinter() const override { return printer_; }
    [[nodiscard]] bool willChangePPDOptionKeyValue(const std::string& key,
                                                   const std::string& choice) override;

    void setPpdFile(ppd_file_t* ppdFile) { ppdFile_ = ppdFile; }
    void setPrintSession(std::shared_ptr<PMPrintSession> session) {
        printSession_ = std::move(session);
    }
    void setPrintSettings(std::shared_ptr<PMPrintSettings> settings) {
        printSettings_ = std::move(settings);
    }
    void setPageFormat(std::shared_ptr<PMPageFormat> pageFormat) {
        pageFormat_ = std::move(pageFormat);
    }
    void setPrinter(std::shared_ptr<::platform::PMPrinter> printer) {
        printer_ = std::move(printer);
    }
    // Makes every later PPD choice request fail.
    void setRefusesPPDChoices(bool refuses) { refusesPPDChoices_ = refuses; }
    // Every PPD choice request so far (key, choice), in order.
    const std::vector<std::pair<std::string, std::string>>& ppdChoiceRequests() const {
        return ppdChoiceRequests_;
    }

private:
    ppd_file_t* ppdFile_ = nullptr;
    std::shared_ptr<PMPrintSession> printSession_;
    std::shared_ptr<PMPrintSettings> printSettings_;
    std::shared_ptr<PMPageFormat> pageFormat_;
    std::shared_ptr<::platform::PMPrinter> printer_;
    bool refusesPPDChoices_ = false;
    std::vector<std::pair<std::string, std::string>> ppdChoiceRequests_;
};

// What the running application's delegate answers: the queue the application was started for.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate();
    // The queue name; "" when the application was started for none.
    virtual std::string queueName() const = 0;
};

// Installs the delegate of the running application (nullptr removes it).
void setApplicationDelegate(std::shared_ptr<ApplicationDelegate> delegate);
// The delegate of the running application; nullptr when none is installed.
std::shared_ptr<ApplicationDelegate> applicationDelegate();

// The printer of a queue name, reached through the process's command sender; nullptr when the
// name is not a usable queue name.
std::shared_ptr<::platform::PMPrinter> PMPrinterCreateFromPrinterID(const std::string& printerID);
// Replaces the command sender of the printers made from queue names (libcups by default;
// nullptr puts the default back). Tests install a MemoryCommandSender here.
void setCommandSenderForPrinters(std::shared_ptr<CommandSender> sender);

} // namespace platform
