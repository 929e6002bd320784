// The Printing Manager's printer calls as the driver and the print-dialog host use them: the
// printer of a queue, its id, state, device URI, PPD and description URL, sending a command job
// and printing a file. Two back ends: libcups (the scheduler named by CUPS_SERVER, else libcups'
// default) and an in-memory one for tests. Every call answers a PMStatus, kPMNoError on success.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <cups/ppd.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Result of the Printing Manager calls: kPMNoError (0) is success. A scoped enumeration so that
// a status cannot be mistaken for a truth value; other values are made with static_cast.
enum class PMStatus : int {};
inline constexpr PMStatus kPMNoError{0};
// A missing or unusable object or argument was passed.
inline constexpr PMStatus kPMInvalidParameter{-50};
// A file could not be read or written.
inline constexpr PMStatus kPMIOError{-36};
// The page format does not fit the session (or has no paper).
inline constexpr PMStatus kPMInvalidPageFormat{-30876};
// The print settings hold no value for the key (or the printer no such data).
inline constexpr PMStatus kPMKeyNotFound{-30870};
// The printer is unknown to the scheduler.
inline constexpr PMStatus kPMInvalidPrinter{-30882};
// The scheduler could not be reached, or refused a request.
inline constexpr PMStatus kPMServerCommunicationFailed{-30885};

// The number of a status, for log lines and test messages.
inline int statusNumber(PMStatus status) {
    return static_cast<int>(status);
}
// Writes the status's number (test messages).
inline std::ostream& operator<<(std::ostream& out, PMStatus status) {
    return out << statusNumber(status);
}

// Document format of command jobs.
inline constexpr const char* kCommandDocumentFormat = "application/vnd.cups-command";
// The description type of a printer's PPD (PMPrinterCopyDescriptionURL).
inline constexpr const char* kPMPPDDescriptionType = "PMPPDDescriptionType";

// What the printing system of one scheduler does for the Printing Manager's printer calls.
class CommandSender {
public:
    virtual ~CommandSender();
    // Sends the bytes as one command job; kPMNoError only when the job was accepted with all
    // bytes, kPMInvalidParameter for an unusable queue name.
    [[nodiscard]] virtual PMStatus sendCommand(const std::string& queueName,
                                               std::string_view commandBytes,
                                               const std::string& jobTitle) = 0;
    // The queue's state: "printer-state" (3 idle, 4 processing, 5 stopped), "printer-state-
    // reasons" (array), "printer-state-message", "printer-is-accepting-jobs".
    [[nodiscard]] virtual PMStatus printerState(const std::string& queueName,
                                                PropertyListDictionary* state) = 0;
    // The queue's device URI.
    [[nodiscard]] virtual PMStatus deviceURI(const std::string& queueName, std::string* uri) = 0;
    // The text of the queue's PPD as the scheduler serves it now (fetched at every call).
    [[nodiscard]] virtual PMStatus ppdText(const std::string& queueName, std::string* text) = 0;
    // Prints the file as one job with the options (text as cupsParseOptions reads it); the job
    // id goes to *jobId.
    [[nodiscard]] virtual PMStatus printFile(const std::string& queueName,
                                             const std::string& filePath,
                                             const std::string& jobTitle,
                                             const std::string& optionsText, int* jobId) = 0;
};

// The libcups back end: every call opens its own connection to the scheduler named by
// CUPS_SERVER (read at each call: "host", "host:port" or a socket path), else libcups' default.
class CupsCommandSender : public CommandSender {
public:
    // Creates the job, sends the bytes as its only document and closes it; the reason of a
    // failure goes to lastError(). A job that was created but not completed is cancelled.
    [[nodiscard]] PMStatus sendCommand(const std::string& queueName, std::string_view commandBytes,
                                       const std::string& jobTitle) override;
    [[nodiscard]] PMStatus printerState(const std::string& queueName,
                                        PropertyListDictionary* state) override;
    [[nodiscard]] PMStatus deviceURI(const std::string& queueName, std::string* uri) override;
    [[nodiscard]] PMStatus ppdText(const std::string& queueName, std::string* text) override;
    // Options whose values CUPS's option encoder would split, unquote or read as a collection
    // (commas, quotes, backslashes, braces) travel as one name value each, as given.
    [[nodiscard]] PMStatus printFile(const std::string& queueName, const std::string& filePath,
                                     const std::string& jobTitle, const std::string& optionsText,
                                     int* jobId) override;
    // The reason of the last failed call ("" after a success).
    const std::string& lastError() const { return lastError_; }

private:
    std::string lastError_;
};

// An in-memory printing system for tests: queues set by the test; sends and prints are
// recorded. It can be told to answer failure.
class MemoryCommandSender : public CommandSender {
public:
    struct SentCommand {
        std::string queueName;
        std::string commandBytes;
        std::string jobTitle;
    };
    struct PrintedJob {
        std::string queueName;
        std::string fileBytes;
        std::string jobTitle;
        std::string optionsText;
    };
    // What the test says about one queue.
    struct Queue {
        std::string deviceURI;
        std::string ppdText;
        PropertyListDictionary state;
    };

    // Records the command (unless failing); kPMServerCommunicationFailed when failing.
    [[nodiscard]] PMStatus sendCommand(const std::string& queueName, std::string_view commandBytes,
                                       const std::string& jobTitle) override;
    // The queue's data; kPMInvalidPrinter for a queue the test did not set.
    [[nodiscard]] PMStatus printerState(const std::string& queueName,
                                        PropertyListDictionary* state) override;
    [[nodiscard]] PMStatus deviceURI(const std::string& queueName, std::string* uri) override;
    [[nodiscard]] PMStatus ppdText(const std::string& queueName, std::string* text) override;
    // Records the file's bytes and the options; job ids count from 1.
    [[nodiscard]] PMStatus printFile(const std::string& queueName, const std::string& filePath,
                                     const std::string& jobTitle, const std::string& optionsText,
                                     int* jobId) override;

    // Sets (or replaces) a queue.
    void setQueue(const std::string& queueName, Queue queue) {
        queues_[queueName] = std::move(queue);
    }
    // Every command recorded so far, in order.
    const std::vector<SentCommand>& sent() const { return sent_; }
    // Every job printed so far, in order.
    const std::vector<PrintedJob>& printed() const { return printed_; }
    // Makes later calls fail without recording anything.
    void setFailing(bool failing) { failing_ = failing; }

private:
    const Queue* queue(const std::string& queueName) const;
    // The checks every read call makes, in their order: an output to fill, a working back end,
    // a queue the test set (left in *found). kPMNoError when the read may go on.
    [[nodiscard]] PMStatus readableQueue(const std::string& queueName, const void* out,
                                         const Queue** found) const;

    std::map<std::string, Queue> queues_;
    std::vector<SentCommand> sent_;
    std::vector<PrintedJob> printed_;
    bool failing_ = false;
};

// A Printing Manager printer: a queue name, the back end that reaches it and, in a dialog, the
// PPD the host opened for it (shared, so the handle lives as long as any holder).
class PMPrinter : public Object {
public:
    PMPrinter(std::string queueName, std::shared_ptr<CommandSender> sender,
              std::shared_ptr<ppd_file_t> dialogPPD = nullptr);
    ~PMPrinter() override;
    PMPrinter(const PMPrinter&) = delete;
    PMPrinter& operator=(const PMPrinter&) = delete;
    std::string className() const override { return "PMPrinter"; }
    const std::string& queueName() const { return queueName_; }
    const std::shared_ptr<CommandSender>& sender() const { return sender_; }
    // The PPD handle of the dialog this printer belongs to (nullptr outside a dialog).
    const std::shared_ptr<ppd_file_t>& dialogPPD() const { return dialogPPD_; }
    void setDialogPPD(std::shared_ptr<ppd_file_t> ppd) { dialogPPD_ = std::move(ppd); }
    // The local copy of the PPD that PMPrinterCopyDescriptionURL made ("" before).
    const std::string& descriptionFile() const { return descriptionFile_; }
    void setDescriptionFile(std::string path);

private:
    std::string queueName_;
    std::shared_ptr<CommandSender> sender_;
    std::shared_ptr<ppd_file_t> dialogPPD_;
    std::string descriptionFile_;
};

// Sends a command file to the printer's queue with that job title; kPMInvalidParameter when the
// printer has no sender or no queue name, else the back end's status.
[[nodiscard]] PMStatus PMPrinterSendCommand(const PMPrinter& printer, std::string_view commandBytes,
                                            const std::string& jobTitle);
// The printer's id, the CUPS queue name ("" for no printer).
std::string PMPrinterGetID(const PMPrinter* printer);
// The printer's state dictionary (see CommandSender::printerState).
[[nodiscard]] PMStatus PMPrinterCopyState(const PMPrinter* printer, PropertyListDictionary* state);
// The printer's device URI as an absolute string.
[[nodiscard]] PMStatus PMPrinterCopyDeviceURI(const PMPrinter* printer, std::string* uri);
// A "file://" URL of a local copy of the printer's PPD, fetched from the scheduler at the first
// call and kept (and removed) with the printer; descriptionType must be kPMPPDDescriptionType.
[[nodiscard]] PMStatus PMPrinterCopyDescriptionURL(PMPrinter* printer,
                                                   const std::string& descriptionType,
                                                   std::string* url);
// The bytes of a PPD named by a "file://" URL (as PMPrinterCopyDescriptionURL answers).
[[nodiscard]] PMStatus PMCopyPPDData(const std::string& url, std::string* data);
// Prints the file to the printer's queue with the options text; the job id goes to *jobId.
[[nodiscard]] PMStatus PMPrinterPrintFile(const PMPrinter* printer, const std::string& filePath,
                                          const std::string& jobTitle,
                                          const std::string& optionsText, int* jobId);

// Lets go of a Printing Manager object (the holder's reference); kPMInvalidParameter when it
// holds none.
template <typename T> [[nodiscard]] PMStatus PMRelease(std::shared_ptr<T>& object) {
    if (!object) {
        return kPMInvalidParameter;
    }
    object.reset();
    return kPMNoError;
}

// True for names CUPS can address as a queue: 1 to 127 printable ASCII bytes without blanks,
// "/", "\\", "#", "?", quotes or "@".
[[nodiscard]] bool isUsableQueueName(std::string_view queueName);

} // namespace platform
