/*
 * Runs view and layer animations on a clock that the tests move by hand, and compares model values
 * with presentation values at chosen moments. The fixture puts one view on screen; a test then
 * starts an animation through a view block, a key on the view or layer, or an implicit layer
 * change, and calls step() to let time pass. Completion results are read only after step() or
 * pumpMain(), because they arrive through the main loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fnd/RunLoop.h"
#include "ui/Animation.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"

using namespace ui;

namespace {

class Anim : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<View> box;
    void SetUp() override {
        ScreenTest::SetUp();
        // This frame puts the centre at (50, 50), the position from which the movement tests below
        // count.
        box = showView(std::make_shared<View>(Rect{0, 0, 100, 100}));
    }
};

TEST_F(Anim, BlockAnimationStepsOnTheClockAndCompletes) {
    std::vector<bool> done;
    View::animate(1.0, 0, AnimationCurveLinear, [&] {
        box->setAlpha(0);
        box->setFrame({100, 0, 100, 100});
    }, [&](bool f) { done.push_back(f); });
    // The model is at the end at once; the presentation moves with time.
    EXPECT_DOUBLE_EQ(box->alpha(), 0);
    EXPECT_DOUBLE_EQ(box->layer()->presentation().opacity, 1);
    step(0.5);
    EXPECT_NEAR(box->layer()->presentation().opacity, 0.5, 0.02);
    // Position is the centre, which goes from 50 to 150 as the frame moves by 100, so halfway is
    // 100.
    EXPECT_NEAR(box->layer()->presentation().position.x, 100, 2);
    EXPECT_TRUE(done.empty());
    // The clock is now at 1.1 s, past the 1 s duration, so the completion must have run exactly
    // once.
    step(0.6);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0]);
    EXPECT_DOUBLE_EQ(box->layer()->presentation().opacity, 0);
    EXPECT_FALSE(Animator::hasRunningAnimations());
}

TEST_F(Anim, DelayHoldsTheStartValue) {
    View::animate(0.5, 1.0, AnimationCurveLinear, [&] { box->setCenter({300, 50}); });
    step(0.5);
    EXPECT_NEAR(box->layer()->presentation().position.x, 50, 1e-6);
    // At 1.25 s the delay has used 1 s and the animation 0.25 of its 0.5 s: halfway from 50 to 300
    // is 175.
    step(0.75);
    EXPECT_NEAR(box->layer()->presentation().position.x, 175, 8);
    step(0.5);
    EXPECT_NEAR(box->layer()->presentation().position.x, 300, 1e-6);
}

TEST_F(Anim, ZeroDurationAndDisabledChangeAtOnce) {
    bool called = false;
    // The callback stores its argument, so the later check proves both that it ran and that it
    // reported a finish.
    View::animate(0, [&] { box->setAlpha(0.25); }, [&](bool f) { called = f; });
    EXPECT_DOUBLE_EQ(box->layer()->presentation().opacity, 0.25);
    EXPECT_FALSE(called);  // completions run later on the main loop
    fnd::testing::pumpMain();
    EXPECT_TRUE(called);
    // The inner call wins over the 1 s block around it, so the presentation jumps to 0.75 with no
    // step.
    View::animate(1, [&] { View::performWithoutAnimation([&] { box->setAlpha(0.75); }); });
    EXPECT_DOUBLE_EQ(box->layer()->presentation().opacity, 0.75);
}

TEST_F(Anim, NewAnimationUnderKeyReplacesOldOne) {
    std::vector<std::pair<int, bool>> log;
    auto a = BasicAnimation::make("opacity", 1.0, 0.0, 1.0, TimingFunction::linear());
    // With writesModel the running value goes into the view's own alpha, so box->alpha() reads 0.7
    // after 0.3 s instead of an end value.
    a->writesModel = true;
    a->completion = [&](bool f) { log.push_back({1, f}); };
    box->addAnimation(a, "view_alpha");
    step(0.3);
    EXPECT_NEAR(box->alpha(), 0.7, 0.02);
    // Without a from value the start is the 0.7 on show; 0.25 s is half of the duration, which
    // gives 0.7 + 0.15 = 0.85.
    auto b = BasicAnimation::make("opacity", std::nullopt, 1.0, 0.5, TimingFunction::linear());
    b->writesModel = true;
    b->completion = [&](bool f) { log.push_back({2, f}); };
    box->addAnimation(b, "view_alpha");
    fnd::testing::pumpMain();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::make_pair(1, false));
    // The new one starts from what was shown.
    step(0.25);
    EXPECT_NEAR(box->alpha(), 0.85, 0.03);
    step(0.3);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], std::make_pair(2, true));
    EXPECT_DOUBLE_EQ(box->alpha(), 1.0);
    EXPECT_EQ(box->animationForKey("view_alpha"), nullptr);
}

TEST_F(Anim, RemovingAModelWritingAnimationKeepsWhereItStopped) {
    // Starts as true so that the false expected below can only come from the completion.
    bool finished = true;
    auto a = BasicAnimation::make("opacity", 1.0, 0.0, 1.0, TimingFunction::linear());
    a->writesModel = true;
    a->completion = [&](bool f) { finished = f; };
    box->addAnimation(a, "view_alpha");
    step(0.4);
    box->removeAnimation("view_alpha");
    fnd::testing::pumpMain();
    EXPECT_FALSE(finished);
    EXPECT_NEAR(box->alpha(), 0.6, 0.02);
    // A further second would carry alpha on to 0 if the removed animation were still writing.
    step(1);
    EXPECT_NEAR(box->alpha(), 0.6, 0.02);
}

TEST_F(Anim, BlockReplacedByBlockReportsNotFinished) {
    std::vector<bool> first, second;
    View::animate(1, [&] { box->setAlpha(0); }, [&](bool f) { first.push_back(f); });
    step(0.2);
    // Both blocks animate alpha, so this one takes over and ends the first early. The vectors
    // count calls, which would show a completion that ran twice.
    View::animate(1, [&] { box->setAlpha(1); }, [&](bool f) { second.push_back(f); });
    step(1.2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0]);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0]);
    EXPECT_DOUBLE_EQ(box->layer()->presentation().opacity, 1);
}

TEST_F(Anim, SpringSettlesOnTargetAndOvershoots) {
    auto s = SpringAnimation::make("transform.scale", Size{1, 1}, Size{2, 2}, 12, 12);
    s->writesModel = true;
    bool done = false;
    s->completion = [&](bool f) { done = f; };
    box->addAnimation(s, "view_scale");
    double peak = 0;
    // At most 300 steps of 1/60 s, or 5 s, so a spring that never settles fails the test instead
    // of hanging it.
    for (int i = 0; i < 300 && !done; ++i) {
        step(1.0 / 60);
        peak = std::max(peak, box->layer()->presentation().transform.m11);
    }
    EXPECT_TRUE(done);
    EXPECT_GT(peak, 2.0);  // bouncy
    EXPECT_NEAR(box->transform().a, 2.0, 1e-9);
}

TEST_F(Anim, RepeatingCumulativeRotationAndAutoreverse) {
    auto spin = BasicAnimation::make("transform.rotation.z", 0.0, 2 * M_PI, 1.0, TimingFunction::linear());
    spin->repeatCount = 3;
    spin->cumulative = true;
    box->layer()->addAnimation(spin, "spin");
    step(1.25);
    auto rz = box->layer()->valueForKeyPath("transform.rotation.z", true);
    ASSERT_TRUE(rz);
    // 1.25 turns, read back as an angle in (-pi, pi].
    EXPECT_NEAR(std::get<double>(*rz), M_PI / 2, 0.05);
    auto blink = BasicAnimation::make("opacity", 1.0, 0.0, 0.2, TimingFunction::linear());
    blink->autoreverses = true;
    // A run there and back takes 0.4 s, and two take 0.8 s. At 0.3 s the value is halfway back, at
    // 0.5; after the end the fill holds the last value, 1.
    blink->repeatCount = 2;
    blink->fillMode = FillMode::Both;
    blink->removedOnCompletion = false;
    box->layer()->addAnimation(blink, "blink");
    step(0.3);
    EXPECT_NEAR(box->layer()->presentation().opacity, 0.5, 0.05);
    step(1.0);
    EXPECT_NEAR(box->layer()->presentation().opacity, 1.0, 1e-6);
    EXPECT_NE(box->layer()->animationForKey("blink"), nullptr);  // kept, frozen
}

TEST_F(Anim, KeyframeAlongAPathAndDecay) {
    auto k = std::make_shared<KeyframeAnimation>();
    k->keyPath = "position";
    Path p;
    p.moveTo({0, 0});
    p.lineTo({100, 0});
    // Two legs of 100 points in 2 s: the corner is reached at 1 s, and at 1.5 s the layer is
    // halfway down the second leg.
    p.lineTo({100, 100});
    k->path = p;
    k->duration = 2;
    box->layer()->addAnimation(k, "path");
    step(1.0);
    EXPECT_NEAR(box->layer()->presentation().position.x, 100, 1.5);
    EXPECT_NEAR(box->layer()->presentation().position.y, 0, 1.5);
    step(0.5);
    EXPECT_NEAR(box->layer()->presentation().position.y, 50, 1.5);

    auto d = std::make_shared<DecayAnimation>();
    d->keyPath = "position.x";
    d->fromValue = 0.0;
    d->velocity = 1000.0;
    d->deceleration = 0.998;
    d->writesModel = true;
    box->layer()->addAnimation(d, "decay");
    double expected = decayPosition(1000, 0.998, d->decayDuration());
    settle();
    EXPECT_NEAR(box->layer()->position().x, expected, 1.0);
    // 1000 points a second is 1 point a millisecond, and the sum of 0.998 over its powers is 0.998
    // / 0.002 = 499.
    EXPECT_NEAR(expected, 1000 * 0.998 / (1 - 0.998) / 1000, 5);  // about 499 points
}

TEST_F(Anim, DriverRunsOnlyWhileAnimating) {
    // The loop answers -1 while no timer is waiting, so this also checks that the fixture left
    // none behind.
    EXPECT_EQ(fnd::RunLoop::main().nextTimerFireTime(), -1);
    View::animate(0.1, [&] { box->setAlpha(0.5); });
    EXPECT_GE(fnd::RunLoop::main().nextTimerFireTime(), 0);
    step(0.2);
    EXPECT_FALSE(Animator::hasRunningAnimations());
    EXPECT_EQ(fnd::RunLoop::main().nextTimerFireTime(), -1);
}

TEST_F(Anim, TransactionDisablesImplicitLayerAnimations) {
    auto l = Layer::make();
    l->setImplicitAnimations(true);
    l->setFrame({0, 0, 10, 10});
    box->layer()->addSublayer(l);
    step(1);
    l->setOpacity(0);
    EXPECT_NE(l->animationForKey("opacity"), nullptr);
    // Gives the first opacity animation time to end, so that it is not still under the key when
    // the scope is tested.
    step(1);
    {
        Transaction::Scope noActions(true);
        l->setOpacity(1);
    }
    EXPECT_EQ(l->animationForKey("opacity"), nullptr);
    EXPECT_DOUBLE_EQ(l->presentation().opacity, 1);
}

TEST_F(Anim, TransitionDrawsOldAndNewContent) {
    box->setBackgroundColor(Color::red());
    // The red content has to be drawn before the transition is added, and the colour changed after
    // it, so that there is an old picture to fade from.
    render();
    auto t = Transition::make(TransitionType::Fade, TransitionSubtype::None, 1.0, TimingFunction::linear());
    box->layer()->addAnimation(t, "fade");
    box->setBackgroundColor(Color::blue());
    step(0.5);
    Color mid = pixelAt({50, 50});
    EXPECT_GT(mid.r, 0.3);
    EXPECT_GT(mid.b, 0.3);
    step(0.6);
    Color end = pixelAt({50, 50});
    EXPECT_LT(end.r, 0.05);
    EXPECT_GT(end.b, 0.95);
}

}  // namespace
