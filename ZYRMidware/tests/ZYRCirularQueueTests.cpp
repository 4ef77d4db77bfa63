/*
 * Exercises the ring queue through its three kinds of entry (shared objects, raw pointers and
 * copied bytes), then the advanced queue and the helpers that treat a vector as a queue. The ring
 * tests fix what callers rely on: insertion order across growth, reads limited to the live
 * entries, and release of objects on removal. One test runs writers and a reader in parallel on
 * the variant made by queueWithSize.
 */
#include "ZYRMidware/ZYRCirularQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRAdvancedQueue.h"
#include "ZYRMidware/ZYRQueueAdditions.h"

namespace {

struct Item {
    explicit Item(int v) : value(v) {}
    int value;
};

TEST(ZYRCirularQueueTest, GrowingFromSixteenToThirtyTwoKeepsInsertionOrder) {
    ZYRCirularQueue<Item> queue;
    EXPECT_EQ(queue.size(), 16u);
    // Move the head off slot 0 first, so the growth has to unwrap the ring.
    for (int i = 0; i < 5; ++i) queue.enqueue(std::make_shared<Item>(-1));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.dequeue());
    // Sixteen items fill the ring and the seventeenth forces the growth. Each value equals its
    // insertion index, so a mistake in unwrapping shows up as a mismatch below.
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(queue.enqueue(std::make_shared<Item>(i)));
    EXPECT_EQ(queue.size(), 32u);
    ASSERT_EQ(queue.count(), 17u);
    for (unsigned i = 0; i < 17; ++i) {
        auto item = queue.objectAtIndex(i);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->value, static_cast<int>(i));
    }
    // Index 17 lies within the capacity of 32 but past the 17 entries, so the bound is the count
    // and not the capacity.
    EXPECT_EQ(queue.objectAtIndex(17), nullptr);
    EXPECT_EQ(queue.front()->value, 0);
}

TEST(ZYRCirularQueueTest, ByteEntriesAreCopiesAndReadsAreClamped) {
    auto queue = ZYRCirularQueue<>::queue();
    std::array<std::uint8_t, 10> bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(queue->enqueueData(bytes.data(), 10));
    bytes.fill(0xEE);  // the queue kept its own copy

    std::array<std::uint8_t, 4> four{};
    // Arguments are the destination, the number of bytes wanted and the entry's index. Here the
    // request is the smaller side: 4 of the entry's 10 bytes.
    queue->getData(four.data(), 4, 0);
    EXPECT_EQ(four, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));

    std::array<std::uint8_t, 16> all{};
    // The fill value marks bytes the queue must leave alone when the request for 16 exceeds the 10
    // stored.
    all.fill(0xAA);
    queue->getFrontData(all.data(), 16);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(all[i], i);
    EXPECT_EQ(all[10], 0xAA);  // nothing past the entry's 10 bytes

    auto* slot = queue->frontPointer();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->length, 10);

    // Rejected entries.
    EXPECT_FALSE(queue->enqueueData(nullptr, 4));
    EXPECT_FALSE(queue->enqueueData(bytes.data(), 0));
    EXPECT_FALSE(queue->enqueue(nullptr));
    EXPECT_FALSE(queue->enqueuePointer(nullptr));
    // The rejected calls took up no slot; just the first entry remains.
    EXPECT_EQ(queue->count(), 1u);
}

TEST(ZYRCirularQueueTest, ReadsAnswerOnlyForTheKindTheSlotHolds) {
    // Two slots for three entries, so the queue also has to grow while holding mixed kinds.
    auto queue = ZYRCirularQueue<>::unsafeQueueWithSize(2);
    EXPECT_FALSE(queue->isSafe());
    EXPECT_EQ(queue->front(), nullptr);
    EXPECT_EQ(queue->frontPointer(), nullptr);
    EXPECT_FALSE(queue->dequeue());

    int raw = 42;
    // A raw pointer is stored as it is, without a copy: the slot later returns the address of this
    // local variable.
    ASSERT_TRUE(queue->enqueuePointer(&raw));
    auto object = std::make_shared<std::string>("obj");
    ASSERT_TRUE(queue->enqueue(object));
    const std::uint8_t byte = 7;
    ASSERT_TRUE(queue->enqueueData(&byte, 1));

    // Head holds a raw pointer: no object, no bytes.
    EXPECT_EQ(queue->front(), nullptr);
    ASSERT_NE(queue->frontPointer(), nullptr);
    EXPECT_EQ(queue->frontPointer()->pointer, &raw);
    // The slot's length tells the kinds apart: 0 for a raw pointer, -1 for an object, and the byte
    // count for copied data.
    EXPECT_EQ(queue->frontPointer()->length, 0);
    std::uint8_t out = 0xFF;
    queue->getFrontData(&out, 1);
    EXPECT_EQ(out, 0xFF);

    ASSERT_TRUE(queue->dequeue());
    // Head holds an object: no bytes copied.
    EXPECT_EQ(queue->front(), object);
    queue->getFrontData(&out, 1);
    EXPECT_EQ(out, 0xFF);
    EXPECT_EQ(queue->pointerAtIndex(0)->length, -1);

    EXPECT_EQ(queue->objectAtIndex(1), nullptr);  // bytes, not an object
    // After the dequeue the object is entry 0 and the single byte is entry 1.
    queue->getData(&out, 1, 1);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(queue->pointerAtIndex(2), nullptr);
}

TEST(ZYRCirularQueueTest, RemovalAndClearReleaseObjects) {
    ZYRCirularQueue<Item> queue(4);
    auto a = std::make_shared<Item>(1);
    auto b = std::make_shared<Item>(2);
    std::weak_ptr<Item> wa = a, wb = b;
    // Moving the pointers in leaves the queue as the sole owner, so the weak pointers expire
    // exactly when the queue lets go. A reference left behind in a vacated slot would keep them
    // alive.
    queue.enqueue(std::move(a));
    queue.enqueue(std::move(b));
    EXPECT_TRUE(queue.dequeue());
    EXPECT_TRUE(wa.expired());
    queue.clear();
    EXPECT_TRUE(wb.expired());
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.size(), 4u);  // the capacity stays
    EXPECT_TRUE(queue.enqueue(std::make_shared<Item>(3)));
    EXPECT_EQ(queue.front()->value, 3);
}

TEST(ZYRCirularQueueTest, RotationKeepsTheOrderOfKeptEntries) {
    ZYRCirularQueue<Item> queue(3);
    for (int i = 0; i < 7; ++i) queue.enqueue(std::make_shared<Item>(i));
    // Taken once before the loop, because re-enqueuing changes the count. The loop then visits
    // each of the seven original entries once and does not revisit those put back.
    const unsigned n = queue.count();
    for (unsigned i = 0; i < n; ++i) {
        // This reference keeps the object alive after dequeue has released the queue's own.
        auto item = queue.front();
        queue.dequeue();
        if (item->value % 2 == 0) queue.enqueue(item);
    }
    ASSERT_EQ(queue.count(), 4u);
    // Values 0, 2, 4 and 6 survive, so entry i holds 2 * i.
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(queue.objectAtIndex(i)->value, static_cast<int>(2 * i));
}

TEST(ZYRCirularQueueTest, LockingVariantSurvivesConcurrentGrowthAndReads) {
    // Starting from one slot makes the writers trigger growth many times while the reader is
    // active.
    auto queue = ZYRCirularQueue<Item>::queueWithSize(1);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&queue] {
            for (int i = 0; i < 1000; ++i) queue->enqueue(std::make_shared<Item>(i));
        });
    }
    std::thread reader([&queue] {
        for (int i = 0; i < 2000; ++i) {
            const unsigned n = queue->count();
            // Without this check n - 1 would wrap to the largest unsigned value. Nothing is
            // dequeued here, so an index below a count already seen stays valid.
            if (n > 0) {
                EXPECT_NE(queue->objectAtIndex(n - 1), nullptr);
            }
        }
    });
    for (auto& t : writers) t.join();
    reader.join();
    // Four writers with 1000 items each: a lost update would leave fewer than 4000.
    EXPECT_EQ(queue->count(), 4000u);
}

// The factories return null, and a queue constructed directly refuses entries of each kind and
// reports itself empty.
TEST(ZYRAdvancedQueueTest, EveryOperationIsEmpty) {
    EXPECT_EQ(ZYRAdvancedQueue::queue(), nullptr);
    EXPECT_EQ(ZYRAdvancedQueue::queueWithSize(8), nullptr);
    EXPECT_EQ(ZYRAdvancedQueue::unsafeQueue(), nullptr);
    EXPECT_EQ(ZYRAdvancedQueue::unsafeQueueWithSize(8), nullptr);
    ZYRAdvancedQueue queue;
    int x = 0;
    EXPECT_FALSE(queue.enqueue(std::make_shared<int>(1)));
    EXPECT_FALSE(queue.enqueuePointer(&x));
    EXPECT_FALSE(queue.enqueueData(&x, 1));
    EXPECT_FALSE(queue.dequeue());
    EXPECT_EQ(queue.front(), nullptr);
    EXPECT_EQ(queue.frontPointer(), nullptr);
    EXPECT_EQ(queue.objectAtIndex(0), nullptr);
    EXPECT_EQ(queue.pointerAtIndex(0), nullptr);
    EXPECT_EQ(queue.count(), 0u);
}

TEST(ZYRQueueAdditionsTest, ArrayQueueOperations) {
    std::vector<std::shared_ptr<Item>> array;
    EXPECT_TRUE(isQueueEmpty(array));
    EXPECT_EQ(dequeue(array), nullptr);
    EXPECT_EQ(peekHead(array), nullptr);
    EXPECT_EQ(peekTail(array), nullptr);
    for (int i = 1; i <= 3; ++i) enqueue(array, std::make_shared<Item>(i));
    // Indexes 5 and 3 are both outside three entries; 3 is the first invalid one, and index 2
    // gives the tail.
    EXPECT_EQ(peek(array, 5), nullptr);
    EXPECT_EQ(peek(array, 3), nullptr);
    EXPECT_EQ(peek(array, 2)->value, 3);
    EXPECT_EQ(peekHead(array)->value, 1);
    EXPECT_EQ(peekTail(array)->value, 3);
    EXPECT_EQ(dequeue(array)->value, 1);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_FALSE(isQueueEmpty(array));

    // An int has no null state, so for plain values a missing entry comes back as nullopt.
    std::vector<int> numbers{7};
    EXPECT_EQ(peek(numbers, 5), std::nullopt);
    EXPECT_EQ(dequeue(numbers), 7);
    EXPECT_EQ(dequeue(numbers), std::nullopt);
}

}  // namespace
