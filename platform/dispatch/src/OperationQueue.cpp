/*
 * Runs operations one at a time on a serial queue and lets the waiting ones be cancelled.
 * addOperation lists an operation in the shared State and queues a block that takes it off the
 * list, runs main() and wakes waiters once nothing is left. State's mutex guards the list and the
 * count, while an Operation guards its work and started flag with its own.
 */
#include "dispatch/OperationQueue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace dispatch {

void Operation::cancel() {
    // A main() that locks after this sees the flag; work already started runs on and can only poll
    // isCancelled().
    cancelled_ = true;
    Work dropped;
    {
        std::lock_guard lock(mutex_);
        if (!started_) dropped = std::move(work_);
    }
    // What the work captured goes here, outside the lock.
}

bool Operation::isCancelled() const { return cancelled_; }

void Operation::main() {
    Work work;
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
        if (cancelled_) {
            work_ = nullptr;
            return;
        }
        work = std::move(work_);
    }
    if (work) work();
}

struct OperationQueue::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::shared_ptr<Operation>> waiting;
    std::shared_ptr<Operation> current;
    int running = 0;
};

OperationQueue::OperationQueue(std::string label)
    : state_(std::make_shared<State>()), queue_(createSerialQueue(std::move(label))) {}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    queue_.reset();  // joins the worker after the running operation
}

void OperationQueue::addOperation(Work operation) {
    if (!operation) return;
    addOperation(std::make_shared<Operation>(std::move(operation)));
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.push_back(operation);
    }
    // The block shares ownership of State, so it needs no access to the queue object.
    queue_->async([s = state_, op = std::move(operation)] {
        {
            std::lock_guard lock(s->mutex);
            std::erase(s->waiting, op);
            if (op->isCancelled()) {
                // The skipped operation may have been the last one waiting, so waiters are woken
                // here too.
                if (s->waiting.empty() && s->running == 0) s->idle.notify_all();
                return;
            }
            ++s->running;
            s->current = op;
        }
        op->main();
        std::lock_guard lock(s->mutex);
        s->current.reset();
        --s->running;
        if (s->waiting.empty() && s->running == 0) s->idle.notify_all();
    });
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->waiting);
        // main() frees the operation's mutex before running the work, so a long operation does not
        // hold this up.
        if (state_->current) state_->current->cancel();
        if (state_->running == 0) state_->idle.notify_all();
    }
    // Their work (and what it captured) goes here, outside the lock.
    for (auto& op : dropped) op->cancel();
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    // With one running and two waiting this gives 2 + 1 = 3, and after cancelAllOperations() 0 + 1
    // = 1.
    return state_->waiting.size() + static_cast<std::size_t>(state_->running);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->waiting.empty() && state_->running == 0; });
}

}  // namespace dispatch
