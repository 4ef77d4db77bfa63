/*
 * Passes blocks through a fixed ring guarded by mutex_: push fills the slot at tail_, pull empties
 * the slot at head_, and cond_ wakes the waiting reader. count_ tells a full ring from an empty
 * one, since head_ equals tail_ in both cases. With 3 slots, head_ 2 and count_ 2, the blocks sit
 * in slots 2 and 0 and tail_ is 1.
 */
#include "ZYRMidware/ZYRLinkQueue.h"

#include "fnd/Clock.h"

ZYRLinkQueue::ZYRLinkQueue(int size) : size_(size > 0 ? size : 0) {
    node_.resize(static_cast<std::size_t>(size_));
}

bool ZYRLinkQueue::push(fnd::Data&& buffer) {
    std::unique_lock lock(mutex_);
    // Every refusal comes before the move, which is what leaves the caller's block untouched on
    // false.
    if (buffer.empty() || size_ == 0 || count_ >= size_) return false;
    node_[static_cast<std::size_t>(tail_)].buffer = std::move(buffer);
    buffer.clear();
    tail_ = (tail_ + 1) % size_;
    ++count_;
    cond_.notify_one();
    return true;
}

std::optional<fnd::Data> ZYRLinkQueue::pull() {
    std::unique_lock lock(mutex_);
    if (count_ == 0) {
        fnd::Clock& clock = fnd::Clock::current();
        const fnd::Micros deadline = clock.now() + fnd::secondsToMicros(kPullWaitSeconds);
        // One logical wait: stray wake-ups (and the test clock's wake-ups on
        // every advance) go back to waiting until the deadline.
        while (count_ == 0 && !wakeupPending_ && clock.now() < deadline) {
            clock.waitUntil(lock, cond_, deadline);
        }
        // A pending wake-up is used up only when there is nothing to return. If a block is queued,
        // the flag stays set and the next pull on an empty ring returns at once.
        if (count_ == 0) {
            wakeupPending_ = false;
            return std::nullopt;
        }
    }
    LinkQueueSlot& slot = node_[static_cast<std::size_t>(head_)];
    std::optional<fnd::Data> out(std::move(slot.buffer));
    slot.buffer = fnd::Data();
    // size_ cannot be 0 here, because a block can be queued only if the ring has slots.
    head_ = (head_ + 1) % size_;
    --count_;
    return out;
}

void ZYRLinkQueue::wakeupReader() {
    std::lock_guard lock(mutex_);
    wakeupPending_ = true;
    cond_.notify_all();
}

void ZYRLinkQueue::clear() {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count_; ++i) {
        node_[static_cast<std::size_t>((head_ + i) % size_)].buffer = fnd::Data();
    }
    head_ = tail_ = count_ = 0;
}

int ZYRLinkQueue::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool ZYRLinkQueue::isFull() const {
    std::lock_guard lock(mutex_);
    return count_ == size_;
}
