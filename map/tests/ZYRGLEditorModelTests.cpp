// The 3D editor's model without GL: the waypoint-to-scene transform with its
// median rule and the unusable medians, the grid, gizmo and 16-bit line
// indices, the projections, picking within 15 points, the marker drag under
// the finger, the scene turn, and the way back with its numbers and the
// results that are not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "map/editor3d/ZYRGLEditorModel.h"

namespace {

constexpr double kEditorPi = std::numbers::pi;
constexpr ui::Size kEditorView{667, 375};
constexpr double kEditorScale = 2;
constexpr float kEditorNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kEditorInf = std::numeric_limits<float>::infinity();

// A map that is a plain grid: 1e-4 degree of longitude (latitude) per point of x (y).
ui::Point toPoint(const geo::Coordinate& c) { return {(c.longitude - 7.0) * 1e4, (47.0 - c.latitude) * 1e4}; }
geo::Coordinate toCoordinate(ui::Point p) { return {47.0 - p.y * 1e-4, 7.0 + p.x * 1e-4}; }

ZYREditableWaypoint waypoint(ui::Point at, float height) {
    ZYREditableWaypoint w;
    w.coordinate = toCoordinate(at);
    w.height = height;
    return w;
}

std::vector<ZYREditableWaypoint> route(const std::vector<float>& heights) {
    std::vector<ZYREditableWaypoint> out;
    for (std::size_t i = 0; i < heights.size(); ++i)
        out.push_back(
            waypoint({150.0 + 120.0 * static_cast<double>(i), 100.0 + 40.0 * static_cast<double>(i)}, heights[i]));
    return out;
}

ZYRGLEditorModel modelOf(const std::vector<ZYREditableWaypoint>& waypoints) {
    ZYRGLEditorModel model;
    model.setWaypoints(waypoints, toPoint, kEditorView.width);
    model.updateProjection(kEditorView);
    return model;
}

void expectMatrixNear(const scene::Mat4& a, const scene::Mat4& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

}  // namespace

TEST(ZYRGLEditorModel, TheMiddleHeightGivesSceneYAndHeightZeroLiesAtMinusTwo) {
    struct Case {
        std::vector<float> heights;
        float middle;
        std::vector<float> sceneY;
    } cases[] = {
        {{10, 20, 30}, 20, {-1, 0, 1}},
        {{30, 10, 20}, 20, {1, -1, 0}},         // sorted for the median only
        {{10, 20, 30, 40}, 20, {-1, 0, 1, 2}},  // the lower of the two middle ones
        {{50}, 50, {0}},
        {{0, 40}, 0, {-2, 2}},  // an unusable median scales as 20 m: 0.1 per metre
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZYRGLEditorModel::middleHeight(c.heights), c.middle);
        const auto model = modelOf(route(c.heights));
        ASSERT_EQ(model.pointsCount(), static_cast<int>(c.heights.size()));
        for (std::size_t i = 0; i < c.heights.size(); ++i) EXPECT_NEAR(model.pointsData()[i].y, c.sceneY[i], 1e-6f);
    }
}

TEST(ZYRGLEditorModel, MapPointsAreScaledByFourOverTheWindowsLongerSide) {
    const auto model = modelOf({waypoint({0, 0}, 20), waypoint({667, 375}, 20)});
    const auto& p = model.pointsData();
    EXPECT_NEAR(p[0].x, -2, 1e-5f);
    EXPECT_NEAR(p[0].z, -2, 1e-5f);
    EXPECT_NEAR(p[1].x, 2, 1e-4f);
    EXPECT_NEAR(p[1].z, 4.0f * 375 / 667 - 2, 1e-4f);
}

TEST(ZYRGLEditorModel, AnUnusableMedianScalesAsTwentyMetres) {
    for (float middle : {0.0f, -5.0f, kEditorNaN, kEditorInf, -kEditorInf, std::numeric_limits<float>::denorm_min()})
        EXPECT_FLOAT_EQ(ZYRGLEditorModel::verticalScale(middle), 0.1f) << middle;
    EXPECT_FLOAT_EQ(ZYRGLEditorModel::verticalScale(40), 0.05f);
    // Not-a-number sorts last, so it is the median only where it is most of the route.
    EXPECT_EQ(ZYRGLEditorModel::middleHeight({kEditorNaN, 30, 10}), 30);
    EXPECT_TRUE(std::isnan(ZYRGLEditorModel::middleHeight({kEditorNaN, kEditorNaN, 10})));
}

TEST(ZYRGLEditorModel, BackWritesOnlyFiniteNumbersAndNumbersTheRoute) {
    auto in = route({0, 0, kEditorNaN, kEditorInf});
    in[0].index = in[1].index = in[2].index = in[3].index = 0;
    const auto model = modelOf(in);
    const auto out = model.returnedWaypoints(toCoordinate);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].index, i + 1);
        EXPECT_TRUE(std::isfinite(out[i].height)) << i;
        EXPECT_NEAR(out[i].coordinate.latitude, in[i].coordinate.latitude, 1e-6) << i;
        EXPECT_NEAR(out[i].coordinate.longitude, in[i].coordinate.longitude, 1e-6) << i;
    }
    EXPECT_NEAR(out[0].height, 0, 1e-4f);
    EXPECT_NEAR(out[1].height, 0, 1e-4f);
    // The heights that are no numbers come back as a new waypoint's.
    EXPECT_EQ(out[2].height, 20);
    EXPECT_EQ(out[3].height, 20);
    // A map that gives no coordinate keeps the incoming one, with the new height.
    const auto lost = model.returnedWaypoints([](ui::Point) { return geo::kInvalidCoordinate; });
    EXPECT_EQ(lost[0].coordinate.latitude, in[0].coordinate.latitude);
}

TEST(ZYRGLEditorModel, BackWithoutTouchesReturnsTheRouteWithinSinglePrecision) {
    const auto in = route({12.5f, 37.25f, 80, 5});
    const auto out = modelOf(in).returnedWaypoints(toCoordinate);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(out[i].height, in[i].height, 1e-4f * in[i].height);
        // A point's float error is about 1e-7 of the window: 1e-4 degree per point here.
        EXPECT_NEAR(out[i].coordinate.latitude, in[i].coordinate.latitude, 1e-6);
        EXPECT_NEAR(out[i].coordinate.longitude, in[i].coordinate.longitude, 1e-6);
    }
    EXPECT_TRUE(modelOf({}).returnedWaypoints(toCoordinate).empty());
}

TEST(ZYRGLEditorModel, TheGridHasFortyLinesEachWayFromMinusFourToThreePointEight) {
    const auto ground = ZYRGLEditorModel::createGroundData();
    ASSERT_EQ(ground.size(), 4u * 40 * 3);
    for (int i = 0; i < 40; ++i) {
        const float at = 0.2f * static_cast<float>(i) - 4;
        const float* along = &ground[static_cast<std::size_t>(i) * 6];
        const float* across = &ground[static_cast<std::size_t>(40 + i) * 6];
        EXPECT_EQ((std::vector<float>(along, along + 6)), (std::vector<float>{-4, -1, at, 4, -1, at}));
        EXPECT_EQ((std::vector<float>(across, across + 6)), (std::vector<float>{at, -1, -4, at, -1, 4}));
    }
    EXPECT_NEAR(ground[39 * 6 + 2], 3.8f, 1e-5f);
    EXPECT_EQ(ZYRGLEditorModel::coordinateData(),
              (std::vector<float>{0, -1, 0, 2, -1, 0, 0, -1, 0, 0, 2, 0, 0, -1, 0, 0, -1, 2}));
}

TEST(ZYRGLEditorModel, LineIndicesAreSixteenBitPairs) {
    EXPECT_TRUE(ZYRGLEditorModel::lineIndices(0).empty());
    EXPECT_TRUE(ZYRGLEditorModel::lineIndices(1).empty());
    EXPECT_EQ(ZYRGLEditorModel::lineIndices(3), (std::vector<std::uint16_t>{0, 1, 1, 2}));
    // Past 256 an 8-bit index would wrap to the route's start.
    const auto long_route = ZYRGLEditorModel::lineIndices(300);
    ASSERT_EQ(long_route.size(), 2u * 299);
    for (std::size_t i = 0; i < 299; ++i) {
        EXPECT_EQ(long_route[2 * i], i);
        EXPECT_EQ(long_route[2 * i + 1], i + 1);
    }
    EXPECT_EQ(ZYRGLEditorModel::lineIndices(70000).size(), 2u * 65535);
}

TEST(ZYRGLEditorModel, PerspectiveInThreeDAndTheSameOrthographicBoxForTopAndFront) {
    ZYRGLEditorModel model;
    expectMatrixNear(model.updateProjection(kEditorView),
                     scene::perspective(static_cast<float>(65 * kEditorPi / 180), 667.0f / 375.0f, 0.1f, 100));
    const auto box = scene::orthographic(-4, 4, -4, 4, 0.1f, 100);
    for (auto mode : {ZYRGLEditorModel::kTop, ZYRGLEditorModel::kFront}) {
        model.setView3DMode(mode);
        expectMatrixNear(model.updateProjection(kEditorView), box);
    }
    // The box's corner reaches the corner of the view whatever its aspect.
    const auto corner = scene::multiply(box, scene::Vec4{4, 4, -50, 1});
    EXPECT_NEAR(corner.x, 1, 1e-6f);
    EXPECT_NEAR(corner.y, 1, 1e-6f);
    // The camera: 3 units back; the gizmo turned −45° about y.
    expectMatrixNear(model.worldModelViewMatrix(), scene::translation(0, 0, -3));
    expectMatrixNear(model.coordinateModelViewMatrix(),
                     scene::rotate(scene::translation(0, 0, -3), static_cast<float>(-kEditorPi / 4), {0, 1, 0}));
}

TEST(ZYRGLEditorModel, ATouchWithinFifteenPointsPicksTheFirstMarkerInReach) {
    // Two markers 10 points apart on the screen: both in reach of a touch between them.
    auto model = modelOf(route({20, 20, 20}));
    const auto first = model.screenVectorOf(model.pointsData()[0], kEditorView, kEditorScale);
    const auto second = model.screenVectorOf(model.pointsData()[1], kEditorView, kEditorScale);
    ASSERT_GT(std::fabs(first.x - second.x), 31);  // apart on this route
    struct Case {
        double dx, dy;
        bool picks;
    } cases[] = {{15, 15, true},      {-15, -15, true}, {15, 0, true},
                 {15.5, 15.5, false}, {0, 15.5, false}, {15.5, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(model.touchBegan({first.x + c.dx, first.y + c.dy}, kEditorView, kEditorScale), c.picks)
            << c.dx << "," << c.dy;
        if (c.picks) {
            EXPECT_EQ(model.currentTouchPointIndex(), 0);
            EXPECT_NEAR(model.currentScreenVector().x, first.x, 1e-3);
        }
    }
    // Two markers at one place: the earlier in the route wins.
    auto stacked = modelOf({waypoint({300, 200}, 20), waypoint({305, 200}, 20), waypoint({300, 200}, 20)});
    const auto at = stacked.screenVectorOf(stacked.pointsData()[1], kEditorView, kEditorScale);
    ASSERT_TRUE(stacked.touchBegan({at.x, at.y}, kEditorView, kEditorScale));
    EXPECT_EQ(stacked.currentTouchPointIndex(), 0);
}

TEST(ZYRGLEditorModel, ADraggedMarkerStaysUnderTheFingerInEveryMode) {
    for (auto mode : {ZYRGLEditorModel::k3D, ZYRGLEditorModel::kTop, ZYRGLEditorModel::kFront}) {
        auto model = modelOf(route({10, 20, 30}));
        model.setView3DMode(mode);
        model.updateProjection(kEditorView);
        const auto start = model.screenVectorOf(model.pointsData()[1], kEditorView, kEditorScale);
        ui::Point finger{start.x + 4, start.y - 3};
        ASSERT_TRUE(model.touchBegan(finger, kEditorView, kEditorScale)) << mode;
        const float height = model.pointsData()[1].y;
        for (int i = 0; i < 20; ++i) {
            const ui::Point next{finger.x + 1.5, finger.y - 4};
            const auto move = model.touchMoved(next, finger, kEditorView, kEditorScale);
            ASSERT_EQ(move.movedPoint, 1);
            finger = next;
        }
        const auto now = model.screenVectorOf(model.pointsData()[1], kEditorView, kEditorScale);
        EXPECT_NEAR(now.x, finger.x - 4, 0.5) << mode;
        EXPECT_NEAR(now.y, finger.y + 3, 0.5) << mode;
        EXPECT_GT(model.pointsData()[1].y, height) << "upwards lifts the marker, mode " << mode;
        // The others stay.
        EXPECT_EQ(model.pointsData()[0].y, modelOf(route({10, 20, 30})).pointsData()[0].y);
    }
}

TEST(ZYRGLEditorModel, NinetyPointsAcrossTurnTheSceneFortyFiveDegreesAboutTheScreensVertical) {
    auto model = modelOf(route({20}));
    // A touch clear of every marker.
    ASSERT_FALSE(model.touchBegan({20, 20}, kEditorView, kEditorScale));
    double turned = 0;
    ui::Point finger{20, 20};
    for (int i = 0; i < 9; ++i) {
        const ui::Point next{finger.x + 10, finger.y + 7};  // the vertical part does nothing
        turned += model.touchMoved(next, finger, kEditorView, kEditorScale).turnedRadians;
        finger = next;
    }
    EXPECT_NEAR(turned, -kEditorPi / 4, 1e-9);
    // Rightwards: the near side follows the finger (a positive turn about y).
    expectMatrixNear(model.worldModelViewMatrix(),
                     scene::rotate(scene::translation(0, 0, -3), static_cast<float>(kEditorPi / 4), {0, 1, 0}));
    expectMatrixNear(model.coordinateModelViewMatrix(), scene::translation(0, 0, -3));
    // The points themselves stay; only the camera turned.
    EXPECT_EQ(model.pointsData()[0].y, 0);
    const auto still = model.touchMoved({finger.x, finger.y + 50}, finger, kEditorView, kEditorScale);
    EXPECT_EQ(still.turnedRadians, 0);
    EXPECT_FALSE(still.movedPoint);
}

TEST(ZYRGLEditorModel, PixelAndPointConversionsFlipTheVerticalAndUndoEachOther) {
    const scene::Vec3 pixels{200, 100, 0.5f};
    const auto points = ZYRGLEditorModel::flipAndScaleViewPortVector(pixels, 375, 2);
    EXPECT_FLOAT_EQ(points.x, 100);
    EXPECT_FLOAT_EQ(points.y, 325);
    EXPECT_FLOAT_EQ(points.z, 0.5f);
    const auto back = ZYRGLEditorModel::flipAndScaleViewVector(points, 375, 2);
    EXPECT_FLOAT_EQ(back.x, 200);
    EXPECT_FLOAT_EQ(back.y, 100);
}
