// The poll loop of the auto-configuration job and its libcups job queue.
#include "maintenance/jobmonitor.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/systemlog.h"

#include <atomic>
#include <cups/cups.h>

namespace qz {

namespace {

// Polls the user's job list until the watched job ends, a time limit passes or a stop is
// requested, and turns the last state seen into an outcome. The job queue is an interface, with
// libcups calls behind the implementation here, and the time comes from the current clock. The
// stop flag is shared by the whole process and atomic, so another thread can set it while the loop
// runs.
std::atomic<bool> stopRequested{false};

bool isUnfinished(int state) {
    return state == static_cast<int>(JobState::pending) ||
           state == static_cast<int>(JobState::held) ||
           state == static_cast<int>(JobState::processing);
}

bool hasFailed(int state) {
    return state == static_cast<int>(JobState::stopped) ||
           state == static_cast<int>(JobState::canceled) ||
           state == static_cast<int>(JobState::aborted);
}

// Logs the scheduler's error text when listing the jobs found none.
void showCupsGetJobsError(const JobQueue& jobs, std::size_t count) {
    if (count == 0) {
        platform::systemLog("Error in cupsGetJobs: %s\n", jobs.lastErrorText().c_str());
    }
}

void showLog(int jobId, int state) {
    const std::string line = jobStateLogLine(jobId, state);
    if (!line.empty()) {
        platform::systemLogMessage(line);
    }
}

// Cancels the job, logging the queue and the scheduler's reason when it refuses.
void cancelJob(JobQueue& jobs, const std::string& queueName, int jobId) {
    if (!jobs.cancelJob(queueName, jobId)) {
        platform::systemLog("printer_name %s", queueName.c_str());
        platform::systemLog("%s", jobs.lastErrorText().c_str());
    }
}

} // namespace

JobQueue::~JobQueue() = default;

void CupsJobQueue::attachToCallingThread() {
    // Null puts libcups back to its default server. libcups keeps this setting per thread, so the
    // call belongs on the thread that polls.
    cupsSetServer(nullptr);
}

std::vector<JobQueue::Job> CupsJobQueue::userJobs() {
    cups_job_t* list = nullptr;
    // Asks for the user's own jobs on all queues, finished ones included; without those the loop
    // could not see a job reach its completed state.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, nullptr, 1, CUPS_WHICHJOBS_ALL);
    std::vector<Job> jobs;
    // libcups reports a failure as -1, so the loop does not run and the result is empty.
    for (int i = 0; i < count; ++i) {
        jobs.push_back({list[i].id, static_cast<int>(list[i].state)});
    }
    cupsFreeJobs(count, list);
    return jobs;
}

bool CupsJobQueue::cancelJob(const std::string& queueName, int jobId) {
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, queueName.c_str(), jobId, 0) == IPP_STATUS_OK;
}

std::string CupsJobQueue::lastErrorText() const {
    const char* text = cupsLastErrorString();
    return text != nullptr ? text : "";
}

// The flag stays set until clearJobMonitorStop. A monitor started before that cancels its job
// after the first interval if the job is still unfinished.
void requestJobMonitorStop() {
    stopRequested.store(true);
}

void clearJobMonitorStop() {
    stopRequested.store(false);
}

bool isJobMonitorStopRequested() {
    return stopRequested.load();
}

std::string jobStateLogLine(int jobId, int state) {
    const char* format = nullptr;
    switch (static_cast<JobState>(state)) {
    case JobState::pending:
        format = "Job %d is pending\n";
        break;
    case JobState::held:
        format = "Job %d is held\n";
        break;
    case JobState::processing:
        format = "Job %d is processing  \n";
        break;
    case JobState::stopped:
        format = "Job %d is stopped \n";
        break;
    case JobState::canceled:
        format = "Job %d is canceled \n";
        break;
    case JobState::aborted:
        format = "Job %d is aborted \n";
        break;
    case JobState::completed:
        format = "Job %d Query DevCap is completed \n";
        break;
    default:
        return "";
    }
    // The longest text with the longest int stays under 50 characters, so no line is cut.
    char line[96];
    std::snprintf(line, sizeof(line), format, jobId);
    return line;
}

JobMonitorOutcome monitoringJobStatus(JobQueue& jobs, int jobId, const std::string& queueName,
                                      const JobMonitorTiming& timing) {
    const std::shared_ptr<platform::Clock> clock = platform::currentClock();
    jobs.attachToCallingThread();
    const auto start = clock->now();
    // The job counts as pending until a listing shows it, and a listing without it keeps the last
    // state seen.
    int state = static_cast<int>(JobState::pending);
    bool stopped = false;
    while (isUnfinished(state)) {
        const std::vector<JobQueue::Job> list = jobs.userJobs();
        showCupsGetJobsError(jobs, list.size());
        for (const JobQueue::Job& job : list) {
            if (job.id == jobId) {
                state = job.state;
                break;
            }
        }
        showLog(jobId, state);
        if (!isUnfinished(state)) {
            break;
        }
        clock->sleepFor(timing.interval);
        // The limit is checked after the sleep and must be exceeded. With an interval of 5
        // seconds, a limit of 60 and calls that take no time, the check at 60 goes on and the one
        // at 65 cancels. It comes before the stop request, so the timeout wins when both apply.
        if (clock->now() - start > timing.limit) {
            cancelJob(jobs, queueName, jobId);
            break;
        }
        if (isJobMonitorStopRequested()) {
            cancelJob(jobs, queueName, jobId);
            stopped = true;
            break;
        }
    }
    if (state == static_cast<int>(JobState::completed)) {
        return JobMonitorOutcome::completed;
    }
    if (hasFailed(state)) {
        // A stopped job would hold the queue; cancelling a job that already ended only logs.
        if (!jobs.cancelJob(queueName, jobId)) {
            platform::systemLog("%s", jobs.lastErrorText().c_str());
        }
        return JobMonitorOutcome::jobFailed;
    }
    // Cancelling does not read the state again, so a timed-out or stopped job still counts as
    // unfinished here. A state number outside the known ones also ends the loop and is reported as
    // timedOut.
    return stopped ? JobMonitorOutcome::stopped : JobMonitorOutcome::timedOut;
}

} // namespace qz
