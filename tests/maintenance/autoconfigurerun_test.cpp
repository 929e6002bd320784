// An auto-configuration run with scripted services: the command file it prints, the host check
// of the device URI, failures before the watch (no host, no temporary file, a refused print)
// that close the update window and show the error at once, the watch's outcome reaching the
// window through the main queue, and a cancel that comes before the watch has started.
#include "maintenance/autoconfigurerun.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/systemlog.h"
#include "tests/maintenance/scriptedjobs.h"
#include "tests/rig/filetext.h"
#include "tests/rig/tempfolder.h"

#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using qz::AutoConfigureError;

// Services whose printer, device query and scheduler are scripted; the printed file's bytes are
// kept.
class ScriptedServices : public qz::AutoConfigureServices {
public:
    // The states are answered one per poll and the last one repeats, so {3} is a job that stays
    // pending for as long as the watch asks.
    explicit ScriptedServices(std::vector<int> states) : jobs_(std::move(states)) {}
    // Keeps the asked name so a test can check which queue the run looked up; an empty optional
    // stands for a queue without a device URI.
    std::optional<std::string> deviceURI(const std::string& queueName) override {
        askedQueue = queueName;
        return uri;
    }
    std::string capabilities(const std::string& host) override {
        queriedHosts.push_back(host);
        return "<DeviceCap/>";
    }
    // The file is read during the call, because the run removes its temporary file before
    // startAutoConfiguration returns and the path alone would show nothing later.
    int printFile(const std::string& queueName, const std::string& path,
                  const std::string& title) override {
        printed.push_back({queueName, qz::rig::fileText(path), title, path});
        return printAnswer;
    }
    // Fixed text that the refused-print test looks for in the system log.
    std::string lastPrintError() const override { return "queue is gone"; }
    qz::JobQueue& jobs() override { return jobs_; }

    struct Printed {
        std::string queue, bytes, title, path;
    };
    std::optional<std::string> uri = "socket://127.0.0.9:9100";
    // The job id handed back by printFile; 0 means the print was refused, and the run then starts
    // no watch.
    int printAnswer = qztest::kJob;
    std::string askedQueue;
    std::vector<std::string> queriedHosts;
    std::vector<Printed> printed;
    qztest::ScriptedJobs jobs_;
};

// The update window and the error sheet as a run sees them, on the main thread.
struct RecordedView {
    int closes = 0;
    std::vector<AutoConfigureError> errors;
    // Both callbacks capture this, so a RecordedView must stay alive until the run has delivered
    // its outcome. Tests whose print is accepted call finishWatch before the view leaves scope.
    qz::AutoConfigureView view() {
        return {[this] {
                    EXPECT_TRUE(platform::isMainThread());
                    ++closes;
                },
                [this](AutoConfigureError e) {
                    EXPECT_TRUE(platform::isMainThread());
                    EXPECT_EQ(closes, 1) << "the window closes before the error is shown";
                    errors.push_back(e);
                }};
    }
};

class AutoConfigureRun : public ::testing::Test {
protected:
    // The manual clock lets the watch reach its time limit without real waiting. The sink locks
    // because the watch logs from the background queue while the test reads on the main thread.
    void SetUp() override {
        previousClock_ = platform::setClock(std::make_shared<platform::ManualClock>());
        previousSink_ = platform::setSystemLogSink([this](const std::string& m) {
            std::lock_guard lock(logMutex_);
            log_.push_back(m);
        });
    }
    // The order matters: the background work must have ended and its main queue blocks must have
    // run before the clock and sink are put back, since the sink writes to members of this
    // fixture. The stop flag outlives a run and is cleared for the next test.
    void TearDown() override {
        EXPECT_TRUE(platform::BackgroundQueue::waitUntilIdle(10s));
        platform::drainMainQueue();
        platform::setClock(previousClock_);
        platform::setSystemLogSink(previousSink_);
        qz::clearJobMonitorStop();
    }
    // Runs the main queue until the watch has ended and its work has run.
    void finishWatch() {
        // A wait of 0ms only asks whether the background queue is idle, so the main queue keeps
        // running between the checks.
        ASSERT_TRUE(pumpUntil([] { return platform::BackgroundQueue::waitUntilIdle(0ms); }));
        // The watch may post its outcome just before the background queue falls idle, so one more
        // drain delivers a block the pump did not reach.
        platform::drainMainQueue();
    }
    static bool pumpUntil(const std::function<bool()>& done) {
        return platform::pumpMainQueue(10s, done);
    }
    std::string logText() {
        std::lock_guard lock(logMutex_);
        std::string all;
        for (const auto& line : log_) {
            all += line + "\n";
        }
        return all;
    }

    std::shared_ptr<platform::Clock> previousClock_;
    platform::SystemLogSink previousSink_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(AutoConfigureRun, PrintsTheCommandFileAndClosesTheWindowWhenTheJobCompletes) {
    // Pending, then processing, then completed: the watch needs three polls and ends without an
    // error.
    auto services = std::make_shared<ScriptedServices>(std::vector<int>{3, 5, 9});
    RecordedView recorded;
    EXPECT_EQ(qz::startAutoConfiguration("qpc7100", services, recorded.view()), qztest::kJob);
    EXPECT_EQ(services->askedQueue, "qpc7100");
    EXPECT_EQ(services->queriedHosts, std::vector<std::string>{"127.0.0.9"});
    ASSERT_EQ(services->printed.size(), 1u);
    EXPECT_EQ(services->printed[0].queue, "qpc7100");
    EXPECT_EQ(services->printed[0].title, "Auto Configuration");
    // The command file is the CUPS header line, the command line, and then the text from
    // capabilities() unchanged, with no newline added at its end.
    EXPECT_EQ(services->printed[0].bytes, "#CUPS-COMMAND\nAutoConfigure\n<DeviceCap/>");
    EXPECT_FALSE(std::filesystem::exists(services->printed[0].path)) << "temporary file removed";
    finishWatch();
    EXPECT_EQ(recorded.closes, 1);
    EXPECT_TRUE(recorded.errors.empty());
}

TEST_F(AutoConfigureRun, WatchOutcomesReachTheWindow) {
    // Each history ends without completion. An aborted and a stopped job both give the job error,
    // while one that stays pending runs into the time limit.
    const struct {
        const char* name;
        std::vector<int> states;
        AutoConfigureError error;
    } cases[] = {
        {"aborted", {5, 8}, AutoConfigureError::job},
        {"stopped", {6}, AutoConfigureError::job},
        {"pendingForever", {3}, AutoConfigureError::timeLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto services = std::make_shared<ScriptedServices>(c.states);
        RecordedView recorded;
        ASSERT_EQ(qz::startAutoConfiguration("qpc7100", services, recorded.view()), qztest::kJob);
        finishWatch();
        EXPECT_EQ(recorded.closes, 1);
        EXPECT_EQ(recorded.errors, std::vector<AutoConfigureError>{c.error});
        // The watch cancels the job exactly once, even when the job had already aborted or
        // stopped.
        EXPECT_EQ(services->jobs_.cancels.size(), 1u);
    }
}

TEST_F(AutoConfigureRun, ACancelBeforeTheWatchStartsIsNotLost) {
    // Hold the background queue so the watch cannot start before the user's cancel.
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    // The task uses locals by reference, so it has to be released and finished before the test's
    // scope ends; finishWatch sees to that.
    platform::BackgroundQueue::async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return go; });
    });
    qz::requestJobMonitorStop(); // a cancel left over from an earlier run is forgotten...
    auto services = std::make_shared<ScriptedServices>(std::vector<int>{3});
    RecordedView recorded;
    ASSERT_EQ(qz::startAutoConfiguration("qpc7100", services, recorded.view()), qztest::kJob);
    // Starting a run clears the flag. It has to happen before the watch is queued: clearing it at
    // the watch's own start would drop the cancel requested on the next line.
    EXPECT_FALSE(qz::isJobMonitorStopRequested());
    qz::requestJobMonitorStop(); // ...but this run's cancel, before its watch, is kept
    {
        // go changes under the mutex so that the waiting task cannot test it, miss the
        // notification and then sleep on.
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    finishWatch();
    // The flag is looked at after a poll, so even a cancel made beforehand costs one look at the
    // job list.
    EXPECT_EQ(services->jobs_.polls(), 1u);
    EXPECT_EQ(services->jobs_.cancels.size(), 1u);
    EXPECT_EQ(recorded.errors, std::vector<AutoConfigureError>{AutoConfigureError::stopped});
}

TEST_F(AutoConfigureRun, DeviceURIsWithoutAHostAreNotQueried) {
    const struct {
        // No URI at all, a scheme with a path but no host, an empty host, text that is no URI, and
        // a host with a space in it.
        std::optional<std::string> uri;
    } cases[] = {
        {std::nullopt}, {"file:///dev/null"}, {"socket://"}, {"not a uri"}, {"socket://a b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri.value_or("(none)"));
        auto services = std::make_shared<ScriptedServices>(std::vector<int>{9});
        services->uri = c.uri;
        RecordedView recorded;
        EXPECT_EQ(qz::startAutoConfiguration("qpc7100", services, recorded.view()), 0);
        EXPECT_TRUE(services->queriedHosts.empty());
        EXPECT_TRUE(services->printed.empty());
        // No finishWatch is needed here: failures before the watch call the view directly, before
        // startAutoConfiguration returns.
        EXPECT_EQ(recorded.closes, 1);
        EXPECT_EQ(recorded.errors,
                  std::vector<AutoConfigureError>{AutoConfigureError::noDeviceHost});
    }
    EXPECT_NE(logText().find("names no printer host"), std::string::npos);
}

// The port and path are cut off and the brackets of an IPv6 address are dropped, so [::1] gives
// ::1. An empty string means there is no host to query.
TEST_F(AutoConfigureRun, HostsOfDeviceURIs) {
    EXPECT_EQ(qz::deviceQueryHost("socket://127.0.0.4:9100"), "127.0.0.4");
    EXPECT_EQ(qz::deviceQueryHost("ipp://printer.example:631/ipp/print"), "printer.example");
    EXPECT_EQ(qz::deviceQueryHost("lpd://[::1]/queue"), "::1");
    EXPECT_EQ(qz::deviceQueryHost("file:///tmp/out"), "");
}

TEST_F(AutoConfigureRun, ARefusedPrintClosesTheWindowAndShowsTheError) {
    auto services = std::make_shared<ScriptedServices>(std::vector<int>{9});
    services->printAnswer = 0;
    RecordedView recorded;
    EXPECT_EQ(qz::startAutoConfiguration("qpc7100", services, recorded.view()), 0);
    EXPECT_EQ(recorded.closes, 1);
    EXPECT_EQ(recorded.errors, std::vector<AutoConfigureError>{AutoConfigureError::print});
    // The file was written and offered to the printer, so it must be removed on this path as well.
    // at(0) throws if no print was tried.
    EXPECT_FALSE(std::filesystem::exists(services->printed.at(0).path));
    EXPECT_NE(logText().find("queue is gone"), std::string::npos);
}

TEST_F(AutoConfigureRun, NoTemporaryFileClosesTheWindowAndShowsTheError) {
    const char* previous = std::getenv("TMPDIR");
    // Copied because a later setenv may invalidate the text getenv points to; previous itself is
    // afterwards only compared with null.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TMPDIR", "/nonexistent/qz-maintenance", 1);
    auto services = std::make_shared<ScriptedServices>(std::vector<int>{9});
    RecordedView recorded;
    EXPECT_EQ(qz::startAutoConfiguration("qpc7100", services, recorded.view()), 0);
    // Put back before the checks, so a failing one cannot leave the bad folder to later tests. A
    // variable that was not set is unset again rather than left empty.
    previous != nullptr ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_TRUE(services->printed.empty());
    EXPECT_EQ(recorded.closes, 1);
    EXPECT_EQ(recorded.errors, std::vector<AutoConfigureError>{AutoConfigureError::tempFile});
}

} // namespace
