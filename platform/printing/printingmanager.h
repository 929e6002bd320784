// The Printing Manager's send-command call as the driver uses it: a command file's bytes go to
// a named queue as one CUPS job with document format "application/vnd.cups-command". Back ends:
// libcups (the local scheduler, or the server named by CUPS_SERVER) and an in-memory recorder.
#pragma once

#include "platform/foundation/object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Document format of command jobs.
inline constexpr const char* kCommandDocumentFormat = "application/vnd.cups-command";

// Something that can hand a command file to a print queue.
class CommandSender {
public:
    virtual ~CommandSender();
    // Sends the bytes as one command job; true only when the job was accepted with all bytes.
    [[nodiscard]] virtual bool sendCommand(const std::string& queueName,
                                           std::string_view commandBytes,
                                           const std::string& jobTitle) = 0;
};

// Sends command jobs through libcups to the scheduler named by CUPS_SERVER (read at each send:
// "host", "host:port" or a socket path), else to libcups' default server.
class CupsCommandSender : public CommandSender {
public:
    // Creates the job, sends the bytes as its only document and closes it; false (with the
    // reason in lastError()) when the queue name is unusable, the scheduler cannot be reached
    // or refuses any step. A job that was created but not completed is cancelled.
    [[nodiscard]] bool sendCommand(const std::string& queueName, std::string_view commandBytes,
                                   const std::string& jobTitle) override;
    // The reason of the last failed send ("" after a success).
    const std::string& lastError() const { return lastError_; }

private:
    std::string lastError_;
};

// Records what would have been sent; for tests. It can be told to answer failure.
class MemoryCommandSender : public CommandSender {
public:
    struct SentCommand {
        std::string queueName;
        std::string commandBytes;
        std::string jobTitle;
    };

    // Records the command (unless failing) and answers !failing.
    [[nodiscard]] bool sendCommand(const std::string& queueName, std::string_view commandBytes,
                                   const std::string& jobTitle) override;
    // Every command recorded so far, in order.
    const std::vector<SentCommand>& sent() const { return sent_; }
    // Makes later sends fail without recording anything.
    void setFailing(bool failing) { failing_ = failing; }

private:
    std::vector<SentCommand> sent_;
    bool failing_ = false;
};

// A Printing Manager printer: a queue name and the sender that reaches it.
class PMPrinter : public Object {
public:
    PMPrinter(std::string queueName, std::shared_ptr<CommandSender> sender);
    std::string className() const override { return "PMPrinter"; }
    const std::string& queueName() const { return queueName_; }
    const std::shared_ptr<CommandSender>& sender() const { return sender_; }

private:
    std::string queueName_;
    std::shared_ptr<CommandSender> sender_;
};

// Sends a command file to the printer's queue with that job title; false when the printer has
// no sender or no queue name, or the send fails.
[[nodiscard]] bool PMPrinterSendCommand(const PMPrinter& printer, std::string_view commandBytes,
                                        const std::string& jobTitle);

// True for names CUPS can address as a queue: 1 to 127 printable ASCII bytes without blanks,
// "/", "\\", "#", "?", quotes or "@".
[[nodiscard]] bool isUsableQueueName(std::string_view queueName);

} // namespace platform
