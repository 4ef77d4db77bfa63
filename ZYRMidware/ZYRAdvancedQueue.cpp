/*
 * Gives every queue operation a fixed answer without reading its arguments or keeping any state,
 * so no call affects a later one and no order of calls matters.
 */
#include "ZYRMidware/ZYRAdvancedQueue.h"

// As with the other factories, the result is null whatever size is asked for, so a caller has to
// test it before calling through it.
std::shared_ptr<ZYRAdvancedQueue> ZYRAdvancedQueue::queue() { return nullptr; }
std::shared_ptr<ZYRAdvancedQueue> ZYRAdvancedQueue::queueWithSize(unsigned) { return nullptr; }
std::shared_ptr<ZYRAdvancedQueue> ZYRAdvancedQueue::unsafeQueue() { return nullptr; }
std::shared_ptr<ZYRAdvancedQueue> ZYRAdvancedQueue::unsafeQueueWithSize(unsigned) { return nullptr; }
std::shared_ptr<ZYRAdvancedQueue> ZYRAdvancedQueue::initWithSize(unsigned) { return nullptr; }
std::shared_ptr<ZYRAdvancedQueue> ZYRAdvancedQueue::initUnsafeWithSize(unsigned) { return nullptr; }

void ZYRAdvancedQueue::clear() {}
bool ZYRAdvancedQueue::dequeue() { return false; }
// The object is taken by value and let go on return: the queue never prolongs its life, and false
// tells the caller that nothing was stored.
bool ZYRAdvancedQueue::enqueue(Object) { return false; }
bool ZYRAdvancedQueue::enqueuePointer(void*) { return false; }
bool ZYRAdvancedQueue::enqueueData(const void*, int) { return false; }
ZYRAdvancedQueue::Object ZYRAdvancedQueue::front() const { return nullptr; }
// The destination is left untouched, so a caller's buffer keeps whatever it held before.
void ZYRAdvancedQueue::getFrontData(void*, int) const {}
ZYRAdvancedQueue::Slot* ZYRAdvancedQueue::frontPointer() { return nullptr; }
ZYRAdvancedQueue::Object ZYRAdvancedQueue::objectAtIndex(unsigned) const { return nullptr; }
ZYRAdvancedQueue::Slot* ZYRAdvancedQueue::pointerAtIndex(unsigned) { return nullptr; }
void ZYRAdvancedQueue::getData(void*, int, unsigned) const {}
unsigned ZYRAdvancedQueue::count() const { return 0; }
