// The watch over the auto-configuration job with a scripted job list and the manual clock: how
// each kind of job history ends, when the job is cancelled, what reaches the system log, and
// that time goes only through the clock seam.
#include "maintenance/jobmonitor.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/systemlog.h"
#include "tests/maintenance/scriptedjobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using qz::JobMonitorOutcome;
using qztest::kJob;
using qztest::kMissing;
using qztest::kQueue;
using qztest::ScriptedJobs;
using ::testing::Contains;

class JobMonitor : public ::testing::Test {
protected:
    // The stop flag is shared by the whole process. It is cleared here and again in TearDown, so
    // no test starts with a cancel left by another.
    void SetUp() override {
        qz::clearJobMonitorStop();
        previousClock_ = platform::setClock(clock_);
        // No lock is needed around log_, as these tests call the watch directly on their own
        // thread.
        previousSink_ =
            platform::setSystemLogSink([this](const std::string& m) { log_.push_back(m); });
    }
    void TearDown() override {
        // The sink captures this fixture and must be replaced before the fixture goes away.
        platform::setClock(previousClock_);
        platform::setSystemLogSink(previousSink_);
        qz::clearJobMonitorStop();
    }

    // Moves on when the watch sleeps and adds up those sleeps, which lets a test check 33 seconds
    // of waiting at once.
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::Clock> previousClock_;
    platform::SystemLogSink previousSink_;
    std::vector<std::string> log_;
};

TEST_F(JobMonitor, HistoriesEndAsTheJobDid) {
    // One state is answered per poll and the last repeats. A job that ends is not slept on after
    // its final poll, so three polls take two sleeps of 3 s, 6 s in all. At the limit the sleep
    // comes before the check: after ten polls exactly 30 s are gone, which is not more than the
    // limit, so an eleventh poll and sleep follow.
    const struct {
        const char* name;
        std::vector<int> states;
        JobMonitorOutcome outcome;
        std::size_t polls;
        std::chrono::seconds slept;
        std::size_t cancels;
    } cases[] = {
        {"completedAtTheFirstPoll", {9}, JobMonitorOutcome::completed, 1, 0s, 0},
        {"pendingProcessingCompleted", {3, 5, 9}, JobMonitorOutcome::completed, 3, 6s, 0},
        {"heldThenCompleted", {4, 9}, JobMonitorOutcome::completed, 2, 3s, 0},
        // Cancelled once more at the end: a stopped job would hold the queue.
        {"stopped", {5, 6}, JobMonitorOutcome::jobFailed, 2, 3s, 1},
        {"canceledElsewhere", {7}, JobMonitorOutcome::jobFailed, 1, 0s, 1},
        {"aborted", {3, 8}, JobMonitorOutcome::jobFailed, 2, 3s, 1},
        // The first poll that finds more than 30 s gone is the eleventh (33 s).
        {"staysPending", {3}, JobMonitorOutcome::timedOut, 11, 33s, 1},
        {"processingForever", {3, 5}, JobMonitorOutcome::timedOut, 11, 33s, 1},
        // A job the list lacks keeps the last state seen, so the watch goes on to the limit.
        {"vanishesWhilePending", {3, kMissing}, JobMonitorOutcome::timedOut, 11, 33s, 1},
        {"neverListed", {kMissing}, JobMonitorOutcome::timedOut, 11, 33s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A clock of its own for each case makes slept() start at zero. TearDown still restores
        // the clock saved in SetUp.
        auto clock = std::make_shared<platform::ManualClock>();
        platform::setClock(clock);
        ScriptedJobs jobs(c.states);
        EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue), c.outcome);
        EXPECT_EQ(jobs.polls(), c.polls);
        EXPECT_EQ(clock->slept(), c.slept);
        EXPECT_EQ(jobs.cancels.size(), c.cancels);
        // Any cancel has to name the watched job and its queue, so that no other job is touched.
        for (const auto& cancel : jobs.cancels) {
            EXPECT_EQ(cancel, std::make_pair(std::string(kQueue), kJob));
        }
    }
}

TEST_F(JobMonitor, IntervalAndLimitAreSettable) {
    ScriptedJobs jobs({5});
    // The same rule with other numbers: ten polls reach 1000 ms, which is not beyond the limit,
    // and the eleventh ends the watch at 1100 ms.
    const qz::JobMonitorTiming timing{100ms, 1s};
    EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue, timing), JobMonitorOutcome::timedOut);
    EXPECT_EQ(jobs.polls(), 11u);
    EXPECT_EQ(clock_->slept(), 1100ms);
}

TEST_F(JobMonitor, StopFlagCancelsAtTheNextPoll) {
    ScriptedJobs jobs({3, 5, 5, 5});
    jobs.stopAtPoll = 2; // the user cancels while the job is processing
    EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue), JobMonitorOutcome::stopped);
    EXPECT_EQ(jobs.polls(), 2u);
    // The flag is raised during the second poll but looked at after the sleep that follows it,
    // hence two sleeps of 3 s and not one.
    EXPECT_EQ(clock_->slept(), 6s);
    ASSERT_EQ(jobs.cancels.size(), 1u);
}

TEST_F(JobMonitor, StopFlagSetBeforeTheWatchStartsIsNotLost) {
    // The cancel came between the job's submission and the monitor's start.
    qz::requestJobMonitorStop();
    ScriptedJobs jobs({3});
    EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue), JobMonitorOutcome::stopped);
    // The watch does not clear the flag when it starts; the job is polled once and then cancelled.
    EXPECT_EQ(jobs.polls(), 1u);
    EXPECT_EQ(jobs.cancels.size(), 1u);
}

TEST_F(JobMonitor, ACompletedJobIsNotCancelledEvenWhenStopped) {
    qz::requestJobMonitorStop();
    ScriptedJobs jobs({9});
    // Completion is judged before the flag, so a late cancel neither changes the outcome nor
    // reaches the scheduler.
    EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue), JobMonitorOutcome::completed);
    EXPECT_TRUE(jobs.cancels.empty());
}

TEST_F(JobMonitor, SystemLogShowsEachStateAndEachRefusal) {
    ScriptedJobs jobs({3, 4, 5, 9});
    EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue), JobMonitorOutcome::completed);
    // The texts are compared exactly, including the spaces before the line ends.
    EXPECT_EQ(log_, (std::vector<std::string>{"Job 17 is pending\n", "Job 17 is held\n",
                                              "Job 17 is processing  \n",
                                              "Job 17 Query DevCap is completed \n"}));

    log_.clear();
    ScriptedJobs refusing({3});
    // A refused cancel does not change the outcome; it adds the queue's name and the scheduler's
    // error to the log.
    refusing.cancelSucceeds = false;
    EXPECT_EQ(qz::monitoringJobStatus(refusing, kJob, kQueue), JobMonitorOutcome::timedOut);
    EXPECT_THAT(log_, Contains("printer_name qpc7100"));
    EXPECT_THAT(log_, Contains("scheduler says no"));
}

TEST_F(JobMonitor, AnEmptyJobListLogsTheSchedulerError) {
    class NoJobs : public ScriptedJobs {
    public:
        NoJobs() : ScriptedJobs({9}) {}
        std::vector<Job> userJobs() override {
            // The base call keeps the poll count going. Its answer, a completed job, is dropped,
            // so the watch sees an empty list and goes on to the limit instead of ending at once.
            ScriptedJobs::userJobs();
            return {};
        }
    } jobs;
    const qz::JobMonitorTiming timing{1s, 2s};
    EXPECT_EQ(qz::monitoringJobStatus(jobs, kJob, kQueue, timing), JobMonitorOutcome::timedOut);
    EXPECT_THAT(log_, Contains("Error in cupsGetJobs: scheduler says no\n"));
}

// IPP job states run from 3 to 9. A number outside them gives an empty text, and the caller has
// nothing to log.
TEST(JobStateLogLine, StatesWithoutALineLogNothing) {
    EXPECT_EQ(qz::jobStateLogLine(3, 0), "");
    EXPECT_EQ(qz::jobStateLogLine(3, 10), "");
    EXPECT_EQ(qz::jobStateLogLine(3, 6), "Job 3 is stopped \n");
    EXPECT_EQ(qz::jobStateLogLine(3, 7), "Job 3 is canceled \n");
    EXPECT_EQ(qz::jobStateLogLine(3, 8), "Job 3 is aborted \n");
}

} // namespace
