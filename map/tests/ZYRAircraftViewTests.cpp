// The aircraft marker: rotations that do not accumulate, the wedge against
// the saved heading, from its layout.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "map/ZYRAircraftView.h"
#include "ui/testing/ScreenTest.h"

namespace {

class AircraftViewTest : public ui::testing::ScreenTest {};

double turnOf(const std::shared_ptr<ui::View>& v) {
    const auto t = v->layer()->affineTransform();
    return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

TEST_F(AircraftViewTest, RotationConventions) {
    auto plane = ZYRView::create<ZYRAircraftView>();
    ASSERT_NE(plane, nullptr) << ZYRView::lastLayoutError();
    ASSERT_NE(plane->aircraft(), nullptr);
    ASSERT_NE(plane->directionView(), nullptr);
    ASSERT_NE(plane->directionImage(), nullptr);
    EXPECT_FLOAT_EQ(plane->savedHeading(), 0);

    plane->aircraftRotateWithAngle(90);
    plane->directionViewRotateWithAgainstAngle(0);
    EXPECT_NEAR(turnOf(plane->directionView()), 90, 1e-4);  // clockwise from up
    plane->directionViewRotateWithAgainstAngle(-90);
    EXPECT_NEAR(turnOf(plane->directionView()), 0, 1e-4);

    plane->aircraftRotateWithAngle(30);
    plane->aircraftRotateWithAngle(30);
    EXPECT_NEAR(turnOf(plane->aircraft()), 30, 1e-4);  // not 60
    plane->directionViewRotateWithAngle(10);  // absolute: the heading plays no part
    EXPECT_NEAR(turnOf(plane->directionView()), 10, 1e-4);

    plane->aircraftRotateWithRads(static_cast<float>(-std::numbers::pi / 2));
    EXPECT_NEAR(turnOf(plane->aircraft()), -90, 1e-4);
    EXPECT_FLOAT_EQ(plane->savedHeading(), static_cast<float>(-std::numbers::pi / 2));
    plane->directionViewRotateWithAgainstRads(static_cast<float>(std::numbers::pi));
    EXPECT_NEAR(turnOf(plane->directionView()), 90, 1e-4);
    // The view itself never turns.
    EXPECT_TRUE(plane->transform().isIdentity());
}

}  // namespace
