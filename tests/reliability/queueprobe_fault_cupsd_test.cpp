// queueprobe stopped by SIGTERM at the points where it waits on others: while the printer sits
// on the JMF query, and while the command job runs (caught inside capsquery's SNMP walk of an
// agent that stopped answering). Every run ends with status 1, no PPD on standard output, no
// temporary queue or file left, and no command job that completed.
#include "qz/resourcepaths.h"
#include "tests/reliability/faultsupport.h"
#include "tests/rig/childprocess.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/snmpagent.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif
#ifndef QZ_QUEUEPROBE_PATH
#error "QZ_QUEUEPROBE_PATH must name the built queueprobe"
#endif

namespace {

using namespace std::chrono_literals;
namespace rig = qz::rig;

// The tool's own wait limit (30 s), the device query's 10 s and the scheduler's work.
constexpr auto kRunLimit = 60s;

class QueueProbeFault : public ::testing::Test {
protected:
    // A printer (JMF as asked, SNMP as asked) and a scheduler on its address running capsquery.
    void startWith(rig::TestPrinterOptions options) {
        printer_ = std::make_unique<rig::TestPrinter>(options);
        cupsd_ = rig::startCapsqueryCupsd(printer_->address(), QZ_CAPSQUERY_PATH);
        rig::writeTestPpd(qz::ReferencePpdPath, work_.file("ref.ppd"), rig::capsqueryCommandPpd());
        rig::makeFolder(work_.file("tmp"), 0700);
    }
    void TearDown() override {
        process_.reset();
        if (cupsd_) {
            rig::deleteAllQueues(*cupsd_);
        }
        cupsd_.reset();
        printer_.reset();
    }

    void startQueueProbe() {
        process_ = std::make_unique<rig::ChildProcess>(
            std::vector<std::string>{QZ_QUEUEPROBE_PATH, printer_->deviceUri(),
                                     work_.file("ref.ppd")},
            std::vector<std::string>{"CUPS_SERVER=" + cupsd_->server(),
                                     "TMPDIR=" + work_.file("tmp"),
                                     "QZ_HELP_REGISTRY_FILE=" + work_.file("help-registry")},
            work_.file("stdout"), work_.file("stderr"));
    }

    // Sends SIGTERM and checks the common outcome: exit status 1 in time, nothing on standard
    // output, no queue, no temporary file, no command job completed.
    void stopAndCheck() {
        process_->signal(SIGTERM);
        const auto status = process_->wait(kRunLimit);
        ASSERT_TRUE(status.has_value()) << "queueprobe did not end after SIGTERM";
        ASSERT_TRUE(WIFEXITED(*status)) << "queueprobe ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(rig::fileText(work_.file("stdout")), "");
        EXPECT_TRUE(cupsd_->queueNames().empty()) << "the temporary queue was left";
        EXPECT_TRUE(qztest::folderNames(work_.file("tmp")).empty())
            << "a temporary file was left in TMPDIR";
        for (int id = 1; id <= 3; ++id) {
            if (cupsd_->jobState(id) == 0) {
                continue; // no such job
            }
            const ipp_jstate_t state = cupsd_->waitJob(id, 30s);
            EXPECT_NE(state, IPP_JSTATE_COMPLETED) << "job " << id << " completed";
            EXPECT_TRUE(rig::isFinalJobState(state)) << "job " << id << " still in " << state;
        }
    }

    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    std::unique_ptr<rig::ChildProcess> process_;
    rig::TempFolder work_{"qztest-queueprobe", 0755};
};

TEST_F(QueueProbeFault, SigtermWhileThePrinterSitsOnTheJmfQuery) {
    startWith({});
    printer_->jmf().setMode(rig::JmfMode::Stall);
    startQueueProbe();
    ASSERT_TRUE(printer_->jmf().waitForRequests(1, 30s)) << "queueprobe never asked over JMF";
    // The temporary queue is made only after the device query.
    EXPECT_TRUE(cupsd_->queueNames().empty());
    stopAndCheck();
    // Stopped before the command job: the scheduler never got one.
    EXPECT_EQ(cupsd_->jobState(1), 0) << "a command job was sent after SIGTERM";
}

TEST_F(QueueProbeFault, SigtermWhileTheCommandJobIsInsideItsSnmpWalk) {
    rig::TestPrinterOptions options;
    options.withSnmp = false;
    startWith(options);
    qztest::SilentSnmpPort snmp(printer_->address());
    startQueueProbe();
    ASSERT_TRUE(snmp.waitForRequestContaining(qztest::berOid(rig::installedOptionsOid()), 45s))
        << "the command job never walked the installed options";
    ASSERT_EQ(cupsd_->jobState(1), IPP_JSTATE_PROCESSING);
    stopAndCheck();
    EXPECT_NE(cupsd_->jobState(1), 0) << "the scheduler forgot the command job";
}

} // namespace
