// The one-at-a-time operation queue: order, cancelling what waits while the
// running one finishes, and going away with work still queued.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "dispatch/OperationQueue.h"
#include "fnd/testing/Testing.h"

namespace {

class OperationQueueTest : public fnd::testing::AppTest {};

TEST_F(OperationQueueTest, CancellingLeavesTheRunningOneAndDropsTheWaitingOnes) {
    dispatch::OperationQueue queue("test.operations");
    std::mutex m;
    std::vector<int> ran;
    dispatch::Semaphore started, release;
    queue.addOperation([&] {
        started.signal();
        release.wait();
        std::lock_guard lock(m);
        ran.push_back(1);
    });
    ASSERT_TRUE(started.wait(5));
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldWeak = held;
    queue.addOperation([&, held] { ran.push_back(2); });
    held.reset();
    queue.addOperation([&] { ran.push_back(3); });
    EXPECT_EQ(queue.operationCount(), 3u);
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u) << "the running one stays";
    EXPECT_TRUE(heldWeak.expired()) << "a cancelled operation lets go of what it holds at once";
    queue.addOperation([&] {
        std::lock_guard lock(m);
        ran.push_back(4);
    });
    release.signal();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, GoingAwayCancelsWhatWaitsAndFinishesTheRunningOne) {
    // The running one is let go when the cancelled ones' work is dropped, that
    // is once the queue is going away: released before, it could finish and
    // let the next one start first. Never released, it goes on after 5 s and
    // the waiting ones run, which the count shows.
    struct SignalWhenDropped {
        dispatch::Semaphore& semaphore;
        ~SignalWhenDropped() { semaphore.signal(); }
    };
    std::atomic<int> ran{0};
    dispatch::Semaphore started, release;
    {
        dispatch::OperationQueue queue("test.operations.end");
        queue.addOperation([&] {
            started.signal();
            release.wait(5);
            ++ran;
        });
        std::shared_ptr<SignalWhenDropped> dropped(new SignalWhenDropped{release});
        for (int i = 0; i < 5; ++i) queue.addOperation([&ran, dropped] { ran += 10; });
        dropped.reset();
        ASSERT_TRUE(started.wait(5));
    }
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
