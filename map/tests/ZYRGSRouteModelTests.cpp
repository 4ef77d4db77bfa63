// The ground station's route model: the two lists rebuilt from a real map
// widget's waypoints and mirrored into the store, the heights kept across
// changes and by position when the map is rebuilt from the editor's list or
// restored from the store (also across a restart, on a real store file),
// the distance and its text, and the tap modes as a table of steps.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/tests/NoTileProvider.h"
#include "ui/Gestures.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kRouteArea{46.9480, 7.4474};

// `metres` north of `c`.
geo::Coordinate north(const geo::Coordinate& c, double metres) {
    const double perDegree = geo::distance(c, {c.latitude + 0.01, c.longitude}) / 0.01;
    return {c.latitude + metres / perDegree, c.longitude};
}

class GSRouteModelTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        store = ZYRWaypointManager::sharedManager();
        openGroundStation();
    }
    void TearDown() override {
        closeGroundStation();
        store.reset();
        ScreenTest::TearDown();
    }
    // A map and a model wired as the controller wires them.
    void openGroundStation() {
        map = std::make_shared<ZYRMapView>(ui::Rect{0, 0, 400, 300}, std::make_shared<maptest::NoTiles>());
        showView(map);
        map->mapView()->setRegion({kRouteArea, {0.02, 0.02}}, false);
        model = std::make_unique<ZYRGSRouteModel>(store);
        reloads = 0;
        map->setAnnotationsDidChangeHandler(
            [this](const std::vector<std::shared_ptr<ZYRAnnotation>>& list, std::uint32_t kind) {
                reloads += model->waypointsDidChange(list, kind);
            });
        map->addAnnotationWithCoordinatesValue(model->restoreCoordinates());
        settle();
    }
    void closeGroundStation() {
        model.reset();
        map.reset();
    }
    // The 3D editor's return: the map rebuilt from the editable list.
    void rebuildFromEditor() {
        const auto coordinates = model->rebuildCoordinates();
        map->removeAllPoints();
        map->addAnnotationWithCoordinatesValue(coordinates);
    }
    std::vector<float> heights() const {
        std::vector<float> out;
        for (const auto& w : model->waypoints()) out.push_back(w.height);
        return out;
    }
    std::vector<float> editableHeights() const {
        std::vector<float> out;
        for (const auto& w : model->editableWaypoints()) out.push_back(w.height);
        return out;
    }
    std::vector<float> storedHeights() const {
        std::vector<float> out;
        for (const auto& w : store->waypoints()) out.push_back(w.height);
        return out;
    }

    std::shared_ptr<ZYRWaypointManager> store;
    std::shared_ptr<ZYRMapView> map;
    std::unique_ptr<ZYRGSRouteModel> model;
    int reloads = 0;
};

using Heights = std::vector<float>;

TEST_F(GSRouteModelTest, TheListsFollowTheMapAndTheStoreMirrorsThem) {
    const geo::Coordinate a = kRouteArea, b = north(a, 100), c = north(a, 250), d = north(a, 400);
    map->addAnnotationWithCoordinatesValue({a, b, c, d});
    ASSERT_EQ(model->waypoints().size(), 4u);
    ASSERT_EQ(model->editableWaypoints().size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(model->waypoints()[i].index, i + 1);
        EXPECT_EQ(model->editableWaypoints()[i].index, i + 1);
        EXPECT_DOUBLE_EQ(model->editableWaypoints()[i].coordinate.latitude,
                         map->allAnnotations()[i]->coordinate().latitude);
    }
    EXPECT_EQ(store->waypoints().size(), 4u) << "the mirror has the route";
    EXPECT_EQ(heights(), Heights(4, 20.0f));

    // Removing 2 of 4: the mirror and the store see 1, 2, 3, not 1, 3, 4.
    map->removePointAtIndex(2);
    ASSERT_EQ(store->waypoints().size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(store->waypoints()[i].index, i + 1);
    EXPECT_DOUBLE_EQ(store->waypoints()[1].coordinate.latitude, c.latitude);

    // Which reports reload the bottom bar's list: not a mere drag.
    struct Row {
        std::uint32_t kind;
        bool reload;
    };
    for (const Row& r : {Row{0, true}, Row{1, true}, Row{2, false}}) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(model->waypointsDidChange(map->allAnnotations(), r.kind), r.reload);
        EXPECT_EQ(model->waypoints().size(), 3u);
    }
}

TEST_F(GSRouteModelTest, ThreeTapsInTapModeGiveThreeNumberedWaypoints) {
    // Wired as the controller wires the map's tap handler.
    std::vector<std::uint32_t> kinds;
    map->setAnnotationsDidChangeHandler(
        [this, &kinds](const std::vector<std::shared_ptr<ZYRAnnotation>>& list, std::uint32_t kind) {
            kinds.push_back(kind);
            model->waypointsDidChange(list, kind);
        });
    map->setTapHandler([this](ui::Point, geo::Coordinate c) {
        if (model->tap() == ZYRGSRouteModel::TapAction::AddWaypoint) map->addAnnotationWithCoordinate(c);
    });
    const ui::Point points[] = {{100, 220}, {200, 80}, {320, 200}};
    // A tap counts once no second tap can follow (the map's double tap zooms).
    auto singleTap = [this](ui::Point p) {
        tap(p);
        step(ui::TapGestureRecognizer::kMaximumTapInterval + 0.05);
        settle();
    };
    singleTap(points[0]);
    EXPECT_TRUE(map->allAnnotations().empty()) << "locating: a tap adds nothing";
    model->addPoints();
    for (ui::Point p : points) singleTap(p);
    ASSERT_EQ(map->allAnnotations().size(), 3u);
    EXPECT_EQ(map->overlays().size(), 2u);
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{0, 0, 0})) << "one report a tap";
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(map->allAnnotations()[i]->index(), std::to_string(i + 1));
        EXPECT_EQ(model->waypoints()[i].index, i + 1);
        const ui::Point shown =
            map->mapView()->convertCoordinateToPoint(map->allAnnotations()[i]->coordinate(), map->mapView().get());
        EXPECT_NEAR(shown.x, points[i].x, 0.5);
        EXPECT_NEAR(shown.y, points[i].y, 0.5);
    }
    const auto& w = map->allAnnotations();
    EXPECT_NEAR(ZYRGSRouteModel::totalDistance(w),
                geo::distance(w[0]->coordinate(), w[1]->coordinate()) + geo::distance(w[0]->coordinate(), w[2]->coordinate()),
                1e-6);
}

TEST_F(GSRouteModelTest, HeightsSetInTheEditorSurviveChangesAndTheRebuild) {
    const geo::Coordinate a = kRouteArea, b = north(a, 100), c = north(a, 250);
    map->addAnnotationWithCoordinatesValue({a, b, c});
    auto& editable = model->editableWaypoints();
    editable[0].height = 37.8f;
    editable[1].height = 0.0f;
    editable[2].height = 120.0f;

    // The map rebuilt from the editor's list: new waypoint objects, the heights by position.
    rebuildFromEditor();
    EXPECT_EQ(heights(), (Heights{37.8f, 0.0f, 120.0f}));
    EXPECT_EQ(editableHeights(), (Heights{37.8f, 0.0f, 120.0f}));
    EXPECT_EQ(storedHeights(), (Heights{37.8f, 0.0f, 120.0f}));
    EXPECT_EQ(model->waypoints()[2].index, 3u);

    // A waypoint that stays keeps its height through additions, removals and drags.
    map->addAnnotationWithCoordinate(north(a, 400));
    EXPECT_EQ(heights(), (Heights{37.8f, 0.0f, 120.0f, 20.0f})) << "a new one starts at the default";
    map->removePointAtIndex(2);
    EXPECT_EQ(heights(), (Heights{37.8f, 120.0f, 20.0f}));
    model->waypointsDidChange(map->allAnnotations(), ZYRMapView::kWaypointDragged);
    EXPECT_EQ(heights(), (Heights{37.8f, 120.0f, 20.0f}));

    // A rebuild taken but never added applies to nothing later.
    model->rebuildCoordinates();
    map->addAnnotationWithCoordinate(north(a, 500));
    EXPECT_EQ(heights(), (Heights{37.8f, 120.0f, 20.0f, 20.0f}));
    map->addAnnotationWithCoordinate(north(a, 600));
    EXPECT_EQ(heights().back(), 20.0f);

    // Invalid coordinates in the editor's list drop out with their heights.
    model->editableWaypoints()[1].coordinate = geo::kInvalidCoordinate;
    model->editableWaypoints()[2].height = 55.0f;
    rebuildFromEditor();
    EXPECT_EQ(heights(), (Heights{37.8f, 55.0f, 20.0f, 20.0f}));
}

TEST_F(GSRouteModelTest, ANewGroundStationAndARestartRestoreTheRouteWithItsHeights) {
    const std::string path = fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    store->setManagedObjectContext(ZYRWaypointManager::openContext(path));
    const geo::Coordinate a = kRouteArea, b = north(a, 100), c = north(a, 250);
    map->addAnnotationWithCoordinatesValue({a, b, c});
    model->editableWaypoints()[1].height = 37.8f;
    rebuildFromEditor();
    settle();  // the store saves at the end of the turn

    // The next screen finds the mirror's route.
    closeGroundStation();
    openGroundStation();
    EXPECT_EQ(map->allAnnotations().size(), 3u);
    EXPECT_EQ(heights(), (Heights{20.0f, 37.8f, 20.0f}));

    // A restart reads the store: whole metres, in order.
    closeGroundStation();
    store.reset();
    fnd::testing::resetApplication();
    store = ZYRWaypointManager::sharedManager();
    store->setManagedObjectContext(ZYRWaypointManager::openContext(path));
    openGroundStation();
    ASSERT_EQ(map->allAnnotations().size(), 3u);
    EXPECT_EQ(map->allAnnotations()[2]->index(), "3");
    EXPECT_NEAR(map->allAnnotations()[2]->coordinate().latitude, c.latitude, 1e-6);
    EXPECT_EQ(heights(), (Heights{20.0f, 37.0f, 20.0f}));
    EXPECT_EQ(reloads, 1) << "restored in one report";
}

TEST_F(GSRouteModelTest, TheDistanceSumsTheStraightLinesFromTheFirstWaypoint) {
    const geo::Coordinate a = kRouteArea;
    struct Row {
        const char* name;
        std::vector<geo::Coordinate> route;
        double metres;
        const char* text;
    };
    const Row rows[] = {
        {"none", {}, 0, "Total Distance:0.0m\t\tEstimated time:N/A"},
        {"one", {a}, 0, "Total Distance:0.0m\t\tEstimated time:N/A"},
        {"two", {a, north(a, 152.34)}, 152.34, "Total Distance:152.3m\t\tEstimated time:N/A"},
        // Out 100 m and back to 40 m: 100 + 40, where the path is 160 m long.
        {"out and back", {a, north(a, 100), north(a, 40)}, 140, "Total Distance:140.0m\t\tEstimated time:N/A"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        map->removeAllPoints();
        map->addAnnotationWithCoordinatesValue(r.route);
        const double d = ZYRGSRouteModel::totalDistance(map->allAnnotations());
        EXPECT_NEAR(d, r.metres, 1e-3);
        EXPECT_EQ(ZYRGSRouteModel::distanceText(d), r.text);
    }

    struct Mark {
        std::uint32_t type, cell;
    };
    for (const Mark& m : {Mark{0, 0}, Mark{1, 1}, Mark{2, 2}, Mark{3, 0}}) EXPECT_EQ(ZYRGSRouteModel::cellIndicatorType(m.type), m.cell);
}

TEST(GSRouteModelTapModes, EachStepSetsTheModeTheHighlightAndThePanels) {
    using B = ZYRGSRouteModel::Button;
    using T = ZYRGSRouteModel::TapAction;
    ZYRGSRouteModel model(nullptr);
    EXPECT_EQ(model.addPointsType(), kZYRGSAddPointsLocating);
    EXPECT_EQ(model.tap(), T::None);

    struct Step {
        const char* name;
        std::function<void(ZYRGSRouteModel&)> run;
        std::uint32_t mode;
        B highlighted;
        bool leftMenu, addMenu, bottomBar, surface;
        T tapAction;  // a tap in the mode the step leaves
    };
    const Step steps[] = {
        {"add points", [](auto& m) { m.addPoints(); }, 1, B::TapToAdd, false, true, true, false, T::AddWaypoint},
        {"paint to add", [](auto& m) { m.addPointsFunction(B::PaintToAdd); }, 2, B::PaintToAdd, false, true, true, true,
         T::None},
        {"air drop keeps the highlight, hides the surface", [](auto& m) { m.addPointsFunction(B::AirDrop); }, 3,
         B::PaintToAdd, false, true, true, false, T::None},
        {"template", [](auto& m) { m.addPointsFunction(B::Template); }, 4, B::PaintToAdd, false, true, true, false,
         T::None},
        {"tap to add", [](auto& m) { m.addPointsFunction(B::TapToAdd); }, 1, B::TapToAdd, false, true, true, false,
         T::AddWaypoint},
        {"another sender", [](auto& m) { m.addPointsFunction(B::Other); }, 1, B::TapToAdd, false, true, true, false,
         T::AddWaypoint},
        {"search, then its tap locates", [](auto& m) { m.search(); }, 5, B::TapToAdd, false, true, true, false,
         T::ZoomAndLocate},
        // The search tap above left the add-points menu; the bottom bar stays.
        {"after the search tap", [](auto&) {}, 0, B::TapToAdd, true, false, true, false, T::None},
        {"draw path on", [](auto& m) { m.toggleDrawPath(); }, 2, B::DrawPath, true, false, true, true, T::None},
        {"draw path off keeps the mode", [](auto& m) { m.toggleDrawPath(); }, 2, B::DrawPath, true, false, true, false,
         T::None},
        {"add points again", [](auto& m) { m.addPoints(); }, 1, B::TapToAdd, false, true, true, false, T::AddWaypoint},
        {"back", [](auto& m) { m.addPointsFunction(B::Back); }, 0, B::TapToAdd, true, false, false, false, T::None},
        {"widget", [](auto& m) { m.addPoints(); m.switchToWidget(); }, 0, B::TapToAdd, false, true, true, false, T::None},
        {"locating keeps the bottom bar", [](auto& m) { m.backToLocatingState(); }, 0, B::TapToAdd, true, false, true,
         false, T::None},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run(model);
        EXPECT_EQ(model.addPointsType(), s.mode);
        EXPECT_EQ(model.highlighted(), s.highlighted);
        EXPECT_EQ(model.leftMenuShown(), s.leftMenu);
        EXPECT_EQ(model.addPointsMenuShown(), s.addMenu);
        EXPECT_EQ(model.bottomBarShown(), s.bottomBar);
        EXPECT_EQ(model.drawingSurfaceShown(), s.surface);
        EXPECT_EQ(model.tap(), s.tapAction);
    }
}

}  // namespace
