// The progress ring: the tick colour's track, the tint's arc clockwise from
// the top, and the progress kept within 0..1.

#include <gtest/gtest.h>

#include <limits>

#include "ui/CircularProgressView.h"
#include "ui/View.h"
#include "ui/testing/ScreenTest.h"

namespace circular_progress_view_tests {

using namespace ui;

class CircularProgressViewTest : public ui::testing::ScreenTest {};

TEST_F(CircularProgressViewTest, TrackInTheTickColourAndTheArcInTheTint) {
    auto root = std::make_shared<View>(Rect{0, 0, 667, 375});
    root->setBackgroundColor(Color::white());
    showView(root);
    auto ring = std::make_shared<CircularProgressView>(Rect{100, 100, 100, 100});
    ring->setTintColor(Color(1, 0, 0, 1));
    ring->setTickColor(Color(0, 0, 1, 1));
    ring->setLineWidth(10);
    root->addSubview(ring);
    EXPECT_FALSE(ring->isUserInteractionEnabled());
    // The line's middle, 45 points from the centre (150, 150); the arc starts at the top.
    const Point top{150, 105}, right{195, 150}, bottom{150, 195}, left{105, 150}, centre{150, 150};
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1), white = Color::white();
    struct Case {
        float progress;
        Color right, bottom, left;
    };
    const Case cases[] = {
        {0, blue, blue, blue},
        {0.3f, red, blue, blue},  // a quarter and a little: the right, not the bottom
        {0.6f, red, red, blue},
        {1, red, red, red},
    };
    for (const Case& c : cases) {
        ring->setProgress(c.progress);
        layout();
        EXPECT_LT(colorDistance(pixelAt(right), c.right), 0.15) << c.progress;
        EXPECT_LT(colorDistance(pixelAt(bottom), c.bottom), 0.15) << c.progress;
        EXPECT_LT(colorDistance(pixelAt(left), c.left), 0.15) << c.progress;
        EXPECT_LT(colorDistance(pixelAt(centre), white), 0.05) << c.progress;
    }
    EXPECT_LT(colorDistance(pixelAt(top), red), 0.15);
}

TEST_F(CircularProgressViewTest, ProgressIsClamped) {
    CircularProgressView ring(Rect{0, 0, 45, 45});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {1.5f, 1}, {-1, 0}, {nan, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        ring.setProgress(c.in);
        EXPECT_EQ(ring.progress(), c.out) << c.in;
    }
    EXPECT_EQ(ring.tickColor(), Color(0, 0, 0, 0.6));
    EXPECT_EQ(ring.lineWidth(), 2);
}

}  // namespace circular_progress_view_tests
