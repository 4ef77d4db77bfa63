/*
 * Checks that a queue name always leads to the same serial queue, whoever asks and from whichever
 * thread. The tests build up from plain lookups, through eight threads racing for one name, to
 * four threads feeding a queue that each has looked up for itself.
 */
#include "ZYRMidware/ZYRDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "fnd/testing/Testing.h"

namespace {

class ZYRDispatchTest : public fnd::testing::AppTest {};

TEST_F(ZYRDispatchTest, OneNameOneQueue) {
    auto registry = ZYRDispatch::sharedInstance();
    EXPECT_EQ(registry, ZYRDispatch::sharedInstance());
    const std::string name = ZYRDispatch::queueNameForClass("VideoPreviewer");
    EXPECT_EQ(name, "VideoPreviewer_dispatch_queue");
    auto a = registry->getDispatchQueueWithName(name);
    auto b = registry->getDispatchQueueWithName(name);
    auto c = registry->getDispatchQueueWithName("ZYRMFIService_dispatch_queue");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->label(), "VideoPreviewer_dispatch_queue");
    EXPECT_EQ(c->label(), "ZYRMFIService_dispatch_queue");
    EXPECT_EQ(a->kind(), dispatch::QueueKind::Serial);
    EXPECT_EQ(c->kind(), dispatch::QueueKind::Serial);
}

TEST_F(ZYRDispatchTest, ConcurrentFirstLookupsGetTheSameQueue) {
    auto registry = ZYRDispatch::sharedInstance();
    std::vector<dispatch::QueuePtr> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread writes only its own element of a vector sized beforehand, so the results
        // need no lock.
        threads.emplace_back([&, i] { got[i] = registry->getDispatchQueueWithName("Shared_dispatch_queue"); });
    }
    for (auto& t : threads) t.join();
    for (const auto& q : got) EXPECT_EQ(q, got[0]);
}

TEST_F(ZYRDispatchTest, WorkFromSeveralThreadsRunsOneAtATimeInSubmissionOrder) {
    auto queue = ZYRDispatch::sharedInstance()->getDispatchQueueWithName("Order_dispatch_queue");
    constexpr int kThreads = 4;
    constexpr int kItems = 200;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::mutex mutex;
    std::vector<std::vector<int>> seen(kThreads);

    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t) {
        submitters.emplace_back([&, t] {
            // Each submitter asks the registry itself, as separate instances do.
            auto q = ZYRDispatch::sharedInstance()->getDispatchQueueWithName("Order_dispatch_queue");
            for (int i = 0; i < kItems; ++i) {
                q->async([&, t, i] {
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // another block was still running.
                    if (running.fetch_add(1) != 0) overlapped = true;
                    {
                        // Keeps the vectors sound even if blocks did overlap, so that shows as a
                        // failed expectation and not as a data race.
                        std::lock_guard lock(mutex);
                        seen[t].push_back(i);
                    }
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (auto& s : submitters) s.join();
    // All 800 blocks are queued once the submitters are joined. On a serial queue this empty block
    // runs after them, so the checks below can read without a lock and no block outlives the
    // locals it refers to.
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kItems));
        for (int i = 0; i < kItems; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

}  // namespace
