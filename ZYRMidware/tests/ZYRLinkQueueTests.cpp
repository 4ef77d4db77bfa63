#include "ZYRMidware/ZYRLinkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "fnd/testing/Testing.h"

namespace {

using fnd::Data;

class ZYRLinkQueueTest : public fnd::testing::AppTest {
protected:
    // Pulls on its own thread, as the consumers do.
    struct Consumer {
        explicit Consumer(ZYRLinkQueue& queue)
            : thread([this, &queue] {
                  result = queue.pull();
                  done = true;
              }) {}
        ~Consumer() {
            if (thread.joinable()) thread.join();
        }
        std::optional<Data> result;
        std::atomic<bool> done{false};
        std::thread thread;
    };

    void waitForWaiter() { ASSERT_TRUE(fnd::testing::waitUntil([&] { return clock().waiterCount() == 1; })); }

    // Waits (real time, no clock time) for the consumer to return after a
    // wake-up. A test-clock wait that drops the wake-up is reported, then
    // the consumer is released so the test cannot hang.
    static void expectReturnsWithoutClockTime(Consumer& consumer, ZYRLinkQueue& queue) {
        if (!fnd::testing::waitUntil([&] { return consumer.done.load(); })) {
            ADD_FAILURE() << "the wake-up was lost by the clock's wait";
            while (!consumer.done) {
                queue.wakeupReader();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        consumer.thread.join();
    }

    // A pull that waits out its whole time-out (2 s of clock time) and returns nothing.
    void expectPullTimesOut(ZYRLinkQueue& queue) {
        Consumer consumer(queue);
        waitForWaiter();
        EXPECT_FALSE(consumer.done);
        advance(2.0);
        consumer.thread.join();
        EXPECT_FALSE(consumer.result.has_value());
    }
};

TEST_F(ZYRLinkQueueTest, SizeTwoFillsRejectsAndFreesASlotOnPull) {
    ZYRLinkQueue queue(2);
    Data a{1, 2, 3}, b{4}, c{5, 6};
    EXPECT_TRUE(queue.push(std::move(a)));
    EXPECT_TRUE(queue.push(std::move(b)));
    EXPECT_TRUE(queue.isFull());
    EXPECT_FALSE(queue.push(std::move(c)));
    // A rejected block stays the caller's.
    EXPECT_EQ(c, (Data{5, 6}));

    auto first = queue.pull();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (Data{1, 2, 3}));
    EXPECT_EQ(queue.count(), 1);
    EXPECT_TRUE(queue.push(std::move(c)));

    // Order survives the wrap of head and tail.
    EXPECT_EQ(*queue.pull(), Data{4});
    EXPECT_EQ(*queue.pull(), (Data{5, 6}));
    EXPECT_EQ(queue.count(), 0);
}

TEST_F(ZYRLinkQueueTest, EmptyBlocksAndSlotlessQueuesRejectPushes) {
    ZYRLinkQueue queue(4);
    EXPECT_FALSE(queue.push(Data()));
    ZYRLinkQueue none(0);
    Data d{1};
    EXPECT_FALSE(none.push(std::move(d)));
    EXPECT_EQ(d, Data{1});
    EXPECT_EQ(none.size(), 0);
    ZYRLinkQueue negative(-3);
    EXPECT_EQ(negative.size(), 0);
    EXPECT_FALSE(negative.push(Data{1}));
}

TEST_F(ZYRLinkQueueTest, PullOnEmptyReturnsNothingAfterExactlyTwoSeconds) {
    ZYRLinkQueue queue(4);
    Consumer consumer(queue);
    waitForWaiter();

    advance(1.999);
    // Give a wrongly early return a chance to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(consumer.done);

    advance(0.001);
    consumer.thread.join();
    EXPECT_TRUE(consumer.done);
    EXPECT_FALSE(consumer.result.has_value());
}

TEST_F(ZYRLinkQueueTest, PushFromAnotherThreadEndsTheWaitAtOnce) {
    ZYRLinkQueue queue(4);
    Consumer consumer(queue);
    waitForWaiter();

    std::thread producer([&] { EXPECT_TRUE(queue.push(Data{9, 8})); });
    producer.join();
    expectReturnsWithoutClockTime(consumer, queue);
    ASSERT_TRUE(consumer.result);
    EXPECT_EQ(*consumer.result, (Data{9, 8}));
}

TEST_F(ZYRLinkQueueTest, WakeupReaderEndsTheWaitWithNothing) {
    ZYRLinkQueue queue(4);
    Consumer consumer(queue);
    waitForWaiter();
    queue.wakeupReader();
    expectReturnsWithoutClockTime(consumer, queue);
    EXPECT_FALSE(consumer.result.has_value());
}

// The consumer checks its stop flag, then pulls: a stop between the two
// must not leave it asleep on a clock nobody moves.
TEST_F(ZYRLinkQueueTest, AWakeupBeforeThePullEndsThatPullAndNoLaterOne) {
    ZYRLinkQueue queue(4);
    queue.wakeupReader();
    {
        Consumer consumer(queue);
        expectReturnsWithoutClockTime(consumer, queue);
        EXPECT_FALSE(consumer.result.has_value());
    }
    expectPullTimesOut(queue);
}

TEST_F(ZYRLinkQueueTest, ClearDropsQueuedBlocksAndTheNextPullWaits) {
    ZYRLinkQueue queue(3);
    ASSERT_TRUE(queue.push(Data{1}));
    ASSERT_TRUE(queue.push(Data{2}));
    queue.clear();
    EXPECT_EQ(queue.count(), 0);
    EXPECT_FALSE(queue.isFull());
    expectPullTimesOut(queue);

    // The ring is usable from the start again.
    for (std::uint8_t i = 1; i <= 3; ++i) EXPECT_TRUE(queue.push(Data{i}));
    EXPECT_EQ(*queue.pull(), Data{1});
}

// Real threads on the steady clock: this one is about losing nothing.
class ZYRLinkQueueRealTimeTest : public fnd::testing::RealTimeAppTest {};

TEST_F(ZYRLinkQueueRealTimeTest, ManyProducersOneConsumerLoseNothing) {
    ZYRLinkQueue queue(8);
    constexpr int kPerProducer = 500;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                Data block{static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(i & 0xFF)};
                while (!queue.push(std::move(block))) std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    int last[4] = {-1, -1, -1, -1};
    int received = 0;
    while (received < 4 * kPerProducer) {
        auto block = queue.pull();
        if (!block) continue;
        ASSERT_EQ(block->size(), 2u);
        const int p = (*block)[0];
        // Each producer's blocks arrive in its order.
        EXPECT_EQ((*block)[1], static_cast<std::uint8_t>((last[p] + 1) & 0xFF));
        last[p] = (last[p] + 1);
        ++received;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(queue.count(), 0);
}

}  // namespace
