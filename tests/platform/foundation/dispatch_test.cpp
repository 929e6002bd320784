// The queues: main-queue work runs only when the main loop is pumped, background work runs on
// its own thread and reaches the main thread through the main queue, sync from the background
// waits for the pump, a pump with nothing to do ends at its time limit, and the clock seam.
#include "platform/foundation/dispatch.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(MainQueue, WorkPostedFromTheBackgroundIsSeenOnlyAfterAPump) {
    ASSERT_TRUE(platform::isMainThread());
    int result = 0; // touched on the main thread only
    std::atomic<bool> ranOnWorker{false};
    platform::BackgroundQueue::async([&] {
        ranOnWorker = !platform::isMainThread();
        const int computed = 6 * 7;
        platform::MainQueue::async([&result, computed] { result = computed; });
    });
    ASSERT_TRUE(platform::BackgroundQueue::waitUntilIdle(5s));
    EXPECT_TRUE(ranOnWorker);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform::drainMainQueue(), 1u);
    EXPECT_EQ(result, 42);
}

TEST(MainQueue, SyncFromTheBackgroundWaitsForThePump) {
    std::atomic<bool> syncReturned{false};
    bool ranOnMain = false;
    platform::BackgroundQueue::async([&] {
        platform::MainQueue::sync([&] { ranOnMain = platform::isMainThread(); });
        syncReturned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(syncReturned); // nobody has pumped yet
    EXPECT_TRUE(platform::pumpMainQueue(5s, [&] { return syncReturned.load(); }));
    EXPECT_TRUE(ranOnMain);
    ASSERT_TRUE(platform::BackgroundQueue::waitUntilIdle(5s));
}

TEST(MainQueue, SyncOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    platform::MainQueue::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(platform::drainMainQueue(), 0u);
}

TEST(MainQueue, PumpWithNothingToDoEndsAtItsTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::pumpMainQueue(100ms, [] { return false; }));
    EXPECT_FALSE(platform::pumpMainQueue(20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 120ms);
}

TEST(MainQueue, WorkRunsInPostingOrderIncludingWorkPostedByWork) {
    std::string order;
    platform::MainQueue::async([&] {
        order += "a";
        platform::MainQueue::async([&] { order += "c"; });
    });
    platform::MainQueue::async([&] { order += "b"; });
    EXPECT_TRUE(platform::pumpMainQueue(5s, [&] { return order.size() == 3; }));
    EXPECT_EQ(order, "abc");
}

// A poll every 3 s with a 30 s limit, as the auto-configuration monitor runs it, takes no real
// time under the manual clock.
TEST(Clock, ManualClockMakesLongPollsInstant) {
    auto manual = std::make_shared<platform::ManualClock>();
    auto previous = platform::setClock(manual);
    std::atomic<int> polls{0};
    const auto wallStart = std::chrono::steady_clock::now();
    platform::BackgroundQueue::async([&] {
        auto clock = platform::currentClock();
        const auto start = clock->now();
        while (clock->now() - start <= 30s) {
            ++polls;
            clock->sleepFor(3s);
        }
    });
    ASSERT_TRUE(platform::BackgroundQueue::waitUntilIdle(5s));
    platform::setClock(previous);
    EXPECT_EQ(polls, 11);
    EXPECT_EQ(manual->slept(), 33s);
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, 5s);
    manual->advance(1s);
    EXPECT_EQ(manual->slept(), 33s);
}

} // namespace
