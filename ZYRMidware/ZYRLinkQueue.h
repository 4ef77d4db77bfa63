#pragma once
// Fixed ring of byte blocks between producer threads and one consumer thread.
// A take waits at most 2 s (on the current clock) for a block to arrive.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "fnd/Data.h"

// One slot: the queued block (its size is the slot's length).
struct LinkQueueSlot {
    fnd::Data buffer;
};

class ZYRLinkQueue {
public:
    // How long an empty pull waits for a block.
    static constexpr double kPullWaitSeconds = 2.0;

    // A ring of n slots; n of 0 or less gives no slots and every push fails.
    explicit ZYRLinkQueue(int size);
    ZYRLinkQueue(const ZYRLinkQueue&) = delete;
    ZYRLinkQueue& operator=(const ZYRLinkQueue&) = delete;

    // Takes the block when the ring has room and the block is not empty; the
    // queue then owns it and `buffer` is left empty. On false the caller
    // keeps `buffer` untouched.
    bool push(fnd::Data&& buffer);
    // The oldest block, or nothing when the ring stayed empty for 2 s from
    // the call (or a wakeupReader came first). The caller owns the block.
    std::optional<fnd::Data> pull();
    // Lets a waiting pull return at once (with nothing when still empty). A
    // wake-up with no pull waiting is kept for the next one: a reader that
    // checked its stop flag just before must not sleep through its stop.
    void wakeupReader();
    // Drops every queued block.
    void clear();

    // Hints only: the answer may be stale by the time the caller uses it.
    int count() const;
    int size() const { return size_; }
    bool isFull() const;

private:
    std::vector<LinkQueueSlot> node_;
    const int size_;
    int count_ = 0;
    int head_ = 0;
    int tail_ = 0;
    // Set by wakeupReader, taken by the pull it ends.
    bool wakeupPending_ = false;
    mutable std::mutex mutex_;
    std::condition_variable cond_;
};
