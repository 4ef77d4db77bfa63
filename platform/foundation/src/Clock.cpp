#include "fnd/Clock.h"

#include <atomic>
#include <thread>
#include <vector>

#include "fnd/RunLoop.h"

namespace fnd {

namespace {
// Installed clocks are kept for the life of the process: a thread that is
// still waiting on an old test clock must never see it freed.
// Never destroyed: detached timer threads may read the clock during exit.
std::vector<std::shared_ptr<Clock>>& installed() {
    static auto* clocks = new std::vector<std::shared_ptr<Clock>>();
    return *clocks;
}
std::mutex installMutex;
std::atomic<Clock*> currentClock{nullptr};

SteadyClock& steady() {
    static auto* clock = new SteadyClock();
    return *clock;
}

// A waiter on the manual clock re-checks the clock this often (real time):
// advancing never has to know who waits.
constexpr auto kManualPoll = std::chrono::milliseconds(1);
}  // namespace

Clock& Clock::current() {
    Clock* c = currentClock.load(std::memory_order_acquire);
    return c ? *c : steady();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    {
        std::lock_guard lock(installMutex);
        if (clock) installed().push_back(clock);
    }
    currentClock.store(clock.get(), std::memory_order_release);
    // Loops blocked on the old clock's deadlines must re-check.
    RunLoop::main().wakeUp();
}

Micros SteadyClock::now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double SteadyClock::wallNow() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool SteadyClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Micros deadline) {
    Micros remaining = deadline - now();
    if (remaining <= 0) return false;
    cv.wait_for(lock, std::chrono::microseconds(remaining));
    return now() < deadline;
}

ManualClock::ManualClock(Micros start, double wallStart) : now_(start), wallOffset_(wallStart - microsToSeconds(start)) {}

Micros ManualClock::now() const { return now_.load(); }

double ManualClock::wallNow() const { return wallOffset_.load() + microsToSeconds(now_.load()); }

void ManualClock::setWallNow(double secondsSince1970) { wallOffset_ = secondsSince1970 - microsToSeconds(now_.load()); }

// One short real wait per call: the caller re-checks its predicate and the
// clock after every return, so neither a notify nor an advance is missed.
bool ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Micros deadline) {
    if (now() >= deadline) return false;
    std::multiset<Micros>::iterator mine;
    {
        std::lock_guard guard(deadlinesMutex_);
        mine = deadlines_.insert(deadline);
    }
    ++waiters_;
    cv.wait_for(lock, kManualPoll);
    --waiters_;
    {
        std::lock_guard guard(deadlinesMutex_);
        deadlines_.erase(mine);
    }
    return now() < deadline;
}

int ManualClock::waiterCount() const { return waiters_.load(); }

int ManualClock::waiterCountUntil(Micros deadline) const {
    std::lock_guard guard(deadlinesMutex_);
    return static_cast<int>(deadlines_.count(deadline));
}

void ManualClock::advance(Micros us) { advanceTo(now_.load() + (us > 0 ? us : 0)); }

// Steps time to each due main-loop timer in order, so a 0.1 s repeating timer
// fires ten times in advance(1.0), each at its own time.
void ManualClock::advanceTo(Micros target) {
    const bool onMain = RunLoop::isMainThread();
    if (onMain) {
        RunLoop& loop = RunLoop::main();
        loop.runUntilIdle();
        for (;;) {
            Micros next = loop.nextTimerFireTime();
            if (next < 0 || next > target) break;
            if (next > now_.load()) now_.store(next);
            loop.runUntilIdle();
        }
    }
    if (target > now_.load()) now_.store(target);
    if (onMain) RunLoop::main().runUntilIdle();
}

void ManualClock::jump(Micros us) {
    if (us > 0) now_.store(now_.load() + us);
    if (RunLoop::isMainThread()) RunLoop::main().runUntilIdle();
}

ScopedManualClock::ScopedManualClock() : clock_(std::make_shared<ManualClock>()) { Clock::install(clock_); }
ScopedManualClock::~ScopedManualClock() { Clock::install(nullptr); }

}  // namespace fnd
