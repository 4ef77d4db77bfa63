#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

class DispatchTest : public fnd::testing::AppTest {};

TEST_F(DispatchTest, SerialQueueRunsOneAtATimeInOrder) {
    auto q = dispatch::createSerialQueue("test.serial");
    std::vector<int> order;
    std::atomic<int> inside{0};
    bool overlapped = false;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 50; ++i)
                q->async([&, p, i] {
                    if (++inside > 1) overlapped = true;
                    order.push_back(p * 1000 + i);
                    --inside;
                });
        });
    }
    for (auto& t : producers) t.join();
    q->drain();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    std::vector<int> last(4, -1);
    for (int v : order) {  // per producer, submission order holds
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

TEST_F(DispatchTest, SyncIsInlineOnItsOwnQueueAndOnMain) {
    auto q = dispatch::createSerialQueue("test.sync");
    bool inner = false;
    q->sync([&] {
        EXPECT_TRUE(q->isCurrent());
        q->sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    bool onMain = false;
    dispatch::mainQueue()->sync([&] { onMain = fnd::RunLoop::isMainThread(); });
    EXPECT_TRUE(onMain);
}

TEST_F(DispatchTest, AfterRunsOnTheClock) {
    std::vector<std::string> ran;
    dispatch::afterMain(0.5, [&] { ran.push_back("main"); });
    auto q = dispatch::createSerialQueue("test.after");
    std::atomic<bool> background{false};
    q->after(0.7, [&] { background = true; });
    advance(0.4);
    EXPECT_TRUE(ran.empty());
    advance(0.1);
    EXPECT_EQ(ran, std::vector<std::string>{"main"});
    EXPECT_FALSE(background);
    advance(0.2);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return background.load(); }));
}

TEST_F(DispatchTest, GroupNotifiesWhenAllLeaveAndSemaphoreTimesOutOnTheClock) {
    dispatch::Group group;
    auto q = dispatch::createConcurrentQueue("test.concurrent", 4);
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) group.async(q, [&] { ++done; });
    bool notified = false;
    group.notify(dispatch::mainQueue(), [&] { notified = true; });
    EXPECT_TRUE(group.wait(-1));
    EXPECT_EQ(done, 8);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return notified; }));

    dispatch::Semaphore sem(0);
    std::atomic<int> result{-1};
    const fnd::Micros deadline = clock().now() + fnd::kMicrosPerSecond;
    std::thread waiter([&] { result = sem.wait(1.0) ? 1 : 0; });
    // Its own waiter: idle pool threads of earlier cases wait on the clock too.
    while (clock().waiterCountUntil(deadline) == 0) std::this_thread::yield();
    advance(1.0);
    waiter.join();
    EXPECT_EQ(result, 0);
    sem.signal();
    EXPECT_TRUE(sem.wait(0));
}

// The waiter destroys the semaphore (and the group) as soon as its wait
// returns, as a caller that waits for a worker's one signal does. Nothing
// of them may be touched after the signal has let the waiter go: ASan and
// ThreadSanitizer catch a notify that comes after the unlock.
TEST_F(DispatchTest, WaiterMayDestroyTheSemaphoreAndGroupAtOnce) {
    std::atomic<dispatch::Semaphore*> sem{nullptr};
    std::atomic<dispatch::Group*> group{nullptr};
    std::atomic<bool> stop{false};
    std::thread signaler([&] {
        while (!stop) {
            if (auto* s = sem.exchange(nullptr)) s->signal();
            if (auto* g = group.exchange(nullptr)) g->leave();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto s = std::make_unique<dispatch::Semaphore>(0);
        sem = s.get();
        ASSERT_TRUE(s->wait(-1));
        s.reset();
        auto g = std::make_unique<dispatch::Group>();
        g->enter();
        group = g.get();
        ASSERT_TRUE(g->wait(-1));
        g.reset();
    }
    stop = true;
    signaler.join();
}

// A queue whose last reference is its own work's: it is destroyed on its own
// worker as the work ends, and the worker must not touch it afterwards (the
// sanitizer build saw it do so).
TEST_F(DispatchTest, AQueueReleasedByItsOwnWorkEndsCleanly) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> ran{false};
        {
            auto queue = dispatch::createSerialQueue("com.zyr.test.self-release");
            std::weak_ptr<dispatch::Queue> weak = queue;
            queue->async([q = queue, &ran] { ran = true; });
            queue.reset();  // the work holds the only reference now
            for (int i = 0; i < 2000 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
            EXPECT_TRUE(weak.expired());
        }
        EXPECT_TRUE(ran.load());
    }
}
