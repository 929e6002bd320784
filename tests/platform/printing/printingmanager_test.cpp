// Tests of the send-command call: the in-memory back end, the conditions of
// PMPrinterSendCommand, queue-name checks and the libcups back end's failure answers.
#include "platform/printing/printingmanager.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>

namespace {

using platform::kPMInvalidParameter;
using platform::kPMNoError;
using platform::MemoryCommandSender;
using platform::PMPrinter;

TEST(PrintingManager, MemoryBackEndRecordsEverySendInOrder) {
    auto sender = std::make_shared<MemoryCommandSender>();
    PMPrinter printer("office", sender);
    // The length is given because the text contains a zero byte, where a plain literal would end:
    // 7 characters up to the newline, 1 zero byte and 6 after it make 14.
    const std::string binary("line 1\n\0line 2", 14);
    EXPECT_EQ(platform::PMPrinterSendCommand(printer, "first", "Update PPD"), kPMNoError);
    EXPECT_EQ(platform::PMPrinterSendCommand(printer, binary, "Updating PPD."), kPMNoError);
    ASSERT_EQ(sender->sent().size(), 2u);
    EXPECT_EQ(sender->sent()[0].queueName, "office");
    EXPECT_EQ(sender->sent()[0].commandBytes, "first");
    EXPECT_EQ(sender->sent()[0].jobTitle, "Update PPD");
    EXPECT_EQ(sender->sent()[1].commandBytes, binary);
    EXPECT_EQ(sender->sent()[1].jobTitle, "Updating PPD.");

    sender->setFailing(true);
    EXPECT_EQ(platform::PMPrinterSendCommand(printer, "third", "t"),
              platform::kPMServerCommunicationFailed);
    // A failed send must not be recorded, so the count stays at the two earlier ones.
    EXPECT_EQ(sender->sent().size(), 2u);
}

TEST(PrintingManager, SendNeedsASenderAndAQueue) {
    auto sender = std::make_shared<MemoryCommandSender>();
    EXPECT_EQ(platform::PMPrinterSendCommand(PMPrinter("office", nullptr), "x", "t"),
              kPMInvalidParameter);
    EXPECT_EQ(platform::PMPrinterSendCommand(PMPrinter("", sender), "x", "t"), kPMInvalidParameter);
    // Both calls are refused before anything reaches the sender.
    EXPECT_TRUE(sender->sent().empty());
    EXPECT_EQ(PMPrinter("office", sender).className(), "PMPrinter");
}

TEST(PrintingManager, QueueNamesThatCupsCanAddress) {
    // The name of 127 characters is the longest accepted here; the one of 128 below is refused.
    for (const std::string& name : {std::string("office"), std::string("Colour_Printer-2"),
                                    std::string("a"), std::string(127, 'q')}) {
        EXPECT_TRUE(platform::isUsableQueueName(name)) << name;
    }
    // Besides the empty and the overlong name, these hold blanks, control characters, quotes, URI
    // separators or bytes outside ASCII.
    for (const std::string& name :
         {std::string(), std::string(128, 'q'), std::string("a b"), std::string("a/b"),
          std::string("../x"), std::string("a#b"), std::string("a?b"), std::string("a\\b"),
          std::string("a\"b"), std::string("a'b"), std::string("a@host"), std::string("a\tb"),
          std::string("caf\xc3\xa9"), std::string("a\nb")}) {
        EXPECT_FALSE(platform::isUsableQueueName(name)) << name;
    }
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the caller's text must outlive this object; the
    // tests pass literals. The old value is copied, because setenv may invalidate what getenv
    // returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // A variable that was unset is removed again, while one that was set but empty gets its
        // empty value back.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrintingManager, CupsBackEndAnswersFailureWhenNothingListens) {
    // Port 1 on the loopback address: the connection is refused at once.
    ScopedEnv server("CUPS_SERVER", "127.0.0.1:1");
    // Created after the variable is set, so that it cannot pick up another server.
    platform::CupsCommandSender sender;
    EXPECT_EQ(sender.sendCommand("office", "AutoConfigure\n", "Auto Configure"),
              platform::kPMServerCommunicationFailed);
    EXPECT_FALSE(sender.lastError().empty());
}

TEST(PrintingManager, CupsBackEndRefusesUnusableQueueNamesBeforeConnecting) {
    ScopedEnv server("CUPS_SERVER", "127.0.0.1:1");
    platform::CupsCommandSender sender;
    // Nothing listens at this address, so an attempt to connect would give a communication
    // failure. Getting kPMInvalidParameter shows that the name is checked first.
    EXPECT_EQ(sender.sendCommand("../admin", "x", "t"), kPMInvalidParameter);
    EXPECT_EQ(sender.lastError(), "unusable queue name");
}

} // namespace
