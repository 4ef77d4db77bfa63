// Operations that know they were cancelled: the queue's cancel reaches the
// running one, which still finishes, and the waiting ones never start.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "dispatch/OperationQueue.h"
#include "fnd/testing/Testing.h"

namespace operation_tests {

class OperationTest : public fnd::testing::AppTest {};

TEST_F(OperationTest, CancellingTheQueueMarksTheRunningOneWhichStillFinishes) {
    dispatch::OperationQueue queue("test.operation.cancel");
    dispatch::Semaphore started, release;
    std::atomic<bool> sawCancel{false}, finished{false}, secondRan{false};
    std::shared_ptr<dispatch::Operation> running;
    running = std::make_shared<dispatch::Operation>([&] {
        started.signal();
        release.wait(5);
        sawCancel = running->isCancelled();
        finished = true;
    });
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldWeak = held;
    auto waiting = std::make_shared<dispatch::Operation>([&secondRan, held] { secondRan = true; });
    held.reset();
    queue.addOperation(running);
    queue.addOperation(waiting);
    ASSERT_TRUE(started.wait(5));
    EXPECT_FALSE(running->isCancelled());
    queue.cancelAllOperations();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(heldWeak.expired()) << "a waiting operation lets go of its work when cancelled";
    release.signal();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(secondRan);

    // The queue goes on with what comes after the cancel, and plain work still runs.
    std::vector<int> order;
    auto next = std::make_shared<dispatch::Operation>([&] { order.push_back(1); });
    queue.addOperation(next);
    queue.addOperation([&] { order.push_back(2); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(next->isCancelled());
}

TEST_F(OperationTest, MainRunsTheWorkOnceAndNotAfterACancel) {
    int runs = 0;
    dispatch::Operation once([&] { ++runs; });
    once.main();
    once.main();
    EXPECT_EQ(runs, 1);
    once.cancel();
    EXPECT_TRUE(once.isCancelled()) << "a finished operation still takes the flag";

    dispatch::Operation cancelled([&] { ++runs; });
    cancelled.cancel();
    cancelled.main();
    EXPECT_EQ(runs, 1);

    // An operation cancelled by its owner before its turn is skipped by the queue.
    dispatch::OperationQueue queue("test.operation.skip");
    auto skipped = std::make_shared<dispatch::Operation>([&] { ++runs; });
    skipped->cancel();
    queue.addOperation(skipped);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.operationCount(), 0u);
}

}  // namespace operation_tests
