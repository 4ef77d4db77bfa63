// The 3D waypoint editor on a real headless GLES 2 context, frames stepped
// on the manual clock: what an empty, a one-waypoint and a five-waypoint
// route draw (read back at known pixels; the five-waypoint frame is the
// gallery picture), a 300-waypoint route's lines past the 8-bit range, the
// buttons, the drag that rewrites only the route's buffer and keeps the
// marker under the finger, the turn through real touches, and "back".

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "gl/Image.h"
#include "map/ZYRCustomsMapView.h"
#include "map/editor3d/ZYRGLViewController.h"
#include "map/editor3d/ZYRGSPointNode.h"
#include "map/tests/NoTileProvider.h"
#include "scene/GLView.h"
#include "ui/Button.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kEditorArea{46.9480, 7.4474};

// Plain ints, so that differences can go below zero and -1 can stand for a point outside the
// frame.
struct Rgb {
    int r, g, b;
};

// Presents the real editor over a map in a test window and reads back its pixels, model and
// buffers. The waypoint list is shared with the editor: the tests fill it before opening, and
// "back" writes the result into the same vector, where they read it again. The map has its region
// before any route is made, because the route's coordinates are converted from window points
// through it.
class GLViewControllerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The ground station's map: full screen, over the area, asking no tiles.
        map = std::make_shared<ZYRCustomsMapView>(window().bounds(), std::make_shared<maptest::NoTiles>());
        showView(map);
        map->setRegion({kEditorArea, {0.02, 0.02}}, false);
        settle();
        list = std::make_shared<std::vector<ZYREditableWaypoint>>();
    }
    // The editor is let go before the map it was given, and both before the base class takes down
    // the screen.
    void TearDown() override {
        editor.reset();
        map.reset();
        ScreenTest::TearDown();
    }
    // Waypoints at these map points (window points), with these heights.
    void route(const std::vector<ui::Point>& points, const std::vector<float>& heights) {
        // The vector is emptied in place, not replaced, so whoever shares the pointer sees the new
        // route. Points and heights are read by the same position, so heights must be at least as
        // long as points.
        list->clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            ZYREditableWaypoint w;
            w.coordinate = map->convertPointToCoordinate(points[i], map.get());
            w.height = heights[i];
            w.index = static_cast<std::uint32_t>(i + 1);
            list->push_back(w);
        }
    }
    // The editor presented over the map's controller, as the ground station does, one frame drawn.
    void open() {
        // The map and the waypoints are set before presenting, so the editor has its route when
        // its view comes up. Settling lets the presentation finish, and the extra thirtieth of a
        // second gives the frame loop time to draw.
        editor = std::make_shared<ZYRGLViewController>();
        editor->setMapView(map);
        editor->setEditableWaypoints(list);
        auto root = window().rootViewController();
        ASSERT_TRUE(root);
        root->present(editor, true, [] {});
        settle();
        step(1.0 / 30);
        ASSERT_TRUE(editor->isGLSetUp()) << "no GLES 2 context here";
    }
    // Valid only once open() has brought the editor's view up; the helpers below that measure or
    // read pixels depend on it.
    scene::GLView& glView() { return *editor->glView(); }
    double scale() { return glView().drawableScale(); }
    ui::Size size() { return editor->view()->bounds().size; }
    // A scene position in view points.
    ui::Point onScreen(const scene::Vec3& position) {
        const auto v = editor->model().screenVectorOf(position, size(), scale());
        return {v.x, v.y};
    }
    ui::Point marker(int i) { return onScreen(editor->model().pointsData()[static_cast<std::size_t>(i)]); }
    // The last frame's pixel under a view point (top-down rows).
    Rgb pixel(ui::Point p) {
        const auto frame = glView().lastFramePixels();
        const int x = static_cast<int>(p.x * scale()), y = static_cast<int>(p.y * scale());
        // Without a frame, or outside it, the result is -1 in each channel. That is more than 12
        // away from at least one channel of every colour used here, so it matches none of them.
        if (!frame || x < 0 || y < 0 || x >= frame->width || y >= frame->height) return {-1, -1, -1};
        const std::uint8_t* px = frame->pixel(x, y);
        return {px[0], px[1], px[2]};
    }
    // Whether a pixel within 2 pixels of the point has the colour (8-bit channels, ±12).
    bool near(ui::Point p, Rgb want) {
        // 25 samples, half a point apart, which is one pixel at a drawable scale of 2. One match
        // is enough, which allows for thin lines and rounding; a false result means that none of
        // the 25 has the colour.
        for (double dy = -1; dy <= 1; dy += 0.5)
            for (double dx = -1; dx <= 1; dx += 0.5) {
                const auto got = pixel({p.x + dx, p.y + dy});
                if (std::abs(got.r - want.r) <= 12 && std::abs(got.g - want.g) <= 12 && std::abs(got.b - want.b) <= 12)
                    return true;
            }
        return false;
    }
    // Goes through the whole frame four bytes at a time and leaves alpha out. Each comparison adds
    // 0 or 1. A missing frame counts as 0.
    int count(Rgb want) {
        const auto frame = glView().lastFramePixels();
        int n = 0;
        for (std::size_t i = 0; frame && i + 3 < frame->rgba.size(); i += 4)
            n += std::abs(frame->rgba[i] - want.r) <= 12 && std::abs(frame->rgba[i + 1] - want.g) <= 12 &&
                 std::abs(frame->rgba[i + 2] - want.b) <= 12;
        return n;
    }
    void frame() { step(1.0 / 30); }

    // Any two of these differ by far more than 24 in some channel, so with a tolerance of 12 a
    // pixel can never pass for two of them.
    static constexpr Rgb kClear{38, 38, 38}, kGrid{230, 230, 230}, kCyan{0, 255, 255}, kRed{255, 0, 0};

    std::shared_ptr<ZYRCustomsMapView> map;
    std::shared_ptr<std::vector<ZYREditableWaypoint>> list;
    std::shared_ptr<ZYRGLViewController> editor;
};

}  // namespace

TEST_F(GLViewControllerTest, NoWaypointsShowOnlyTheGridAndTheGizmoAndBackLeavesTheListEmpty) {
    open();
    EXPECT_TRUE(editor->pointNodes().empty());
    EXPECT_EQ(editor->routeLinesDrawn(), 0);
    EXPECT_EQ(count(kCyan), 0);
    // The grid pixels also show that a frame was there to be counted, which a count of 0 cyan ones
    // cannot.
    EXPECT_GT(count(kGrid), 1000);
    EXPECT_TRUE(near({5, 5}, kClear));
    // The red axis from (0, −1, 0) to (2, −1, 0), turned −45° about y.
    const auto red = scene::project({1, -1, 0}, editor->model().coordinateModelViewMatrix(),
                                    editor->model().projectionMatrix(), ZYRGLEditorModel::viewPort(size(), scale()));
    // The projected point is in pixels counted from the bottom, while view points count from the
    // top: hence the division by the scale and the subtraction from the height. At height 375 and
    // scale 2, pixel row 100 becomes 375 - 50 = 325.
    EXPECT_TRUE(near({red.x / scale(), size().height - red.y / scale()}, kRed));
    tap(*editor->backButton());
    settle();
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(window().rootViewController()->presentedViewController(), nullptr);
}

TEST_F(GLViewControllerTest, OneWaypointShowsOneMarkerAndNoLines) {
    route({{330, 190}}, {35});
    open();
    ASSERT_EQ(editor->pointNodes().size(), 1u);
    EXPECT_EQ(editor->pointNodes()[0]->nodeIndex(), 1u);
    EXPECT_TRUE(editor->pointNodes()[0]->indexTextrueInfo());
    EXPECT_EQ(editor->routeLinesDrawn(), 0);
    EXPECT_EQ(count(kCyan), 0);
    // Its marker covers the clear colour where it stands.
    EXPECT_FALSE(near(marker(0) + ui::Point{0, -4}, kClear));
}

TEST_F(GLViewControllerTest, AFiveWaypointRouteDrawsTheClearGridAndRouteColoursWhereTheyBelong) {
    route({{150, 120}, {280, 200}, {400, 140}, {520, 230}, {600, 120}}, {15, 30, 45, 25, 60});
    open();
    // A route of n waypoints has n - 1 lines; it is not closed back to its start.
    EXPECT_EQ(editor->routeLinesDrawn(), 4);
    EXPECT_EQ(editor->pointNodes().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(editor->pointNodes()[i]->nodeIndex(), i + 1);
    const auto& p = editor->model().pointsData();
    // A third of the way along each line: clear of the markers and of the gizmo's vertical axis, which is nearer.
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const auto along = p[i] + (p[i + 1] - p[i]) * 0.3f;
        EXPECT_TRUE(near(onScreen(along), kCyan)) << "line " << i + 1;
    }
    // A grid line at z = −3.8, far from the route, and the sky above it.
    EXPECT_TRUE(near(onScreen({-3.5f, -1, 0.2f * 1 - 4}), kGrid));
    EXPECT_TRUE(near({5, 5}, kClear));
    EXPECT_TRUE(near({size().width - 5, 5}, kClear));

    const auto picture = glView().snapshotImage();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "editor3d-snapshot.png", "ZYR_EDITOR3D_SNAPSHOT_OUT");
}

TEST_F(GLViewControllerTest, ThreeHundredWaypointsDrawTwoHundredAndNinetyNineLines) {
    // 256 in a row near the top of the map, then 44 along its bottom: an 8-bit index would join the bottom to the top.
    std::vector<ui::Point> points;
    // Equal heights keep the whole route at one scene height, so the two rows differ only in where
    // they lie on the map.
    std::vector<float> heights(300, 20);
    for (int i = 0; i < 256; ++i) points.push_back({100 + i * 1.8, 110});
    for (int i = 0; i < 44; ++i) points.push_back({120 + i * 10.0, 330});
    route(points, heights);
    open();
    EXPECT_EQ(editor->routeLinesDrawn(), 299);
    EXPECT_EQ(editor->pointNodes().size(), 300u);
    EXPECT_EQ(editor->pointNodes().back()->nodeIndex(), 300u);
    const auto& p = editor->model().pointsData();
    // Between entries 280 and 281, the waypoints at x 360 and 370 in the bottom row. The number of
    // lines would be the same with wrapped indices; only a look at this place shows that the line
    // is where it belongs. Cut to 8 bits, the two would be 24 and 25, in the top row.
    const scene::Vec3 middle{(p[280].x + p[281].x) / 2, p[280].y, (p[280].z + p[281].z) / 2};
    EXPECT_TRUE(near(onScreen(middle), kCyan)) << "the line from 281 to 282";
}

TEST_F(GLViewControllerTest, TheButtonsSitAtTheirPlacesWithTheirTextsAndSwitchTheProjection) {
    open();
    const double w = size().width;
    struct Case {
        std::shared_ptr<ui::Button> button;
        double x;
        const char* key;
    } cases[] = {{editor->backButton(), 30, "back"},
                 {editor->topButton(), w - 80, "top"},
                 {editor->frontButton(), w - 140, "front"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.button) << c.key;
        EXPECT_EQ(c.button->frame(), (ui::Rect{c.x, 60, 60, 48})) << c.key;
        // A button without a title gives an empty text here, which then fails the comparison
        // instead of stopping the test.
        const auto title = c.button->titleForState(ui::ControlStateNormal).value_or("");
        EXPECT_EQ(title, ui::localizedString(c.key));
        EXPECT_NE(title, c.key) << "a raw key on screen";
    }
    const auto box = scene::orthographic(-4, 4, -4, 4, 0.1f, 100);
    tap(*editor->topButton());
    frame();
    EXPECT_EQ(editor->model().view3DMode(), ZYRGLEditorModel::kTop);
    EXPECT_EQ(editor->model().projectionMatrix(), box);
    EXPECT_EQ(editor->pointNodes().empty() ? box : editor->pointNodes()[0]->projectionMatrix(), box);
    tap(*editor->frontButton());
    frame();
    EXPECT_EQ(editor->model().view3DMode(), ZYRGLEditorModel::kFront);
    // Top and front share one box, so the matrix alone cannot tell them apart; the mode is checked
    // beside it.
    EXPECT_EQ(editor->model().projectionMatrix(), box);
}

TEST_F(GLViewControllerTest, ADraggedMarkerFollowsTheFingerAndOnlyTheRouteBufferIsRewritten) {
    route({{200, 150}, {330, 220}, {460, 150}}, {10, 20, 30});
    open();
    // Mode 0 is the 3D view the editor opens in, 1 the view from the top. The second pass starts
    // with the marker where the first one left it.
    for (auto mode : {0, 1}) {
        if (mode == 1) {
            tap(*editor->topButton());
            frame();
        }
        // Both counters only grow, so they are read after the switch of mode and compared as
        // differences.
        const auto staticBytes = editor->staticBytesUploaded();
        const auto routeBytes = editor->routeBytesUploaded();
        // The finger goes down exactly on the marker, so there is no offset to carry: after the
        // moves, 24 points right and 60 up in all, marker and finger must coincide.
        const auto start = marker(1);
        const int moves = 12;
        touchDown(start);
        ui::Point finger = start;
        for (int i = 0; i < moves; ++i) {
            finger = finger + ui::Point{2, -5};
            touchMove(finger);
        }
        touchUp(finger);
        frame();
        // Each move writes the whole route once: 3 waypoints of three 4-byte floats, 36 bytes, so
        // the 12 moves make 432. The 12 in the product is the bytes per waypoint, not the moves.
        EXPECT_EQ(editor->routeBytesUploaded() - routeBytes, std::uint64_t(moves) * 12 * 3) << "mode " << mode;
        EXPECT_EQ(editor->staticBytesUploaded(), staticBytes);
        const auto now = marker(1);
        EXPECT_NEAR(now.x, finger.x, 0.5) << "mode " << mode;
        EXPECT_NEAR(now.y, finger.y, 0.5) << "mode " << mode;
        const auto location = editor->pointNodes()[1]->location();
        EXPECT_EQ(location, editor->model().pointsData()[1]);
    }
}

TEST_F(GLViewControllerTest, NinetyPointsAcrossEmptySpaceTurnTheSceneAndTheMarkers) {
    route({{330, 190}}, {20});
    open();
    // Far from the only marker, which stands near the middle. A touch within its reach would pick
    // it up and drag it instead of turning the scene.
    touchDown({40, 300});
    for (int i = 1; i <= 9; ++i) touchMove({40.0 + 10 * i, 300});
    touchUp({130, 300});
    frame();
    // Half a degree per point: nine moves of 10 points give 45 degrees, positive for a finger
    // going right.
    const auto expected = scene::rotate(scene::translation(0, 0, -3), scene::degreesToRadians(45), {0, 1, 0});
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(editor->model().worldModelViewMatrix().m[i], expected.m[i], 1e-5f);
    // The markers are drawn with the scene's own matrix. If it were not handed on after a turn,
    // they would stay behind while the lines move.
    EXPECT_EQ(editor->pointNodes()[0]->modelViewMatrix(), editor->model().worldModelViewMatrix());
    EXPECT_NEAR(editor->pointNodes()[0]->rotation(), scene::degreesToRadians(45), 1e-6f);
}

TEST_F(GLViewControllerTest, BackWithoutTouchesReturnsTheRouteNumberedFromOne) {
    route({{150, 120}, {280, 200}, {400, 140}}, {12.5f, 80, 33});
    for (auto& w : *list) w.index = 0;
    // A copy of the values, not of the pointer, because "back" overwrites the list itself.
    const auto before = *list;
    open();
    tap(*editor->backButton());
    settle();
    ASSERT_EQ(list->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*list)[i].index, i + 1);
        // The tolerance grows with the height, since single precision is relative: 0.008 for a
        // height of 80.
        EXPECT_NEAR((*list)[i].height, before[i].height, 1e-4f * before[i].height);
        EXPECT_NEAR((*list)[i].coordinate.latitude, before[i].coordinate.latitude, 1e-6);
        EXPECT_NEAR((*list)[i].coordinate.longitude, before[i].coordinate.longitude, 1e-6);
    }
}

TEST_F(GLViewControllerTest, TheFrameLoopRunsAtThirtyAndStopsOffScreen) {
    open();
    const auto frames = editor->framesDisplayed();
    step(1.0);
    EXPECT_NEAR(static_cast<double>(editor->framesDisplayed() - frames), 30, 1);
    tap(*editor->backButton());
    settle();
    // Read after settling, because frames may still be drawn while the editor is being dismissed.
    const auto closed = editor->framesDisplayed();
    step(1.0);
    EXPECT_EQ(editor->framesDisplayed(), closed);
}

TEST_F(GLViewControllerTest, AMemoryWarningOffScreenDropsTheViewAndItsGLObjectsAndTheEditorOpensAgain) {
    route({{200, 150}, {330, 220}}, {10, 20});
    open();
    // On screen the warning keeps everything.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidReceiveMemoryWarningNotification);
    step(0.01);
    EXPECT_TRUE(editor->isGLSetUp());
    // The fixture's pointer keeps the editor alive after the dismissal, so the second warning
    // finds an editor that exists but is not on screen.
    window().rootViewController()->dismiss(false);
    settle();
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidReceiveMemoryWarningNotification);
    step(0.01);
    EXPECT_FALSE(editor->isViewLoaded());
    EXPECT_FALSE(editor->isGLSetUp());
    EXPECT_TRUE(editor->pointNodes().empty());

    // The same editor again, with no new route given: it has to build its view and GL objects anew
    // and take the two waypoints from what it kept.
    window().rootViewController()->present(editor, false, [] {});
    settle();
    frame();
    EXPECT_TRUE(editor->isGLSetUp());
    EXPECT_EQ(editor->pointNodes().size(), 2u);
    EXPECT_EQ(editor->routeLinesDrawn(), 1);
    EXPECT_TRUE(near({5, 5}, kClear));
}

TEST_F(GLViewControllerTest, ARouteGivenToAnOpenEditorReplacesTheDrawnOne) {
    route({{200, 150}, {330, 220}}, {10, 20});
    open();
    EXPECT_EQ(editor->routeLinesDrawn(), 1);
    auto longer = std::make_shared<std::vector<ZYREditableWaypoint>>();
    // Only the pointers change places. From here on list is the new, empty vector, and longer,
    // despite its name, holds the old route of two that the editor still shows.
    list.swap(longer);
    route({{150, 120}, {280, 200}, {400, 140}, {520, 230}}, {15, 30, 45, 25});
    editor->setEditableWaypoints(list);
    frame();
    EXPECT_EQ(editor->routeLinesDrawn(), 3);
    ASSERT_EQ(editor->pointNodes().size(), 4u);
    EXPECT_EQ(editor->pointNodes()[3]->nodeIndex(), 4u);
    const auto& p = editor->model().pointsData();
    // The fourth waypoint exists only in the new route, so cyan on this line cannot be left over
    // from the old one.
    EXPECT_TRUE(near(onScreen(p[2] + (p[3] - p[2]) * 0.3f), kCyan)) << "the new last line";
    // "back" writes the new list, not the one before.
    tap(*editor->backButton());
    settle();
    EXPECT_EQ(list->size(), 4u);
    EXPECT_EQ(longer->size(), 2u);
}
