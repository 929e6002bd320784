// queueprobe as a program under a private cupsd that runs the built capsquery: against the
// test printer it prints the configured PPD and leaves no queue behind; a silent printer, one
// that drips its answer, a SIGTERM or SIGINT during the device query or the wait, and a refused
// PPD end with status 1, nothing printed, no queue left.
#include "devquery/mediacatalog.h"
#include "devquery/queueprobe.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "qz/resourcepaths.h"
#include "tests/rig/childprocess.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/filetext.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif
#ifndef QZ_QUEUEPROBE_PATH
#error "QZ_QUEUEPROBE_PATH must name the built queueprobe"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace rig = qz::rig;
using rig::fileText;

// Longest a run may take: the tool's own wait limit (30 s) plus the device query's time-out
// and the scheduler's work.
constexpr auto kRunLimit = 75s;

// The media ids of the simulated printer's catalog, in its order.
std::vector<std::string> testPrinterMediaIds() {
    const std::string xml = fileText(rig::defaultJmfResponsePath());
    const std::regex id(R"re(Name="media-id" Type="S"><qzc:Value>([^<]+)<)re");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), id); it != std::sregex_iterator();
         ++it) {
        ids.push_back((*it)[1]);
    }
    return ids;
}

// A PPD text opened with libcups for the time of a scope.
class OpenPpd {
public:
    OpenPpd(const std::string& text, const std::string& path) {
        std::ofstream(path, std::ios::binary) << text;
        file_ = ppdOpenFile(path.c_str());
    }
    ~OpenPpd() {
        if (file_ != nullptr) {
            ppdClose(file_);
        }
    }
    OpenPpd(const OpenPpd&) = delete;
    OpenPpd& operator=(const OpenPpd&) = delete;
    ppd_file_t* file() const { return file_; }
    std::string choice(const char* option) const {
        ppd_option_t* found = ppdFindOption(file_, option);
        return found != nullptr ? found->defchoice : "";
    }

private:
    ppd_file_t* file_ = nullptr;
};

// A private cupsd that runs capsquery for command jobs, on the loopback address of the
// printer (or of nothing, for a silent printer), and the queue PPD queueprobe is given.
class QueueProbeCupsd : public ::testing::Test {
protected:
    void startScheduler(const std::string& address) {
        cupsd_ = rig::startCapsqueryCupsd(address, QZ_CAPSQUERY_PATH);
        helpBundle_ = work_.file("Help.bundle");
        fs::create_directories(helpBundle_ + "/Contents/Resources/Help");
        std::ofstream(helpBundle_ + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleHelpBookName</key><string>Queue Help</string>"
               "<key>CFBundleHelpBookFolder</key><string>Help</string></dict></plist>\n";
        rig::writeTestPpd(
            qz::ReferencePpdPath, ppdPath(),
            rig::capsqueryCommandPpd({{"APHelpBook", rig::ppdQuoted("file://" + helpBundle_)}}));
    }
    void TearDown() override {
        process_.reset();
        if (cupsd_) {
            rig::deleteAllQueues(*cupsd_);
        }
        cupsd_.reset();
        printer_.reset();
    }

    std::string ppdPath() const { return work_.file("ref.ppd"); }
    std::vector<std::string> environment() const {
        return {"CUPS_SERVER=" + cupsd_->server(),
                "QZ_HELP_REGISTRY_FILE=" + work_.file("help-registry"),
                std::string(qz::kDeviceQueryLimitVariable) + "=" + deviceQueryLimit_};
    }
    rig::ProcessResult runQueueProbe(const std::string& deviceUri, const std::string& ppd) {
        return rig::runProgram({QZ_QUEUEPROBE_PATH, deviceUri, ppd}, environment(), kRunLimit);
    }
    // Starts queueprobe in the background with its output in files of the work folder.
    void startQueueProbe(const std::string& deviceUri) {
        process_ = std::make_unique<rig::ChildProcess>(
            std::vector<std::string>{QZ_QUEUEPROBE_PATH, deviceUri, ppdPath()}, environment(),
            work_.file("stdout"), work_.file("stderr"));
    }
    // Waits until the scheduler holds a queue with an active job; false after the limit.
    bool waitForActiveJob(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!cupsd_->queueNames().empty()) {
                const ipp_jstate_t state = cupsd_->jobState(1);
                if (state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING) {
                    return true;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    std::string helpRegistry() const { return fileText(work_.file("help-registry")); }

    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    std::unique_ptr<rig::ChildProcess> process_;
    rig::TempFolder work_{"qzqueueprobe-work", 0755};
    std::string helpBundle_;
    // The device query's limit in seconds (empty: the tool's default).
    std::string deviceQueryLimit_;
};

rig::TestPrinterOptions printerOptions() {
    rig::TestPrinterOptions options;
    options.snmp.installedOptions = {"StaplerFinisher", "PunchUnitEU"};
    options.snmp.genericFunctionTypes = {{1, "1"}, {3, "2"}, {9, "1"}};
    return options;
}

TEST_F(QueueProbeCupsd, PrintsThePpdConfiguredFromTheTestPrinterAndRemovesItsQueue) {
    printer_ = std::make_unique<rig::TestPrinter>(printerOptions());
    startScheduler(printer_->address());

    const rig::ProcessResult run = runQueueProbe(printer_->deviceUri(), ppdPath());
    ASSERT_EQ(run.exitCode, 0) << run.err << cupsd_->errorLog();
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.out.rfind("*PPD-Adobe:", 0), 0u) << run.out.substr(0, 200);

    OpenPpd ppd(run.out, work_.file("printed.ppd"));
    ASSERT_NE(ppd.file(), nullptr);
    EXPECT_EQ(ppd.choice("QZAccFinStpl"), "on");
    EXPECT_EQ(ppd.choice("QZPunchUnit"), "2and4holestypeeu");
    const qz::DynamicPPDReader reader(qz::PPD::ppdWithPPDStruct(ppd.file()));
    std::vector<std::string> printed;
    for (const auto& entry : qz::readMediaCatalog(reader)) {
        printed.push_back(entry.mediaId());
    }
    // The catalog is the simulated printer's, as the auto-configuration keeps it (it sorts the
    // entries and leaves out those it cannot use).
    const std::vector<std::string> catalog = testPrinterMediaIds();
    ASSERT_FALSE(printed.empty());
    for (const std::string& id : printed) {
        EXPECT_NE(std::find(catalog.begin(), catalog.end(), id), catalog.end()) << id;
    }
    EXPECT_TRUE(reader.dictionaryForPPDKey("QZColorProfile"));

    // One JMF query reached the printer; the queue is gone; the help book was registered.
    EXPECT_EQ(printer_->jmf().requests().size(), 1u);
    EXPECT_TRUE(cupsd_->queueNames().empty());
    EXPECT_EQ(helpRegistry(),
              "Queue Help\t" + helpBundle_ + "\t" + helpBundle_ + "/Contents/Resources/Help\n");
}

TEST_F(QueueProbeCupsd, WithoutAJmfAnswerTheCommandJobRunsButItsFailureIsReported) {
    rig::TestPrinterOptions options = printerOptions();
    options.withJmf = false;
    printer_ = std::make_unique<rig::TestPrinter>(options);
    startScheduler(printer_->address());

    // The command job still goes out and capsquery writes what the SNMP walks gave; finding
    // no capabilities after the "AutoConfigure" line it fails the job, and the wait ends there.
    const rig::ProcessResult run = runQueueProbe(printer_->deviceUri(), ppdPath());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(cupsd_->errorLog().find("] PPD: DefaultQZAccFinStpl=on"), std::string::npos);
    EXPECT_TRUE(cupsd_->queueNames().empty());
}

TEST_F(QueueProbeCupsd, ASilentPrinterEndsWithStatus1WithinTheLimitAndNoQueueLeft) {
    rig::LoopbackAddress silent;
    startScheduler(silent.text());

    const auto start = std::chrono::steady_clock::now();
    const rig::ProcessResult run = runQueueProbe("socket://" + silent.text(), ppdPath());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_LT(took, 60s);
    EXPECT_TRUE(cupsd_->queueNames().empty());
}

TEST_F(QueueProbeCupsd, SigtermDuringTheWaitEndsWithStatus1NothingPrintedAndNoQueueLeft) {
    rig::LoopbackAddress silent;
    startScheduler(silent.text());
    startQueueProbe("socket://" + silent.text());
    ASSERT_TRUE(waitForActiveJob(20s)) << cupsd_->errorLog();
    std::this_thread::sleep_for(300ms);

    const auto start = std::chrono::steady_clock::now();
    process_->signal(SIGTERM);
    const std::optional<int> status = process_->wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(fileText(work_.file("stdout")), "");
    EXPECT_TRUE(cupsd_->queueNames().empty());
}

TEST_F(QueueProbeCupsd, ADrippingPrinterEndsTheQueryAtItsLimitWithStatus1AndNoQueueLeft) {
    printer_ = std::make_unique<rig::TestPrinter>(printerOptions());
    printer_->jmf().setMode(rig::JmfMode::SlowDrip);
    startScheduler(printer_->address());
    deviceQueryLimit_ = "2";

    const auto start = std::chrono::steady_clock::now();
    startQueueProbe(printer_->deviceUri());
    ASSERT_TRUE(printer_->jmf().waitForRequests(1, 20s));
    // The queue is made only once the printer was asked.
    EXPECT_TRUE(cupsd_->queueNames().empty());
    const std::optional<int> status = process_->wait(kRunLimit);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(fileText(work_.file("stdout")), "");
    // The query gave up at its 2 s; the command job without capabilities then failed at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(printer_->jmf().requests().size(), 1u);
    EXPECT_NE(cupsd_->errorLog().find("The printer gave no device capabilities"), std::string::npos)
        << cupsd_->errorLog();
    EXPECT_TRUE(cupsd_->queueNames().empty());
}

TEST_F(QueueProbeCupsd, SigtermOrSigintDuringADripEndsAtOnceWithStatus1AndNoQueue) {
    printer_ = std::make_unique<rig::TestPrinter>(printerOptions());
    printer_->jmf().setMode(rig::JmfMode::SlowDrip);
    startScheduler(printer_->address());
    // Only the signal can end the query in time.
    deviceQueryLimit_ = "600";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::size_t asked = printer_->jmf().requests().size();
        startQueueProbe(printer_->deviceUri());
        ASSERT_TRUE(printer_->jmf().waitForRequests(asked + 1, 20s));
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(cupsd_->queueNames().empty());

        const auto start = std::chrono::steady_clock::now();
        process_->signal(signal);
        const std::optional<int> status = process_->wait(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(fileText(work_.file("stdout")), "");
        EXPECT_TRUE(cupsd_->queueNames().empty());
        EXPECT_EQ(cupsd_->jobState(1), 0) << "a command job was sent after the signal";
    }
}

TEST_F(QueueProbeCupsd, APpdTheSchedulerRefusesEndsWithStatus1AndNoQueueLeft) {
    printer_ = std::make_unique<rig::TestPrinter>(printerOptions());
    startScheduler(printer_->address());
    const std::string garbage = work_.file("garbage.ppd");
    std::ofstream(garbage) << "this is not a PPD file\n";

    for (const std::string& ppd : {garbage, work_.file("missing.ppd")}) {
        const rig::ProcessResult run = runQueueProbe(printer_->deviceUri(), ppd);
        EXPECT_EQ(run.exitCode, 1) << ppd;
        EXPECT_EQ(run.out, "") << ppd;
        EXPECT_TRUE(cupsd_->queueNames().empty()) << ppd;
        EXPECT_EQ(cupsd_->jobState(1), 0) << ppd;
    }
    // The printer is asked before the queue is made, once per run.
    EXPECT_EQ(printer_->jmf().requests().size(), 2u);
}

TEST_F(QueueProbeCupsd, NoSchedulerEndsWithStatus1) {
    rig::LoopbackAddress nothing;
    const rig::ProcessResult run = rig::runProgram(
        {QZ_QUEUEPROBE_PATH, "socket://" + nothing.text(), qz::ReferencePpdPath},
        {"CUPS_SERVER=" + nothing.text() + ":" + std::to_string(rig::freeTcpPort(nothing.text()))},
        kRunLimit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
}

// The wait on its own, in this process, against jobs of a raw queue of the private cupsd.
class QueueProbeWait : public ::testing::Test {
protected:
    void SetUp() override {
        printer_ = std::make_unique<rig::TestPrinter>();
        cupsd_ = std::make_unique<rig::PrivateCupsd>(rig::PrivateCupsdOptions{printer_->address()});
        cupsd_->start();
        cupsd_->addQueue(kQueue, printer_->deviceUri());
        http_ = httpConnect2(cupsd_->address().c_str(), cupsd_->port(), nullptr, AF_INET,
                             HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
        ASSERT_NE(http_, nullptr);
        std::ofstream(work_.file("job.txt")) << "a small job\n";
        qz::queueProbeStopFlag = 0;
    }
    void TearDown() override {
        qz::queueProbeStopFlag = 0;
        if (http_ != nullptr) {
            httpClose(http_);
        }
        cupsd_.reset();
        printer_.reset();
    }
    int submit(const std::map<std::string, std::string>& options = {}) {
        return cupsd_->submitFile(kQueue, work_.file("job.txt"), options);
    }

    static constexpr const char* kQueue = "waitqueue";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    http_t* http_ = nullptr;
    rig::TempFolder work_{"qzqueueprobe-wait", 0755};
};

TEST_F(QueueProbeWait, ACompletedJobEndsTheWaitWithSuccess) {
    const int job = submit();
    ASSERT_GT(job, 0) << cupsd_->lastError();
    EXPECT_EQ(qz::WaitJob(http_, kQueue, job, 20), 0) << cupsd_->errorLog();
    EXPECT_EQ(cupsd_->jobState(job), IPP_JSTATE_COMPLETED);
}

TEST_F(QueueProbeWait, AJobThatStaysActiveEndsTheWaitAtTheLimit) {
    const int job = submit({{"job-hold-until", "indefinite"}});
    ASSERT_GT(job, 0) << cupsd_->lastError();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(qz::WaitJob(http_, kQueue, job, 1), ETIMEDOUT);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 5s);
}

TEST_F(QueueProbeWait, ACanceledJobEndsTheWaitAsAFailure) {
    const int job = submit({{"job-hold-until", "indefinite"}});
    ASSERT_GT(job, 0) << cupsd_->lastError();
    ASSERT_EQ(cupsCancelJob2(http_, kQueue, job, 0), IPP_STATUS_OK) << cupsLastErrorString();
    EXPECT_EQ(qz::WaitJob(http_, kQueue, job, 20), ECANCELED);
}

TEST_F(QueueProbeWait, TheStopFlagEndsTheWaitAtOnce) {
    const int job = submit({{"job-hold-until", "indefinite"}});
    ASSERT_GT(job, 0) << cupsd_->lastError();
    qz::queueProbeStopFlag = 1;
    EXPECT_EQ(qz::WaitJob(http_, kQueue, job, 20), EINTR);
    // Every later request but the queue's deletion is skipped.
    EXPECT_EQ(qz::AcceptJobs(http_, cupsd_->queueUri(kQueue).c_str()),
              IPP_STATUS_ERROR_NOT_POSSIBLE);
    EXPECT_EQ(qz::devCapsTextForURI(printer_->deviceUri().c_str()), "");
    EXPECT_EQ(qz::AutoConfigureCommandJob(http_, kQueue, "<DeviceCap/>"), 0);
    EXPECT_TRUE(printer_->jmf().requests().empty());
    EXPECT_EQ(qz::RemovePrinter(http_, cupsd_->queueUri(kQueue).c_str()), IPP_STATUS_OK);
    EXPECT_TRUE(cupsd_->queueNames().empty());
}

} // namespace
