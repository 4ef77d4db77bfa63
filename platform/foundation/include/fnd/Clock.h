#pragma once
// All time in the system comes from the current clock: the steady clock in
// the application, a ManualClock in tests. Ticks are 64-bit microseconds.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace fnd {

using Micros = std::int64_t;

constexpr Micros kMicrosPerSecond = 1'000'000;
constexpr Micros secondsToMicros(double s) { return static_cast<Micros>(s * 1e6 + (s >= 0 ? 0.5 : -0.5)); }
constexpr double microsToSeconds(Micros us) { return static_cast<double>(us) / 1e6; }

class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in microseconds since an arbitrary origin.
    virtual Micros now() const = 0;
    // Wall-clock seconds since 1970.
    virtual double wallNow() const = 0;
    virtual bool isManual() const { return false; }

    // Waits on `cv` until notified or until `now() >= deadline`. Spurious
    // wake-ups may return early, as with std::condition_variable; callers
    // re-check their predicate. Returns false when the deadline has passed.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           Micros deadline) = 0;

    // The clock in force. Never null.
    static Clock& current();
    static Micros monotonicNow() { return current().now(); }

    // Installs a clock for the process (tests); null restores the steady clock.
    static void install(std::shared_ptr<Clock> clock);
};

class SteadyClock final : public Clock {
public:
    Micros now() const override;
    double wallNow() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   Micros deadline) override;
};

// Test clock. Time moves only through advance()/advanceTo(). Advancing fires
// the main run loop's due timers in time order (time steps to each timer's
// fire date), drains the main queue after each, and wakes every thread that
// waits on this clock so it can re-check its deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Micros start = 1'000'000'000, double wallStart = 1433124309.120);

    Micros now() const override;
    double wallNow() const override;
    bool isManual() const override { return true; }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   Micros deadline) override;

    void advance(Micros us);
    void advanceSeconds(double s) { advance(secondsToMicros(s)); }
    void advanceTo(Micros t);
    // Moves time on at once, as a phone that slept: each due timer then fires
    // once, late (a repeating one keeps its phase), instead of at every beat.
    void jump(Micros us);
    void jumpSeconds(double s) { jump(secondsToMicros(s)); }
    void setWallNow(double secondsSince1970);

    // Number of threads currently blocked in waitUntil (lets a test know a
    // consumer has reached its wait before advancing).
    int waiterCount() const;
    // Of those, the ones waiting for this deadline: a test's own waiter, told
    // apart from the pool threads of earlier tests that wait on the clock too.
    int waiterCountUntil(Micros deadline) const;

private:
    std::atomic<Micros> now_;
    std::atomic<double> wallOffset_;  // wall seconds at now_ == 0
    std::atomic<int> waiters_{0};
    mutable std::mutex deadlinesMutex_;
    std::multiset<Micros> deadlines_;
};

// Installs a ManualClock for the lifetime of the guard (tests).
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ManualClock& clock() { return *clock_; }
    ManualClock* operator->() { return clock_.get(); }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace fnd
