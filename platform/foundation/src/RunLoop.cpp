/*
 * Gives each thread a loop that runs posted functions and due timers, sleeping in between, plus a
 * helper that owns a thread running such a loop. Other threads hand over work, timers or a stop
 * request under the loop's mutex, set a flag and notify. runUntil() alternates between
 * runUntilIdle(), which drains work and fires timers with the mutex released, and a wait until the
 * earliest timer, the deadline or a wake-up. Timer times come from Clock, so with a manual clock
 * the loop polls rather than sleeping until a computed time.
 */
#include "fnd/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace fnd {

struct Timer::State {
    std::atomic<bool> valid{true};
    std::atomic<Micros> fireTime{0};
};

// The mutex guards work, timers, stopped and woken. The atomics are also read or written without
// it. woken records that something changed since the loop last looked, so a notification sent
// while the loop is not waiting still counts.
struct RunLoop::Impl {
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> work;
    std::vector<std::shared_ptr<Timer>> timers;
    bool stopped = false;
    bool woken = false;
    // For the short spin before the loop sleeps: work was posted since the
    // last look, and the posts come close together (a burst from one thread).
    std::atomic<bool> posted{false};
    std::atomic<bool> burst{false};
    std::atomic<std::int64_t> lastPostNanos{0};
    std::atomic<RunLoopMode> mode{RunLoopMode::Default};
};

namespace {
thread_local std::shared_ptr<RunLoop> tlsLoop;
std::atomic<std::thread::id> mainThreadId{};
// Never destroyed: a worker still finishing while the process exits posts
// its last result here after the statics are gone.
std::shared_ptr<RunLoop>* mainLoop = nullptr;
std::once_flag mainOnce;

// Real time a loop blocks at most while a manual clock is in force.
constexpr auto kManualClockPoll = std::chrono::milliseconds(1);
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(100);
// Two posts 0.1 ms apart (100,000 ns) count as a burst; posts 16 ms apart do not.
constexpr std::int64_t kBurstGapNanos = 250'000;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}  // namespace

// --- Timer ---

Timer::Timer(Micros interval, bool repeats, Callback cb, bool commonModes)
    : interval_(interval), repeats_(repeats), commonModes_(commonModes), cb_(std::move(cb)),
      state_(std::make_shared<State>()) {}

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, Callback cb, bool commonModes) {
    return scheduledOn(RunLoop::current(), intervalSeconds, repeats, std::move(cb), commonModes);
}

std::shared_ptr<Timer> Timer::scheduledOn(RunLoop& loop, double intervalSeconds, bool repeats, Callback cb,
                                          bool commonModes) {
    // A zero or negative repeating interval would spin; the platform uses 0.1 ms.
    Micros interval = secondsToMicros(intervalSeconds);
    // A one-shot timer with a zero or negative interval gets 0 and is due at once.
    if (interval <= 0) interval = repeats ? 100 : 0;
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(cb), commonModes);
    // Set before addTimer(), because from then on the loop's thread can see the timer, and the
    // initial fire time of 0 would look long overdue.
    timer->state_->fireTime = Clock::current().now() + interval;
    loop.addTimer(timer);
    return timer;
}

// Only marks the timer; the next fireDueTimers() on its loop drops it from the list. The wake-up
// makes a sleeping loop work out its wait again without it.
void Timer::invalidate() {
    state_->valid = false;
    if (auto loop = loop_.lock()) loop->wakeUp();
}

bool Timer::isValid() const { return state_->valid; }

void Timer::fire() {
    if (!state_->valid) return;
    // Holds the timer until the end of this call, even if the callback releases the last outside
    // reference to it.
    auto self = shared_from_this();
    if (cb_) cb_(*this);
    if (!repeats_) state_->valid = false;
}

Micros Timer::fireTime() const { return state_->fireTime; }

void Timer::setFireTime(Micros t) {
    state_->fireTime = t;
    if (auto loop = loop_.lock()) loop->wakeUp();
}

// --- RunLoop ---

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

// The loop is created on a thread's first request and must be owned by a shared_ptr, since
// addTimer() hands timers a weak reference to it.
std::shared_ptr<RunLoop> RunLoop::currentShared() {
    if (!tlsLoop) {
        tlsLoop = std::shared_ptr<RunLoop>(new RunLoop());
    }
    return tlsLoop;
}

RunLoop& RunLoop::current() { return *currentShared(); }

std::shared_ptr<RunLoop> RunLoop::mainShared() {
    // Whichever thread gets here first becomes the main thread for the life of the process, so the
    // real main thread has to call main(), mainShared() or isMainThread() before any other does.
    std::call_once(mainOnce, [] {
        mainThreadId = std::this_thread::get_id();
        mainLoop = new std::shared_ptr<RunLoop>(currentShared());
    });
    return *mainLoop;
}

RunLoop& RunLoop::main() { return *mainShared(); }

bool RunLoop::isMainThread() {
    mainShared();
    return std::this_thread::get_id() == mainThreadId.load();
}

void RunLoop::perform(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->work.push_back(std::move(fn));
        // Set under the mutex so the loop cannot check its wait condition, miss this post and then
        // sleep through the notification.
        impl_->woken = true;
    }
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const std::int64_t last = impl_->lastPostNanos.exchange(now, std::memory_order_relaxed);
    impl_->burst.store(now - last < kBurstGapNanos, std::memory_order_relaxed);
    impl_->posted.store(true, std::memory_order_release);
    impl_->cv.notify_all();
}

void RunLoop::wakeUp() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->woken = true;
    }
    impl_->cv.notify_all();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    timer->loop_ = weak_from_this();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->timers.push_back(timer);
        impl_->woken = true;
    }
    impl_->cv.notify_all();
}

RunLoopMode RunLoop::mode() const { return impl_->mode; }
// Wakes the loop because the mode decides which timers count towards its sleep: in Tracking mode
// only those with commonModes() do.
void RunLoop::setMode(RunLoopMode mode) {
    impl_->mode = mode;
    wakeUp();
}

// Returns -1 when no valid timer can fire in the current mode.
Micros RunLoop::nextTimerFireTime() const {
    std::lock_guard lock(impl_->mutex);
    Micros next = -1;
    const bool tracking = impl_->mode == RunLoopMode::Tracking;
    for (const auto& t : impl_->timers) {
        if (!t->isValid() || (tracking && !t->commonModes())) continue;
        Micros f = t->fireTime();
        if (next < 0 || f < next) next = f;
    }
    return next;
}

std::string RunLoop::describe() const {
    std::size_t work = 0, timers = 0, due = 0;
    Micros next = -1;
    const Micros now = Clock::current().now();
    {
        std::lock_guard lock(impl_->mutex);
        work = impl_->work.size();
        for (const auto& t : impl_->timers) {
            if (!t->isValid()) continue;
            ++timers;
            if (t->fireTime() <= now) ++due;
            // This is the earliest of all valid timers, so the "next in" part appears only when
            // none is due. A timer 40,500 microseconds ahead gives "0 queued, 1 timers (0 due, the
            // next in 40 ms), mode default".
            if (next < 0 || t->fireTime() < next) next = t->fireTime();
        }
    }
    std::string s = std::to_string(work) + " queued, " + std::to_string(timers) + " timers (" + std::to_string(due) +
                    " due";
    if (next >= 0 && next > now) s += ", the next in " + std::to_string((next - now) / 1000) + " ms";
    s += "), mode ";
    s += impl_->mode == RunLoopMode::Tracking ? "tracking" : "default";
    return s;
}

int RunLoop::fireDueTimers() { return fireDueTimers(nullptr); }

// Collects the due timers under the mutex, then fires them without it, so callbacks may add timers
// or post work. Timers listed in firedBefore are skipped and newly fired ones are appended; null
// means no such limit.
int RunLoop::fireDueTimers(std::vector<const Timer*>* firedBefore) {
    const Micros now = Clock::current().now();
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard lock(impl_->mutex);
        auto& timers = impl_->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->isValid(); }),
                     timers.end());
        const bool tracking = impl_->mode == RunLoopMode::Tracking;
        for (const auto& t : timers) {
            if (t->fireTime() > now || (tracking && !t->commonModes())) continue;
            if (firedBefore && std::find(firedBefore->begin(), firedBefore->end(), t.get()) != firedBefore->end())
                continue;
            due.push_back(t);
        }
    }
    // Timers with equal fire times keep the order in which they were added.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->fireTime() < b->fireTime(); });
    int fired = 0;
    for (const auto& t : due) {
        // A callback earlier in this batch may have invalidated this timer.
        if (!t->isValid()) continue;
        Micros scheduledFor = t->fireTime();
        if (t->repeats()) {
            // A late timer fires once and keeps its phase.
            Micros next = scheduledFor + t->interval_;
            // Skips the missed periods and lands strictly after now. With interval 100, scheduled
            // at 1000 and now 1350, next starts at 1100, gains (250 / 100 + 1) * 100 = 300 and
            // becomes 1400.
            if (next <= now) next += ((now - next) / t->interval_ + 1) * t->interval_;
            t->state_->fireTime = next;
        }
        if (firedBefore) firedBefore->push_back(t.get());
        const Micros planned = t->fireTime();
        t->fire();
        ++fired;
        // Work that outlasted the interval (a frame on a loaded machine) waits a
        // whole interval from its end: the frames it overran are dropped, not
        // queued, and the loop's other work gets that time.
        if (t->repeats() && t->isValid() && t->fireTime() == planned) {
            const Micros after = Clock::current().now();
            if (planned <= after) t->state_->fireTime = after + t->interval_;
        }
    }
    return fired;
}

// Returns how many functions and timers ran. A negative budget means no time limit; otherwise it
// is checked only between rounds, so a single long round can exceed it.
int RunLoop::runUntilIdle(Micros budget) {
    int ran = 0;
    // A timer whose work takes longer than its interval is due again when it
    // returns: each fires once per call, so the caller (the window's pump, a
    // blocked run()) gets control back and its own events their turn.
    std::vector<const Timer*> fired;
    const Micros started = Clock::current().now();
    // Bounded so that work which keeps queueing work cannot hang a test.
    for (int round = 0; round < 100000; ++round) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(impl_->mutex);
            // Taking the whole queue lets functions run without the mutex; whatever they post
            // waits for the next round, after the due timers have had their turn.
            batch.swap(impl_->work);
            impl_->woken = false;
        }
        int n = static_cast<int>(batch.size());
        for (auto& fn : batch) fn();
        n += fireDueTimers(&fired);
        ran += n;
        if (n == 0) break;
        if (budget >= 0 && Clock::current().now() - started >= budget) {
            wakeUp();  // what is left runs at the next turn
            break;
        }
    }
    return ran;
}

void RunLoop::run() { runUntil(INT64_MAX); }

// Runs at least one runUntilIdle() pass, even if the deadline has already passed.
void RunLoop::runUntil(Micros deadline) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopped = false;
    }
    for (;;) {
        runUntilIdle();
        Clock& clock = Clock::current();
        Micros now = clock.now();
        std::unique_lock lock(impl_->mutex);
        if (impl_->stopped) {
            // The request is used up here, so a stop() made during a nested run ends that inner
            // run and not the outer one.
            impl_->stopped = false;
            return;
        }
        if (now >= deadline) return;
        // Something arrived after the last pass, so look again instead of sleeping.
        if (!impl_->work.empty() || impl_->woken) {
            impl_->woken = false;
            continue;
        }
        Micros wakeAt = deadline;
        const bool tracking = impl_->mode == RunLoopMode::Tracking;
        for (const auto& t : impl_->timers)
            if (t->isValid() && !(tracking && !t->commonModes())) wakeAt = std::min(wakeAt, t->fireTime());
        // A timer came due in the meantime; the next pass fires it.
        if (wakeAt <= now) continue;
        if (clock.isManual()) {
            // Real waiting says nothing about when a manual clock will advance, so the loop looks
            // again after each short poll.
            impl_->cv.wait_for(lock, kManualClockPoll);
        } else {
            // run() passes INT64_MAX as its deadline, and a wait that long would overflow inside
            // the condition variable's time arithmetic. After at most an hour the loop simply goes
            // round and computes the wait again.
            Micros wait = std::min<Micros>(wakeAt - now, 3600LL * kMicrosPerSecond);
            // Work handed over from another thread in a burst (a job waiting
            // for each of its reports): the loop polls a moment before it
            // sleeps, saving each hand-over a sleeping thread's wake-up. Posts
            // far apart (frames, telemetry) sleep at once.
            if (impl_->posted.exchange(false, std::memory_order_acq_rel) && impl_->burst.load(std::memory_order_relaxed)) {
                // Posting threads need the mutex to queue their work, so it cannot be held while
                // spinning.
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
                bool more = false;
                while (!(more = impl_->posted.load(std::memory_order_acquire)) && std::chrono::steady_clock::now() < until)
                    cpuRelax();
                lock.lock();
                if (more) continue;
            }
            // The condition is tested before sleeping, so a wake-up or stop that came during the
            // spin is not lost.
            impl_->cv.wait_for(lock, std::chrono::microseconds(wait), [&] { return impl_->woken || impl_->stopped; });
        }
        impl_->woken = false;
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopped = true;
        impl_->woken = true;
    }
    impl_->cv.notify_all();
}

// Drops queued work unrun and invalidates the timers, so code still holding one sees isValid()
// return false.
void RunLoop::reset() {
    std::deque<std::function<void()>> work;
    std::vector<std::shared_ptr<Timer>> timers;
    {
        std::lock_guard lock(impl_->mutex);
        work.swap(impl_->work);
        timers.swap(impl_->timers);
        impl_->stopped = false;
    }
    for (auto& t : timers) t->state_->valid = false;
    // Destroyed outside the lock: captured objects may post on destruction.
}

// --- RunLoopThread ---

struct RunLoopThread::Impl {
    std::string name;
    std::thread thread;
    std::shared_ptr<RunLoop> loop;
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> stopping{false};
};

RunLoopThread::RunLoopThread(std::string name) : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(name);
    Impl* impl = impl_.get();
    impl->thread = std::thread([impl] {
        // Linux accepts at most 15 characters plus the terminator and rejects longer names
        // outright.
        pthread_setname_np(pthread_self(), impl->name.substr(0, 15).c_str());
        {
            std::lock_guard lock(impl->mutex);
            impl->loop = RunLoop::currentShared();
        }
        impl->cv.notify_all();
        while (!impl->stopping) impl->loop->run();
        // Runs what was still queued when the loop stopped; reset() then discards anything left
        // and invalidates the remaining timers.
        impl->loop->runUntilIdle();
        impl->loop->reset();
    });
    std::unique_lock lock(impl_->mutex);
    // The constructor returns only once the new thread has published its loop, which is why loop()
    // and stop() can dereference it without a check or a lock.
    impl_->cv.wait(lock, [&] { return impl_->loop != nullptr; });
}

RunLoopThread::~RunLoopThread() { stop(); }

RunLoop& RunLoopThread::loop() { return *impl_->loop; }

void RunLoopThread::stop() {
    // Already stopped, as when the destructor follows an explicit stop().
    if (!impl_->thread.joinable()) return;
    // Set before stopping the loop, because the thread reads it as soon as run() returns and would
    // otherwise enter run() again.
    impl_->stopping = true;
    impl_->loop->stop();
    // stop() may be called from work running on this very thread, and a thread cannot join itself.
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
        impl_->thread.detach();
    } else {
        impl_->thread.join();
    }
}

}  // namespace fnd
