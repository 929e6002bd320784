// The toolkit's queues: the main queue, whose work runs when the main loop is pumped on the
// main thread, and the global background queue, which runs its work in order on a worker
// thread of its own. A background job reaches the user interface only through the main queue
// (async, or sync, which waits until the main loop has run the work). Time goes through a clock
// seam, so that polls and time limits run in milliseconds in tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

using Work = std::function<void()>;

// Whether the calling thread is the process's main thread.
bool isMainThread();

// The main queue. Its work runs only inside pumpMainQueue on the main thread, in posting order.
class MainQueue {
public:
    // Queues work; never fails.
    static void async(Work work);
    // Runs work on the main thread and waits for it: at once when called on the main thread,
    // else after it was queued and a pump ran it; never fails.
    static void sync(Work work);
};

// Runs main-queue work as it arrives until `until` answers true (checked at the start, after
// each piece of work and every few milliseconds) or the time limit passes on the steady clock;
// with no condition it runs until the limit. Answers whether the condition became true. Call on
// the main thread only.
[[nodiscard]] bool pumpMainQueue(std::chrono::milliseconds limit, const std::function<bool()>& until = {});
// Runs the work queued so far, without waiting; answers how many pieces ran.
std::size_t drainMainQueue();

// The global background queue of default priority: one worker thread, started at first use,
// runs the work in posting order.
class BackgroundQueue {
public:
    // Queues work; never fails.
    static void async(Work work);
    // Waits until every piece queued so far has run or the limit passes; answers whether it
    // became idle.
    [[nodiscard]] static bool waitUntilIdle(std::chrono::milliseconds limit);
};

// The clock seam: the time and the sleep of background polls and time limits.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual void sleepFor(std::chrono::steady_clock::duration duration) = 0;
};

// The clock in use (the real one unless a test set another); never null.
std::shared_ptr<Clock> currentClock();
// Installs a clock (nullptr: the real one) and answers the previous one.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> replacement);

// A clock for tests: time stands still until a sleep moves it on by the time slept, at once.
class ManualClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override;
    void sleepFor(std::chrono::steady_clock::duration duration) override;
    // Moves the time on without sleeping.
    void advance(std::chrono::steady_clock::duration duration);
    // Total time slept through sleepFor.
    std::chrono::steady_clock::duration slept() const;

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> offset_{0};
    std::atomic<std::int64_t> slept_{0};
};

} // namespace platform
