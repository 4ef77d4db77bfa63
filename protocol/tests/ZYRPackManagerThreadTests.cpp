// The engine with real threads: inputs fed from several threads, a link
// that answers from its own thread, listeners coming and going on the main
// thread, requests sent from the main thread and another one. Every request
// completes once.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/tests/PackTestSupport.h"

using namespace packtest;

namespace {

// Answers every request from a thread of its own, like a device behind a link.
class ThreadedDevice final : public ZYRPackWriter {
public:
    explicit ThreadedDevice(std::shared_ptr<ZYRPackManager> m) : manager(std::move(m)), worker([this] { run(); }) {}
    ~ThreadedDevice() override {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        cv.notify_all();
        worker.join();
    }
    bool writePackData(const fnd::Data& frame) override {
        {
            std::lock_guard lock(mutex);
            pending.push_back(frame);
        }
        cv.notify_all();
        return true;
    }

private:
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return stop || !pending.empty(); });
            if (stop) return;
            fnd::Data f = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            manager->receiveCommandData(replyTo<TestGetPack>(f, 0, 1));
            lock.lock();
        }
    }
    std::shared_ptr<ZYRPackManager> manager;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<fnd::Data> pending;
    bool stop = false;
    std::thread worker;
};

class PackManagerThreadTest : public fnd::testing::RealTimeAppTest {};

}  // namespace

TEST_F(PackManagerThreadTest, EveryRequestCompletesOnceUnderConcurrentTraffic) {
    auto manager = std::make_shared<ZYRPackManager>();
    manager->setPackFactory(std::make_shared<TestFactory>());
    auto device = std::make_shared<ThreadedDevice>(manager);
    manager->setPackWriter(device);

    std::atomic<int> pushesHeard{0};
    auto target = std::make_shared<int>(0);
    manager->addListenPackClass(TestMCOsdPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++pushesHeard; });

    // Pushes on three inputs, split at odd places.
    std::vector<std::thread> feeders;
    const fnd::Data push = pushOf<TestMCOsdPack>({1, 2, 3, 4, 5, 6, 7});
    std::atomic<int> pushesSent{0};
    for (int input = 0; input < 3; ++input) {
        feeders.emplace_back([&, input] {
            fnd::Data stream;
            for (int i = 0; i < 20; ++i) stream.append(push.view());
            for (int round = 0; round < 50; ++round) {
                for (std::size_t off = 0; off < stream.size(); off += 7) {
                    const fnd::Data part = stream.subdata(off, 7);
                    if (input == 0) manager->receiveSeparatorData(part);
                    if (input == 1) manager->receiveDownloadData(part);
                    if (input == 2) manager->receiveUdtCameraCommandData(part);
                }
                pushesSent += 20;
            }
        });
    }
    // Listeners coming and going meanwhile, on the main thread that owns them.
    auto churn = [&] {
        for (int i = 0; i < 4; ++i) {
            auto t = std::make_shared<int>(1);
            manager->addListenPackClass(ZYRBasePack::staticPackClass(), t, [](const ZYRPackPtr&) {});
            manager->removeListenerForTarget(t.get());
        }
        fnd::Observation token = manager->listenPackClass(ZYRBasePack::staticPackClass(), [](const ZYRPackPtr&) {});
    };

    constexpr int kRequests = 200;
    std::atomic<int> completions{0};
    std::atomic<int> replied{0};
    std::vector<int> perRequest(2 * kRequests, 0);
    auto send = [&](int index) {
        auto p = ZYRBasePack::createRequest<TestGetPack>();
        p->setRetryType(index % 3 == 0 ? RetryTypeSync : RetryTypeAsync);
        // Sync requests from two threads may be written out of queue order;
        // a reply that misses the head is made up by a resend.
        p->setRetryTime(8);
        p->setRetryInterval(0.2);
        manager->sendPack(p, [&, index](const ZYRPackPtr& reply, unsigned state) {
            ++perRequest[static_cast<std::size_t>(index)];  // main queue only
            ++completions;
            if (state == PackStateReplied && reply) ++replied;
        });
    };
    std::thread otherSender([&] {
        for (int i = 0; i < kRequests; ++i) send(kRequests + i);
    });
    for (int i = 0; i < kRequests; ++i) {
        send(i);
        churn();
    }
    otherSender.join();
    for (auto& t : feeders) t.join();

    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        churn();
        return completions == 2 * kRequests;
    }, 30));
    fnd::testing::pumpMainUntil([&] { return pushesHeard == pushesSent; }, 5);
    EXPECT_EQ(replied, 2 * kRequests);
    for (int n : perRequest) EXPECT_EQ(n, 1);
    EXPECT_EQ(pushesHeard, pushesSent);
    EXPECT_EQ(manager->syncWaitingCount() + manager->asyncWaitingCount(), 0u);
    manager->setPackWriter(nullptr);
    device.reset();
}
