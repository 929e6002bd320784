// The main queue (a locked list of work that the pump runs), the background worker thread and
// the clock seam.
#include "platform/foundation/dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Hands closures between threads through two locked queues. Main-queue work waits in a shared
// deque until pumpMainQueue or drainMainQueue takes it off piece by piece and runs it on the
// calling thread with the lock released. Background work goes to a single worker thread that runs
// it in posting order. MainQueue::sync, off the main thread, posts a closure and blocks until it
// has run, so the main thread has to keep pumping meanwhile. The replaceable clock has its own
// mutex, and the pump does not use it: its limit follows the steady clock directly.
struct MainQueueState {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Work> work;
};

MainQueueState& mainState() {
    // Never deleted, so work that the worker still finishes during exit can post here whatever the
    // order of static destruction.
    static MainQueueState* const state = new MainQueueState;
    return *state;
}

// One piece of main-queue work, taken off the queue; false when none is queued.
bool takeMainWork(Work& work) {
    MainQueueState& state = mainState();
    std::lock_guard lock(state.mutex);
    if (state.work.empty()) {
        return false;
    }
    work = std::move(state.work.front());
    state.work.pop_front();
    return true;
}

class Worker {
public:
    Worker() : thread_([this] { run(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, so the worker cannot miss it between testing its condition and
            // going to sleep.
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void post(Work work) {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        }
        // Wakes all waiters because the worker and the callers of waitUntilIdle share this
        // condition; waking just one could pick the wrong one.
        changed_.notify_all();
    }

    bool waitUntilIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the last piece has left it while it is still running,
        // which busy_ shows.
        return changed_.wait_for(lock, limit, [this] { return work_.empty() && !busy_; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            // Empty here means stopping_ is set. With three pieces queued at the stop, the loop
            // makes three more passes and then returns.
            if (work_.empty()) {
                return;
            }
            Work work = std::move(work_.front());
            work_.pop_front();
            busy_ = true;
            // Released while the piece runs, so that it can post further work itself.
            lock.unlock();
            work();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> work_;
    bool busy_ = false;
    bool stopping_ = false;
    // Declared last: the thread starts in the constructor and uses the members above, which must
    // be initialized by then.
    std::thread thread_;
};

Worker& worker() {
    // Joined at exit, after the work queued so far has run.
    static Worker instance;
    return instance;
}

class SystemClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
    void sleepFor(std::chrono::steady_clock::duration duration) override {
        std::this_thread::sleep_for(duration);
    }
};

struct ClockState {
    std::mutex mutex;
    std::shared_ptr<Clock> current = std::make_shared<SystemClock>();
};

ClockState& clockState() {
    static ClockState* const state = new ClockState;
    return *state;
}

} // namespace

bool isMainThread() {
    // On Linux the main thread's id equals the process id.
    return gettid() == getpid();
}

void MainQueue::async(Work work) {
    MainQueueState& state = mainState();
    {
        std::lock_guard lock(state.mutex);
        state.work.push_back(std::move(work));
    }
    state.arrived.notify_all();
}

void MainQueue::sync(Work work) {
    // Queuing here would make the main thread wait for a pump that only it can run.
    if (isMainThread()) {
        work();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
    };
    // Shared with the closure, because the waiter may wake and return while the closure is still
    // inside notify_all.
    auto done = std::make_shared<Done>();
    async([work = std::move(work), done] {
        work();
        {
            std::lock_guard lock(done->mutex);
            done->done = true;
        }
        done->signal.notify_all();
    });
    std::unique_lock lock(done->mutex);
    done->signal.wait(lock, [&] { return done->done; });
}

bool pumpMainQueue(std::chrono::milliseconds limit, const std::function<bool()>& until) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MainQueueState& state = mainState();
    while (true) {
        if (until && until()) {
            return true;
        }
        Work work;
        if (takeMainWork(work)) {
            work();
            continue;
        }
        // Waits in short slices, so that a condition another thread makes true is seen soon.
        const auto now = std::chrono::steady_clock::now();
        // Reached once the queue is found empty, so even a zero limit runs the work already
        // queued.
        if (now >= deadline) {
            return until && until();
        }
        std::unique_lock lock(state.mutex);
        // The earlier of the two times keeps the last slice within the limit: 12 ms is waited as
        // about 5, 5 and 2.
        state.arrived.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(5)),
                                 [&] { return !state.work.empty(); });
    }
}

std::size_t drainMainQueue() {
    std::size_t count = 0;
    Work work;
    // Work posted by a running piece is taken too: one piece that posts another gives a count of
    // 2.
    while (takeMainWork(work)) {
        work();
        ++count;
    }
    return count;
}

void BackgroundQueue::async(Work work) {
    worker().post(std::move(work));
}

bool BackgroundQueue::waitUntilIdle(std::chrono::milliseconds limit) {
    return worker().waitUntilIdle(limit);
}

std::shared_ptr<Clock> currentClock() {
    ClockState& state = clockState();
    std::lock_guard lock(state.mutex);
    return state.current;
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> replacement) {
    ClockState& state = clockState();
    std::lock_guard lock(state.mutex);
    std::shared_ptr<Clock> previous = state.current;
    // Null gets a fresh system clock, so `current` is never null.
    state.current = replacement ? std::move(replacement) : std::make_shared<SystemClock>();
    return previous;
}

std::chrono::steady_clock::time_point ManualClock::now() const {
    return start_ + std::chrono::nanoseconds(offset_.load());
}

void ManualClock::sleepFor(std::chrono::steady_clock::duration duration) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    // A sleep moves both counters, advance just the offset: sleeping 20 ms and advancing 30 ms
    // puts now() 50 ms after the start with 20 ms slept.
    offset_ += ns;
    slept_ += ns;
}

void ManualClock::advance(std::chrono::steady_clock::duration duration) {
    offset_ += std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

std::chrono::steady_clock::duration ManualClock::slept() const {
    return std::chrono::nanoseconds(slept_.load());
}

} // namespace platform
