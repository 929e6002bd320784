// What the print dialog host gives the driver's settings model and the panels: the queue's PPD
// handle, the print session, print settings, page format with its paper, the printer, and PPD
// choice requests, which the host passes on to the panels that support the option.
// CupsHostCallback is the host's own (a queue of a scheduler); MemoryHostCallback serves tests.
#pragma once

#include "platform/foundation/object.h"
#include "platform/printing/pmsettings.h"
#include "platform/printing/printingmanager.h"

#include <cups/ppd.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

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

// The PPD side of a panel: which options it shows and what it hears when one changes.
class PPDOptionObserver {
public:
    virtual ~PPDOptionObserver();
    // The PPD option keywords the panel shows.
    virtual std::vector<std::string> supportedPPDOptionKeys() = 0;
    // The host marked the choice of the option.
    virtual void PPDOptionKeyValueDidChange(const std::string& key, const std::string& choice) = 0;
};

// The panels a host tells about PPD choice changes, with the host's re-entrancy guard: a panel
// is busy while the host calls it (its own call, or a change told to it) and a busy panel is
// never told, so no panel hears of a change that its own call caused while that call runs.
class PPDOptionObservers {
public:
    // Marks a panel busy for the life of the scope.
    class BusyScope {
    public:
        BusyScope(PPDOptionObservers& owner, const PPDOptionObserver* panel);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        PPDOptionObservers& owner_;
    };

    // The panels in panel order (held weakly: a panel the host let go is skipped).
    void setObservers(std::vector<std::weak_ptr<PPDOptionObserver>> observers) {
        observers_ = std::move(observers);
    }
    // Tells every panel that supports the key and is not busy, in panel order, each busy
    // while it is told.
    void tell(const std::string& key, const std::string& choice);
    // Whether the panel is busy now.
    [[nodiscard]] bool isBusy(const PPDOptionObserver* panel) const;

private:
    std::vector<std::weak_ptr<PPDOptionObserver>> observers_;
    std::vector<const PPDOptionObserver*> busy_;
};

// The host callback of a print dialog for one queue of a scheduler: the queue's PPD is fetched
// once, opened and marked with its defaults, and stays open as long as this object or the
// printer (which holds it too) is alive; the page format starts with the default paper.
class CupsHostCallback : public HostCallback {
public:
    // Decides whether a granted PPD choice is refused after all (a test's refusal policy).
    using RefusalPolicy = std::function<bool(const std::string& key, const std::string& choice)>;

    // Opens the dialog for the queue through the back end (libcups when sender is nullptr);
    // nullptr with the reason in *error when the queue is unusable or its PPD cannot be fetched
    // or read.
    static std::shared_ptr<CupsHostCallback>
    open(const std::string& queueName, std::shared_ptr<CommandSender> sender, std::string* error);
    std::string className() const override { return "CupsHostCallback"; }

    ppd_file_t* ppdFile() const override { return ppd_.get(); }
    const std::shared_ptr<ppd_file_t>& ppdHandle() const { return ppd_; }
    std::shared_ptr<PMPrintSession> printSession() const override { return printSession_; }
    std::shared_ptr<PMPrintSettings> printSettings() const override { return printSettings_; }
    std::shared_ptr<PMPageFormat> pageFormat() const override { return pageFormat_; }
    std::shared_ptr<::platform::PMPrinter> PMPrinter() const override { return printer_; }
    // Grants the choice when the PPD defines the option and the choice (a "Custom.WxH" page
    // size where the PPD allows custom sizes) and the refusal policy agrees: marks it, sets the
    // page format's paper for "PageSize" and tells the panels that support the key. Refused:
    // false, nothing changed, nobody told.
    [[nodiscard]] bool willChangePPDOptionKeyValue(const std::string& key,
                                                   const std::string& choice) override;

    // The panels to tell about granted choices.
    PPDOptionObservers& observers() { return observers_; }
    // Sets the refusal policy (an empty one refuses nothing).
    void setRefusalPolicy(RefusalPolicy policy) { refusalPolicy_ = std::move(policy); }
    // The papers of the PPD, in PPD order.
    const std::vector<std::shared_ptr<PMPaper>>& papers() const { return papers_; }

private:
    CupsHostCallback() = default;

    std::shared_ptr<ppd_file_t> ppd_;
    std::shared_ptr<PMPrintSession> printSession_;
    std::shared_ptr<PMPrintSettings> printSettings_;
    std::shared_ptr<PMPageFormat> pageFormat_;
    std::shared_ptr<::platform::PMPrinter> printer_;
    std::vector<std::shared_ptr<PMPaper>> papers_;
    PPDOptionObservers observers_;
    RefusalPolicy refusalPolicy_;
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
