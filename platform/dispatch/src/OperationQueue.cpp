#include "dispatch/OperationQueue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace dispatch {

struct OperationQueue::State {
    struct Operation {
        Work work;
        bool cancelled = false;
    };
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::shared_ptr<Operation>> waiting;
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
    auto op = std::make_shared<State::Operation>();
    op->work = std::move(operation);
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.push_back(op);
    }
    queue_->async([s = state_, op] {
        {
            std::lock_guard lock(s->mutex);
            std::erase(s->waiting, op);
            if (op->cancelled) {
                if (s->waiting.empty() && s->running == 0) s->idle.notify_all();
                return;
            }
            ++s->running;
        }
        Work work = std::move(op->work);
        work();
        work = nullptr;  // what it holds goes before the queue counts it done
        std::lock_guard lock(s->mutex);
        --s->running;
        if (s->waiting.empty() && s->running == 0) s->idle.notify_all();
    });
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<State::Operation>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        for (auto& op : state_->waiting) op->cancelled = true;
        dropped.swap(state_->waiting);
        if (state_->running == 0) state_->idle.notify_all();
    }
    // Their work (and what it captured) goes here, outside the lock.
    for (auto& op : dropped) op->work = nullptr;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting.size() + static_cast<std::size_t>(state_->running);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->waiting.empty() && state_->running == 0; });
}

}  // namespace dispatch
