// jobenvelope stopped by the scheduler (the print job cancelled, so cupsd sends SIGTERM) before
// it wrote anything, caught while it reads its ini file from a FIFO, inside the PostScript part,
// caught while a pstops wrapper holds the stream open, and while the real pstops streams a long
// job to a printer that stopped taking data. Each run ends cancelled, without a complete
// envelope at the printer, with jobenvelope ending by its own handling (status 1), and without
// a temporary file left in the scheduler's TempDir.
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
        rig::makeFilterFolder(caches_);
        rig::makeFilterFolder(signals_);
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
        tempBefore_ = qztest::folderNames(cupsd_->tempDir());
    }
    int print(const std::string& file = std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps") {
        const int job = cupsd_->submitFile(
            kQueue, file, {{"document-format", "application/postscript"}}, "fault job");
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
        while ((ending = qztest::filterEnding(cupsd_->errorLog(), job, "jobenvelope")).empty() &&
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
        for (const std::string& name : qztest::folderNames(cupsd_->tempDir())) {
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
    rig::TempFolder work_{"qztest-jobenvelope", 0755};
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

// A PostScript job of many pages, each with enough drawing that the whole job is far larger
// than every buffer between pstops and the printer (pipes, socket buffers).
std::string manyPagesJob(int pages) {
    std::string job = "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n";
    std::string drawing;
    for (int line = 0; line < 100; ++line) {
        drawing += "newpath 72 " + std::to_string(100 + line * 6) +
                   " moveto 540 0 rlineto stroke % " + std::string(100, 'x') + "\n";
    }
    for (int page = 1; page <= pages; ++page) {
        job += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n" + drawing +
               "showpage\n";
    }
    return job + "%%EOF\n";
}

// The issue the stand-in pstops above cannot show: the real pstops, cancelled in mid-stream,
// stops at a page boundary and ends normally. The printer takes the first part of the job and
// then no more, so the cancel arrives while pages are still on their way; the job must end as
// a failure, and what reaches the printer must not look like a finished envelope.
TEST_F(JobEnvelopeFault, CancelWhileTheRealPstopsStreamsFailsTheJobAndLeavesTheEnvelopeOpen) {
    rig::writeFile(work_.file("many.ps"), manyPagesJob(2000));
    printer_->sink().holdAfter(256 * 1024);
    startQueue();
    const int job = print(work_.file("many.ps"));
    ASSERT_GT(job, 0);
    ASSERT_TRUE(printer_->sink().waitUntilHeld(40s)) << "the job never reached the printer:\n"
                                                     << cupsd_->errorLog();
    rig::pause(500ms); // the pipeline fills up behind the printer
    ASSERT_EQ(cupsd_->jobState(job), IPP_JSTATE_PROCESSING);
    cancel(job);
    EXPECT_EQ(cupsd_->waitJob(job, 40s), IPP_JSTATE_CANCELED);
    EXPECT_EQ(jobenvelopeEnding(job), "stopped with status 1");
    // The scheduler logs the filter's "ERROR: " line as an error of the job.
    EXPECT_NE(cupsd_->errorLog().find("the job was cancelled"), std::string::npos);

    // The backend sends on what it still holds; the printer's job then ends.
    printer_->sink().release();
    ASSERT_TRUE(printer_->sink().waitForJobs(1, 40s)) << "the printer's job never ended";
    const std::string bytes = printer_->sink().jobBytes(0);
    EXPECT_EQ(bytes.rfind("MIME-Version: 1.0\r\n", 0), 0u) << "no envelope at the printer";
    EXPECT_EQ(bytes.find("@PJL EOJ"), std::string::npos) << "the PJL end reached the printer";
    EXPECT_EQ(bytes.find("%%Page: 2000 2000"), std::string::npos) << "every page was sent";
    expectNoCompleteEnvelope();
    expectNoTemporaryFileLeft();
}

} // namespace
