// The auto-configuration run against a private cupsd whose command jobs run the built capsquery,
// on the test printer (JMF, SNMP and AppSocket on its own 127.0.0.N): the job completes and the
// PPD gains the printer's capabilities, a paused queue runs into the time limit and its job is
// cancelled, a cancel stops the watch, and a printer whose JMF endpoint answers 404 fails the
// job and shows the error.
#include "maintenance/autoconfigurerun.h"
#include "platform/foundation/dispatch.h"
#include "qz/resourcepaths.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif

namespace {

using namespace std::chrono_literals;
using qz::AutoConfigureError;
using ::testing::HasSubstr;
using ::testing::Not;
namespace rig = qz::rig;

class AutoConfigureCupsd : public ::testing::Test {
protected:
    void SetUp() override {
        rig::TestPrinterOptions options;
        options.snmp.installedOptions = {"StaplerFinisher"};
        printer_ = std::make_unique<rig::TestPrinter>(options);
        cupsd_ = rig::startCapsqueryCupsd(printer_->address(), QZ_CAPSQUERY_PATH);
        rig::writeTestPpd(qz::ReferencePpdPath, work_.file("queue.ppd"),
                          rig::capsqueryCommandPpd());
        cupsd_->addQueue(kQueue, printer_->deviceUri(), work_.file("queue.ppd"));
        setenv("CUPS_SERVER", cupsd_->server().c_str(), 1);
        cupsSetServer(cupsd_->server().c_str());
        qz::clearJobMonitorStop();
    }
    void TearDown() override {
        EXPECT_TRUE(platform::pumpMainQueue(
            20s, [] { return platform::BackgroundQueue::waitUntilIdle(0ms); }));
        platform::drainMainQueue();
        qz::clearJobMonitorStop();
        unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        cupsd_.reset();
        printer_.reset();
    }

    // Starts a run and pumps the main queue until the watch has closed the update window and
    // shown whatever it shows; answers the job id.
    int runToEnd(const qz::JobMonitorTiming& timing,
                 const std::function<void()>& whileRunning = {}) {
        const int job = qz::startAutoConfiguration(kQueue, services_, view(), timing);
        if (job > 0 && whileRunning) {
            whileRunning();
        }
        EXPECT_TRUE(platform::pumpMainQueue(60s, [&] {
            return platform::BackgroundQueue::waitUntilIdle(0ms) && closes_ > 0;
        })) << cupsd_->errorLog();
        platform::drainMainQueue();
        return job;
    }
    qz::AutoConfigureView view() {
        return {[this] { ++closes_; }, [this](AutoConfigureError e) { errors_.push_back(e); }};
    }

    static constexpr const char* kQueue = "qpc7100";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    rig::TempFolder work_{"qzmaintenance-work", 0755};
    std::shared_ptr<qz::SystemAutoConfigureServices> services_ =
        std::make_shared<qz::SystemAutoConfigureServices>();
    int closes_ = 0;
    std::vector<AutoConfigureError> errors_;
};

TEST_F(AutoConfigureCupsd, TheJobCompletesAndTheWindowClosesWithoutAnError) {
    const int job = runToEnd({200ms, 30s});
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_COMPLETED) << cupsd_->errorLog();
    EXPECT_EQ(closes_, 1);
    EXPECT_TRUE(errors_.empty());
    ASSERT_EQ(printer_->jmf().requests().size(), 1u) << "one device query";
    EXPECT_EQ(printer_->jmf().requests()[0].status, 200);
    // capsquery wrote what the printer reported into the queue's PPD.
    EXPECT_THAT(cupsd_->queuePpd(kQueue), HasSubstr("*QZMedia"));
    EXPECT_THAT(cupsd_->queuePpd(kQueue), HasSubstr("*DefaultQZAccFinStpl: on"));
}

TEST_F(AutoConfigureCupsd, APausedQueueRunsIntoTheTimeLimitAndItsJobIsCancelled) {
    ASSERT_EQ(cupsd_->runClient({"cupsdisable", kQueue}).exitCode, 0);
    const int job = runToEnd({100ms, 1500ms});
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_CANCELED);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(errors_, std::vector<AutoConfigureError>{AutoConfigureError::timeLimit});
}

TEST_F(AutoConfigureCupsd, CancelStopsTheWatchAndCancelsTheJob) {
    ASSERT_EQ(cupsd_->runClient({"cupsdisable", kQueue}).exitCode, 0);
    const int job = runToEnd({100ms, 30s}, [] { qz::requestJobMonitorStop(); });
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_CANCELED);
    EXPECT_EQ(errors_, std::vector<AutoConfigureError>{AutoConfigureError::stopped});
}

TEST_F(AutoConfigureCupsd, APrinterAnswering404FailsTheJobAndShowsTheError) {
    printer_->jmf().setMode(rig::JmfMode::NotFound);
    const int job = runToEnd({200ms, 30s});
    ASSERT_GT(job, 0) << cupsd_->lastError();
    ASSERT_EQ(printer_->jmf().requests().size(), 1u);
    EXPECT_EQ(printer_->jmf().requests()[0].status, 404);
    EXPECT_TRUE(rig::isFinalJobState(cupsd_->jobState(job)));
    EXPECT_NE(cupsd_->jobState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(errors_, std::vector<AutoConfigureError>{AutoConfigureError::job});
    EXPECT_THAT(cupsd_->queuePpd(kQueue), Not(HasSubstr("*QZMedia")));
}

TEST_F(AutoConfigureCupsd, AQueueTheSchedulerDoesNotKnowSendsNothing) {
    const int job = qz::startAutoConfiguration("noSuchQueue", services_, view());
    EXPECT_EQ(job, 0);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(errors_, std::vector<AutoConfigureError>{AutoConfigureError::noDeviceHost});
    EXPECT_TRUE(printer_->jmf().requests().empty());
}

} // namespace
