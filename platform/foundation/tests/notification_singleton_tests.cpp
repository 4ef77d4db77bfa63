#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"

using fnd::Notification;
using fnd::NotificationCenter;

class NotificationTest : public fnd::testing::AppTest {};

TEST_F(NotificationTest, ObserversAreHeldWeakly) {
    auto& center = NotificationCenter::defaultCenter();
    int byToken = 0, byOwner = 0;
    auto token = center.addObserver("N", [&](const Notification&) { ++byToken; });
    auto owner = std::make_shared<int>(1);
    center.addObserver(owner, "N", [&](const Notification& n) { byOwner += *n.objectAs<int>(); });
    center.post("N", 5);
    EXPECT_EQ(byToken, 1);
    EXPECT_EQ(byOwner, 5);
    token.reset();
    owner.reset();
    center.post("N", 5);
    EXPECT_EQ(byToken, 1);
    EXPECT_EQ(byOwner, 5);
}

TEST_F(NotificationTest, SenderFilterAndRemovalDuringPost) {
    auto& center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    int senderA = 0, senderB = 0;
    auto owner = std::make_shared<int>(0);
    center.addObserver(owner, "N", [&](const Notification&) {
        ++a;
        center.removeObserver(owner.get());  // removing itself mid-post is safe
    }, fnd::Delivery::PostingThread, &senderA);
    auto t = center.addObserver("N", [&](const Notification&) { ++b; });
    center.post("N", {}, {}, &senderB);
    EXPECT_EQ(a, 0);
    center.post("N", {}, {}, &senderA);
    center.post("N", {}, {}, &senderA);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST_F(NotificationTest, MainQueueDeliveryFromAnotherThread) {
    auto& center = NotificationCenter::defaultCenter();
    std::thread::id seen;
    std::string text;
    auto t = center.addObserver("N", [&](const Notification& n) {
        seen = std::this_thread::get_id();
        text = n.userInfo["k"].string();
    }, fnd::Delivery::MainQueue);
    std::thread([&] { center.post("N", {}, fnd::Dictionary{{"k", "v"}}); }).join();
    EXPECT_EQ(text, "");
    fnd::testing::pumpMain();
    EXPECT_EQ(seen, std::this_thread::get_id());
    EXPECT_EQ(text, "v");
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
