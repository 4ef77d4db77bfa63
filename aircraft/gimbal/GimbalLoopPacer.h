#pragma once
// The sleeps of the gimbal controllers' and pads' loops: each goes through
// fnd::Clock (so tests step the loops on the manual clock) and ends early
// once the loop's running flag is cleared and the pacer woken, so that a
// stopped loop ends within its current pass. Any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "dispatch/Dispatch.h"

class GimbalLoopPacer {
public:
    // Sleeps `seconds` of the clock; returns at once, false, when `running`
    // is clear (now or when woken meanwhile).
    bool sleep(double seconds, const std::atomic<bool>& running);
    // Call after clearing a running flag: cuts the sleeps short.
    void wake();

    // A loop begins and ends (tests wait for the end of a stopped loop).
    void loopBegan() { loops_.fetch_add(1); }
    void loopEnded() { loops_.fetch_sub(1); }
    int runningLoops() const { return loops_.load(); }
    // Sleeps begun so far: once it moves on, the sleep's deadline is fixed.
    std::uint64_t sleepsBegun() const { return sleeps_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<int> loops_{0};
    std::atomic<std::uint64_t> sleeps_{0};
};

// A loop's last hold on its owner goes on the main queue: views and the
// motion manager are the main thread's, and so is their end.
template <class T>
void gimbalReleaseOnMain(std::shared_ptr<T>& owner) {
    dispatch::asyncMain([held = std::move(owner)] {});
}
