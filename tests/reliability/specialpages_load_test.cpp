// Load test of one queue of the private cupsd: 100 print jobs, each after the StoreSpecialPages
// command job of its own special pages, all submitted at once and interleaved with preset
// stores. Every envelope the printer gets carries exactly its own job's special pages, no
// special-pages or ticket file is left in the scheduler's TempDir, and the PPD reads back the
// last presets stored. Prints the run's figures.
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/foundation/plist.h"
#include "qz/buildconstants.h"
#include "qz/resourcepaths.h"
#include "tests/reliability/faultsupport.h"
#include "tests/rig/cupsdtestsupport.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/testprinter.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>

#ifndef QZ_CAPSQUERY_PATH
#error "QZ_CAPSQUERY_PATH must name the built capsquery"
#endif

namespace {

using namespace std::chrono_literals;
namespace rig = qz::rig;
using platform::PropertyList;

// Floods one queue with paired command and print jobs, then checks what came out at the other end.
// A print job refers to its special pages only by a UUID, which the command job submitted just
// before it carries too, so the markers in a received envelope show whose pages were applied. The
// fixture owns a test printer and a scheduler pointed at it. The test submits first, waits for the
// jobs next, and only then reads the printer's sink, the temp folder and the queue's PPD; the last
// two checks rely on the jobs having ended.
constexpr int kPrintJobs = 100;
constexpr int kPrintJobsPerPresetStore = 10;
constexpr const char* kPresetKey = "QZColorPresets";

// A standard-form UUID unique to the run and the job.
std::string jobUuid(unsigned salt, int job) {
    // Holds 36 characters plus the terminating zero. The product wraps modulo 2^32, so it fills at
    // most eight of the last twelve digits: job 1 ends in 4000-8000-00009e3779b1, and job 17 has
    // 4001 as its third group.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8000-%012x", salt, job & 0xFFFF,
                  (job >> 4) & 0xFFF, static_cast<unsigned>(job) * 2654435761u);
    return text;
}

// The marker texts of a job's special pages (media names that only that job uses).
std::string exceptionMedia(int job) {
    return "LoadMedia-" + std::to_string(job) + "-exception";
}
std::string coverMedia(int job) {
    return "LoadMedia-" + std::to_string(job) + "-cover";
}

// Gives a job one cover and one exception record, so both marker kinds must show up in its
// envelope. The page range moves with the job: job 0 gets pages 1 to 2, job 99 pages 100 to 101.
std::vector<qz::SpecialPageRecordDictionary> jobRecords(int job) {
    return {
        qz::SpecialPageRecordDictionary{{qz::kSpecialPageRecordTypeKey, "frontcover"},
                                        {"psp_frontcover_mediacatalog_name", coverMedia(job)}},
        qz::SpecialPageRecordDictionary{{qz::kSpecialPageRecordTypeKey, "exception"},
                                        {"psp_exception_mediacatalog_name", exceptionMedia(job)},
                                        {qz::kExceptionPageRangeStartKey, std::to_string(job + 1)},
                                        {qz::kExceptionPageRangeEndKey, std::to_string(job + 2)}},
    };
}

// The list grows by one preset per round, so no two rounds give the same value: round 0 holds one
// preset, round 9 holds ten. A PPD left at an earlier round therefore compares unequal in the
// final check.
PropertyList presetsValue(int round) {
    PropertyList::Array presets;
    for (int i = 0; i <= round; ++i) {
        presets.emplace_back(PropertyList::Dictionary{
            {"name", "Load preset " + std::to_string(i)},
            {"values", PropertyList::Dictionary{{"copies", std::to_string(i + 1)},
                                                {"duplex", i % 2 ? "on" : "off"}}}});
    }
    return PropertyList(presets);
}

class SpecialPagesLoad : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef QZ_JOBENVELOPE_PATH
        // A skip leaves both pointers null; TearDown still runs then, and resetting a null
        // unique_ptr does nothing.
        GTEST_SKIP() << "jobenvelope is not built";
#else
        // The printer comes first because the scheduler's options take its address and the queue
        // takes its URI.
        printer_ = std::make_unique<rig::TestPrinter>();
        cupsd_ = std::make_unique<rig::PrivateCupsd>(rig::PrivateCupsdOptions{printer_->address()});
        cupsd_->installFilter(QZ_CAPSQUERY_PATH, "capsquery");
        cupsd_->installFilter(QZ_JOBENVELOPE_PATH, "jobenvelope");
        cupsd_->start();
        cupsd_->addQueue(kQueue, printer_->deviceUri(), qz::ReferencePpdPath);
#endif
    }
    void TearDown() override {
        // Reverse of SetUp: the scheduler goes away while the printer it was pointed at still
        // exists.
        cupsd_.reset();
        printer_.reset();
    }

    // Gives each command a file name of its own through the files_ counter, so commands submitted
    // close together do not share a file. Returns the job id, which the test expects to be above
    // zero.
    int sendCommand(const std::string& text, const std::string& title) {
        return rig::submitCommandText(
            *cupsd_, kQueue, work_.file("command-" + std::to_string(++files_)), text, title);
    }

    static constexpr const char* kQueue = "qpc7100";
    std::unique_ptr<rig::TestPrinter> printer_;
    std::unique_ptr<rig::PrivateCupsd> cupsd_;
    rig::TempFolder work_{"qzload", 0755};
    int files_ = 0;
};

TEST_F(SpecialPagesLoad, HundredJobsEachCarryExactlyTheirOwnSpecialPages) {
    // Taken before the first submission, so names already in the folder are not counted as left
    // behind.
    const auto tempBefore = qztest::folderNames(cupsd_->tempDir());
    const unsigned salt = std::random_device{}();
    const auto started = std::chrono::steady_clock::now();

    // Everything is submitted before anything is waited for.
    std::vector<int> commandJobs;
    std::vector<int> printJobs;
    int presetRounds = 0;
    int failures = 0;
    for (int job = 0; job < kPrintJobs; ++job) {
        const auto text = qz::storeSpecialPagesCommandText(jobUuid(salt, job), jobRecords(job));
        ASSERT_TRUE(text.has_value());
        commandJobs.push_back(sendCommand(*text, jobUuid(salt, job)));
        printJobs.push_back(cupsd_->submitFile(
            kQueue, std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps",
            {{"document-format", "application/postscript"}, {"psp_uuid", jobUuid(salt, job)}},
            "load job " + std::to_string(job)));
        // True for jobs 9, 19 and so on up to 99. The post-increment makes the first store round 0
        // and leaves presetRounds at 10, so the last value stored is that of round 9.
        if ((job + 1) % kPrintJobsPerPresetStore == 0) {
            commandJobs.push_back(sendCommand(
                std::string(qz::VendorCommandPrefix) + ".StoreUserPresets " + kPresetKey + "\n" +
                    *platform::propertyListToXML(presetsValue(presetRounds++)),
                "Update PPD"));
        }
    }
    for (int id : commandJobs) {
        EXPECT_GT(id, 0);
    }
    for (int id : printJobs) {
        ASSERT_GT(id, 0) << cupsd_->lastError();
    }

    // One budget of 240 seconds for all jobs together. Once it is used up, max keeps the remaining
    // waits at 1 ms instead of zero or less, and each later job is still asked for its state and
    // reported by id.
    const rig::Deadline deadline(240s);
    auto waitAll = [&](const std::vector<int>& ids, const char* what) {
        for (int id : ids) {
            const ipp_jstate_t state =
                cupsd_->waitJob(id, std::chrono::milliseconds(std::max(1, deadline.remainingMs())));
            if (state != IPP_JSTATE_COMPLETED) {
                ++failures;
                ADD_FAILURE() << what << " job " << id << " ended in state " << state << ": "
                              << cupsd_->jobStatus(id).message;
            }
        }
    };
    waitAll(commandJobs, "command");
    waitAll(printJobs, "print");

    // The envelopes: one per print job, each with exactly its own markers.
    const std::regex marker("LoadMedia-([0-9]+)-(exception|cover)");
    std::map<int, int> envelopesOfJob;
    const rig::Deadline sinkDeadline(30s);
    std::size_t envelopes = 0;
    // Ends once 100 envelopes are found. Until then it goes on while unread jobs remain, even
    // after the 30 seconds, and gives up only when the deadline has passed with nothing left to
    // read.
    for (std::size_t i = 0; envelopes < static_cast<std::size_t>(kPrintJobs) &&
                            (i < printer_->sink().jobCount() || !sinkDeadline.passed());) {
        if (i >= printer_->sink().jobCount()) {
            printer_->sink().waitForJobs(i + 1, 1s);
            continue;
        }
        const std::string bytes = printer_->sink().jobBytes(i++);
        if (bytes.find("MIME-Version: 1.0") == std::string::npos) {
            continue; // a command job's empty output
        }
        ++envelopes;
        std::set<int> jobs;
        std::set<std::string> kinds;
        for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), marker);
             it != std::sregex_iterator(); ++it) {
            jobs.insert(std::stoi((*it)[1]));
            kinds.insert((*it)[2]);
        }
        // Sets ignore repeats, so a marker may occur many times. A good envelope of job 7 gives
        // jobs {7} and both kinds; a stray marker of job 8 makes two jobs, and a lost cover leaves
        // one kind.
        if (jobs.size() != 1 || kinds.size() != 2) {
            ++failures;
            ADD_FAILURE() << "envelope " << i - 1 << " carries the special pages of " << jobs.size()
                          << " jobs and " << kinds.size() << " kinds";
            continue;
        }
        ++envelopesOfJob[*jobs.begin()];
        // The closing boundary is 19 characters long and must be the very last bytes. The size
        // test comes first because size() - 19 would wrap around on shorter data and make compare
        // throw.
        EXPECT_TRUE(bytes.size() >= 19 &&
                    bytes.compare(bytes.size() - 19, 19, "--unique-boundary--") == 0)
            << "envelope of job " << *jobs.begin() << " is not complete";
    }
    EXPECT_EQ(envelopes, static_cast<std::size_t>(kPrintJobs));
    for (int job = 0; job < kPrintJobs; ++job) {
        // Indexing the map creates a zero count for a job that never arrived, so lost jobs (0) and
        // repeated ones (2 or more) both fail here.
        if (envelopesOfJob[job] != 1) {
            ++failures;
            ADD_FAILURE() << "job " << job << " reached the printer " << envelopesOfJob[job]
                          << " times with its special pages";
        }
    }

    // No special-pages or ticket file is left behind.
    std::string left;
    for (const std::string& name : qztest::folderNames(cupsd_->tempDir())) {
        if (tempBefore.count(name) == 0) {
            left += name + " ";
        }
    }
    EXPECT_EQ(left, "") << "left in the scheduler's TempDir";

    // The PPD reads, and holds the last presets stored.
    const std::string ppd = cupsd_->queuePpd(kQueue);
    rig::writeFile(work_.file("after.ppd"), ppd);
    ppd_file_t* file = ppdOpenFile(work_.file("after.ppd").c_str());
    ASSERT_NE(file, nullptr) << "the PPD is unreadable after the preset stores";
    {
        // The scope ends the reader before ppdClose frees the struct it was built from.
        qz::DynamicPPDReader reader(qz::PPD::ppdWithPPDStruct(file));
        const auto presets = reader.arrayForPPDKey(kPresetKey);
        ASSERT_TRUE(presets.has_value());
        EXPECT_TRUE(*presets == presetsValue(presetRounds - 1));
    }
    ppdClose(file);
    EXPECT_TRUE(qztest::brokenPrivateKeywords(ppd, work_.file("check.ppd")).empty());

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The failure figure covers jobs in a wrong end state, envelopes with wrong markers and jobs
    // without exactly one envelope. The other expectations fail the test without adding to it.
    std::cout << "load: " << printJobs.size() << " print jobs, " << commandJobs.size()
              << " command jobs (" << presetRounds << " preset stores), " << seconds << " seconds, "
              << failures << " failures\n";
}

} // namespace
