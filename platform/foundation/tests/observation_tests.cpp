// Observations and observer lists: ending by token or target, changes
// during a call, main-thread delivery, and the main-thread check.
#include <gtest/gtest.h>
#include <pthread.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fnd/Observation.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "fnd/testing/Testing.h"

namespace {

class ObservationTest : public fnd::testing::AppTest {};

// Covers three ways for an entry to end: its token is reset, its target dies, or remove() is
// called with the target's address.
TEST_F(ObservationTest, TokensAndTargetsEndTheirEntries) {
    fnd::ObserverList<int> list;
    std::vector<std::string> calls;
    fnd::Observation token = list.add([&](int v) { calls.push_back("token" + std::to_string(v)); });
    auto target = std::make_shared<int>(0);
    list.add(target, [&](int v) { calls.push_back("target" + std::to_string(v)); });
    auto removed = std::make_shared<int>(0);
    list.add(removed, [&](int) { calls.push_back("removed"); });
    list.remove(removed.get());
    EXPECT_TRUE(token);
    // The token's entry and the live target's entry remain; the removed one is already gone.
    EXPECT_EQ(list.count(), 2u);
    list.notify(1);

    fnd::Observation moved = std::move(token);  // a move keeps the one observation
    list.notify(2);
    moved.reset();
    EXPECT_FALSE(moved);
    target.reset();
    list.notify(3);
    // The third notify adds nothing, since by then the token was reset and the target destroyed.
    EXPECT_EQ(calls, (std::vector<std::string>{"token1", "target1", "token2", "target2"}));
    EXPECT_EQ(list.count(), 0u);

    // An observation that outlives its list ends quietly.
    auto shortLived = std::make_unique<fnd::ObserverList<>>();
    // The list dies first, so this reset must not reach into freed memory.
    fnd::Observation outliving = shortLived->add([] {});
    shortLived.reset();
    outliving.reset();
}

TEST_F(ObservationTest, ObserversMayEndAndAddDuringACall) {
    fnd::ObserverList<> list;
    std::vector<std::string> calls;
    fnd::Observation self, other, added;
    // The first notify runs only this entry: it ends itself and "other", and the entry it adds
    // waits for the next notify. The second notify then finds "added" alone.
    self = list.add([&] {
        calls.push_back("self");
        self.reset();   // ends itself while it runs
        other.reset();  // and the one after it, which is not called
        // Registering needs the list's lock: it is not held during calls.
        added = list.add([&] { calls.push_back("added"); });
    });
    other = list.add([&] { calls.push_back("other"); });
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
}

TEST_F(ObservationTest, TargetFormKeepsItsTargetThroughTheCall) {
    fnd::ObserverList<> list;
    auto target = std::make_shared<std::string>("alive");
    std::string seen;
    std::weak_ptr<std::string> weak = target;
    list.add(target, [&] {
        // The lambda captures target by reference, so this drops the test's own pointer. The
        // string stays alive only because the list holds a strong reference while the call runs.
        target.reset();  // the last outside owner lets go mid-call
        auto still = weak.lock();
        seen = still ? *still : "gone";
    });
    list.notify();
    EXPECT_EQ(seen, "alive");
    // Once the call is over the list holds no strong reference, so the target is freed.
    EXPECT_TRUE(weak.expired());
}

TEST_F(ObservationTest, NotifyOnMainFromAnotherThreadArrivesOnTheMainThread) {
    fnd::ObserverList<std::string> list;
    std::vector<std::string> got;
    bool onMain = false;
    fnd::Observation token = list.add([&](const std::string& s) {
        got.push_back(s);
        onMain = fnd::RunLoop::isMainThread();
    });
    std::thread([&] { list.notifyOnMain("from link"); }).join();
    // The worker has finished, yet nothing was called: the call waits in the main thread's queue
    // until advance(0) lets it run.
    EXPECT_TRUE(got.empty());
    advance(0);
    EXPECT_EQ(got, (std::vector<std::string>{"from link"}));
    EXPECT_TRUE(onMain);

    // Ended before the queued call runs: not called.
    std::thread([&] { list.notifyOnMain("late"); }).join();
    // The call is already queued here, so whether the entry still exists must be checked when it
    // runs, not only when it is posted.
    token.reset();
    advance(0);
    EXPECT_EQ(got.size(), 1u);

    list.notifyOnMain("on main");  // the main thread itself calls at once
}

TEST_F(ObservationTest, NotifyRunsEachEntryWhereItsDeliverySays) {
    fnd::ObserverList<int> list;
    std::vector<std::string> calls;
    // Entries run on the worker as well as on the main thread, and both append to calls.
    std::mutex mutex;
    auto entry = [&](std::string who) {
        return [&, who](int v) {
            std::lock_guard lock(mutex);
            calls.push_back(who + (fnd::RunLoop::isMainThread() ? " main " : " worker ") + std::to_string(v));
        };
    };
    fnd::Observation byDefault = list.add(entry("default"));
    fnd::Observation posting = list.add(entry("posting"), fnd::Delivery::PostingThread);
    fnd::Observation workers;
    // Registered on another thread without asking for a delivery, so it runs on whichever thread
    // notifies. The join makes the token visible here before it is used.
    std::thread([&] { workers = list.add(entry("worker's")); }).join();

    std::thread([&] { list.notify(1); }).join();
    // "default" was registered on the main thread, so a worker's notify only queues it; the other
    // two have already run on the worker.
    EXPECT_EQ(calls, (std::vector<std::string>{"posting worker 1", "worker's worker 1"}));
    advance(0);
    EXPECT_EQ(calls.back(), "default main 1");

    calls.clear();
    list.notify(2);  // on the main thread: every entry at once
    EXPECT_EQ(calls, (std::vector<std::string>{"default main 2", "posting main 2", "worker's main 2"}));
}

TEST_F(ObservationTest, ForTargetEndsWithTheToken) {
    // Held weakly, so the test can see when the token releases the target without keeping it alive
    // itself.
    std::weak_ptr<void> registered;
    fnd::Observation token = fnd::Observation::forTarget([&](const std::shared_ptr<void>& t) { registered = t; });
    EXPECT_FALSE(registered.expired());
    token.reset();
    EXPECT_TRUE(registered.expired());
}

#if defined(ZYR_THREAD_CHECKS)
// A named function, because the abort message is expected to contain the name of the function that
// made the check.
void mainThreadOnly() { ZYR_ASSERT_MAIN_THREAD(); }

TEST(ThreadCheckDeathTest, AbortsWithTheFunctionAndTheThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mainThreadOnly();  // the main thread passes
    // The check aborts the process inside the worker, so join never returns. The pattern wants the
    // function's name, the thread's name and the reason, in that order.
    EXPECT_DEATH(std::thread([] {
                     pthread_setname_np(pthread_self(), "worker-7");
                     mainThreadOnly();
                 }).join(),
                 "mainThreadOnly.*worker-7.*not the main thread");
}
#endif

}  // namespace
