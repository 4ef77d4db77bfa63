// The gimbal pitch scale from its layout: the marker's place and its end stops.

#include <cmath>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/gimbal/ZYRGimbalScaleView.h"
#include "ui/testing/ScreenTest.h"

namespace {

class GimbalScaleViewTest : public ui::testing::ScreenTest {};

TEST_F(GimbalScaleViewTest, MarkerFollowsThePitchAndLightsAtTheStops) {
    auto scale = ZYRView::create<ZYRGimbalScaleView>();
    ASSERT_NE(scale, nullptr) << ZYRView::lastLayoutError();
    ASSERT_NE(scale->scaleView(), nullptr);
    ASSERT_NE(scale->bgView(), nullptr);
    const double centre = pointInCenter(*scale).y;
    const double bar = scale->bgView()->frame().size.height;
    const double x = scale->scaleView()->center().x;
    struct Case {
        double input, stored;
        bool highlighted;
    };
    const Case cases[] = {
        {45, 45, false},  // a quarter bar height above the centre
        {120, 90, true},  {-90, -90, true}, {89.9, 89.9, false}, {-30, -30, false}, {90, 90, true},
        {-200, -90, true}, {0, 0, false},
    };
    for (const Case& c : cases) {
        scale->setScaleRate(c.input);
        EXPECT_DOUBLE_EQ(scale->scaleRate(), c.stored) << c.input;
        EXPECT_EQ(scale->scaleView()->isHighlighted(), c.highlighted) << c.input;
        EXPECT_NEAR(scale->scaleView()->center().y, centre - c.stored / 180 * bar, 1e-9) << c.input;
        EXPECT_DOUBLE_EQ(scale->scaleView()->center().x, x);
    }
    // Not a number: the last angle stays.
    scale->setScaleRate(std::nan(""));
    EXPECT_DOUBLE_EQ(scale->scaleRate(), 0);
}

}  // namespace
