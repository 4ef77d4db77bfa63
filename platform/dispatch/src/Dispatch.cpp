/*
 * Runs work on pools of threads, on the main run loop or after a delay, and offers run-once, group
 * and semaphore helpers. Work for a thread queue enters a FIFO in a shared state, from which
 * workers started on demand take it. Delayed work waits on one further thread, ordered by due
 * time, and is then posted to its queue like other work. A thread-local pointer records whose work
 * a thread is running, so sync can run inline instead of waiting for itself. A registry holds the
 * thread queues weakly, so that a reset can stop those still alive.
 */
#include "dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include <pthread.h>

#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"

namespace dispatch {

namespace {
thread_local const Queue* tlsCurrentQueue = nullptr;

// Puts back the earlier value rather than null, so work run inline inside other work leaves the
// outer queue marked as current.
struct CurrentQueueScope {
    const Queue* saved;
    explicit CurrentQueueScope(const Queue* q) : saved(tlsCurrentQueue) { tlsCurrentQueue = q; }
    ~CurrentQueueScope() { tlsCurrentQueue = saved; }
};

// Linux allows 15 characters and a terminator in a thread name and refuses longer ones, so the
// label is cut.
void nameThread(const std::string& label) { pthread_setname_np(pthread_self(), label.substr(0, 15).c_str()); }

// A pool of `width` workers sharing one FIFO; width 1 is a serial queue.
// The workers hold the pool's state, not the queue: when the last reference
// to the queue goes away inside its own work (a captured pointer released as
// the work ends), the queue is destroyed while its worker still runs, and the
// worker must not touch it afterwards.
class ThreadQueue final : public Queue {
public:
    ThreadQueue(std::string label, QueueKind kind, int width)
        : Queue(std::move(label), kind), width_(std::max(1, width)), state_(std::make_shared<State>()) {}
    ~ThreadQueue() override { shutdown(); }

    void async(Work work) override {
        if (!work) return;
        std::lock_guard lock(state_->mutex);
        // After shutdown() new work is dropped without notice, since no worker would be left to
        // take it.
        if (state_->stopped) return;
        state_->work.push_back(std::move(work));
        // Threads are created on demand: none until the first item, and no new one while a worker
        // is idle or the width is reached.
        if (static_cast<int>(threads_.size()) < width_ && state_->idle == 0) startWorker();
        state_->cv.notify_one();
    }

    void sync(Work work) override {
        if (!work) return;
        // On a serial queue the sole worker would otherwise wait for an item that it has to run
        // itself.
        if (isCurrent()) {
            work();
            return;
        }
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        async([&] {
            work();
            // done is set and notified under the lock, so the caller cannot return and destroy m
            // and cv, which live on its stack, before the notification is made.
            std::lock_guard lock(m);
            done = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    }

    bool isCurrent() const override { return tlsCurrentQueue == this; }

    void drain() override {
        std::unique_lock lock(state_->mutex);
        // Must not be called from the queue's own work, which keeps running above zero. An empty
        // FIFO alone is not enough, as a worker may still be busy with the last item.
        state_->idleCv.wait(lock, [&] { return (state_->work.empty() && state_->running == 0) || state_->stopped; });
    }

    // Stops new work but lets the workers finish what is queued. The threads are swapped out under
    // the lock and joined after it, because workers need the lock to end. A second call, such as
    // the destructor's after a reset, finds no threads left to join.
    void shutdown() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopped = true;
            threads.swap(threads_);
        }
        state_->cv.notify_all();
        for (auto& t : threads) {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();  // the last reference went away inside its own work
            else
                t.join();
        }
    }

private:
    // All fields are guarded by mutex. cv wakes workers and idleCv wakes drain().
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::condition_variable idleCv;
        std::deque<Work> work;
        int idle = 0;
        int running = 0;
        bool stopped = false;
    };

    // Called with the state's lock held.
    void startWorker() {
        // The copied shared pointer keeps the state alive for a worker that outlasts its queue.
        threads_.emplace_back([s = state_, self = static_cast<const Queue*>(this), name = label()] {
            nameThread(name);
            CurrentQueueScope scope(self);  // compared, never dereferenced
            std::unique_lock lock(s->mutex);
            for (;;) {
                ++s->idle;
                s->cv.wait(lock, [&] { return s->stopped || !s->work.empty(); });
                --s->idle;
                if (s->work.empty()) {
                    // Reached when stopped with an empty FIFO, so items queued before the stop
                    // have been taken first.
                    if (s->stopped) return;
                    continue;
                }
                Work w = std::move(s->work.front());
                s->work.pop_front();
                // Counted before the lock is released, so drain() cannot see the item as neither
                // queued nor running.
                ++s->running;
                lock.unlock();
                w();
                // Releasing what the work captured must happen without the lock: if that destroys
                // the queue, shutdown() takes the same mutex. It also comes before running drops,
                // so drain() returns after the captures are gone.
                w = nullptr;  // may drop the last reference to the queue
                lock.lock();
                --s->running;
                if (s->work.empty() && s->running == 0) s->idleCv.notify_all();
            }
        });
    }

    const int width_;
    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;
};

class MainQueue final : public Queue {
public:
    MainQueue() : Queue("com.apple.main-thread", QueueKind::Main) {}

    void async(Work work) override {
        if (!work) return;
        // The raw this stays valid because mainQueue() never destroys the queue.
        fnd::RunLoop::main().perform([this, w = std::move(work)] {
            CurrentQueueScope scope(this);
            w();
        });
    }
    void sync(Work work) override {
        if (!work) return;
        // The main thread cannot wait here, since it is the one that runs the loop's work.
        if (fnd::RunLoop::isMainThread()) {
            CurrentQueueScope scope(this);
            work();
            return;
        }
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        async([&] {
            work();
            std::lock_guard lock(m);
            done = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    }
    // True anywhere on the main thread, not just within work posted to this queue.
    bool isCurrent() const override { return fnd::RunLoop::isMainThread(); }
    void drain() override {
        if (fnd::RunLoop::isMainThread()) {
            fnd::RunLoop::main().runUntilIdle();
            return;
        }
        sync([] {});
    }
};

// Delayed work for the non-main queues: one thread waits on the current
// clock (so tests step it) and hands due work to its queue.
class DelayThread {
public:
    static DelayThread& instance() {
        static DelayThread* t = new DelayThread();  // lives until exit
        return *t;
    }
    // The queue is held weakly, so waiting work does not keep it alive; if it is gone when the
    // time comes, the work is dropped.
    void add(fnd::Micros due, std::weak_ptr<Queue> queue, Work work) {
        {
            std::lock_guard lock(mutex_);
            items_.emplace(due, Item{std::move(queue), std::move(work)});
            if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        }
        // Wakes the loop in case the new item is due before the one it is waiting for.
        cv_.notify_all();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    struct Item {
        std::weak_ptr<Queue> queue;
        Work work;
    };
    void loop() {
        nameThread("dispatch.after");
        std::unique_lock lock(mutex_);
        for (;;) {
            auto& clock = fnd::Clock::current();
            fnd::Micros now = clock.now();
            while (!items_.empty() && items_.begin()->first <= now) {
                auto node = items_.extract(items_.begin());
                // Posting takes the queue's lock, and letting go of q may destroy the queue and
                // join its workers. Their work may itself call add(), which needs this mutex.
                lock.unlock();
                if (auto q = node.mapped().queue.lock()) q->async(std::move(node.mapped().work));
                lock.lock();
            }
            // With nothing to wait for, the loop sleeps an hour at a time; add() wakes it earlier.
            fnd::Micros next = items_.empty() ? now + 3600 * fnd::kMicrosPerSecond : items_.begin()->first;
            clock.waitUntil(lock, cv_, next);
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    // Sorted by due time, so the first entry is the next one due. Items with equal times keep the
    // order in which they were added.
    std::multimap<fnd::Micros, Item> items_;
    std::thread thread_;
};

// The mutex guards both containers. Other queues live as long as their users hold them, while the
// global ones are kept alive by globals.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<ThreadQueue>> queues;
    std::map<Priority, QueuePtr> globals;
};
Registry& registry() {
    static Registry* r = new Registry();  // queues may outlive static destruction order
    return *r;
}

std::shared_ptr<ThreadQueue> makeQueue(std::string label, QueueKind kind, int width) {
    static std::once_flag hook;
    std::call_once(hook, [] { fnd::SingletonRegistry::instance().addResetHook(shutdownAllQueues); });
    auto q = std::make_shared<ThreadQueue>(std::move(label), kind, width);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Entries of destroyed queues are removed with each new queue, so the list does not grow with
    // short-lived ones.
    r.queues.erase(std::remove_if(r.queues.begin(), r.queues.end(), [](const auto& w) { return w.expired(); }),
                   r.queues.end());
    r.queues.push_back(q);
    return q;
}
}  // namespace

void Queue::after(double seconds, Work work) {
    if (!work) return;
    if (kind() == QueueKind::Main) {
        afterMain(seconds, std::move(work));
        return;
    }
    // A negative delay counts as zero. The due time is fixed now, on the clock current at this
    // moment.
    DelayThread::instance().add(fnd::Clock::current().now() + fnd::secondsToMicros(std::max(0.0, seconds)),
                                weak_from_this(), std::move(work));
}

QueuePtr createSerialQueue(std::string label) { return makeQueue(std::move(label), QueueKind::Serial, 1); }

QueuePtr createConcurrentQueue(std::string label, int width) {
    // The core count may be reported as 0 when unknown, so at least two workers are allowed.
    if (width <= 0) width = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    return makeQueue(std::move(label), QueueKind::Concurrent, width);
}

QueuePtr mainQueue() {
    // Never destroyed, like the main run loop: work posted by a thread that
    // outlives the exit must find it.
    static const QueuePtr* q = new QueuePtr(std::make_shared<MainQueue>());
    return *q;
}

QueuePtr globalQueue(Priority priority) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    auto it = r.globals.find(priority);
    if (it != r.globals.end()) return it->second;
    // createConcurrentQueue() locks the registry itself, and this mutex cannot be locked twice by
    // one thread.
    lock.unlock();
    // Indexed by the enum's value, so the order must match that of Priority.
    static const char* names[] = {"com.zyr.global.background", "com.zyr.global.low", "com.zyr.global.default",
                                  "com.zyr.global.high"};
    auto q = createConcurrentQueue(names[static_cast<int>(priority)]);
    lock.lock();
    // Another thread may have added the same priority while the lock was open. emplace then keeps
    // that queue, and the one made here is discarded.
    return r.globals.emplace(priority, q).first->second;
}

void afterMain(double seconds, Work work) {
    if (!work) return;
    fnd::Timer::scheduledOn(fnd::RunLoop::main(), std::max(0.0, seconds), false,
                            [w = std::move(work)](fnd::Timer&) { w(); });
}

// fn runs under the lock, so other callers return after it has finished. It must not call the same
// Once, which would deadlock.
void Once::operator()(const std::function<void()>& fn) {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
    fn();
}

void Once::reset() {
    std::lock_guard lock(mutex_);
    done_ = false;
}

struct Group::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;
    std::vector<std::pair<QueuePtr, Work>> notifications;
};

Group::Group() : impl_(std::make_shared<Impl>()) {}

void Group::enter() {
    std::lock_guard lock(impl_->mutex);
    ++impl_->count;
}

void Group::leave() {
    // A waiter woken by the count reaching zero may destroy this group at
    // once: the state is held here and notified under its lock.
    const std::shared_ptr<Impl> impl = impl_;
    // Notifications are taken out under the lock and posted after it, so no queue's lock is taken
    // while the group's is held.
    std::vector<std::pair<QueuePtr, Work>> ready;
    {
        std::lock_guard lock(impl->mutex);
        // A leave() without a matching enter() is ignored at zero rather than driving the count
        // negative.
        if (impl->count > 0) --impl->count;
        if (impl->count == 0) ready.swap(impl->notifications);
        impl->cv.notify_all();
    }
    for (auto& [q, w] : ready) q->async(std::move(w));
}

void Group::async(const QueuePtr& queue, Work work) {
    // Entered before posting, so a wait() right after this call already counts the work.
    enter();
    // The copied group shares the same Impl, so the work can still leave after the caller's Group
    // is gone.
    queue->async([w = std::move(work), self = *this]() mutable {
        w();
        self.leave();
    });
}

void Group::notify(const QueuePtr& queue, Work work) {
    {
        std::lock_guard lock(impl_->mutex);
        // With nothing outstanding, no leave() would come to trigger the notification, so the work
        // is posted at once below.
        if (impl_->count > 0) {
            impl_->notifications.emplace_back(queue, std::move(work));
            return;
        }
    }
    queue->async(std::move(work));
}

bool Group::wait(double timeoutSeconds) {
    std::unique_lock lock(impl_->mutex);
    if (timeoutSeconds < 0) {
        impl_->cv.wait(lock, [&] { return impl_->count == 0; });
        return true;
    }
    auto& clock = fnd::Clock::current();
    const fnd::Micros deadline = clock.now() + fnd::secondsToMicros(timeoutSeconds);
    while (impl_->count > 0) {
        // An early wake is not a time-out: the result is false when the count is still above zero
        // and the clock has reached the deadline.
        if (!clock.waitUntil(lock, impl_->cv, deadline) && impl_->count > 0 && clock.now() >= deadline) return false;
    }
    return true;
}

Semaphore::Semaphore(long value) : value_(value) {}

void Semaphore::signal() {
    // Notified under the lock: once it is released a woken waiter may
    // destroy the semaphore, so nothing of it is touched after that.
    std::lock_guard lock(mutex_);
    ++value_;
    cv_.notify_one();
}

bool Semaphore::wait(double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    if (timeoutSeconds < 0) {
        cv_.wait(lock, [&] { return value_ > 0; });
    } else {
        auto& clock = fnd::Clock::current();
        const fnd::Micros deadline = clock.now() + fnd::secondsToMicros(timeoutSeconds);
        while (value_ <= 0) {
            // The value is tested before the deadline, so a timeout of 0 still takes a signal that
            // is already there.
            if (clock.now() >= deadline) return false;
            clock.waitUntil(lock, cv_, deadline);
        }
    }
    --value_;
    return true;
}

void shutdownAllQueues() {
    // These references keep the queues alive until they are stopped below. Clearing the globals
    // therefore does not destroy and join one while the registry is locked, where its remaining
    // work might need that lock.
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& w : r.queues)
            if (auto q = w.lock()) queues.push_back(q);
        r.queues.clear();
        r.globals.clear();
    }
    // Delayed items are dropped before the queues stop; they are not run early.
    DelayThread::instance().clear();
    for (auto& q : queues) q->shutdown();
}

}  // namespace dispatch
