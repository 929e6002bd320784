// The watch over papercabinet's auto-configuration job: polls the user's jobs every few seconds
// from a background task until the job ends, cancels it when it runs over its time limit or the
// user stopped the watch, and answers how the run ended. The scheduler is reached through
// JobQueue so that the polls can be scripted in tests; time goes through the toolkit's clock.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qz {

// The job states the monitor tells apart (the scheduler's numbers).
enum class JobState : int {
    pending = 3,
    held = 4,
    processing = 5,
    stopped = 6,
    canceled = 7,
    aborted = 8,
    completed = 9,
};

// The pause between two polls and the time after which the job is cancelled.
inline constexpr std::chrono::seconds kJobPollInterval{3};
inline constexpr std::chrono::seconds kJobTimeLimit{30};

// How the monitor paces itself; tests shorten both.
struct JobMonitorTiming {
    std::chrono::steady_clock::duration interval = kJobPollInterval;
    std::chrono::steady_clock::duration limit = kJobTimeLimit;
};

// What the monitor asks the scheduler.
class JobQueue {
public:
    struct Job {
        int id = 0;
        int state = 0;
    };
    virtual ~JobQueue();
    // Readies the calling thread to reach the scheduler; a watch calls it once at its start.
    virtual void attachToCallingThread() {}
    // The calling user's jobs on every queue, in every state; empty when none or on failure.
    virtual std::vector<Job> userJobs() = 0;
    // Cancels a job of a queue; false (with lastErrorText) when the scheduler refuses.
    [[nodiscard]] virtual bool cancelJob(const std::string& queueName, int jobId) = 0;
    // The scheduler's text for the last failed request.
    virtual std::string lastErrorText() const = 0;
};

// The scheduler libcups reaches (CUPS_SERVER or the default).
class CupsJobQueue : public JobQueue {
public:
    // libcups keeps the scheduler per thread: the watch's thread takes the one the environment
    // names now, not one it used for an earlier watch.
    void attachToCallingThread() override;
    std::vector<Job> userJobs() override;
    [[nodiscard]] bool cancelJob(const std::string& queueName, int jobId) override;
    std::string lastErrorText() const override;
};

// How a watch ended.
enum class JobMonitorOutcome {
    completed, // the job completed: nothing to report
    jobFailed, // the job stopped, was cancelled or aborted: cancelled (again), error shown
    timedOut,  // still not done at the time limit: cancelled, error shown
    stopped,   // the user stopped the watch: cancelled, error shown
};

// The process-wide stop flag of the watch: set by the cancel action on the main thread, read by
// the monitor between polls. It is cleared when an auto-configuration run begins, before its job
// is submitted, so a cancel that comes before the monitor's first poll is not lost.
void requestJobMonitorStop();
void clearJobMonitorStop();
[[nodiscard]] bool isJobMonitorStopRequested();

// Watches the job of queueName until it is no longer pending, held or processing, the time limit
// passed or the stop flag was set; logs each state seen to the system log and answers how it
// ended (never fails: a job the list lacks keeps the last state seen).
JobMonitorOutcome monitoringJobStatus(JobQueue& jobs, int jobId, const std::string& queueName,
                                      const JobMonitorTiming& timing = {});

// The system log line of a state ("Job 12 is pending\n"); "" for states that log nothing.
std::string jobStateLogLine(int jobId, int state);

} // namespace qz
