// The trim slider: the cut-indicator track behind the thumb, its fades, the
// clip tags growing, expanding and shrinking away, offsets clamped to the
// video, and the thumb's moves relayed.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/ZYRVETimeRangeSlider.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Records the relayed values. The answers switch stands for a delegate that does not want them, so
// a test can turn the relay off halfway.
struct SliderMoves : ZYRVETimeRangeSliderDelegate {
    bool answers = true;
    std::vector<float> values;
    bool respondsToValueChanged() const override { return answers; }
    void valueChanged(float value, ZYRVETimeRangeSlider&) override { values.push_back(value); }
};

// The start time decides where the tag goes. It may lie outside the video, which the tests use to
// check the clamping.
std::shared_ptr<ZYRVEClipModel> clipFrom(double start) {
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setClipStartTime(start);
    clip->setClipEndTime(start + 10);
    return clip;
}

class TimeRangeSliderTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The width of 600 keeps the numbers simple: with a duration of 60 s, one second takes 10
        // points.
        slider = ZYRVETimeRangeSlider::create({20, 100, 600, 30});
        showView(slider);
    }
    std::shared_ptr<ZYRVETimeRangeSlider> slider;
};

TEST_F(TimeRangeSliderTest, DefaultsAndTheCutIndicatorTrack) {
    EXPECT_FLOAT_EQ(slider->duration(), 1.0f);
    EXPECT_FLOAT_EQ(slider->currentTime(), 0.5f);
    EXPECT_DOUBLE_EQ(slider->cutIndicatorDuration(), 15);
    EXPECT_TRUE(slider->cutIndicatorTrack()->isHidden());
    EXPECT_EQ(*slider->cutIndicatorTrack()->backgroundColor(), ui::Color(0.43, 0.913, 0.05, 1));
    EXPECT_EQ(slider->slider()->frame(), ui::Rect(0, 0, 600, 30));
    slider->setDuration(60);
    EXPECT_FLOAT_EQ(slider->slider()->maximumValue(), 60);
    slider->setCurrentTime(30);
    EXPECT_FLOAT_EQ(slider->slider()->value(), 30);
    // The track ends at the current time and reaches back by the 15 s of the cut indicator: 30 s
    // lies at 300, 15 s take 150 points, so it runs from 150 to 300. At 5 s only 50 points are
    // left before the start.
    EXPECT_EQ(slider->cutIndicatorTrack()->frame(), ui::Rect(150, 0, 150, 2));
    // Near the start the track is shorter.
    slider->setCurrentTime(5);
    EXPECT_EQ(slider->cutIndicatorTrack()->frame(), ui::Rect(0, 0, 50, 2));
    // An unchanged time moves nothing and lays out nothing.
    slider->cutIndicatorTrack()->setFrame({1, 1, 1, 1});
    slider->slider()->setValue(7);
    slider->setCurrentTime(5);
    EXPECT_EQ(slider->cutIndicatorTrack()->frame(), ui::Rect(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(slider->slider()->value(), 7);
    // Offsets are clamped to the video; no duration puts every time at 0.
    EXPECT_FLOAT_EQ(slider->timeToOffset(-3), 0);
    EXPECT_FLOAT_EQ(slider->timeToOffset(90), 600);
    // With no duration there is no scale to divide by, so the offset is a plain 0. The odd frame
    // from above also survives this change.
    slider->setDuration(0);
    EXPECT_FLOAT_EQ(slider->timeToOffset(30), 0);
    EXPECT_EQ(slider->cutIndicatorTrack()->frame(), ui::Rect(1, 1, 1, 1));
}

TEST_F(TimeRangeSliderTest, TheCutIndicatorFadesOnlyOnAChange) {
    auto track = slider->cutIndicatorTrack();
    // The track starts out hidden, so this asks for no change and must start no animation.
    slider->setShowCutIndicator(false);
    EXPECT_TRUE(track->isHidden());
    EXPECT_TRUE(track->layer()->animationKeys().empty());
    slider->setShowCutIndicator(true);
    EXPECT_FALSE(track->isHidden());
    settle();
    EXPECT_DOUBLE_EQ(track->alpha(), 1);
    slider->setShowCutIndicator(true);
    EXPECT_TRUE(track->layer()->animationKeys().empty());
    slider->setShowCutIndicator(false);
    // Hiding takes effect only when the fade ends, whereas showing unhides the track at once so
    // that the fade in can be seen.
    EXPECT_FALSE(track->isHidden());
    settle();
    EXPECT_TRUE(track->isHidden());
}

TEST_F(TimeRangeSliderTest, TagsGrowExpandAndShrinkAway) {
    slider->setDuration(60);
    auto first = slider->addTimeClip(clipFrom(6));
    auto second = slider->addTimeClip(clipFrom(-4));
    auto third = slider->addTimeClip(clipFrom(75));
    EXPECT_GT(first, 0);  // the first tag can be expanded on its own
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    settle();
    auto tag = slider->tag(first);
    // A start of 6 s lies at 60, and a tag of 10 by 10 centred there begins at 55. The starts at
    // -4 and 75 s are clamped to the ends, 0 and 600.
    EXPECT_EQ(tag->frame(), ui::Rect(55, -5, 10, 10));
    EXPECT_EQ(slider->tag(second)->center(), ui::Point(0, 0));
    EXPECT_EQ(slider->tag(third)->center(), ui::Point(600, 0));
    EXPECT_FALSE(tag->isUserInteractionEnabled());

    slider->expendClip(first);
    settle();
    EXPECT_TRUE(tag->selected());
    EXPECT_EQ(*tag->backgroundColor(), ZYRVETimeRangeSlider::indicatorColor());
    EXPECT_EQ(tag->bounds().size, ui::Size(10, 10));
    EXPECT_EQ(slider->tag(second)->bounds().size, ui::Size(0, 0));
    slider->expendClip(9999);  // no such tag: nothing
    // The number 0 belongs to no tag and brings all of them back to normal size, which is why tag
    // numbers have to start above it.
    slider->expendClip(0);
    settle();
    EXPECT_FALSE(tag->selected());
    EXPECT_EQ(slider->tag(second)->bounds().size, ui::Size(10, 10));

    slider->removeClip(first);
    EXPECT_EQ(slider->tag(first), tag);  // until the shrink ends
    settle();
    EXPECT_FALSE(slider->tag(first));
    EXPECT_FALSE(tag->superviewPtr());
    slider->removeAllClip();
    // Read without waiting, the count still includes both tags, because a tag is dropped only when
    // its shrinking ends.
    EXPECT_EQ(slider->tagCount(), 2u);
}

TEST_F(TimeRangeSliderTest, ThumbMovesAreRelayedAndTouchesReachTheSlider) {
    auto moves = std::make_shared<SliderMoves>();
    slider->setTimeRangeDelegate(moves);
    slider->setDuration(60);
    slider->setCurrentTime(20);
    // Calls the slider the way its inner slider reports a moved thumb. At 24 s the track must end
    // at 240, so the move updates the layout as well as the time.
    slider->valueChanged(24, *slider->slider());
    EXPECT_FLOAT_EQ(slider->currentTime(), 24);
    EXPECT_EQ(slider->cutIndicatorTrack()->frame().maxX(), 240);
    moves->answers = false;
    slider->valueChanged(25, *slider->slider());
    EXPECT_EQ(moves->values, (std::vector<float>{24}));
    // A touch on the thumb's spot, even over a tag, goes to the slider's thumb.
    slider->addTimeClip(clipFrom(20));
    settle();
    auto hit = slider->hitTest({200, 2}, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOf(slider->slider().get()));
}

}  // namespace
