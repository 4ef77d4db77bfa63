// The one-at-a-time operation queue: order, cancelling what waits while the
// running one finishes, and going away with work still queued.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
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
    std::atomic<int> ran{0};
    dispatch::Semaphore started, release;
    std::thread releaser;
    {
        dispatch::OperationQueue queue("test.operations.end");
        queue.addOperation([&] {
            started.signal();
            release.wait();
            ++ran;
        });
        for (int i = 0; i < 5; ++i) queue.addOperation([&] { ran += 10; });
        ASSERT_TRUE(started.wait(5));
        // Let the running one go only once the queue is going away: released
        // before, it could finish and let the next one start first.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            release.signal();
        });
    }
    if (releaser.joinable()) releaser.join();
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
