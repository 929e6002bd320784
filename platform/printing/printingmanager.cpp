// The send-command call and the in-memory back end.
#include "platform/printing/printingmanager.h"

#include <algorithm>

namespace platform {

CommandSender::~CommandSender() = default;

bool MemoryCommandSender::sendCommand(const std::string& queueName, std::string_view commandBytes,
                                      const std::string& jobTitle) {
    if (failing_) {
        return false;
    }
    sent_.push_back({queueName, std::string(commandBytes), jobTitle});
    return true;
}

PMPrinter::PMPrinter(std::string queueName, std::shared_ptr<CommandSender> sender)
    : queueName_(std::move(queueName)), sender_(std::move(sender)) {}

bool PMPrinterSendCommand(const PMPrinter& printer, std::string_view commandBytes,
                          const std::string& jobTitle) {
    if (!printer.sender() || printer.queueName().empty()) {
        return false;
    }
    return printer.sender()->sendCommand(printer.queueName(), commandBytes, jobTitle);
}

bool isUsableQueueName(std::string_view queueName) {
    if (queueName.empty() || queueName.size() > 127) {
        return false;
    }
    return std::all_of(queueName.begin(), queueName.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && c != '/' && c != '\\' && c != '#' && c != '?' &&
               c != '"' && c != '\'' && c != '@';
    });
}

} // namespace platform
