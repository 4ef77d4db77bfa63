#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"

using fnd::Notification;
using fnd::NotificationCenter;

class NotificationTest : public fnd::testing::AppTest {};

TEST_F(NotificationTest, ObservationsEndWithTheirTokens) {
    auto& center = NotificationCenter::defaultCenter();
    int first = 0, second = 0;
    auto token = center.addObserver("N", [&](const Notification& n) { first += *n.objectAs<int>(); });
    fnd::Observation other = center.addObserver("N", [&](const Notification&) { ++second; });
    center.post("N", 5);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 1);
    token.reset();
    center.post("N", 5);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 2);
}

TEST_F(NotificationTest, SenderFilterAndRemovalDuringPost) {
    auto& center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    int senderA = 0, senderB = 0;
    fnd::Observation self;
    self = center.addObserver("N", [&](const Notification&) {
        ++a;
        self.reset();  // ending itself mid-post is safe
    }, fnd::Delivery::PostingThread, &senderA);
    auto t = center.addObserver("N", [&](const Notification&) { ++b; });
    center.post("N", {}, {}, &senderB);
    EXPECT_EQ(a, 0);
    center.post("N", {}, {}, &senderA);
    center.post("N", {}, {}, &senderA);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

// Where observers run: by default on the main thread for those registered
// there (at once for a post on it, queued from another thread), on the
// posting thread for those registered elsewhere; either when asked.
TEST_F(NotificationTest, DeliveryByWhereTheObserverWasRegisteredOrWhatItAsked) {
    auto& center = NotificationCenter::defaultCenter();
    const std::thread::id mainThread = std::this_thread::get_id();
    struct Heard {
        std::string who;
        std::thread::id thread;
        std::string text;
    };
    std::mutex mutex;
    std::vector<Heard> heard;
    auto observer = [&](std::string who) {
        return [&, who](const Notification& n) {
            std::lock_guard lock(mutex);
            heard.push_back({who, std::this_thread::get_id(), n.userInfo["k"].string()});
        };
    };
    std::vector<fnd::Observation> tokens;
    tokens.push_back(center.addObserver("N", observer("main default")));
    tokens.push_back(center.addObserver("N", observer("main asks posting"), fnd::Delivery::PostingThread));
    std::thread([&] {
        tokens.push_back(center.addObserver("N", observer("worker default")));
        tokens.push_back(center.addObserver("N", observer("worker asks main"), fnd::Delivery::MainQueue));
    }).join();
    auto take = [&] {
        std::lock_guard lock(mutex);
        return std::exchange(heard, {});
    };

    std::thread::id poster;
    std::thread([&] {
        poster = std::this_thread::get_id();
        center.post("N", {}, fnd::Dictionary{{"k", "from a worker"}});
    }).join();
    auto now = take();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].who, "main asks posting");
    EXPECT_EQ(now[1].who, "worker default");
    for (const auto& h : now) EXPECT_EQ(h.thread, poster) << h.who;
    fnd::testing::pumpMain();
    auto queued = take();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].who, "main default");
    EXPECT_EQ(queued[1].who, "worker asks main");
    for (const auto& h : queued) {
        EXPECT_EQ(h.thread, mainThread) << h.who;
        EXPECT_EQ(h.text, "from a worker") << h.who;
    }

    // A post on the main thread reaches every observer at once, there.
    center.post("N");
    auto inline_ = take();
    EXPECT_EQ(inline_.size(), 4u);
    for (const auto& h : inline_) EXPECT_EQ(h.thread, mainThread) << h.who;

    // Ended before the queued delivery runs: not called.
    std::thread([&] { center.post("N"); }).join();
    take();
    tokens.clear();
    fnd::testing::pumpMain();
    EXPECT_TRUE(take().empty());
}

namespace {
std::vector<std::string> destroyed;
struct First {
    ~First() { destroyed.push_back("First"); }
};
struct Second {
    Second() { fnd::singleton<First>(); }
    ~Second() { destroyed.push_back("Second"); }
};
}  // namespace

TEST(Singleton, CreatedOnceAndResetNewestFirst) {
    destroyed.clear();
    auto s = fnd::singleton<Second>().get();
    EXPECT_EQ(fnd::singleton<Second>().get(), s);
    EXPECT_TRUE(fnd::SingletonRegistry::instance().exists<First>());
    fnd::SingletonRegistry::instance().resetAll();
    // First was created inside Second's constructor, so it is older.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Second", "First"}));
    EXPECT_FALSE(fnd::SingletonRegistry::instance().exists<Second>());
}

namespace {
// Stands for a queue registry's name lock: the main thread holds it while it
// asks the registry for something, a singleton's constructor takes it.
std::mutex nameLock;
// Bounded, so that a constructor run under the registry's mutex shows as a
// failure rather than a hang (polled: the thread checker sees no timed lock).
bool lockWithinBound(std::mutex& mutex) {
    const auto deadline = std::chrono::steady_clock::now() + fnd::testing::scaledBound(std::chrono::seconds(5));
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
struct Named {
    static inline int made = 0;
    static inline bool gotNameLock = false;
    static inline std::promise<void>* entered = nullptr;
    Named() {
        ++made;
        entered->set_value();
        gotNameLock = lockWithinBound(nameLock);
        if (gotNameLock) nameLock.unlock();
    }
};
struct Unrelated {};
}  // namespace

TEST(Singleton, MadeOutsideTheRegistryLockOnceForConcurrentCallers) {
    std::promise<void> entered;
    Named::entered = &entered;
    std::shared_ptr<Named> first, second;
    std::unique_lock names(nameLock);
    std::thread worker([&] { first = fnd::singleton<Named>(); });
    entered.get_future().wait();
    fnd::singleton<Unrelated>();
    // A second first caller while the instance is being made gets that one.
    std::thread late([&] { second = fnd::singleton<Named>(); });
    names.unlock();
    worker.join();
    late.join();
    EXPECT_TRUE(Named::gotNameLock);
    EXPECT_EQ(Named::made, 1);
    EXPECT_EQ(first, second);
    fnd::SingletonRegistry::instance().resetAll();
}
