#pragma once
// Growable ring whose entries are shared objects, raw pointers (not owned)
// or byte copies made by the queue. The locking variant holds its mutex for
// every operation; the non-locking one is serialised by its owner.
//
// The object kind is std::shared_ptr<T>; ZYRCirularQueue<> holds objects of
// any type (std::shared_ptr<void>) for queues that keep only pointers.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// One slot. `length` says what `pointer` holds: negative an object (kept in
// `object`), 0 a raw pointer that is not owned, n > 0 a copy of n bytes.
template <class T = void>
struct zyr_data_pointer {
    void* pointer = nullptr;
    int length = 0;
    std::shared_ptr<T> object;
    std::unique_ptr<std::uint8_t[]> bytes;

    void reset() {
        pointer = nullptr;
        length = 0;
        object.reset();
        bytes.reset();
    }
};

template <class T = void>
class ZYRCirularQueue {
public:
    using Object = std::shared_ptr<T>;
    using Slot = zyr_data_pointer<T>;
    static constexpr unsigned kDefaultSize = 16;

    // Locking, n slots (at least 1).
    explicit ZYRCirularQueue(unsigned size = kDefaultSize) : ZYRCirularQueue(size, true) {}
    ZYRCirularQueue(unsigned size, bool isSafe)
        : cirularQueue_(std::max(size, 1u)), size_(std::max(size, 1u)), isSafe_(isSafe) {}
    ZYRCirularQueue(const ZYRCirularQueue&) = delete;
    ZYRCirularQueue& operator=(const ZYRCirularQueue&) = delete;

    static std::shared_ptr<ZYRCirularQueue> queue() { return queueWithSize(kDefaultSize); }
    static std::shared_ptr<ZYRCirularQueue> queueWithSize(unsigned n) {
        return std::make_shared<ZYRCirularQueue>(n, true);
    }
    static std::shared_ptr<ZYRCirularQueue> unsafeQueue() { return unsafeQueueWithSize(kDefaultSize); }
    static std::shared_ptr<ZYRCirularQueue> unsafeQueueWithSize(unsigned n) {
        return std::make_shared<ZYRCirularQueue>(n, false);
    }

    bool enqueue(Object object) {
        if (!object) return false;
        Guard g(*this);
        Slot& slot = makeRoom();
        slot.pointer = const_cast<void*>(static_cast<const void*>(object.get()));
        slot.length = -1;
        slot.object = std::move(object);
        advanceTail();
        return true;
    }

    bool enqueuePointer(void* pointer) {
        if (!pointer) return false;
        Guard g(*this);
        Slot& slot = makeRoom();
        slot.pointer = pointer;
        slot.length = 0;
        advanceTail();
        return true;
    }

    bool enqueueData(const void* bytes, int length) {
        if (!bytes || length < 1) return false;
        Guard g(*this);
        Slot& slot = makeRoom();
        slot.bytes.reset(new std::uint8_t[static_cast<std::size_t>(length)]);
        std::memcpy(slot.bytes.get(), bytes, static_cast<std::size_t>(length));
        slot.pointer = slot.bytes.get();
        slot.length = length;
        advanceTail();
        return true;
    }

    bool dequeue() {
        Guard g(*this);
        if (count_ == 0) return false;
        cirularQueue_[head_].reset();
        head_ = (head_ + 1) % size_;
        --count_;
        return true;
    }

    // The object at the head; null when empty or the head holds no object.
    Object front() const {
        Guard g(*this);
        if (count_ == 0) return nullptr;
        const Slot& slot = cirularQueue_[head_];
        return slot.length < 0 ? slot.object : nullptr;
    }

    // The head slot itself (for the pointer users); null when empty. Valid
    // until the next enqueue or removal.
    Slot* frontPointer() {
        Guard g(*this);
        return count_ == 0 ? nullptr : &cirularQueue_[head_];
    }

    // Copies up to n bytes of the head entry when it holds bytes.
    void getFrontData(void* destination, int n) const {
        if (!destination || n < 1) return;
        Guard g(*this);
        if (count_ == 0) return;
        copyBytes(cirularQueue_[head_], destination, n);
    }

    Object objectAtIndex(unsigned i) const {
        Guard g(*this);
        if (i >= count_) return nullptr;
        const Slot& slot = cirularQueue_[(head_ + i) % size_];
        return slot.length < 0 ? slot.object : nullptr;
    }

    Slot* pointerAtIndex(unsigned i) {
        Guard g(*this);
        if (i >= count_) return nullptr;
        return &cirularQueue_[(head_ + i) % size_];
    }

    void getData(void* destination, int n, unsigned i) const {
        if (!destination || n < 1) return;
        Guard g(*this);
        if (i >= count_) return;
        copyBytes(cirularQueue_[(head_ + i) % size_], destination, n);
    }

    // Drops every entry; the capacity stays.
    void clear() {
        Guard g(*this);
        for (Slot& slot : cirularQueue_) slot.reset();
        head_ = tail_ = count_ = 0;
    }

    unsigned count() const {
        Guard g(*this);
        return count_;
    }
    unsigned size() const {
        Guard g(*this);
        return size_;
    }
    bool isSafe() const { return isSafe_; }

private:
    // Holds the mutex in the locking variant only.
    class Guard {
    public:
        explicit Guard(const ZYRCirularQueue& q) : q_(q) {
            if (q_.isSafe_) q_.mutex_.lock();
        }
        ~Guard() {
            if (q_.isSafe_) q_.mutex_.unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const ZYRCirularQueue& q_;
    };

    // Grows a full ring to twice its size, entries in queue order from 0.
    Slot& makeRoom() {
        if (count_ == size_) {
            std::vector<Slot> grown(static_cast<std::size_t>(size_) * 2);
            for (unsigned i = 0; i < count_; ++i) grown[i] = std::move(cirularQueue_[(head_ + i) % size_]);
            cirularQueue_ = std::move(grown);
            head_ = 0;
            tail_ = count_;
            size_ *= 2;
        }
        return cirularQueue_[tail_];
    }

    void advanceTail() {
        tail_ = (tail_ + 1) % size_;
        ++count_;
    }

    static void copyBytes(const Slot& slot, void* destination, int n) {
        if (slot.length <= 0 || !slot.pointer) return;
        std::memcpy(destination, slot.pointer, static_cast<std::size_t>(std::min(n, slot.length)));
    }

    mutable std::mutex mutex_;
    std::vector<Slot> cirularQueue_;
    unsigned head_ = 0;
    unsigned tail_ = 0;
    unsigned size_;
    unsigned count_ = 0;
    const bool isSafe_;
};
