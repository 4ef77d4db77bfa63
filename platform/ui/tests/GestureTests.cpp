/*
 * Drives simulated touches into a view on a test screen and checks what the view, its gesture
 * recognizers and controls report. A touch goes both to the view under it and to recognizers on
 * that view or an ancestor, and a recognizer that succeeds takes the touch away, which the view
 * sees as a cancel. The tests hang recognizers on the fixture's pad and mostly collect their
 * states through record(). Where a gesture depends on time, the test moves time on with step()
 * before it looks at the result.
 */
#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/Gestures.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Keeps the touch callbacks as words in the order they came, so a test can compare the whole
// history with one vector.
class TouchLog : public View {
public:
    using View::View;
    std::vector<std::string> log;
    void touchesBegan(const TouchSet&, const Event&) override { log.push_back("began"); }
    void touchesMoved(const TouchSet&, const Event&) override {
        // A run of moves leaves one entry, so the expected log does not depend on how many steps a
        // drag is split into.
        if (log.empty() || log.back() != "moved") log.push_back("moved");
    }
    void touchesEnded(const TouchSet&, const Event&) override { log.push_back("ended"); }
    void touchesCancelled(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
};

class Gestures : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<TouchLog> pad;
    void SetUp() override {
        ScreenTest::SetUp();
        // The pad spans x 100 to 400 and y 50 to 250, so the points used below, such as {200,
        // 100}, land on it.
        pad = std::make_shared<TouchLog>(Rect{100, 50, 300, 200});
        showView(pad);
    }
    std::vector<GestureState> states;
    // The state is read during the call, because a recognizer goes back to Possible afterwards.
    // Recognizers given this action append to the same vector, so a test that uses several in turn
    // has to clear it in between.
    GestureRecognizer::Action record() {
        return [this](GestureRecognizer& g) { states.push_back(g.state()); };
    }
};

TEST_F(Gestures, TapRecognizesAndCancelsTheViewsTouch) {
    auto recognizer = std::make_shared<TapGestureRecognizer>(record());
    pad->addGestureRecognizer(recognizer);
    tap({200, 100});
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], GestureState::Recognized);
    // The view hears of the touch before the tap is decided; recognition then replaces the "ended"
    // it would have had with "cancelled".
    EXPECT_EQ(pad->log, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(recognizer->state(), GestureState::Possible);  // reset for the next one
    // Moving too far is not a tap; the view then gets its touches.
    pad->log.clear();
    drag({200, 100}, {260, 100});
    EXPECT_EQ(states.size(), 1u);
    EXPECT_EQ(pad->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(Gestures, SingleTapWaitsForDoubleTapToFail) {
    std::vector<std::string> got;
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { got.push_back("single"); });
    auto dbl = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { got.push_back("double"); });
    dbl->numberOfTapsRequired = 2;
    // The single tap must hold back its action until the double tap has given up.
    single->requireGestureRecognizerToFail(dbl);
    pad->addGestureRecognizer(single);
    pad->addGestureRecognizer(dbl);
    tap({200, 100});
    EXPECT_TRUE(got.empty());  // waiting for the double tap
    // No second tap comes within this half second, so the double tap fails and the held single tap
    // is sent.
    step(0.5);
    EXPECT_EQ(got, (std::vector<std::string>{"single"}));
    got.clear();
    tap({200, 100}, 2);
    // Waiting again shows that no late "single" follows the double tap.
    step(0.5);
    EXPECT_EQ(got, (std::vector<std::string>{"double"}));
}

TEST_F(Gestures, PanReportsTranslationVelocityAndStates) {
    auto pan = std::make_shared<PanGestureRecognizer>(record());
    pad->addGestureRecognizer(pan);
    Point lastT;
    Point lastV;
    // A second target beside record(); both hear the reports, and these two variables keep the
    // values of the latest one.
    pan->addTarget([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        lastT = p.translationInView(pad.get());
        lastV = p.velocityInView(pad.get());
    });
    touchDown({150, 100});
    step(0.01);
    touchMove({154, 100});
    EXPECT_EQ(pan->state(), GestureState::Possible);  // within the hysteresis
    for (int i = 1; i <= 10; ++i) {
        step(0.01);
        // The finger goes from 164 to 254 in steps of 10, the first of which already leaves the
        // hysteresis.
        touchMove({154 + i * 10.0, 100});
    }
    EXPECT_EQ(pan->state(), GestureState::Changed);
    // Translation counts from the touch down, 254 - 150 = 104, so the 4 points spent within the
    // hysteresis are included.
    EXPECT_NEAR(lastT.x, 104, 1e-9);
    EXPECT_NEAR(lastV.x, 1000, 50);  // 10 points per 10 ms
    touchUp({254, 100});
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Ended);
    // The pan took the touch from the pad, so lifting the finger adds no "ended" to the log.
    EXPECT_EQ(pad->log.back(), "cancelled");
}

TEST_F(Gestures, ARecognizerDisabledWhileIdleWorksOnceEnabled) {
    auto lp = std::make_shared<LongPressGestureRecognizer>(record());
    lp->minimumPressDuration = 0.1;
    // Disabling an idle recognizer must leave it in Possible, the state from which it can start
    // once enabled again.
    lp->setEnabled(false);
    EXPECT_EQ(lp->state(), GestureState::Possible);
    pad->addGestureRecognizer(lp);
    // The press lasts three times the minimum, so only the disabled state can explain the silence.
    longPress({200, 100}, 0.3);
    EXPECT_TRUE(states.empty());
    lp->setEnabled(true);
    longPress({200, 100}, 0.3);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), GestureState::Began);
}

TEST_F(Gestures, LongPressBeginsAfterTheDuration) {
    auto lp = std::make_shared<LongPressGestureRecognizer>(record());
    lp->minimumPressDuration = 0.35;
    pad->addGestureRecognizer(lp);
    touchDown({200, 100});
    step(0.3);
    EXPECT_TRUE(states.empty());
    // 0.3 + 0.1 = 0.4 s passes the 0.35 s minimum. The finger has not moved, so it is time alone
    // that begins the press.
    step(0.1);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], GestureState::Began);
    touchMove({205, 100});
    touchUp({205, 100});
    EXPECT_EQ(states.back(), GestureState::Ended);
    // Released early: fails, nothing sent.
    states.clear();
    touchDown({200, 100});
    step(0.2);
    touchUp({200, 100});
    // 0.2 + 0.5 s is well past the minimum, which shows that lifting the finger ended the wait.
    step(0.5);
    EXPECT_TRUE(states.empty());
}

TEST_F(Gestures, SwipeByDirectionAndPinchWithTwoFingers) {
    auto swipe = std::make_shared<SwipeGestureRecognizer>(record());
    swipe->direction = SwipeDirectionLeft;
    pad->addGestureRecognizer(swipe);
    // 100 points left with 5 points of drift down still counts as a swipe to the left.
    drag({350, 100}, {250, 105}, 0.1, 5);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], GestureState::Recognized);
    states.clear();
    drag({150, 100}, {300, 100}, 0.1, 5);  // the wrong way
    EXPECT_TRUE(states.empty());
    // Both recognizers record into the same vector, so the swipe is taken off before the pinch is
    // tried.
    pad->removeGestureRecognizer(swipe.get());

    auto pinch = std::make_shared<PinchGestureRecognizer>(record());
    pad->addGestureRecognizer(pinch);
    // The last argument tells the two fingers apart.
    touchDown({200, 150}, 0);
    touchDown({300, 150}, 1);
    for (int i = 1; i <= 5; ++i) {
        step(0.02);
        touchMove({200 - i * 10.0, 150}, 0);
        touchMove({300 + i * 10.0, 150}, 1);
    }
    // The fingers start 100 points apart (200 to 300) and finish 200 apart (150 to 350), which
    // gives a scale of 2.
    EXPECT_NEAR(pinch->scale(), 2.0, 1e-9);
    touchUp({150, 150}, 0);
    touchUp({350, 150}, 1);
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Ended);
}

// A swipe made quickly but delivered late (a busy main loop) is judged by
// when its touches were planned; delivered that late without, it is too slow.
TEST_F(Gestures, ASwipeIsTimedByItsTouchesStamps) {
    auto swipe = std::make_shared<SwipeGestureRecognizer>(record());
    swipe->direction = SwipeDirectionLeft;
    pad->addGestureRecognizer(swipe);
    for (const bool planned : {true, false}) {
        states.clear();
        // Read anew in each pass, because the first pass has moved the clock on by 1.5 s.
        const double start = fnd::microsToSeconds(fnd::Clock::current().now());
        // Building the TouchTime in place means it is never copied or moved; the optional makes it
        // possible to have none at all.
        const auto at = [&](int i) { return std::optional<Window::TouchTime>(std::in_place, start + i * 0.02); };
        {
            // The stamp is not used by name: it applies while it is in scope, so the inner braces
            // confine it to this one touch.
            auto stamp = planned ? at(0) : std::nullopt;
            touchDown({350, 100});
        }
        for (int i = 1; i <= 5; ++i) {
            // The five waits add up to 1.5 s, while the planned stamps put the touch up only 6 *
            // 0.02 = 0.12 s after the touch down.
            step(0.3);  // each move comes 0.3 s after the one before
            auto stamp = planned ? at(i) : std::nullopt;
            touchMove({350 - i * 30.0, 100});
        }
        {
            auto stamp = planned ? at(6) : std::nullopt;
            touchUp({200, 100});
        }
        ASSERT_EQ(states.size(), planned ? 1u : 0u) << planned;
        if (planned) {
            EXPECT_EQ(states[0], GestureState::Recognized);
        }
    }
}

TEST_F(Gestures, ControlEventsInsideOutsideAndOverAncestorTap) {
    auto button = std::make_shared<Control>(Rect{20, 20, 80, 40});
    pad->addSubview(button);
    std::vector<unsigned> events;
    // One action per event, each carrying its own event value, so the vector shows which were sent
    // and in what order.
    for (unsigned e : {ControlEventTouchDown, ControlEventTouchUpInside, ControlEventTouchUpOutside,
                       ControlEventTouchDragExit, ControlEventTouchCancel})
        button->addAction([&events, e](Control&, const Event*) { events.push_back(e); }, e);
    auto tapOnPad = std::make_shared<TapGestureRecognizer>(record());
    pad->addGestureRecognizer(tapOnPad);
    Point c = centerOf(*button);
    tap(c);
    // The button's own tap wins over the ancestor's recognizer.
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchUpInside}));
    EXPECT_TRUE(states.empty());
    events.clear();
    // The button ends at x 200 in the window; the drag goes from 160 to 360, off the button but
    // still over the pad.
    drag(c, {c.x + 200, c.y}, 0.2, 4);
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchDragExit,
                                             ControlEventTouchUpOutside}));
    EXPECT_FALSE(button->isHighlighted());
    // Disabled: touches go to what is below.
    events.clear();
    button->setEnabled(false);
    tap(c);
    EXPECT_TRUE(events.empty());
    // The disabled button lets the tap through to the pad, whose recognizer reports it once.
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(Gestures, TargetActionPairsDoNotDouble) {
    auto button = std::make_shared<Control>(Rect{0, 0, 10, 10});
    int n = 0;
    // Only the address matters: together with the name it identifies the registration.
    int target = 0;
    auto act = [&n](Control&, const Event*) { ++n; };
    button->addTarget(&target, "hide", act, ControlEventTouchDown);
    // The same target, name and event again must not add a second call.
    button->addTarget(&target, "hide", act, ControlEventTouchDown);
    button->sendActionsForControlEvents(ControlEventTouchDown);
    EXPECT_EQ(n, 1);
    button->removeTarget(&target, "hide", ControlEventTouchDown);
    button->sendActionsForControlEvents(ControlEventTouchDown);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(button->allControlEvents(), 0u);
    // 448 = up inside + up outside + cancel
    button->addTarget(&target, "show", act, 448);
    // One registration can cover several events through its mask; sending just one of them runs
    // the action once.
    button->sendActionsForControlEvents(ControlEventTouchCancel);
    EXPECT_EQ(n, 2);
}

class SimultaneousDelegate : public GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override {
        return true;
    }
};

TEST_F(Gestures, ExclusiveUnlessSimultaneousAllowed) {
    std::vector<std::string> got;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) got.push_back("pan");
    });
    auto lp = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) got.push_back("press");
    });
    lp->minimumPressDuration = 0.2;
    // Keeps the 60-point move far within what the press tolerates, so movement plays no part in
    // the outcome.
    lp->allowableMovement = 1000;
    pad->addGestureRecognizer(pan);
    pad->addGestureRecognizer(lp);
    touchDown({200, 100});
    step(0.3);  // the press begins first
    touchMove({260, 100});
    touchUp({260, 100});
    EXPECT_EQ(got, (std::vector<std::string>{"press"}));
    got.clear();
    auto both = std::make_shared<SimultaneousDelegate>();
    // Only the pan gets the delegate: consent from one side is enough for both to run.
    pan->setDelegate(both);
    touchDown({200, 100});
    step(0.3);
    touchMove({260, 100});
    touchUp({260, 100});
    // The press comes first because it begins during the wait, the pan only with the move.
    EXPECT_EQ(got, (std::vector<std::string>{"press", "pan"}));
}

}  // namespace
