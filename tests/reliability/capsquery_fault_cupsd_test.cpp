// capsquery stopped by the scheduler (the job cancelled, so cupsd sends SIGTERM) while its
// auto-configuration waits inside the SNMP walk of an agent that stopped answering: the job ends
// cancelled, capsquery ends by its own handling rather than by the signal, the queue's PPD is
// exactly as before (no status line applied, no keyword chain half written), and the queue
// goes on to run the next command job.
#include "model/ppd/dynamicppdreader.h"
#include "platform/devtalk/jmf.h"
#include "platform/foundation/plist.h"
#include "qz/buildconstants.h"
#include "qz/resourcepaths.h"
#include "tests/reliability/faultsupport.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/snmpagent.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"
#include "tests/rig/testprintercap.h"

#include <gtest/gtest.h>
#include <iostream>
#include <memory>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif

namespace {

using namespace std::chrono_literals;
namespace rig = qz::rig;
using rig::keywordLines;
using rig::testPrinterCapText;

class CapsqueryFault : public ::testing::Test {
protected:
    void SetUp() override {
        rig::TestPrinterOptions options;
        options.withSnmp = false;
        printer_ = std::make_unique<rig::TestPrinter>(options);
        snmp_ = std::make_unique<qztest::SilentSnmpPort>(printer_->address());
        cupsd_ = rig::startCapsqueryCupsd(printer_->address(), QZ_CAPSQUERY_PATH);
        rig::writeTestPpd(qz::ReferencePpdPath, work_.file("queue.ppd"),
                          rig::capsqueryCommandPpd());
        cupsd_->addQueue(kQueue, printer_->deviceUri(), work_.file("queue.ppd"));
    }
    void TearDown() override {
        cupsd_.reset();
        snmp_.reset();
        printer_.reset();
    }

    int sendCommand(const std::string& text, const std::string& title) {
        return rig::submitCommandText(
            *cupsd_, kQueue, work_.file("command-" + std::to_string(++files_)), text, title);
    }
    // How the scheduler logged capsquery's end for the job; waits until the line is there.
    std::string capsqueryEnding(int job) {
        const rig::Deadline deadline(30s);
        std::string ending;
        while ((ending = qztest::filterEnding(cupsd_->errorLog(), job, "capsquery")).empty() &&
               !deadline.passed()) {
            rig::pause(100ms);
        }
        return ending;
    }

    static constexpr const char* kQueue = "qpc7100";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<qztest::SilentSnmpPort> snmp_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    rig::TempFolder work_{"qztest-capsquery", 0755};
    int files_ = 0;
};

TEST_F(CapsqueryFault, CancelInsideTheSnmpWalkLeavesThePpdAsItWasAndTheQueueWorking) {
    const std::string before = cupsd_->queuePpd(kQueue);
    ASSERT_FALSE(before.empty());
    const int job =
        sendCommand("#CUPS-COMMAND\nAutoConfigure\n" + testPrinterCapText(), "Auto Configure");
    ASSERT_GT(job, 0) << cupsd_->lastError();
    ASSERT_TRUE(snmp_->waitForRequestContaining(qztest::berOid(rig::installedOptionsOid()), 45s))
        << "capsquery never walked the installed options";
    ASSERT_EQ(cupsd_->jobState(job), IPP_JSTATE_PROCESSING);

    const rig::ProcessResult cancel = cupsd_->runClient({"cancel", std::to_string(job)});
    ASSERT_TRUE(cancel.ok()) << cancel.err;
    EXPECT_EQ(cupsd_->waitJob(job, 40s), IPP_JSTATE_CANCELED);
    const std::string ending = capsqueryEnding(job);
    std::cout << "capsquery after the cancel: " << ending << "\n";
    EXPECT_FALSE(ending.empty()) << "no end of capsquery in the scheduler's log";
    EXPECT_EQ(ending.rfind("crashed on signal", 0), std::string::npos)
        << "capsquery was ended by the signal itself: " << ending;

    const std::string after = cupsd_->queuePpd(kQueue);
    EXPECT_EQ(keywordLines(after), keywordLines(before)) << "a status line was applied";
    EXPECT_TRUE(qztest::brokenPrivateKeywords(after, work_.file("check.ppd")).empty());

    // The queue was not stopped: the next command job runs and lands in the PPD.
    const platform::PropertyList presets(platform::PropertyList::Array{
        platform::PropertyList::Dictionary{{"name", "After the fault"}}});
    const std::string key = "QZColorPresets";
    const int next = sendCommand(std::string(qz::VendorCommandPrefix) + ".StoreUserPresets " + key +
                                     "\n" + *platform::propertyListToXML(presets),
                                 "Update PPD");
    ASSERT_GT(next, 0) << cupsd_->lastError();
    EXPECT_EQ(cupsd_->waitJob(next, 40s), IPP_JSTATE_COMPLETED);
    const std::string stored = cupsd_->queuePpd(kQueue);
    rig::writeFile(work_.file("stored.ppd"), stored);
    ppd_file_t* file = ppdOpenFile(work_.file("stored.ppd").c_str());
    ASSERT_NE(file, nullptr);
    {
        qz::DynamicPPDReader reader(qz::PPD::ppdWithPPDStruct(file));
        const auto read = reader.arrayForPPDKey(key);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == presets);
    }
    ppdClose(file);
}

} // namespace
