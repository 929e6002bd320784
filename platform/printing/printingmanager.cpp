// The Printing Manager's printer calls over any back end, and the in-memory back end.
#include "platform/printing/printingmanager.h"

#include "platform/foundation/loghook.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

// Puts one set of printer calls over an exchangeable CommandSender and supplies a sender that
// works in memory. The PMPrinter functions check their arguments and pass the queue name on to the
// printer's sender. MemoryCommandSender answers from queues_, records what it is given in sent_
// and printed_, and refuses calls while failing_ is set. A PPD goes from the sender's ppdText into
// a temporary file that the PMPrinter owns, and PMCopyPPDData reads it back through its file URL.
constexpr std::string_view kFileScheme = "file://";

// Writes the text to a new private temporary file; its path, or "" (logged) on failure.
std::string writeTemporaryFile(const std::string& text) {
    // mkstemps replaces the X's in place, so path holds the real file name afterwards. Its
    // argument 4 is the length of ".ppd", which has to stay behind the X's unchanged.
    std::string path = (std::filesystem::temp_directory_path() / "qzprinter-XXXXXX.ppd").string();
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0) {
        logMessage(LogLevel::Full, "PMPrinterCopyDescriptionURL: no temporary file: %s",
                   std::strerror(errno));
        return "";
    }
    std::size_t done = 0;
    // write may take only part of the data. With 10,000 bytes and a first result of 4,096, the
    // next round starts at offset 4,096 with 5,904 left. Empty text skips the loop and gives an
    // empty file.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal interrupted the call before anything was written, so the same range is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            logMessage(LogLevel::Full, "PMPrinterCopyDescriptionURL: cannot write %s: %s",
                       path.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(path.c_str());
            return "";
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so the file counts as complete only
    // after this check.
    if (::close(fd) != 0) {
        ::unlink(path.c_str());
        return "";
    }
    return path;
}

} // namespace

CommandSender::~CommandSender() = default;

// The result points into queues_ and is no copy, so it must not be kept beyond the entry's life.
const MemoryCommandSender::Queue* MemoryCommandSender::queue(const std::string& queueName) const {
    const auto found = queues_.find(queueName);
    return found == queues_.end() ? nullptr : &found->second;
}

PMStatus MemoryCommandSender::sendCommand(const std::string& queueName,
                                          std::string_view commandBytes,
                                          const std::string& jobTitle) {
    if (!isUsableQueueName(queueName)) {
        return kPMInvalidParameter;
    }
    if (failing_) {
        return kPMServerCommunicationFailed;
    }
    // The view is copied into a string of its own, because the caller's bytes need not outlive the
    // call. The queue is not looked up here, so a usable name missing from queues_ is recorded
    // too.
    sent_.push_back({queueName, std::string(commandBytes), jobTitle});
    return kPMNoError;
}

// Shared checks of the three read calls. The out pointer is only compared with null, hence its
// void type, which lets each caller pass its own. A null out wins over the failing state, and that
// over an unknown queue; *found is sure to be non-null only with kPMNoError.
PMStatus MemoryCommandSender::readableQueue(const std::string& queueName, const void* out,
                                            const Queue** found) const {
    *found = queue(queueName);
    if (out == nullptr) {
        return kPMInvalidParameter;
    }
    if (failing_) {
        return kPMServerCommunicationFailed;
    }
    if (*found == nullptr) {
        return kPMInvalidPrinter;
    }
    return kPMNoError;
}

PMStatus MemoryCommandSender::printerState(const std::string& queueName,
                                           PropertyListDictionary* state) {
    const Queue* found = nullptr;
    if (const PMStatus status = readableQueue(queueName, state, &found); status != kPMNoError) {
        return status;
    }
    *state = found->state;
    return kPMNoError;
}

PMStatus MemoryCommandSender::deviceURI(const std::string& queueName, std::string* uri) {
    const Queue* found = nullptr;
    if (const PMStatus status = readableQueue(queueName, uri, &found); status != kPMNoError) {
        return status;
    }
    *uri = found->deviceURI;
    return kPMNoError;
}

PMStatus MemoryCommandSender::ppdText(const std::string& queueName, std::string* text) {
    const Queue* found = nullptr;
    if (const PMStatus status = readableQueue(queueName, text, &found); status != kPMNoError) {
        return status;
    }
    // A known queue without a PPD gets a different status from an unknown queue, so callers can
    // tell the two apart.
    if (found->ppdText.empty()) {
        return kPMKeyNotFound;
    }
    *text = found->ppdText;
    return kPMNoError;
}

PMStatus MemoryCommandSender::printFile(const std::string& queueName, const std::string& filePath,
                                        const std::string& jobTitle, const std::string& optionsText,
                                        int* jobId) {
    if (jobId == nullptr) {
        return kPMInvalidParameter;
    }
    *jobId = 0;
    if (failing_) {
        return kPMServerCommunicationFailed;
    }
    if (queue(queueName) == nullptr) {
        return kPMInvalidPrinter;
    }
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        return kPMIOError;
    }
    std::ostringstream bytes;
    // An empty file inserts no characters, which sets failbit on the string stream; str() still
    // gives "", and the job is recorded with no bytes.
    bytes << in.rdbuf();
    // The id is the number of recorded jobs after this one is added: 1 for the first, 2 for the
    // second, and so never the 0 that means failure.
    printed_.push_back({queueName, bytes.str(), jobTitle, optionsText});
    *jobId = static_cast<int>(printed_.size());
    return kPMNoError;
}

PMPrinter::PMPrinter(std::string queueName, std::shared_ptr<CommandSender> sender,
                     std::shared_ptr<ppd_file_t> dialogPPD)
    : queueName_(std::move(queueName)), sender_(std::move(sender)),
      dialogPPD_(std::move(dialogPPD)) {}

// The printer owns its description file, so a URL from PMPrinterCopyDescriptionURL stops working
// when the printer goes.
PMPrinter::~PMPrinter() {
    if (!descriptionFile_.empty()) {
        ::unlink(descriptionFile_.c_str());
    }
}

void PMPrinter::setDescriptionFile(std::string path) {
    // The comparison matters: setting the same path again must not delete the file that stays in
    // use.
    if (!descriptionFile_.empty() && descriptionFile_ != path) {
        ::unlink(descriptionFile_.c_str());
    }
    descriptionFile_ = std::move(path);
}

PMStatus PMPrinterSendCommand(const PMPrinter& printer, std::string_view commandBytes,
                              const std::string& jobTitle) {
    if (!printer.sender() || printer.queueName().empty()) {
        return kPMInvalidParameter;
    }
    return printer.sender()->sendCommand(printer.queueName(), commandBytes, jobTitle);
}

std::string PMPrinterGetID(const PMPrinter* printer) {
    return printer != nullptr ? printer->queueName() : std::string();
}

PMStatus PMPrinterCopyState(const PMPrinter* printer, PropertyListDictionary* state) {
    // The arguments are checked here so that a sender is never called through a null pointer.
    if (printer == nullptr || !printer->sender() || state == nullptr) {
        return kPMInvalidParameter;
    }
    return printer->sender()->printerState(printer->queueName(), state);
}

PMStatus PMPrinterCopyDeviceURI(const PMPrinter* printer, std::string* uri) {
    if (printer == nullptr || !printer->sender() || uri == nullptr) {
        return kPMInvalidParameter;
    }
    return printer->sender()->deviceURI(printer->queueName(), uri);
}

PMStatus PMPrinterCopyDescriptionURL(PMPrinter* printer, const std::string& descriptionType,
                                     std::string* url) {
    if (printer == nullptr || !printer->sender() || url == nullptr ||
        descriptionType != kPMPPDDescriptionType) {
        return kPMInvalidParameter;
    }
    // The PPD is fetched once and its file reused, so later calls return the same URL without
    // asking the sender and do not see a PPD changed since. A failure stores nothing, and the next
    // call tries again.
    if (printer->descriptionFile().empty()) {
        std::string text;
        if (const PMStatus status = printer->sender()->ppdText(printer->queueName(), &text);
            status != kPMNoError) {
            return status;
        }
        std::string path = writeTemporaryFile(text);
        if (path.empty()) {
            return kPMIOError;
        }
        printer->setDescriptionFile(std::move(path));
    }
    *url = std::string(kFileScheme) + printer->descriptionFile();
    return kPMNoError;
}

PMStatus PMCopyPPDData(const std::string& url, std::string* data) {
    if (data == nullptr || url.rfind(kFileScheme, 0) != 0) {
        return kPMInvalidParameter;
    }
    std::ifstream in(url.substr(kFileScheme.size()), std::ios::binary);
    if (!in) {
        return kPMIOError;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return kPMIOError;
    }
    *data = bytes.str();
    return kPMNoError;
}

PMStatus PMPrinterPrintFile(const PMPrinter* printer, const std::string& filePath,
                            const std::string& jobTitle, const std::string& optionsText,
                            int* jobId) {
    if (printer == nullptr || !printer->sender() || jobId == nullptr) {
        return kPMInvalidParameter;
    }
    return printer->sender()->printFile(printer->queueName(), filePath, jobTitle, optionsText,
                                        jobId);
}

// Accepts 1 to 127 bytes, as the name goes unescaped into resource paths such as
// "/printers/office.ppd".
bool isUsableQueueName(std::string_view queueName) {
    if (queueName.empty() || queueName.size() > 127) {
        return false;
    }
    return std::all_of(queueName.begin(), queueName.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // The range leaves 0x21 to 0x7e, so spaces, control characters and non-ASCII bytes are
        // refused: "office-2" passes, "my office" fails at the space. A '/', '?' or '#' would
        // change the meaning of a path built from the name.
        return byte > 0x20 && byte < 0x7f && c != '/' && c != '\\' && c != '#' && c != '?' &&
               c != '"' && c != '\'' && c != '@';
    });
}

} // namespace platform
