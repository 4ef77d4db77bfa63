#pragma once
// Serial and concurrent queues, the main queue, after-delay, groups and
// semaphores on std::thread. The main queue is drained by the main run loop.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>

#include "fnd/Clock.h"

namespace dispatch {

using Work = std::function<void()>;

enum class QueueKind { Serial, Concurrent, Main };
enum class Priority { Background, Low, Default, High };

class Queue : public std::enable_shared_from_this<Queue> {
public:
    virtual ~Queue() = default;

    virtual void async(Work work) = 0;
    // Runs the work and waits for it. sync onto the main queue from the main
    // thread, or onto a serial queue from its own thread, runs inline.
    virtual void sync(Work work) = 0;
    // Runs the work after `seconds` of the current clock.
    void after(double seconds, Work work);

    const std::string& label() const { return label_; }
    QueueKind kind() const { return kind_; }
    // True on a thread that is running this queue's work.
    virtual bool isCurrent() const = 0;
    // Waits until the queue has no queued or running work (tests). On the
    // main queue from the main thread this pumps the main run loop.
    virtual void drain() = 0;

protected:
    Queue(std::string label, QueueKind kind) : label_(std::move(label)), kind_(kind) {}

private:
    std::string label_;
    QueueKind kind_;
};

using QueuePtr = std::shared_ptr<Queue>;

QueuePtr createSerialQueue(std::string label);
// A concurrent queue runs each item on a worker of its own pool (up to
// `width` at once; 0 means the machine's core count).
QueuePtr createConcurrentQueue(std::string label, int width = 0);
// The main queue, drained by fnd::RunLoop::main().
QueuePtr mainQueue();
QueuePtr globalQueue(Priority priority = Priority::Default);

inline void asyncMain(Work work) { mainQueue()->async(std::move(work)); }
void afterMain(double seconds, Work work);

// Runs once per flag for the life of the process.
class Once {
public:
    void operator()(const std::function<void()>& fn);
    void reset();  // tests
private:
    std::mutex mutex_;
    bool done_ = false;
};

class Group {
public:
    Group();
    void enter();
    void leave();
    void async(const QueuePtr& queue, Work work);
    // Runs `work` on `queue` once every entered task has left.
    void notify(const QueuePtr& queue, Work work);
    // Waits until the group is empty or the timeout (clock seconds) passes;
    // a negative timeout waits for ever. Returns false on time-out.
    bool wait(double timeoutSeconds = -1);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

class Semaphore {
public:
    explicit Semaphore(long value = 0);
    void signal();
    // Returns false on time-out (clock seconds; negative waits for ever).
    bool wait(double timeoutSeconds = -1);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
};

// Stops and joins every queue thread created so far (singleton reset).
void shutdownAllQueues();

}  // namespace dispatch
