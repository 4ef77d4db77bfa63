/*
 * Checks when timers and queued work run, mostly on a manual clock so that little real time has to
 * pass. The fixture's advance() moves the clock and runs the main loop along the way, while moving
 * the same clock from another thread only changes the time, and the next runUntilIdle() finds the
 * timers late. Tests of lateness and slow work use that second way. Repeating timers capture
 * locals by reference, so each is invalidated before its test returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

using fnd::RunLoop;
using fnd::Timer;

class RunLoopTest : public fnd::testing::AppTest {};

TEST_F(RunLoopTest, RepeatingTimersFireInTimeOrderWhileTheClockAdvances) {
    std::vector<std::pair<char, fnd::Micros>> fired;
    const fnd::Micros t0 = clock().now();
    auto a = Timer::scheduled(0.1, true, [&](Timer&) { fired.push_back({'a', clock().now() - t0}); });
    auto b = Timer::scheduled(0.25, false, [&](Timer&) { fired.push_back({'b', clock().now() - t0}); });
    advance(0.3);
    // The one-shot timer lands between the second and third beat. The beat at 300000 counts too: a
    // timer due exactly at the end of the advance still fires.
    std::vector<std::pair<char, fnd::Micros>> want{{'a', 100000}, {'a', 200000}, {'b', 250000}, {'a', 300000}};
    EXPECT_EQ(fired, want);
    EXPECT_FALSE(b->isValid());
    a->invalidate();
    advance(1.0);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(RunLoopTest, LateTimerFiresOnceAndKeepsItsPhase) {
    int count = 0;
    auto t = Timer::scheduled(0.1, true, [&](Timer&) { ++count; });
    clock().setWallNow(0);
    // Time jumps without the loop running (as when the main thread was busy).
    fnd::RunLoop::main().runUntilIdle();
    const fnd::Micros start = t->fireTime();
    clock().advanceTo(clock().now());  // nothing due
    EXPECT_EQ(count, 0);
    // Step the clock behind the loop's back, then let the loop catch up.
    auto& manual = clock();
    std::thread([&] { manual.advance(350000); }).join();  // not the main thread: fires nothing
    EXPECT_EQ(count, 0);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(count, 1);
    // With the first beat at 100000 after creation and the clock now at 350000, the beats at
    // 100000, 200000 and 300000 collapse into one call. The next is 400000, still a multiple of
    // the interval, which is start + 300000.
    EXPECT_EQ(t->fireTime(), start + 300000);
    t->invalidate();
}

TEST_F(RunLoopTest, ATimerSlowerThanItsIntervalDropsTheBeatsItOverranAndTheOthersStillRun) {
    // Its work takes 2.5 of its intervals: it fires once per turn, then waits
    // a whole interval from the end of its work instead of being due at once.
    int slow = 0, other = 0;
    auto& manual = clock();
    const fnd::Micros t0 = manual.now();
    auto s = Timer::scheduled(0.1, true, [&](Timer&) {
        ++slow;
        // Moving the clock from a helper thread makes the callback seem to take 250 ms without
        // firing other timers from inside it.
        std::thread([&] { manual.advance(250000); }).join();
    });
    auto o = Timer::scheduled(0.05, true, [&](Timer&) { ++other; });
    std::thread([&] { manual.advance(100000); }).join();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(other, 1);
    // The callback starts at 100000 and ends at 350000; one interval of 100000 later gives 450000.
    EXPECT_EQ(s->fireTime() - t0, 450000);
    EXPECT_EQ(o->fireTime() - t0, 150000);  // a quick one keeps its grid
    // The clock stands at 350000, so the quick timer, due at 150000, is late and fires once, while
    // the slow one is not due before 450000.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(other, 2);
    std::thread([&] { manual.advance(100000); }).join();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(slow, 2);
    EXPECT_EQ(other, 3);
    s->invalidate();
    o->invalidate();
}

TEST_F(RunLoopTest, ABudgetEndsATurnOfWorkThatKeepsQueueingWork) {
    int ran = 0;
    auto& manual = clock();
    std::function<void()> again = [&] {
        ++ran;
        std::thread([&] { manual.advance(1000); }).join();  // each item takes 1 ms of the clock
        RunLoop::main().perform(again);
    };
    RunLoop::main().perform(again);
    RunLoop::main().runUntilIdle(20000);
    EXPECT_GE(ran, 1);
    EXPECT_LT(ran, 1000);
    const int first = ran;
    RunLoop::main().runUntilIdle(20000);  // what was left runs at the next turn
    EXPECT_GT(ran, first);
    // Breaks the chain: whatever is queued from now on does nothing, so the pump can empty the
    // queue before the captured locals go out of scope.
    again = [] {};
    fnd::testing::pumpMain();
}

TEST_F(RunLoopTest, InvalidateInsideCallbackAndWorkQueuedByWork) {
    int fires = 0;
    Timer::scheduled(0.1, true, [&](Timer& self) {
        if (++fires == 2) self.invalidate();
    });
    advance(1.0);
    EXPECT_EQ(fires, 2);

    std::vector<int> order;
    RunLoop::main().perform([&] {
        order.push_back(1);
        // Queued while item 1 runs, when item 2 is already waiting, so it goes behind it.
        RunLoop::main().perform([&] { order.push_back(3); });
    });
    RunLoop::main().perform([&] { order.push_back(2); });
    fnd::testing::pumpMain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, TrackingModeFiresOnlyCommonModeTimers) {
    int plain = 0, common = 0;
    auto p = Timer::scheduled(0.1, true, [&](Timer&) { ++plain; });
    auto c = Timer::scheduled(0.1, true, [&](Timer&) { ++common; }, true);
    RunLoop::main().setMode(fnd::RunLoopMode::Tracking);
    advance(0.2);
    RunLoop::main().setMode(fnd::RunLoopMode::Default);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(common, 2);
    advance(0.1);
    EXPECT_EQ(plain, 2);  // late: once for the missed 0.1 and 0.2, then at 0.3
    p->invalidate();
    c->invalidate();
}

TEST_F(RunLoopTest, WaitOnTheManualClockEndsWhenTheClockPassesTheDeadline) {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> done{false};
    const fnd::Micros deadline = clock().now() + 2 * fnd::kMicrosPerSecond;
    std::thread waiter([&] {
        std::unique_lock lock(m);
        while (fnd::Clock::current().now() < deadline) fnd::Clock::current().waitUntil(lock, cv, deadline);
        done = true;
    });
    while (clock().waiterCountUntil(deadline) == 0) std::this_thread::yield();
    advance(1.9);
    // The waiter is known to be waiting by now; the short real sleep gives it the chance to finish
    // too early, 0.1 s before its deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(done);
    advance(0.1);
    waiter.join();
    EXPECT_TRUE(done);
}

TEST(RunLoopThread, RunsWorkAndTimersOnItsOwnThreadAndStops) {
    fnd::RunLoopThread thread("test.loop");
    std::promise<std::thread::id> id;
    thread.perform([&] { id.set_value(std::this_thread::get_id()); });
    auto got = id.get_future().get();
    EXPECT_NE(got, std::this_thread::get_id());
    std::promise<void> fired;
    // The test thread blocks in wait_for below and pumps no loop, so the timer has to be served by
    // the other thread.
    thread.perform([&] { Timer::scheduled(0.001, false, [&](Timer&) { fired.set_value(); }); });
    EXPECT_EQ(fired.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    thread.stop();
}
