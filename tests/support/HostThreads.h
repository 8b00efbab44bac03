#pragma once

// For tests that drive a plug-in from a host's several threads at once: bounded repetition, and a
// host audio thread that runs blocks back to back, counts what it allocates, and can be stopped
// between blocks and restarted (the way a host stops processing to prepare again).

#include "AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hostthreads
{

using Clock = std::chrono::steady_clock;

// Each thread of a storm stops after a number of rounds or a time, whichever comes first, so that
// a slow machine (or a sanitizer's) keeps the test short and a fast one keeps it from spinning.
struct Bounds
{
    int rounds;
    std::chrono::milliseconds time;
};

// Calls action (round) until the bounds are reached or keepGoing says no; returns the rounds run.
template <typename Action>
int repeatWithin (Bounds bounds, Action&& action, const std::function<bool()>& keepGoing = {})
{
    const auto end = Clock::now() + bounds.time;
    int round = 0;
    while (round < bounds.rounds && Clock::now() < end && (! keepGoing || keepGoing()))
        action (round++);
    return round;
}

// Time enough for any one step of a storm; a thread that takes longer has hung.
inline constexpr std::chrono::seconds kHangTime { 20 };

class AudioThread
{
public:
    // block (index) processes one block; it runs on the new thread until finish(). Each block may
    // allocate up to allowedAllocations (what a framework between host and plug-in is known to
    // allocate per block), except the first after each start, which may set up the host's own
    // per-thread and per-preparation storage.
    explicit AudioThread (std::function<void (int)> block, std::size_t allowedAllocations = 0)
        : processBlock (std::move (block)), allowance (allowedAllocations), thread ([this] { run(); })
    {
    }

    ~AudioThread() { finish(); }

    // Returns once the thread has finished its current block and runs no more until restart();
    // false if it does not get there in time.
    bool stop()
    {
        std::unique_lock<std::mutex> lock (mutex);
        stopRequested = true;
        attention = true;
        return changed.wait_for (lock, kHangTime, [this] { return stopped || done; });
    }

    void restart()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopRequested = false;
            attention = false;
        }
        changed.notify_all();
    }

    // Ends the thread after its current block; false if it does not end in time.
    bool finish()
    {
        if (! thread.joinable())
            return true;
        {
            std::unique_lock<std::mutex> lock (mutex);
            finishRequested = true;
            stopRequested = false;
            attention = true;
            changed.notify_all();
            if (! changed.wait_for (lock, kHangTime, [this] { return done; }))
            {
                thread.detach();
                return false;
            }
        }
        thread.join();
        return true;
    }

    // Runs action on the calling thread; blocks that overlap it are exempt from the allowance (a
    // period in which the framework is known to allocate on the audio thread).
    template <typename Action>
    void exemptDuring (Action&& action)
    {
        exemptPeriods.fetch_add (1); // odd while a period lasts
        action();
        exemptPeriods.fetch_add (1);
    }

    int blocksRun() const { return blocks.load (std::memory_order_relaxed); }

    // Allocations made by the blocks beyond their allowance; 0 when the allocator cannot be counted.
    std::size_t excessAllocations() const { return excess.load (std::memory_order_relaxed); }

private:
    void run()
    {
        ScopedAllocationCounter counter (ScopedAllocationCounter::Scope::thisThread);
        bool firstAfterStart = true;
        for (;;)
        {
            // The thread takes the lock only when asked to stop or end: a lock taken on every
            // block would order everything the other threads do after the blocks, and hide from
            // ThreadSanitizer the very races this thread is here to meet.
            if (attention.load (std::memory_order_relaxed))
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (stopRequested)
                {
                    stopped = true;
                    changed.notify_all();
                    changed.wait (lock, [this] { return ! stopRequested || finishRequested; });
                    stopped = false;
                    firstAfterStart = true;
                }
                if (finishRequested)
                    break;
            }
            const auto before = counter.count();
            const int periodsBefore = exemptPeriods.load();
            processBlock (blocks.fetch_add (1, std::memory_order_relaxed));
            const auto made = counter.count() - before;
            const bool exempt = periodsBefore % 2 == 1 || exemptPeriods.load() != periodsBefore;
            if (! firstAfterStart && ! exempt && made > allowance)
                excess.fetch_add (made - allowance, std::memory_order_relaxed);
            firstAfterStart = false;
        }
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
        changed.notify_all();
    }

    std::function<void (int)> processBlock;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopRequested = false, stopped = false, finishRequested = false, done = false;
    std::atomic<bool> attention { false };
    std::atomic<int> blocks { 0 };
    const std::size_t allowance;
    std::atomic<int> exemptPeriods { 0 };
    std::atomic<std::size_t> excess { 0 };
    std::thread thread;
};

} // namespace hostthreads
