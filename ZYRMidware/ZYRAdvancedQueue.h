#pragma once
// A queue with the operations of ZYRCirularQueue in which every operation
// does nothing: the factories give null, the queries null, false or 0.
// Kept for callers written against it; nothing in the system uses it.

#include <memory>

#include "ZYRMidware/ZYRCirularQueue.h"

class ZYRAdvancedQueue {
public:
    using Object = std::shared_ptr<void>;
    using Slot = zyr_data_pointer<void>;

    static std::shared_ptr<ZYRAdvancedQueue> queue();
    static std::shared_ptr<ZYRAdvancedQueue> queueWithSize(unsigned n);
    static std::shared_ptr<ZYRAdvancedQueue> unsafeQueue();
    static std::shared_ptr<ZYRAdvancedQueue> unsafeQueueWithSize(unsigned n);
    static std::shared_ptr<ZYRAdvancedQueue> initWithSize(unsigned n);
    static std::shared_ptr<ZYRAdvancedQueue> initUnsafeWithSize(unsigned n);

    void clear();
    bool dequeue();
    bool enqueue(Object object);
    bool enqueuePointer(void* pointer);
    bool enqueueData(const void* bytes, int length);
    Object front() const;
    void getFrontData(void* destination, int n) const;
    Slot* frontPointer();
    Object objectAtIndex(unsigned i) const;
    Slot* pointerAtIndex(unsigned i);
    void getData(void* destination, int n, unsigned i) const;
    unsigned count() const;
};
