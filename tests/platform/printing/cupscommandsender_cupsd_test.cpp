// The libcups back end of the send-command call against a private scheduler: the command bytes
// reach the queue's device as one job, and a refused send answers failure.
#include "platform/printing/printingmanager.h"
#include "tests/rig/appsocketsink.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/privatecupsd.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Points libcups' CUPS_SERVER at the private scheduler for the life of the guard.
class ServerVariable {
public:
    explicit ServerVariable(const std::string& server) {
        if (const char* old = std::getenv("CUPS_SERVER")) {
            old_ = old;
        }
        setenv("CUPS_SERVER", server.c_str(), 1);
    }
    ~ServerVariable() {
        if (old_.empty()) {
            unsetenv("CUPS_SERVER");
        } else {
            setenv("CUPS_SERVER", old_.c_str(), 1);
        }
    }

private:
    std::string old_;
};

class CupsCommandSenderTest : public ::testing::Test {
protected:
    qz::rig::LoopbackAddress address;
    qz::rig::AppSocketSink sink{address.text()};
    qz::rig::PrivateCupsd cupsd{qz::rig::PrivateCupsdOptions{.address = address.text()}};
};

TEST_F(CupsCommandSenderTest, CommandBytesReachTheDeviceAsOneJob) {
    cupsd.start();
    cupsd.addQueue("rawq", sink.deviceUri());
    ServerVariable server(cupsd.server());
    // libcups caches its default server on first use; a sender must still reach the one that
    // CUPS_SERVER names at the time of the send.
    (void)cupsServer();

    platform::CupsCommandSender sender;
    const std::string command = "#CUPS-COMMAND\nAutoConfigure\n";
    ASSERT_TRUE(sender.sendCommand("rawq", command, "command")) << sender.lastError();
    ASSERT_TRUE(sink.waitForJobs(1, 20s)) << cupsd.errorLog();
    EXPECT_EQ(sink.jobBytes(0), command);
}

TEST_F(CupsCommandSenderTest, UnknownQueueAnswersFailureWithAReason) {
    cupsd.start();
    ServerVariable server(cupsd.server());
    platform::CupsCommandSender sender;
    EXPECT_FALSE(sender.sendCommand("noqueue", "#CUPS-COMMAND\nAutoConfigure\n", "command"));
    EXPECT_FALSE(sender.lastError().empty());
}

} // namespace
