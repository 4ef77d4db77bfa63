#pragma once
// Run loops: the main one drains the main queue and fires timers; threads
// that need one (accessory sessions, stream links) run their own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Clock.h"

namespace fnd {

class RunLoop;

enum class RunLoopMode {
    Default,   // ordinary work
    Tracking,  // a touch is tracking a control: only common-mode timers fire
};

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules on the current thread's run loop (the main one on the main
    // thread). Repeating timers keep their phase: a late timer fires once and
    // its next date stays on the original grid. A timer whose own work ran past
    // its next date waits its interval from the end of that work.
    static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Callback cb,
                                            bool commonModes = false);
    static std::shared_ptr<Timer> scheduledOn(RunLoop& loop, double intervalSeconds, bool repeats,
                                              Callback cb, bool commonModes = false);

    void invalidate();
    bool isValid() const;
    // Fires now (the callback runs on the caller's thread); a one-shot timer
    // is then invalidated.
    void fire();
    double interval() const { return microsToSeconds(interval_); }
    Micros fireTime() const;
    void setFireTime(Micros t);
    bool repeats() const { return repeats_; }
    bool commonModes() const { return commonModes_; }

    Timer(Micros interval, bool repeats, Callback cb, bool commonModes);

private:
    friend class RunLoop;
    Micros interval_;
    bool repeats_;
    bool commonModes_;
    Callback cb_;
    std::weak_ptr<RunLoop> loop_;
    struct State;
    std::shared_ptr<State> state_;
};

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    ~RunLoop();

    // The run loop of the calling thread, created on first use.
    static RunLoop& current();
    static std::shared_ptr<RunLoop> currentShared();
    // The main thread's run loop. The main thread is the first thread that
    // calls main() (the program's entry point does so first).
    static RunLoop& main();
    static std::shared_ptr<RunLoop> mainShared();
    static bool isMainThread();

    // Queues work to run on this loop's thread; safe from any thread.
    void perform(std::function<void()> fn);

    // Runs until stop() or the deadline (clock micros); returns when stopped.
    void run();
    void runUntil(Micros deadline);
    // Runs what is due now: queued work and due timers, until nothing is
    // left (work queued by work runs too), each timer at most once. With a
    // budget (microseconds on fnd::Clock) it returns once that is spent, and what is
    // left runs at the next call. Returns the number of items run.
    int runUntilIdle(Micros budget = -1);
    void stop();

    RunLoopMode mode() const;
    void setMode(RunLoopMode mode);

    // Time of the earliest valid timer in the current mode, or -1.
    Micros nextTimerFireTime() const;
    // Fires the timers due at `now`, in fire-time order. Returns how many.
    int fireDueTimers();

    // Its state in one line (a hung run's report): queued work, timers, the
    // next one's time, the mode.
    std::string describe() const;

    // Wakes a thread blocked in run() so it re-checks timers and work.
    void wakeUp();

    // Drops the main loop's timers and work (test reset).
    void reset();

private:
    friend class Timer;
    RunLoop();
    void addTimer(const std::shared_ptr<Timer>& timer);
    // Skips and adds to `firedBefore` (when given) the timers it fires.
    int fireDueTimers(std::vector<const Timer*>* firedBefore);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A thread with its own run loop, started and joined by the owner.
class RunLoopThread {
public:
    explicit RunLoopThread(std::string name);
    ~RunLoopThread();  // stops and joins
    RunLoop& loop();
    void perform(std::function<void()> fn) { loop().perform(std::move(fn)); }
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
