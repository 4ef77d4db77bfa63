// The stepped slider maths and the simple slider's value-to-position rules.

#include "ui/Slider.h"
#include "ZYRWidget/ZYRSimpleSlider.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "KitTest.h"

namespace {

// The stepped helpers turn a step index into a value from 0 to 1 and back, and are tested first as
// plain maths and then on a real slider. The simple slider maps a value in its own range to a
// position along its width, and is tested by reading its subviews and by dragging its thumb. Only
// the simple slider's tests need the fixture, because touches and the thumb's change of width need
// a window and the clock.
TEST(SteppedSlider, ValuesOfSteps) {
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (unsigned i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(UISliderZYRUIKit::valueWithSelectedIndex(i, 5), expected[i]);
    // A single step sits in the middle, zero steps give 0, and an index past the end counts as the
    // last step.
    EXPECT_FLOAT_EQ(UISliderZYRUIKit::valueWithSelectedIndex(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(UISliderZYRUIKit::valueWithSelectedIndex(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(UISliderZYRUIKit::valueWithSelectedIndex(9, 5), 1.0f);
}

TEST(SteppedSlider, NearestStepOfAValue) {
    struct Case {
        float v;
        unsigned n, index;
    };
    // Five steps lie 0.25 apart, so the choice changes half-way, at 0.125 and 0.375: 0.12 gives
    // step 0 and 0.13 step 1. Values outside 0 to 1 go to the nearer end, and a single step gives
    // 0 for 0.7.
    for (auto c : {Case{0.12f, 5, 0}, Case{0.13f, 5, 1}, Case{0.88f, 5, 4}, Case{0.5f, 5, 2}, Case{0.37f, 5, 1},
                   Case{0.38f, 5, 2}, Case{-1.0f, 5, 0}, Case{2.0f, 5, 4}, Case{0.7f, 1, 0}, Case{0.49f, 2, 0},
                   Case{0.51f, 2, 1}, Case{0.2f, 11, 2}})
        EXPECT_EQ(UISliderZYRUIKit::indexWithValue(c.v, c.n), c.index) << c.v << " of " << c.n;
    // Every step maps back to itself.
    for (unsigned n = 2; n < 12; ++n)
        for (unsigned i = 0; i < n; ++i)
            EXPECT_EQ(UISliderZYRUIKit::indexWithValue(UISliderZYRUIKit::valueWithSelectedIndex(i, n), n), i);
}

TEST(SteppedSlider, OnASlider) {
    auto s = std::make_shared<ui::Slider>(ui::Rect(10, 20, 200, 30));
    UISliderZYRUIKit::setValueWithIndex(*s, 3, 5);
    EXPECT_FLOAT_EQ(float(s->value()), 0.75f);
    EXPECT_EQ(UISliderZYRUIKit::indexWithCount(*s, 5), 3u);
    s->setThumbImage(ui::Image::solid(ui::Color::white(), {20, 20}));
    ui::Point c = UISliderZYRUIKit::centerByThumb(*s);
    // A thumb 20 wide can travel only 200 - 20 = 180 points, its centre starting 10 in from the
    // left: 10 + 10 + 135 = 155.
    EXPECT_DOUBLE_EQ(c.x, 10 + 10 + 180 * 0.75);
    EXPECT_DOUBLE_EQ(c.y, 35);
}

class SimpleSliderTest : public KitTest {};

TEST_F(SimpleSliderTest, ValueAndPosition) {
    auto s = ZYRSimpleSlider::create(ui::Rect(0, 50, 100, 20));
    s->setMinimumValue(10);
    s->setMaximumValue(20);
    s->setValue(15);
    // (15 - 10) / (20 - 10) of 100 points is 50; frameToValue is the inverse.
    EXPECT_FLOAT_EQ(s->currentValueToFrame(), 50);
    EXPECT_FLOAT_EQ(s->frameToValue(50), 15);
    EXPECT_DOUBLE_EQ(s->thumbView()->center().x, 50);
    EXPECT_DOUBLE_EQ(s->leftTrackView()->frame().width(), 50);
    s->setValue(30);
    EXPECT_FLOAT_EQ(s->value(), 30) << "stored unclamped";
    EXPECT_DOUBLE_EQ(s->thumbView()->center().x, 100) << "drawn at the nearer end";
    // Minimum and maximum are now equal; both conversions give 0 instead of dividing by the empty
    // range.
    s->setMaximumValue(10);
    EXPECT_FLOAT_EQ(s->currentValueToFrame(), 0);
    EXPECT_FLOAT_EQ(s->frameToValue(70), 0);
}

TEST_F(SimpleSliderTest, TouchesAwayFromTheThumbPassThrough) {
    auto s = ZYRSimpleSlider::create(ui::Rect(100, 100, 200, 20));
    showView(s);
    EXPECT_FALSE(s->hitTest({180, 1}, nullptr)) << "the track away from the thumb";
    // The slider is 200 wide, so this point is near its middle, where the thumb's touch area takes
    // the hit.
    EXPECT_EQ(s->hitTest({101, 5}, nullptr), s->thumbTouchView());
}

TEST_F(SimpleSliderTest, ADragFarFromTheTrackIsFine) {
    auto s = ZYRSimpleSlider::create(ui::Rect(100, 100, 200, 20));
    s->setValue(0.5f);
    showView(s);
    ui::Point thumb = centerOf(*s->thumbTouchView());
    touchDown(thumb);
    // Five moves of 4 points take the thumb from 100 to 120 of 200, a value of 0.6.
    for (int i = 1; i <= 5; ++i) {
        step(0.02);
        touchMove({thumb.x + 4 * i, thumb.y});
    }
    EXPECT_NEAR(s->value(), (100 + 20) / 200.0, 0.02) << "coarse: under the finger";
    // Far below the band: the thumb narrows and moves by a fraction.
    touchMove({thumb.x + 20, thumb.y + 150});
    // Gives the thumb time to narrow from 6 points to 1 before its width is read.
    step(0.2);
    EXPECT_TRUE(s->isaccurateMoving());
    EXPECT_NEAR(s->thumbView()->bounds().width(), 1.0, 1e-6);
    // Read after the finger has moved down, so that only the sideways move of 40 points is
    // measured; at ratio 0.55 it counts as 22.
    float before = s->value();
    touchMove({thumb.x + 60, thumb.y + 150});
    // ratio at ly = 150: (1 - 100/200) * 0.9 + 0.1 = 0.55
    EXPECT_NEAR(s->value() - before, 40 * 0.55 / 200, 0.01);
    touchUp({thumb.x + 60, thumb.y + 150});
    // The release ends fine movement, and the thumb needs this time to widen again.
    step(0.2);
    EXPECT_FALSE(s->isaccurateMoving());
    EXPECT_NEAR(s->thumbView()->bounds().width(), 6.0, 1e-6);
}

}  // namespace
