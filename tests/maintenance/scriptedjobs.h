// A job list for the maintenance tests that answers scripted job states, one per poll, and
// records the cancels it is asked for.
#pragma once

#include "maintenance/jobmonitor.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qztest {

inline constexpr int kJob = 17;
inline constexpr const char* kQueue = "qpc7100";
inline constexpr int kMissing = 0; // a poll whose list lacks the job

// A job list that answers one scripted state per poll (the last one repeats); a state of
// kMissing leaves the job out of that answer. It can set the stop flag at a given poll.
class ScriptedJobs : public qz::JobQueue {
public:
    explicit ScriptedJobs(std::vector<int> states) : states_(std::move(states)) {}
    std::vector<Job> userJobs() override {
        const int state = states_[std::min(polls_, states_.size() - 1)];
        if (++polls_ == stopAtPoll) {
            qz::requestJobMonitorStop();
        }
        if (state == kMissing) {
            return {{kJob + 1, 9}};
        }
        return {{kJob - 1, 7}, {kJob, state}};
    }
    bool cancelJob(const std::string& queueName, int jobId) override {
        cancels.emplace_back(queueName, jobId);
        return cancelSucceeds;
    }
    std::string lastErrorText() const override { return "scheduler says no"; }

    std::size_t polls() const { return polls_; }
    std::vector<std::pair<std::string, int>> cancels;
    bool cancelSucceeds = true;
    std::size_t stopAtPoll = 0;

private:
    std::vector<int> states_;
    std::size_t polls_ = 0;
};

} // namespace qztest
