#pragma once
// Operations that run one at a time, in the order added, on a serial queue of
// their own; the ones still waiting can be cancelled (they never start), while
// the one running finishes. So a caller that cancels before each new request
// has at most one request waiting and never runs a stale one.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "dispatch/Dispatch.h"

namespace dispatch {

// An operation that can tell whether it was cancelled: cancelling the queue
// marks the running one too, so its work can stop early.
class Operation {
public:
    explicit Operation(Work work) : work_(std::move(work)) {}
    // Before it started, the work (and what it holds) is dropped at once.
    void cancel();
    bool isCancelled() const;
    // Runs the work unless cancelled before it started; once only.
    void main();

private:
    std::mutex mutex_;
    Work work_;
    bool started_ = false;
    std::atomic<bool> cancelled_{false};
};

class OperationQueue {
public:
    explicit OperationQueue(std::string label);
    // Cancels what waits and lets the running operation finish (joined).
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(Work operation);
    void addOperation(std::shared_ptr<Operation> operation);
    void cancelAllOperations();
    // Waiting and running.
    std::size_t operationCount() const;
    // Blocks until nothing waits or runs (tests; not from an operation).
    void waitUntilAllOperationsAreFinished();

private:
    struct State;
    std::shared_ptr<State> state_;
    QueuePtr queue_;
};

}  // namespace dispatch
