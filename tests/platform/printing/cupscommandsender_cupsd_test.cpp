// The libcups back end of the send-command call against a private scheduler: the command bytes
// reach the queue's device as one job, and a refused send answers failure.
#include "platform/printing/printingmanager.h"
#include "tests/rig/appsocketsink.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/privatecupsd.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class CupsCommandSenderTest : public ::testing::Test {
protected:
    qz::rig::LoopbackAddress address;
    qz::rig::AppSocketSink sink{address.text()};
    qz::rig::PrivateCupsd cupsd{qz::rig::PrivateCupsdOptions{.address = address.text()}};
};

TEST_F(CupsCommandSenderTest, CommandBytesReachTheDeviceAsOneJob) {
    cupsd.start();
    cupsd.addQueue("rawq", sink.deviceUri());
    qz::rig::ScopedCupsServer server(cupsd.server());
    // libcups caches its default server on first use; a sender must still reach the one that
    // CUPS_SERVER names at the time of the send.
    (void)cupsServer();

    platform::CupsCommandSender sender;
    const std::string command = "#CUPS-COMMAND\nAutoConfigure\n";
    ASSERT_EQ(sender.sendCommand("rawq", command, "command"), platform::kPMNoError)
        << sender.lastError();
    ASSERT_TRUE(sink.waitForJobs(1, 20s)) << cupsd.errorLog();
    EXPECT_EQ(sink.jobBytes(0), command);
}

TEST_F(CupsCommandSenderTest, UnknownQueueAnswersFailureWithAReason) {
    cupsd.start();
    qz::rig::ScopedCupsServer server(cupsd.server());
    platform::CupsCommandSender sender;
    EXPECT_EQ(sender.sendCommand("noqueue", "#CUPS-COMMAND\nAutoConfigure\n", "command"),
              platform::kPMInvalidPrinter);
    EXPECT_FALSE(sender.lastError().empty());
}

} // namespace
