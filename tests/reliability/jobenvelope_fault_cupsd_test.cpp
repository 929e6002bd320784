// jobenvelope stopped by the scheduler (the print job cancelled, so cupsd sends SIGTERM) before
// it wrote anything, caught while it reads its ini file from a FIFO, and inside the PostScript
// part, caught while a pstops wrapper holds the stream open. Each run ends cancelled, without a
// complete envelope at the printer, with jobenvelope ending by its own handling, and without a
// temporary file left in the scheduler's TempDir.
#include "qz/resourcepaths.h"
#include "tests/reliability/faultsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace rig = qz::rig;

class JobEnvelopeFault : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef QZ_JOBENVELOPE_PATH
        GTEST_SKIP() << "jobenvelope is not built";
#else
        printer_ = std::make_unique<rig::TestPrinter>();
        cupsd_ = std::make_unique<rig::PrivateCupsd>(rig::PrivateCupsdOptions{printer_->address()});
        rig::makeFolder(caches_, 0777);
        rig::makeFolder(signals_, 0777);
        realPstops_ = fs::read_symlink(cupsd_->serverBin() + "/filter/pstops").string();
        const std::string real = cupsd_->installFilter(QZ_JOBENVELOPE_PATH, "qzjobenvelope-real");
        // The wrapper gives the filter a caches folder of this test and keeps its PID (exec).
        rig::writeFile(
            work_.file("jobenvelope.sh"),
            "#!/bin/sh\nQZ_DRIVER_CACHES_DIR='" + caches_ + "' exec '" + real + "' \"$@\"\n", 0755);
        cupsd_->installFilter(work_.file("jobenvelope.sh"), "jobenvelope");
#endif
    }
    void TearDown() override {
        rig::writeFile(signals_ + "/release", ""); // lets a waiting pstops wrapper end
        cupsd_.reset();
        printer_.reset();
    }

    // Replaces pstops by a wrapper that runs the real one, marks that its output is out, and
    // holds the stream open until released (20 s at most).
    void installHoldingPstops() {
        rig::writeFile(work_.file("pstops.sh"),
                       "#!/bin/sh\n'" + realPstops_ + "' \"$@\" || exit $?\n: > '" + signals_ +
                           "/written'\ni=0\nwhile [ ! -e '" + signals_ +
                           "/release' ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n",
                       0755);
        cupsd_->installFilter(work_.file("pstops.sh"), "pstops");
    }
    void startQueue() {
        cupsd_->start();
        cupsd_->addQueue(kQueue, printer_->deviceUri(), qz::ReferencePpdPath);
        tempBefore_ = qzfault::folderNames(cupsd_->tempDir());
    }
    int print() {
        const int job =
            cupsd_->submitFile(kQueue, std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps",
                               {{"document-format", "application/postscript"}}, "fault job");
        EXPECT_GT(job, 0) << cupsd_->lastError();
        return job;
    }
    void cancel(int job) {
        const rig::ProcessResult result = cupsd_->runClient({"cancel", std::to_string(job)});
        ASSERT_TRUE(result.ok()) << result.err;
    }
    std::string jobenvelopeEnding(int job) {
        const rig::Deadline deadline(30s);
        std::string ending;
        while ((ending = qzfault::filterEnding(cupsd_->errorLog(), job, "jobenvelope")).empty() &&
               !deadline.passed()) {
            rig::pause(100ms);
        }
        std::cout << "jobenvelope after the cancel: " << ending << "\n";
        return ending;
    }
    // Every envelope the printer got is incomplete (a cancelled job never looks finished).
    void expectNoCompleteEnvelope() {
        rig::pause(500ms); // the backend's connection closes after the job's end
        for (std::size_t i = 0; i < printer_->sink().jobCount(); ++i) {
            const std::string bytes = printer_->sink().jobBytes(i);
            const std::string close = "--unique-boundary--";
            EXPECT_FALSE(bytes.size() >= close.size() &&
                         bytes.compare(bytes.size() - close.size(), close.size(), close) == 0)
                << "job " << i << " at the printer ends like a complete envelope";
        }
    }
    void expectNoTemporaryFileLeft() {
        std::set<std::string> left;
        for (const std::string& name : qzfault::folderNames(cupsd_->tempDir())) {
            if (tempBefore_.count(name) == 0) {
                left.insert(name);
            }
        }
        std::string names;
        for (const auto& name : left) {
            names += name + " ";
        }
        EXPECT_TRUE(left.empty()) << "left in the scheduler's TempDir: " << names;
    }

    static constexpr const char* kQueue = "qpc7100";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    rig::TempFolder work_{"qzfault-jobenvelope", 0755};
    std::string caches_ = work_.file("caches");
    std::string signals_ = work_.file("signals");
    std::string realPstops_;
    std::set<std::string> tempBefore_;
};

TEST_F(JobEnvelopeFault, CancelBeforeAnyOutputEndsWithStatus1AndNothingSent) {
    const std::string ini = caches_ + "/QuorvaneDrv.ini";
    ASSERT_EQ(mkfifo(ini.c_str(), 0666), 0);
    ASSERT_EQ(chmod(ini.c_str(), 0666), 0);
    startQueue();
    const int job = print();
    ASSERT_GT(job, 0);

    // A writer can open the FIFO only once the filter opened it to read its level.
    int writer = -1;
    const rig::Deadline deadline(30s);
    while ((writer = open(ini.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
           !deadline.passed()) {
        rig::pause(20ms);
    }
    ASSERT_GE(writer, 0) << "jobenvelope never read its ini file";
    cancel(job);
    // Later readings of the ini find a plain file; the one in progress sees the end.
    rig::writeFile(caches_ + "/ini.next", "");
    fs::rename(caches_ + "/ini.next", ini);
    close(writer);

    EXPECT_EQ(cupsd_->waitJob(job, 40s), IPP_JSTATE_CANCELED);
    EXPECT_EQ(jobenvelopeEnding(job), "stopped with status 1");
    rig::pause(500ms);
    for (std::size_t i = 0; i < printer_->sink().jobCount(); ++i) {
        EXPECT_EQ(printer_->sink().jobBytes(i).find("MIME-Version"), std::string::npos)
            << "the printer got envelope bytes";
    }
    expectNoTemporaryFileLeft();
}

TEST_F(JobEnvelopeFault, CancelInsideThePostScriptPartLeavesNoCompleteEnvelopeNorTicketFile) {
    installHoldingPstops();
    startQueue();
    const int job = print();
    ASSERT_GT(job, 0);
    const rig::Deadline deadline(40s);
    while (!fs::exists(signals_ + "/written") && !deadline.passed()) {
        rig::pause(50ms);
    }
    ASSERT_TRUE(fs::exists(signals_ + "/written")) << "pstops never ran:\n" << cupsd_->errorLog();
    ASSERT_EQ(cupsd_->jobState(job), IPP_JSTATE_PROCESSING);
    cancel(job);
    rig::writeFile(signals_ + "/release", "");

    EXPECT_EQ(cupsd_->waitJob(job, 40s), IPP_JSTATE_CANCELED);
    const std::string ending = jobenvelopeEnding(job);
    EXPECT_FALSE(ending.empty()) << "no end of jobenvelope in the scheduler's log";
    EXPECT_NE(ending, "exited with no errors") << "a cancelled job reported success";
    EXPECT_NE(ending, "crashed on signal 15") << "SIGTERM ended jobenvelope unhandled";
    expectNoCompleteEnvelope();
    expectNoTemporaryFileLeft();
}

} // namespace
