// The show/hide bits on the layer's keyed animations, flashing, and the
// label's text cross-fade.

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "KitTest.h"

namespace {

// These tests start an animation, advance the manual clock and compare the view's state during and
// after the run. SetUp puts an 80 by 40 view in the window, which serves as the animated view or
// as the superview of a label. A step stops part-way through a run, while settle carries it to its
// end. Counters and result lists filled by the completion blocks show which run finished and which
// was replaced or stopped.
class PopTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        view = std::make_shared<ui::View>(ui::Rect(100, 100, 80, 40));
        showView(view);
    }
    std::shared_ptr<ui::View> view;
};

TEST_F(PopTest, AShowReplacesTheRunningHide) {
    int hideDone = 0, showDone = 0;
    setHidden(*view, true, 0.3, ZYRPopTransitionLeft, [&] { ++hideDone; });
    step(0.1);
    // A third of the way through, the view must still be visible: the hidden flag is set at the
    // end of the run, otherwise the slide could not be seen.
    EXPECT_FALSE(view->isHidden());
    EXPECT_LT(view->transform().tx, 0) << "sliding to the left";
    // Starts while the hide is still running and takes over its animations, so only this call's
    // completion runs.
    setHidden(*view, false, 0.3, ZYRPopTransitionLeft, [&] { ++showDone; });
    settle();
    EXPECT_EQ(hideDone, 0) << "the replaced hide does not finish";
    EXPECT_EQ(showDone, 1);
    EXPECT_FALSE(view->isHidden());
    EXPECT_DOUBLE_EQ(view->alpha(), 1.0);
    EXPECT_NEAR(view->transform().tx, 0, 1e-9);
}

TEST_F(PopTest, AHideSlidesByTheBoundsAndHidesAtTheEnd) {
    int done = 0;
    setHidden(*view, true, 0.3, ZYRPopTransitionDown | ZYRPopTransitionScale, [&] { ++done; });
    settle();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(view->isHidden());
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    auto t = view->layer()->valueForKeyPath("transform.translation");
    ASSERT_TRUE(t);
    // Down moves by the view's own height of 40, and the scale bit shrinks it to 0.3. Both values
    // stay on the layer after the hide.
    EXPECT_NEAR(std::get<ui::Size>(*t).height, 40, 1e-6);
    EXPECT_NEAR(std::get<ui::Size>(*view->layer()->valueForKeyPath("transform.scale")).width, 0.3, 1e-6);
    // Shows again from the hidden state.
    setHidden(*view, false, 0.3, ZYRPopTransitionDown | ZYRPopTransitionScale, nullptr);
    settle();
    // The show has to undo what the hide left behind, bringing the scale back from 0.3 to 1 and
    // the offset from 40 to 0.
    EXPECT_NEAR(view->transform().a, 1.0, 1e-6);
    EXPECT_NEAR(view->transform().ty, 0, 1e-6);
}

TEST_F(PopTest, ZeroDurationAppliesAtOnceWithAPureTranslation) {
    int done = 0;
    // With no duration everything is set during the call, without settle. Left means minus the
    // width, so the transform is a move by -80, and the completion is not called.
    setHidden(*view, true, 0.0, ZYRPopTransitionScale | ZYRPopTransitionLeft, [&] { ++done; });
    EXPECT_TRUE(view->isHidden());
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    EXPECT_EQ(view->transform(), ui::AffineTransform::translation(-80, 0)) << "the scale is overwritten";
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(PopTest, OpposedBitsSlideNowhereButFadeAndTypeZeroDoesNothing) {
    // Left and right add up to -80 + 80 = 0, so the view fades in place but is still hidden at the
    // end.
    setHidden(*view, true, 0.3, ZYRPopTransitionLeft | ZYRPopTransitionRight, nullptr);
    settle();
    EXPECT_TRUE(view->isHidden());
    EXPECT_NEAR(view->transform().tx, 0, 1e-9);
    auto other = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
    showView(other);
    // With no bit set the call changes nothing, not even the hidden flag, so it can't serve as a
    // plain hide.
    setHidden(*other, true, 0.3, 0u, nullptr);
    settle();
    EXPECT_FALSE(other->isHidden());
    EXPECT_DOUBLE_EQ(other->alpha(), 1);
}

TEST_F(PopTest, FlashingPulsesUntilStopped) {
    view->setHidden(true);
    startFlashingWithTimerInterval(*view, 0.5);
    // Starting to flash reveals a hidden view, since the pulses change only its alpha.
    EXPECT_FALSE(view->isHidden());
    step(0.5);
    // The step before ends the first 0.5 s pulse; this short one lets the next begin, so an
    // animation under the alpha key proves the repeat.
    step(0.02);
    EXPECT_TRUE(view->animationForKey(kZYRPopKeyAlpha)) << "pulses on";
    // Now 0.27 s into a 0.5 s pulse, where the alpha has to be clearly between its two ends.
    step(0.25);
    double mid = view->alpha();
    EXPECT_GT(mid, 0.1);
    EXPECT_LT(mid, 0.9);
    stopFlashing(*view);
    settle();
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    // Stopping fades to alpha 0 but leaves the hidden flag clear.
    EXPECT_FALSE(view->isHidden());
    // Stopping a view that does not flash only fades it.
    auto calm = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
    showView(calm);
    stopFlashing(*calm);
    settle();
    EXPECT_DOUBLE_EQ(calm->alpha(), 0);
    EXPECT_FALSE(calm->isHidden());
}

TEST_F(PopTest, LabelTextCrossFades) {
    auto label = std::make_shared<ZYRLabel>(ui::Rect(10, 10, 100, 20));
    label->setText("one");
    EXPECT_TRUE(label->text() == "one");
    auto loose = std::make_shared<ZYRLabel>(ui::Rect(0, 0, 50, 20));
    // The cross-fade puts the old text into the superview, so without one the label just takes the
    // new text.
    changeText(*loose, "now", 2, 0.3f);
    EXPECT_EQ(loose->text(), "now") << "no superview: at once";
    view->addSubview(label);
    std::size_t before = view->subviews().size();
    changeText(*label, "one", 2, 0.3f);
    EXPECT_EQ(view->subviews().size(), before) << "same text: nothing at all";
    changeText(*label, "two", 3, 0.3f);
    // The label holds the new text from the start and fades in from 0, while an added sibling
    // shows the old text until the run ends and is then removed.
    EXPECT_EQ(label->text(), "two");
    EXPECT_EQ(view->subviews().size(), before + 1) << "the old text fades out on top";
    EXPECT_DOUBLE_EQ(label->alpha(), 0);
    settle();
    EXPECT_EQ(view->subviews().size(), before);
    EXPECT_DOUBLE_EQ(label->alpha(), 1);
    label->setHidden(true);
    changeText(*label, "three", 2, 0.3f);
    EXPECT_EQ(view->subviews().size(), before) << "hidden: at once";
}

TEST_F(PopTest, TextColourRunsUnderItsKey) {
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 50, 20));
    view->addSubview(label);
    label->setTextColor(ui::Color::white());
    std::vector<bool> results;
    animateTextColorTo(*label, ui::Color::black(), 0.3f, [&](bool f) { results.push_back(f); });
    step(0.1);
    // The second colour run uses the same key and so cuts off the first, whose block gets false
    // before this one's gets true.
    animateTextColorTo(*label, ui::Color::red(), 0.3f, [&](bool f) { results.push_back(f); });
    settle();
    // Longer than a whole 0.3 s run, so a block called a second time would show up in the count.
    step(0.4);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(label->textColor(), ui::Color::red());
}

TEST_F(PopTest, StopAllAnimationsKeepsWhatIsOnScreen) {
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 50, 20));
    view->addSubview(label);
    label->setTextColor(ui::Color::white());
    std::vector<bool> results;
    springRotateTo(*view, 1.5f, [&](bool f) { results.push_back(f); });
    animateAlphaTo(*view, 0.0f, 0.6f, [&](bool f) { results.push_back(f); });
    animateTextColorTo(*label, ui::Color::black(), 0.6f, [&](bool f) { results.push_back(f); });
    step(0.1);
    // Reads the angle either from the presentation, which is what is on screen, or from the model,
    // which a stop must bring into line with it.
    auto angle = [&](bool presentation) {
        return std::get<double>(*view->layer()->valueForKeyPath("transform.rotation.z", presentation));
    };
    // Taken just before the stop as the values to be kept. The range checks below make sure the
    // runs really are part-way, as otherwise keeping them would prove nothing.
    double halfway = angle(true), alpha = view->layer()->presentation().opacity;
    ui::Color colour = label->textColor();
    ASSERT_GT(halfway, 0.05);
    ASSERT_LT(halfway, 1.4);
    ASSERT_GT(alpha, 0.05);
    ASSERT_LT(alpha, 0.95);
    stopAllAnimations(*view);
    stopAllAnimations(*label);
    // Outlasts the 0.6 s runs, so an animation that survived the stop would have moved the values
    // by now.
    step(1.0);
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    EXPECT_NEAR(angle(true), halfway, 1e-9) << "the ring stays at its current angle";
    EXPECT_NEAR(angle(false), halfway, 1e-9);
    EXPECT_NEAR(view->alpha(), alpha, 1e-9);
    EXPECT_EQ(label->textColor(), colour);
    // Each of the three blocks runs once, with false for a run that did not finish.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
}

}  // namespace
