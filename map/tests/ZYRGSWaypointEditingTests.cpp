// The ground station's waypoint editing through its own screen, with real
// taps on the map and the panels on the manual clock: tap to add and the
// bottom bar's list and distance, drags that move only the text, the search
// tap, the modes that only record themselves, select and delete, drawn paths,
// the pass-through of the left panel, the route back after a restart, and
// the heights that survive the rebuild on appearing.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/ZYRWaypointManager.h"
#include "map/editor3d/ZYRGLViewController.h"
#include "map/groundstation/ZYRAnnotationCollectionViewCell.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRGSCompassController.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSLeftBarController.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/groundstation/ZYRGSWaypointBarController.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "map/tests/GroundStationOnScreen.h"
#include "protocol/params/ZYRDataManager.h"
#include "ui/Gestures.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Only station() uses this coordinate. The tests take the positions they expect from the
// annotations or from the map's own conversion, so moving it does not change an expected value
// written here.
constexpr geo::Coordinate kEditingArea{46.9480, 7.4474};
// Open map on the phone's landscape screen: clear of the panels, the tips place and the bottom bar.
constexpr ui::Point kRoutePoints[] = {{300, 200}, {400, 170}, {480, 250}, {360, 280}};
using Strings = std::vector<std::string>;
using Heights = std::vector<float>;

// Keeps the hidden flags in call order and drops the second argument. Comparing the whole vector
// also catches a repeated call: {true, true, false} would not match {true, false}.
struct AttitudeSpy : ZYRGSOsdControllerInterface {
    void setAttitudeViewHiddenByGroundStation(bool hidden, bool) override { calls.push_back(hidden); }
    std::vector<bool> calls;
};

class GSWaypointEditingTest : public ui::testing::ScreenTest {
protected:
    // The store gets no context here. The tests that read the route back from a file open one on
    // the store themselves, and do so before station().
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRDataManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        store = ZYRWaypointManager::sharedManager();
    }
    // The controller is released before the store, and both before the base class takes its screen
    // down.
    void TearDown() override {
        gs.reset();
        store.reset();
        ScreenTest::TearDown();
    }
    // The full-size ground station over the waypoint area, its map asking no tiles.
    void station() {
        gs = std::make_shared<ZYRGSController>();
        show(gs);
        maptest::prepareStation(*gs, kEditingArea);
        settle();
    }
    ZYRMapView* map() const { return gs->mapView().get(); }
    ZYRGSControlsViewLeft& left() const { return *gs->parts().leftBar->panel(); }
    ZYRGSControlsViewBottom& bottom() const { return *gs->parts().waypointBar->panel(); }
    ZYRGSControlsViewRight& right() const { return *gs->parts().compass->panel(); }
    ZYRGSRouteModel& route() const { return *gs->parts().route; }
    // Compared by pointer with the panel's own buttons, so a match means the very same button and
    // not one that looks alike.
    std::shared_ptr<ui::Button> highlighted() const { return gs->parts().leftBar->lastSelectedAddPointsButton(); }
    // The views are held weakly, so this is null once the button is gone; press() turns that into
    // a test failure.
    std::shared_ptr<ZYRButton> drawLineButton() const { return gs->views().drawLineButton.lock(); }
    std::shared_ptr<ZYRButton> clearLineButton() const { return gs->views().clearLineButton.lock(); }
    // A tap counts once no second one can follow (the map's double tap zooms).
    void singleTap(ui::Point p) {
        tap(p);
        // Moves the manual clock 0.05 past the longest gap a double tap allows, so two calls in a
        // row count as two taps and never join into a zoom.
        step(ui::TapGestureRecognizer::kMaximumTapInterval + 0.05);
        settle();
    }
    // A null button fails the test but returns from this helper alone; the calling test goes on
    // with its next line.
    void press(const std::shared_ptr<ZYRButton>& button) {
        ASSERT_TRUE(button);
        tap(*button);
        settle();
    }
    // Takes n up to 4, the number of points in kRoutePoints. It leaves the station in tap mode
    // with the bottom bar shown, which lets a later singleTap() add one more waypoint.
    void addPointsByTaps(std::size_t n) {
        press(left().addPointsButton());
        for (std::size_t i = 0; i < n; ++i) singleTap(kRoutePoints[i]);
    }
    // Gives the point in the ground station view's coordinates. It holds for the map as it stands
    // at the call, so ask again after a zoom or a drag.
    ui::Point screenPointOf(const geo::Coordinate& c) const {
        return map()->mapView()->convertCoordinateToPoint(c, gs->view().get());
    }
    // Items count from 0, so cell(0) belongs to waypoint 1. The list is laid out first so that the
    // cells reflect its latest state; the result is null if there is no cell for the item.
    std::shared_ptr<ZYRAnnotationCollectionViewCell> cell(int item) const {
        layoutList();
        return std::dynamic_pointer_cast<ZYRAnnotationCollectionViewCell>(
            bottom().collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
    }
    // The numbers on the list's cells, in order.
    Strings listed() const {
        layoutList();
        Strings out;
        // There is no upper bound: the loop ends at the first item without a cell. An empty list
        // gives an empty result, and what is returned is what the list shows, not what the route
        // holds.
        for (int i = 0;; ++i) {
            auto c = std::dynamic_pointer_cast<ZYRAnnotationCollectionViewCell>(
                bottom().collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(i, 0)));
            if (!c) break;
            out.push_back(c->annotationButton()->titleForState(ui::ControlStateNormal).value_or("?"));
        }
        return out;
    }
    void layoutList() const { bottom().collectionView()->layoutIfNeeded(); }
    // Each waypoint's marker is on the map.
    void expectMarkers() const {
        // An empty map passes this without a check, so callers also compare mapIndexes() with the
        // numbers they expect.
        for (const auto& a : map()->allAnnotations())
            EXPECT_NE(map()->mapView()->viewForAnnotation(a.get()), nullptr) << a->index().value_or(0);
    }
    Strings mapIndexes() const {
        Strings out;
        // The index is optional; a marker without one reads "?" and so fails the comparison
        // instead of being skipped.
        for (const auto& a : map()->allAnnotations()) out.push_back(a->index() ? std::to_string(*a->index()) : "?");
        return out;
    }
    std::string distanceText() const { return bottom().distanceLabel()->text(); }
    // Adds up the distances from waypoint 1 to each other waypoint, not the legs between
    // neighbours: with waypoint 2 at 100 m and waypoint 3 at 250 m from the first, the sum is 350
    // m. With no waypoint or one, the loop does not run and the sum is 0. The wording comes from
    // the route model, so a test of the wording itself needs a literal string.
    std::string expectedText() const {
        const auto& w = map()->allAnnotations();
        double d = 0;
        for (std::size_t i = 1; i < w.size(); ++i) d += geo::distance(w[0]->coordinate(), w[i]->coordinate());
        return ZYRGSRouteModel::distanceText(d);
    }
    // Reads waypoints(), while the height test writes to editableWaypoints(); equal values there
    // show that the edit was carried from one list to the other.
    Heights heights() const {
        Heights out;
        for (const auto& w : route().waypoints()) out.push_back(w.height);
        return out;
    }
    // The heights as the store holds them in memory; the file is read separately, through a
    // context of its own.
    Heights storedHeights() const {
        Heights out;
        for (const auto& w : store->waypoints()) out.push_back(w.height);
        return out;
    }

    std::shared_ptr<ZYRWaypointManager> store;
    std::shared_ptr<ZYRGSController> gs;
};

TEST_F(GSWaypointEditingTest, ThreeTapsListThreeWaypointsWithTheDistanceFromTheFirst) {
    station();
    auto attitude = std::make_shared<AttitudeSpy>();
    gs->setOsdController(attitude);
    std::vector<std::pair<bool, double>> shrinks;
    // Set before the first press, like the spy, so both records start empty and can be compared
    // whole from the first call on.
    gs->setBottomControlsShinkHandler([&](bool hidden, double d) { shrinks.emplace_back(hidden, d); });

    singleTap(kRoutePoints[0]);
    EXPECT_TRUE(map()->allAnnotations().empty()) << "locating: a tap adds nothing";
    EXPECT_TRUE(bottom().isHidden());

    // Add points: the add-points menu in place of the left menu, the bar with the attitude view away.
    press(left().addPointsButton());
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsTap);
    EXPECT_TRUE(left().leftMenuView()->isHidden());
    EXPECT_FALSE(left().addPointsMenuView()->isHidden());
    EXPECT_FALSE(bottom().isHidden());
    EXPECT_EQ(attitude->calls, std::vector<bool>{true});
    EXPECT_EQ(shrinks, (std::vector<std::pair<bool, double>>{{false, 0.3}}));
    EXPECT_EQ(highlighted(), left().tapToAddButton());
    EXPECT_EQ(left().tapToAddButton()->backgroundImageForState(ui::ControlStateNormal),
              ui::Image::named("gs_add_points_bg_selected"))
        << "the highlight swaps the backgrounds";

    singleTap(kRoutePoints[0]);
    // A single waypoint has nothing to be measured from, so the sum has no terms. The literal text
    // pins the format that expectedText() takes from the model.
    EXPECT_EQ(distanceText(), "Total Distance:0.0m\t\tEstimated time:N/A") << "one waypoint";
    singleTap(kRoutePoints[1]);
    singleTap(kRoutePoints[2]);
    EXPECT_EQ(mapIndexes(), (Strings{"1", "2", "3"}));
    // One overlay fewer than there are waypoints: three markers, two overlays.
    EXPECT_EQ(map()->overlays().size(), 2u);
    EXPECT_EQ(listed(), (Strings{"1", "2", "3"}));
    ASSERT_EQ(route().waypoints().size(), 3u);
    ASSERT_EQ(route().editableWaypoints().size(), 3u);
    EXPECT_EQ(route().waypoints()[2].index, 3u);
    EXPECT_EQ(store->waypoints().size(), 3u) << "the store mirrors the list";
    EXPECT_EQ(distanceText(), expectedText());
    // expectedText() is worked out from the same markers, so three waypoints on one spot would
    // satisfy the line above with 0.0 m; this rules that out.
    EXPECT_NE(distanceText(), "Total Distance:0.0m\t\tEstimated time:N/A");
    writeScreenshot("three-waypoints");

    // Back: the bar goes with the attitude view back, the left menu returns, taps add nothing.
    press(left().addPointsBackButton());
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsLocating);
    EXPECT_FALSE(left().leftMenuView()->isHidden());
    EXPECT_TRUE(left().addPointsMenuView()->isHidden());
    EXPECT_TRUE(bottom().isHidden());
    EXPECT_EQ(attitude->calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(shrinks.back(), (std::pair<bool, double>{true, 0.3}));
    // The fourth point has not been tapped yet and holds no marker, so a count still at 3 comes
    // from the mode and not from hitting an existing waypoint.
    singleTap(kRoutePoints[3]);
    EXPECT_EQ(map()->allAnnotations().size(), 3u);
}

TEST_F(GSWaypointEditingTest, ADragMovesTheDistanceTextWithoutReloadingTheList) {
    station();
    addPointsByTaps(3);
    const std::string before = distanceText();
    // Marked in the route only: a reload of the list would show the mark.
    route().setMark(0, 1);
    // Route and cell now disagree on purpose: the route has mark 1 for the first waypoint, its
    // cell still shows 0. As long as that lasts, the list has not been reloaded.
    ASSERT_EQ(cell(0)->indicatorType(), 0u);

    const ui::Point from = screenPointOf(map()->allAnnotations()[2]->coordinate());
    touchDown(from);
    touchMove({from.x + 15, from.y + 15});
    touchMove({from.x + 40, from.y + 90});
    // Checked before the finger lifts, so a text updated only at the drop would fail here.
    EXPECT_NE(distanceText(), before) << "the text follows the finger";
    touchUp({from.x + 40, from.y + 90});
    settle();
    EXPECT_EQ(distanceText(), expectedText());
    EXPECT_EQ(cell(0)->indicatorType(), 0u) << "not reloaded";
    EXPECT_EQ(listed(), (Strings{"1", "2", "3"}));
    // The route must take the dropped marker's position as it is; 1e-12 degrees leaves no room for
    // a rounded copy.
    EXPECT_NEAR(route().waypoints()[2].coordinate.latitude, map()->allAnnotations()[2]->coordinate().latitude, 1e-12);

    // An addition reloads it.
    singleTap(kRoutePoints[3]);
    // The mark set before the drag appears now, which proves that the 0 read after the drag meant
    // no reload and not a lost mark.
    EXPECT_EQ(cell(0)->indicatorType(), 1u);
    EXPECT_EQ(listed(), (Strings{"1", "2", "3", "4"}));
}

// Every marker but the first reads its distance from waypoint 1, during a drag and after it, whichever
// marker moves; the total below follows the same distances.
TEST_F(GSWaypointEditingTest, EveryMarkersDistanceFollowsItsWaypointThroughADrag) {
    station();
    addPointsByTaps(3);
    // Looks the view up at each call instead of keeping it, so the labels read are those of the
    // view the map shows at that moment. Null if the marker has no view.
    const auto marker = [&](std::size_t i) {
        return std::dynamic_pointer_cast<ZYRAnnotationView>(
            map()->mapView()->viewForAnnotation(map()->allAnnotations()[i].get()));
    };
    // Starts at the second marker, since the first is the origin of the distances. The expected
    // values are computed from the current coordinates at each call, so the same check serves
    // before, during and after a drag.
    const auto expectLabels = [&](const char* when) {
        const auto& w = map()->allAnnotations();
        for (std::size_t i = 1; i < w.size(); ++i) {
            auto v = marker(i);
            ASSERT_TRUE(v) << when << " " << i;
            char text[32];
            // One decimal and a capital M: 152.34 metres reads "152.3M". Both of the marker's
            // labels must show this same text.
            std::snprintf(text, sizeof text, "%.1lfM", geo::distance(w[0]->coordinate(), w[i]->coordinate()));
            EXPECT_EQ(v->distanceLabel()->text(), text) << when << ": marker " << i + 1;
            EXPECT_EQ(v->topDistanceLabel()->text(), text) << when << ": marker " << i + 1;
        }
        EXPECT_EQ(distanceText(), expectedText()) << when;
    };
    // A baseline: the labels are right before anything moves, so a later mismatch comes from the
    // drag.
    expectLabels("placed");
    // Marker 1 (the one the others measure from) and then marker 3, each by its pin.
    for (std::size_t moved : {0u, 2u}) {
        const ui::Point from = screenPointOf(map()->allAnnotations()[moved]->coordinate());
        // The touch lands 18 points above the point of the coordinate, on the pin, and the moves
        // below start from there too.
        const ui::Point pin{from.x, from.y - 18};
        touchDown(pin);
        touchMove({pin.x + 15, pin.y + 10});
        touchMove({pin.x + 45, pin.y + 70});
        // Moving marker 1 changes the labels of markers 2 and 3 at once, because both measure from
        // it; moving marker 3 changes its own label and the total.
        expectLabels(moved == 0 ? "dragging marker 1" : "dragging marker 3");
        touchUp({pin.x + 45, pin.y + 70});
        settle();
        expectLabels(moved == 0 ? "marker 1 dropped" : "marker 3 dropped");
    }
}

TEST_F(GSWaypointEditingTest, ASearchTapZoomsThereAndLeavesTheAddPointsMenu) {
    station();
    addPointsByTaps(1);
    // Shown first so that the search button has something to hide; a view hidden from the start
    // would pass the check below without proving anything.
    right().mapTypeSelectionView()->setHidden(false);
    press(right().searchButton());
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsSearch);
    EXPECT_TRUE(right().mapTypeSelectionView()->isHidden());

    const ui::Point there = kRoutePoints[2];
    // Converted before the tap, because the zoom changes which coordinate lies under this point.
    const geo::Coordinate target = map()->mapView()->convertPointToCoordinate(there, gs->view().get());
    singleTap(there);
    step(1);  // the animated zoom
    settle();
    EXPECT_EQ(map()->allAnnotations().size(), 1u) << "a search tap adds nothing";
    const auto region = map()->mapView()->region();
    // A tolerance of 1e-4 degrees is about 11 metres of latitude, little beside the 3 km shown.
    EXPECT_NEAR(region.center.latitude, target.latitude, 1e-4);
    EXPECT_NEAR(region.center.longitude, target.longitude, 1e-4);
    constexpr double kMetresPerDegreeOfLatitude = 111195.0;
    // 3000 metres at 111195 metres a degree is a latitude span of about 0.027 degrees.
    EXPECT_NEAR(region.span.latitudeDelta * kMetresPerDegreeOfLatitude, 3000, 50) << "the 3 km square";
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsLocating);
    EXPECT_TRUE(left().addPointsMenuView()->isHidden());
    EXPECT_FALSE(left().leftMenuView()->isHidden());
    EXPECT_FALSE(bottom().isHidden()) << "the bar keeps its place";
    // The mode is back to locating, so this tap adds nothing and the one waypoint placed at the
    // start stays alone.
    singleTap(kRoutePoints[1]);
    EXPECT_EQ(map()->allAnnotations().size(), 1u);
}

TEST_F(GSWaypointEditingTest, ModesThatOnlyRecordThemselves) {
    station();
    press(left().addPointsButton());
    // Each row pairs a button with the mode it must record. The rows run one after the other
    // without going back to tap mode, so the highlight has to outlast both.
    struct Row {
        const char* name;
        std::shared_ptr<ZYRButton> button;
        std::uint32_t mode;
    } rows[] = {{"air drop", left().airDropButton(), kZYRGSAddPointsAirDrop},
                {"template", left().addTemplateButton(), kZYRGSAddPointsTemplate}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        press(r.button);
        EXPECT_EQ(route().addPointsType(), r.mode);
        EXPECT_EQ(highlighted(), left().tapToAddButton()) << "the highlight stays";
        EXPECT_EQ(r.button->backgroundImageForState(ui::ControlStateNormal), ui::Image::named("gs_add_points_bg"));
        // Both rows tap the same place; the map can stay empty only if neither mode adds a
        // waypoint.
        singleTap(kRoutePoints[0]);
        EXPECT_TRUE(map()->allAnnotations().empty());
    }
    // Paint to add: the surface takes the finger, the highlight moves 1 -> 0 and 0 -> 1.
    press(left().paintToAddButton());
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsPaint);
    EXPECT_FALSE(gs->views().handPaintedView.lock()->isHidden());
    EXPECT_EQ(highlighted(), left().paintToAddButton());
    EXPECT_EQ(left().tapToAddButton()->backgroundImageForState(ui::ControlStateNormal), ui::Image::named("gs_add_points_bg"));
    EXPECT_EQ(left().paintToAddButton()->backgroundImageForState(ui::ControlStateNormal),
              ui::Image::named("gs_add_points_bg_selected"));
    press(left().tapToAddButton());
    EXPECT_TRUE(gs->views().handPaintedView.lock()->isHidden()) << "any add-points button hides the surface first";
    // The tap gets through to the map and adds a waypoint, so the surface no longer takes the
    // finger and tap mode is on again.
    singleTap(kRoutePoints[0]);
    EXPECT_EQ(map()->allAnnotations().size(), 1u);
}

TEST_F(GSWaypointEditingTest, DeletingTheSelectedLeavesTheOthersInBothListsAndTheBar) {
    station();
    addPointsByTaps(4);
    // Copied before the deletion, which renumbers the route: afterwards the old waypoint 3 is
    // found at position 1.
    const geo::Coordinate first = map()->allAnnotations()[0]->coordinate();
    const geo::Coordinate third = map()->allAnnotations()[2]->coordinate();
    // The cells' own buttons mark waypoints 2 and 4.
    for (int item : {1, 3}) {
        // Fetched anew on each pass, since the tap of the pass before may have changed the list.
        auto c = cell(item);
        ASSERT_TRUE(c);
        tap(*c->annotationButton());
        settle();
        EXPECT_EQ(route().mark(static_cast<std::size_t>(item)), 1u);
    }
    // The neighbour of a tapped cell stays unmarked: each button marks its own waypoint.
    EXPECT_EQ(route().mark(0), 0u);
    press(bottom().deleteButton());
    EXPECT_EQ(mapIndexes(), (Strings{"1", "2"}));
    EXPECT_EQ(listed(), (Strings{"1", "2"}));
    ASSERT_EQ(route().waypoints().size(), 2u);
    ASSERT_EQ(route().editableWaypoints().size(), 2u);
    // The old waypoint 3 now carries number 2, matching its place in the list, with no gap left by
    // the deleted ones.
    EXPECT_EQ(route().waypoints()[1].index, 2u);
    EXPECT_DOUBLE_EQ(route().waypoints()[0].coordinate.latitude, first.latitude);
    // The first waypoint is checked in one list and the second in the other, so together with the
    // sizes above both lists must have dropped the same rows.
    EXPECT_DOUBLE_EQ(route().editableWaypoints()[1].coordinate.latitude, third.latitude);
    EXPECT_EQ(distanceText(), expectedText());

    // Select all marks every cell; delete empties the route.
    press(bottom().allSelectButton());
    EXPECT_EQ(cell(0)->indicatorType(), 1u);
    EXPECT_EQ(cell(1)->indicatorType(), 1u);
    press(bottom().deleteButton());
    EXPECT_TRUE(route().waypoints().empty());
    EXPECT_TRUE(route().editableWaypoints().empty());
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(distanceText(), "Total Distance:0.0m\t\tEstimated time:N/A");
}

TEST_F(GSWaypointEditingTest, ADrawnPathShowsTheClearLineButtonAndClearingHidesIt) {
    station();
    auto surface = gs->views().handPaintedView.lock();
    press(drawLineButton());
    EXPECT_TRUE(drawLineButton()->isSelected());
    EXPECT_FALSE(surface->isHidden());
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsPaint);
    EXPECT_EQ(highlighted(), drawLineButton());
    EXPECT_TRUE(clearLineButton()->isHidden());

    // One stroke from (250, 180): ten moves of 20 right and 5 down end at (450, 230), where the
    // finger lifts.
    touchDown({250, 180});
    for (int i = 1; i <= 10; ++i) touchMove({250.0 + 20 * i, 180.0 + 5 * i});
    touchUp({450, 230});
    settle();
    EXPECT_EQ(map()->drawLines().size(), 1u);
    EXPECT_TRUE(map()->allAnnotations().empty()) << "drawing adds no waypoints";
    EXPECT_FALSE(clearLineButton()->isHidden());

    press(clearLineButton());
    EXPECT_TRUE(map()->drawLines().empty());
    EXPECT_TRUE(clearLineButton()->isHidden());

    // Clearing the line leaves drawing mode on; it takes a second press of the same button to
    // switch it off and hide the surface.
    press(drawLineButton());
    EXPECT_FALSE(drawLineButton()->isSelected());
    EXPECT_TRUE(surface->isHidden());
}

TEST_F(GSWaypointEditingTest, ATapOnTheLeftPanelsEmptyAreaReachesTheMap) {
    station();
    press(left().addPointsButton());
    const ui::Rect panel = frameInWindow(left());
    const ui::Point empty{panel.origin.x + panel.size.width - 20, panel.origin.y + panel.size.height - 30};
    // Makes sure the point really lies within the panel. Outside it the tap would reach the map
    // anyway and the test would prove nothing.
    ASSERT_TRUE(panel.contains(empty));
    singleTap(empty);
    ASSERT_EQ(map()->allAnnotations().size(), 1u);
    const ui::Point placed = screenPointOf(map()->allAnnotations()[0]->coordinate());
    // Within half a point of the finger: the tap reaches the map at its own place, not shifted by
    // the panel's origin.
    EXPECT_NEAR(placed.x, empty.x, 0.5);
    EXPECT_NEAR(placed.y, empty.y, 0.5);
    // With the drawing surface shown the same place draws instead.
    press(drawLineButton());
    touchDown(empty);
    // Six moves of 25 right and 4 up end at 150 right and 24 up, where the finger lifts.
    for (int i = 1; i <= 6; ++i) touchMove({empty.x + 25.0 * i, empty.y - 4.0 * i});
    touchUp({empty.x + 150, empty.y - 24});
    settle();
    EXPECT_EQ(map()->drawLines().size(), 1u);
    EXPECT_EQ(map()->allAnnotations().size(), 1u);
    // Switches drawing off again, so that the last step is about the panel and the map alone.
    press(drawLineButton());
    // On the menu's own button the panel takes the touch.
    press(left().airDropButton());
    EXPECT_EQ(route().addPointsType(), kZYRGSAddPointsAirDrop);
    // The count stays at 1: the touch on the button did not also reach the map behind it.
    EXPECT_EQ(map()->allAnnotations().size(), 1u);
}

TEST_F(GSWaypointEditingTest, TheLocateMenuAndTheStoresClear) {
    station();
    auto menu = left().locateMenuView();
    ASSERT_TRUE(menu->isHidden());
    press(left().locateButton());
    EXPECT_FALSE(menu->isHidden());
    // Another left-menu button closes it and does nothing else.
    press(left().moreButton());
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(left().leftMenuView()->isHidden());
    press(left().locateButton());
    press(left().locatePlaneButton());
    EXPECT_TRUE(menu->isHidden());

    addPointsByTaps(2);
    ASSERT_EQ(store->waypoints().size(), 2u);
    // Clears the store directly, not through the route model, so the map, the route and the list
    // have to follow the store's change.
    store->clear();
    // Lets the work queued on the main loop run before the checks.
    fnd::testing::pumpMain();
    EXPECT_TRUE(map()->allAnnotations().empty());
    EXPECT_TRUE(route().waypoints().empty());
    EXPECT_TRUE(store->waypoints().empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(GSWaypointEditingTest, TheRouteIsBackAfterARestart) {
    const std::string path = fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    // Set before the station opens, so that the waypoints tapped next end up in this file.
    store->setManagedObjectContext(ZYRWaypointManager::openContext(path));
    station();
    addPointsByTaps(3);
    const std::string text = distanceText();
    // Plain coordinates are copied out because the controller and its map are released before they
    // are compared.
    std::vector<geo::Coordinate> shown;
    for (const auto& a : map()->allAnnotations()) shown.push_back(a->coordinate());
    settle();  // the store saves at the end of the turn

    // Controller and store are let go before the application is reset, so the fixture keeps
    // nothing from the first launch and sharedManager() is asked again below.
    gs.reset();
    store.reset();
    fnd::testing::resetApplication();
    ZYRDataManager::sharedInstance();
    ZYRMCLogic::sharedInstance();
    store = ZYRWaypointManager::sharedManager();
    store->setManagedObjectContext(ZYRWaypointManager::openContext(path));
    station();
    EXPECT_EQ(mapIndexes(), (Strings{"1", "2", "3"}));
    expectMarkers();
    ASSERT_EQ(route().waypoints().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The coordinates have been through the file, so they are compared to 1e-6 degrees, about
        // 0.1 metre of latitude, and not exactly.
        EXPECT_NEAR(map()->allAnnotations()[i]->coordinate().latitude, shown[i].latitude, 1e-6);
        EXPECT_NEAR(map()->allAnnotations()[i]->coordinate().longitude, shown[i].longitude, 1e-6);
    }
    // "Total Distance:" has 15 characters, so 17 take in the first two characters of the figure.
    // Later digits may differ after the small rounding of the stored coordinates.
    EXPECT_EQ(distanceText().substr(0, 17), text.substr(0, 17));
    // A new station starts with the bottom bar hidden; this brings it up before the list is read.
    press(left().addPointsButton());
    EXPECT_EQ(listed(), (Strings{"1", "2", "3"}));
}

TEST_F(GSWaypointEditingTest, HeightsSetInTheEditorSurviveTheRebuildOnAppearing) {
    station();
    addPointsByTaps(3);
    // A reference to the route's own list, so the heights below are written straight into the
    // model, with no call that would tell the store or the map.
    auto& editable = route().editableWaypoints();
    editable[0].height = 37.8f;
    // Zero is a height like any other: it must come back as 0 and not as the 20 that a tapped
    // waypoint starts with.
    editable[1].height = 0.0f;
    editable[2].height = 120.0f;
    // A copy of the list, which keeps the old annotations alive, so an equal pointer below means
    // the same object and not a new one at a reused address.
    const auto before = map()->allAnnotations();

    // Called directly on the shown controller: this is the step that rebuilds the route from the
    // edited list.
    gs->viewWillAppear(false);
    settle();
    EXPECT_EQ(map()->allAnnotations()[0], before[0]) << "the same waypoints, with the editor's heights";
    expectMarkers();
    EXPECT_EQ(mapIndexes(), (Strings{"1", "2", "3"}));
    EXPECT_EQ(heights(), (Heights{37.8f, 0.0f, 120.0f}));
    // The store in memory keeps the fraction of 37.8; whole metres come in with the file, as the
    // editor test below shows.
    EXPECT_EQ(storedHeights(), (Heights{37.8f, 0.0f, 120.0f}));
    EXPECT_EQ(listed(), (Strings{"1", "2", "3"}));
    EXPECT_EQ(distanceText(), expectedText());
}

TEST_F(GSWaypointEditingTest, TheThreeDButtonOpensTheEditorAndItsHeightsComeBackNumbered) {
    const std::string path = fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    store->setManagedObjectContext(ZYRWaypointManager::openContext(path));
    station();
    addPointsByTaps(3);
    EXPECT_TRUE(bottom().threeDButton()->isEnabled());
    EXPECT_EQ(bottom().threeDLabel()->text(), "3D");
    press(bottom().threeDButton());
    auto editor = std::dynamic_pointer_cast<ZYRGLViewController>(gs->parts().waypointBar->presentedViewController());
    ASSERT_TRUE(editor);
    // The editor holds the station's own list.
    ASSERT_EQ(editor->model().pointsCount(), 3);
    step(0.1);
    // The rest needs the editor's drawing surface to find and drag a marker, so the test stops
    // here without it.
    ASSERT_TRUE(editor->isGLSetUp()) << "no GLES 2 here";

    // Marker 2 dragged 60 points upwards; "back".
    const auto& model = editor->model();
    const ui::Size size = editor->view()->bounds().size;
    // The marker's place is projected with the view's size and the surface's scale, so the drag
    // starts on the marker whatever the camera or the screen.
    const auto start = model.screenVectorOf(model.pointsData()[1], size, editor->glView()->drawableScale());
    drag({start.x, start.y}, {start.x, start.y - 60}, 0.5, 20);
    ASSERT_TRUE(model.isTouchPoint());
    // Points count from 0 here, so 1 is waypoint 2. The check shows that the drag caught the
    // marker aimed at and not a neighbour.
    EXPECT_EQ(model.currentTouchPointIndex(), 1);
    tap(*editor->backButton());
    settle();
    EXPECT_EQ(gs->parts().waypointBar->presentedViewController(), nullptr);

    EXPECT_EQ(mapIndexes(), (Strings{"1", "2", "3"}));
    EXPECT_EQ(listed(), (Strings{"1", "2", "3"}));
    const auto h = heights();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_NEAR(h[0], 20, 1e-3);
    // A loose bound above the starting 20, since how many metres 60 points are worth depends on
    // the projection.
    EXPECT_GT(h[1], 25) << "dragged upwards, waypoint 2 is higher";
    EXPECT_NEAR(h[2], 20, 1e-3);
    // Checked on the list the editor worked on: its numbers must still run 1, 2, 3 after the way
    // back.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(route().editableWaypoints()[i].index, i + 1);
    settle();  // the store saves at the end of the turn

    // The store's file has the new height, in whole metres.
    auto reread = ZYRWaypointManager::openContext(path);
    // Sorted by index, so that entities[1] is waypoint 2.
    auto entities = reread->fetch<ZYRWaypointEntity>({}, {{"index", true, true}});
    ASSERT_EQ(entities.size(), 3u);
    // The cast drops the fraction instead of rounding: a height of 31.7 is stored as "31".
    EXPECT_EQ(entities[1]->height(), std::to_string(static_cast<unsigned>(h[1])));
    EXPECT_EQ(entities[0]->height(), "20");
}

}  // namespace
