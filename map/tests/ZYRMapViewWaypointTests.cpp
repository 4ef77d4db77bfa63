// The map widget's waypoints on the manual clock over a map without tiles:
// the route it is told (waypoints added at the end, removed and renumbered,
// reordered, moved; the annotations and segments kept or made again), the
// segments' colours, the markers' views, drags with real touches (the
// temporary segments, the new segment objects, one report at the end), a
// second marker's drag during a first, and the hand-drawn lines.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geo/MapMath.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/ZYRPolyline.h"
#include "map/ZYRWaypoint.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "map/tests/NoTileProvider.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kMapViewWaypointArea{47.3769, 8.5417};

// A drag's report: the waypoint's position and whether the finger lifted.
struct Report {
    // Counts from 0, unlike the waypoints' numbers, so the middle one of three is reported as 1.
    std::size_t position;
    bool ended;
};

// Shows routes on a widget without map tiles and drags their markers by touches at screen points.
// Tests hand over a whole route each time, and the widget works out what was added, removed or
// moved by comparing it with the one it shows.
class MapViewWaypointTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        map = std::make_shared<ZYRMapView>(ui::Rect{0, 0, 400, 300}, std::make_shared<maptest::NoTiles>());
        showView(map);
        map->mapView()->setRegion({kMapViewWaypointArea, {0.01, 0.01}}, false);
        settle();
        // Ends are stored with their coordinate, while movements are only counted in `pans`, so
        // `reports` holds one entry for each finished drag.
        map->setWaypointDragHandler([this](std::size_t position, const geo::Coordinate& c, bool ended) {
            if (ended) {
                reports.push_back({position, ended});
                dragEnd = c;
            } else {
                ++pans;
            }
        });
    }
    void TearDown() override {
        map.reset();
        ScreenTest::TearDown();
    }

    // A missing number appears as 0, which cannot be mistaken for a real one because the numbers
    // start at 1.
    std::vector<std::uint32_t> indexes() const {
        std::vector<std::uint32_t> out;
        for (const auto& a : map->allAnnotations()) out.push_back(a->index().value_or(0));
        return out;
    }
    // Together with pointOf(), this turns screen points into coordinates and back, so a route can
    // be laid out in points and its markers touched where they are drawn.
    geo::Coordinate at(ui::Point p) const { return map->mapView()->convertPointToCoordinate(p, map->mapView().get()); }
    ui::Point pointOf(const geo::Coordinate& c) const {
        return map->mapView()->convertCoordinateToPoint(c, map->mapView().get());
    }
    // The route as its model hands it: numbered 1 ... n, each with its id.
    void show(std::vector<ZYRWaypoint> list) {
        // The place in the list overwrites the number, while the id stays. If the former fourth
        // waypoint is put first, it gets number 1 but keeps its id, by which it can still be known
        // as the same waypoint.
        for (std::size_t i = 0; i < list.size(); ++i) list[i].index = static_cast<std::uint32_t>(i + 1);
        route = std::move(list);
        map->showRoute(route);
        settle();
    }
    ZYRWaypoint waypoint(const geo::Coordinate& c) {
        ZYRWaypoint w;
        w.coordinate = c;
        // Ids are not used twice in a test, so two waypoints at the same place are still two
        // different ones.
        w.id = nextId++;
        return w;
    }
    // A new route of waypoints at the screen points.
    void addAt(std::initializer_list<ui::Point> points) {
        std::vector<ZYRWaypoint> list;
        for (ui::Point p : points) list.push_back(waypoint(at(p)));
        show(list);
    }
    // at() throws when there are too few annotations, so a wrong position fails the test and does
    // not read past the end.
    std::shared_ptr<ZYRAnnotationView> markerOf(std::size_t i) const {
        return std::dynamic_pointer_cast<ZYRAnnotationView>(
            map->mapView()->viewForAnnotation(map->allAnnotations().at(i).get()));
    }
    bool onMap(const std::shared_ptr<ZYRPolyline>& line) const {
        for (const auto& o : map->mapView()->overlays())
            if (o == line) return true;
        return false;
    }
    // Counts every line of this type, segments and hand-drawn ones alike, so a test can notice an
    // old line left on the map that overlays() no longer lists.
    std::size_t linesOnMap() const {
        std::size_t n = 0;
        for (const auto& o : map->mapView()->overlays()) n += std::dynamic_pointer_cast<ZYRPolyline>(o) != nullptr;
        return n;
    }
    std::size_t twinsOnMap() const {
        std::size_t n = 0;
        for (const auto& a : map->mapView()->annotations())
            if (auto z = std::dynamic_pointer_cast<ZYRAnnotation>(a)) n += z->isBackgroundAnnotation();
        return n;
    }
    // Each segment joins its two waypoints and is on the map.
    void expectSegmentsJoinTheWaypoints() const {
        const auto& w = map->allAnnotations();
        // n waypoints have n - 1 segments, so 5 have 4. The empty route is handled apart because
        // the size is unsigned and 0 - 1 would wrap round to a huge number. An ASSERT in this
        // helper ends the helper, not the test that calls it.
        ASSERT_EQ(map->overlays().size(), w.empty() ? 0 : w.size() - 1);
        for (std::size_t i = 0; i < map->overlays().size(); ++i) {
            const auto ends = map->overlays()[i]->coordinates();
            ASSERT_EQ(ends.size(), 2u);
            EXPECT_NEAR(ends[0].latitude, w[i]->coordinate().latitude, 1e-9) << "segment " << i + 1;
            EXPECT_NEAR(ends[1].longitude, w[i + 1]->coordinate().longitude, 1e-9) << "segment " << i + 1;
            EXPECT_TRUE(onMap(map->overlays()[i])) << "segment " << i + 1;
        }
        EXPECT_EQ(map->pointCount(), w.size());
    }
    // Where a marker takes the finger: its centre. A drag begins past 10 points.
    ui::Point grip(std::size_t i) const { return pointOf(map->allAnnotations().at(i)->coordinate()); }
    ui::Point overlayPoint(std::size_t i) const {
        // Place 0 is the previous neighbour, 1 the dragged waypoint and 2 the next neighbour. A
        // neighbour that does not exist has an x of -1.
        const auto& p = map->draggableOverlayView()->points()[i];
        return {p.x, p.y};
    }

    std::shared_ptr<ZYRMapView> map;
    std::vector<ZYRWaypoint> route;
    std::uint64_t nextId = 1;
    std::vector<Report> reports;
    geo::Coordinate dragEnd = geo::kInvalidCoordinate;
    int pans = 0;
};

using Numbers = std::vector<std::uint32_t>;

TEST_F(MapViewWaypointTest, WaypointsAddedAtTheEndJoinTheShownOnes) {
    const geo::Coordinate a = at({100, 100}), b = at({200, 150}), c = at({300, 100});
    addAt({{100, 100}, {200, 150}});
    // These are copies of the lists. They keep the old objects alive, so the comparisons below
    // tell a kept object from a new one.
    const auto shown = map->allAnnotations();
    const auto segments = map->overlays();
    EXPECT_EQ(indexes(), (Numbers{1, 2}));
    expectSegmentsJoinTheWaypoints();

    // One at a time and two at once: the shown ones and their segment stay.
    auto list = route;
    list.push_back(waypoint(c));
    show(list);
    // These two lie exactly on waypoints 1 and 2 but have new ids, so the route grows to five and
    // they are not merged with the shown ones.
    list.push_back(waypoint(a));
    list.push_back(waypoint(b));
    show(list);
    EXPECT_EQ(indexes(), (Numbers{1, 2, 3, 4, 5}));
    EXPECT_EQ(map->allAnnotations()[0], shown[0]);
    EXPECT_EQ(map->allAnnotations()[1], shown[1]);
    EXPECT_EQ(map->overlays()[0], segments[0]);
    expectSegmentsJoinTheWaypoints();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(markerOf(i), nullptr) << "a marker each";

    // The same route again changes nothing.
    const auto all = map->overlays();
    show(route);
    EXPECT_EQ(map->overlays(), all);
    show({});
    EXPECT_TRUE(map->allAnnotations().empty());
    expectSegmentsJoinTheWaypoints();
}

TEST_F(MapViewWaypointTest, TheMarkersShowTheirNumbersAndTheDistanceFromTheFirst) {
    addAt({{100, 150}, {200, 150}, {300, 150}});
    auto image = ui::Image::named(kZYRAnnotationPinImage);
    ASSERT_NE(image, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto v = markerOf(i);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->reuseIdentifier(), ZYRMapView::kWaypointReuseIdentifier);
        EXPECT_EQ(v->indexLabel()->text(), std::to_string(i + 1)) << "the number drawn as text";
        EXPECT_EQ(v->imageView()->image(), image);
        EXPECT_EQ(v->bounds().size, image->size());
        EXPECT_FALSE(v->isDraggable());
        EXPECT_EQ(v->mapWidget(), map);
        EXPECT_EQ(map->allAnnotations()[i]->annotationView(), v);
        EXPECT_EQ(v->distanceLabel()->isHidden(), i == 0) << "no distance on the first";
        EXPECT_FALSE(v->longPressHandler()) << "no press clears the route";
    }
    char expected[32];
    // One decimal and an M, measured straight from the first waypoint. The third marker is 200
    // points from the first and 100 from the second, so a distance from the previous waypoint
    // would give about half the value.
    std::snprintf(expected, sizeof expected, "%.1lfM",
                  geo::distance(map->allAnnotations()[0]->coordinate(), map->allAnnotations()[2]->coordinate()));
    EXPECT_EQ(markerOf(2)->distanceLabel()->text(), expected);
}

TEST_F(MapViewWaypointTest, WaypointsThatGoOrChangePlacesRenumberTheRestAndRemakeTheSegments) {
    struct Case {
        const char* name;
        std::vector<std::size_t> order;  // the former positions from 0, in the new route
    };
    const Case cases[] = {
        {"2 of 4 gone", {0, 2, 3}},
        {"first and last gone", {1, 2}},
        {"the last to the front", {3, 0, 1, 2}},
        {"all gone", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears the route of the case before, so each case starts with four new waypoints and no
        // leftover annotation can match.
        show({});
        addAt({{80, 100}, {160, 200}, {240, 100}, {320, 200}});
        const auto before = map->allAnnotations();
        const auto oldSegments = map->overlays();
        std::vector<ZYRWaypoint> list;
        for (std::size_t from : k.order) list.push_back(route[from]);
        show(list);

        Numbers numbers;
        for (std::size_t i = 0; i < k.order.size(); ++i) {
            numbers.push_back(static_cast<std::uint32_t>(i + 1));
            // The order lists former places: with {0, 2, 3}, the new second waypoint must be the
            // object that was third.
            EXPECT_EQ(map->allAnnotations().at(i), before[k.order[i]]) << "a waypoint that stays keeps its annotation";
        }
        EXPECT_EQ(indexes(), numbers);
        expectSegmentsJoinTheWaypoints();
        // This holds even for a segment whose two ends stay neighbours. In the first case, the
        // segment between the former third and fourth waypoints joins the same two places
        // afterwards but is a new object.
        for (const auto& s : oldSegments) EXPECT_FALSE(onMap(s)) << "every segment is made again";
        EXPECT_EQ(linesOnMap(), map->overlays().size());
        for (std::size_t i = 0; i < k.order.size(); ++i) EXPECT_EQ(markerOf(i)->indexLabel()->text(), std::to_string(i + 1));
        EXPECT_TRUE(map->mapView()->isUserInteractionEnabled());
    }
    // The last case leaves an empty route, so a background annotation still on the map now would
    // be one that was not removed with its waypoint.
    EXPECT_EQ(twinsOnMap(), 0u) << "twins go with their waypoints";
}

TEST_F(MapViewWaypointTest, AWaypointMovedElsewhereGetsNewSegmentsOnBothSides) {
    addAt({{80, 100}, {160, 200}, {240, 100}, {320, 200}});
    const ui::Color orange = ui::Color::rgb(255, 168, 0);
    // Segments are numbered from 1, so 2 means overlays()[1], the one that ends at the waypoint
    // moved below.
    map->setLineColor(orange, 2);
    const auto oldSegments = map->overlays();
    const auto before = map->allAnnotations();
    auto list = route;
    list[2].coordinate = at({240, 250});
    show(list);
    EXPECT_EQ(map->allAnnotations(), before);
    EXPECT_NEAR(map->allAnnotations()[2]->coordinate().latitude, at({240, 250}).latitude, 1e-12);
    // The moved waypoint is at place 2, which touches segments 1 and 2 counted from 0. Segment 0
    // keeps its object, because neither of its ends moved.
    EXPECT_EQ(map->overlays()[0], oldSegments[0]);
    EXPECT_NE(map->overlays()[1], oldSegments[1]);
    EXPECT_NE(map->overlays()[2], oldSegments[2]);
    EXPECT_EQ(map->overlays()[1]->strokeColor(), orange) << "with the old colour";
    expectSegmentsJoinTheWaypoints();
    EXPECT_EQ(linesOnMap(), 3u);
}

TEST_F(MapViewWaypointTest, LineColoursGoToTheSegmentsAndTheirRenderers) {
    addAt({{80, 100}, {160, 200}, {240, 100}});
    const ui::Color orange = ui::Color::rgb(255, 168, 0), green = ui::Color::rgb(0, 200, 0);
    // Asks the renderer and not the segment, since the colour has to reach what is drawn. The
    // result is empty when there is no renderer of this type.
    auto rendererColour = [&](std::size_t i) {
        auto r = std::dynamic_pointer_cast<geo::MapOverlayPathRenderer>(
            map->mapView()->rendererForOverlay(map->overlays()[i].get()));
        return r ? r->strokeColor() : std::nullopt;
    };
    EXPECT_EQ(rendererColour(0), ui::Color::rgb(0, 211, 224)) << "the route colour";
    // Two segments have the numbers 1 and 2, so 0, 3 and -1 all fall outside and must leave both
    // without a colour of their own. Such a segment is drawn in the route colour.
    for (long outside : {0L, 3L, -1L}) map->setLineColor(orange, outside);
    EXPECT_FALSE(map->overlays()[0]->strokeColor());
    EXPECT_FALSE(map->overlays()[1]->strokeColor());
    map->setLineColor(orange, 2);
    EXPECT_FALSE(map->overlays()[0]->strokeColor());
    EXPECT_EQ(map->overlays()[1]->strokeColor(), orange);
    EXPECT_EQ(rendererColour(1), orange);
    map->setAllLinesColor(green);
    EXPECT_EQ(map->overlays()[0]->strokeColor(), green);
    EXPECT_EQ(rendererColour(0), green);
    EXPECT_EQ(rendererColour(1), green);
}

// The two segments get different colours so that the new objects can be checked for having taken
// over the right one each. At the start of the drag they leave the map and the overlay draws in
// their place; the lift puts new ones on the map and hides the overlay.
TEST_F(MapViewWaypointTest, DraggingAMiddleWaypointRedrawsItsTwoSegmentsAndReportsOnce) {
    addAt({{80, 200}, {200, 200}, {320, 200}});
    const ui::Color orange = ui::Color::rgb(255, 168, 0), green = ui::Color::rgb(0, 200, 0);
    map->setLineColor(orange, 1);
    map->setLineColor(green, 2);
    const auto oldSegments = map->overlays();
    const geo::Coordinate first = map->allAnnotations()[0]->coordinate();
    const geo::Coordinate third = map->allAnnotations()[2]->coordinate();
    auto marker = markerOf(1);
    ASSERT_NE(marker, nullptr);
    reports.clear();

    const ui::Point from = grip(1);
    touchDown(from);
    // 15 points each way is about 21 in all, more than the 10 needed for the pan to begin.
    touchMove({from.x + 15, from.y + 15});  // past the pan's threshold: it begins
    EXPECT_FALSE(onMap(oldSegments[0]));
    EXPECT_FALSE(onMap(oldSegments[1]));
    EXPECT_FALSE(map->mapView()->isScrollEnabled());
    EXPECT_TRUE(marker->distanceLabel()->isHidden());
    EXPECT_FALSE(marker->topDistanceLabel()->isHidden());
    const int pansBefore = pans;
    const ui::Point finger{from.x + 30, from.y + 60};
    touchMove(finger);
    EXPECT_GT(pans, pansBefore) << "every movement";
    EXPECT_FALSE(map->draggableOverlayView()->isHidden());
    // The waypoint sits 50 points above the finger, between its neighbours' points.
    const ui::Point lifted = overlayPoint(1);
    EXPECT_NEAR(lifted.y, overlayPoint(0).y + 10, 0.5) << "60 down less 50 lifted";
    EXPECT_NEAR(overlayPoint(0).x, pointOf(first).x, 0.5);
    EXPECT_NEAR(overlayPoint(2).x, pointOf(third).x, 0.5);
    EXPECT_NEAR(pointOf(map->allAnnotations()[1]->coordinate()).y, lifted.y, 0.5);
    EXPECT_TRUE(reports.empty()) << "no end reported while it moves";
    touchUp(finger);
    settle();

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].position, 1u);
    const geo::Coordinate moved = map->allAnnotations()[1]->coordinate();
    // Compared without a tolerance: the handler must be given the very latitude that the
    // annotation ends up with.
    EXPECT_EQ(dragEnd.latitude, moved.latitude) << "the end tells where it went";
    EXPECT_NEAR(pointOf(moved).y, lifted.y, 0.5);
    ASSERT_EQ(map->overlays().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(map->overlays()[i], oldSegments[i]) << "a new object";
        EXPECT_EQ(map->overlays()[i]->strokeColor(), oldSegments[i]->strokeColor()) << "with the old colour";
    }
    expectSegmentsJoinTheWaypoints();
    EXPECT_EQ(linesOnMap(), 2u);
    EXPECT_TRUE(map->draggableOverlayView()->isHidden());
    EXPECT_TRUE(map->mapView()->isScrollEnabled());
    EXPECT_FALSE(marker->distanceLabel()->isHidden());
    EXPECT_TRUE(marker->topDistanceLabel()->isHidden());
    EXPECT_NEAR(map->allAnnotations()[0]->coordinate().latitude, first.latitude, 1e-12) << "the neighbours stay";
}

// A drag at an end has one neighbour or none, so the overlay must leave out the missing line, and
// only the segment that touches the waypoint may be made again.
TEST_F(MapViewWaypointTest, TheEndsOfAPathDrawOnlyTheirOneNeighbour) {
    struct Case {
        const char* name;
        int count;
        std::size_t dragged;  // from 0
        bool previous, next;
    };
    const Case cases[] = {
        {"alone", 1, 0, false, false},
        {"first of three", 3, 0, false, true},
        {"last of three", 3, 2, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        show({});
        std::vector<ZYRWaypoint> list;
        for (int i = 0; i < k.count; ++i) list.push_back(waypoint(at({100.0 + 100 * i, 200})));
        show(list);
        const auto oldSegments = map->overlays();
        reports.clear();
        const ui::Point from = grip(k.dragged);
        touchDown(from);
        touchMove({from.x + 15, from.y});
        touchMove({from.x + 20, from.y});
        EXPECT_EQ(map->draggableOverlayView()->points()[0].x != -1, k.previous);
        EXPECT_EQ(map->draggableOverlayView()->points()[2].x != -1, k.next);
        EXPECT_EQ(markerOf(k.dragged)->topDistanceLabel()->isHidden(), k.dragged == 0) << "none on the first";
        // The flags count as 0 or 1. Dragging the first of three leaves 2 - 0 - 1 = 1 segment on
        // the map, and a lone waypoint has 0 throughout.
        EXPECT_EQ(linesOnMap(), oldSegments.size() - k.previous - k.next) << "the touching segment is off the map";
        touchUp({from.x + 20, from.y});
        settle();
        ASSERT_EQ(reports.size(), 1u);
        expectSegmentsJoinTheWaypoints();
        for (std::size_t i = 0; i < oldSegments.size(); ++i) {
            // Segment i joins waypoints i and i + 1. When the last of three, place 2, is dragged,
            // segment 1 touches it as 1 + 1 = 2, and segment 0 must keep its object.
            const bool touching = (k.previous && i + 1 == k.dragged) || (k.next && i == k.dragged);
            EXPECT_EQ(map->overlays()[i] != oldSegments[i], touching) << "only the touching one is new";
        }
        EXPECT_TRUE(markerOf(k.dragged)->distanceLabel()->isHidden() == (k.dragged == 0));
    }
}

// Two fingers hold two markers at once. The first drag keeps its hold until its own finger lifts,
// and the second is ignored from its first movement to its end.
TEST_F(MapViewWaypointTest, ASecondMarkersDragDuringAFirstGivesNoCalls) {
    addAt({{100, 200}, {300, 200}});
    const ui::Point a = grip(0), b = grip(1);
    const geo::Coordinate second = map->allAnnotations()[1]->coordinate();
    reports.clear();
    touchDown(a, 0);
    for (int i = 1; i <= 3; ++i) touchMove({a.x + 10.0 * i, a.y}, 0);
    const int pansOfFirst = pans;
    touchDown(b, 1);
    // The second finger moves 60 points, well past the pan's threshold, so its drag would begin if
    // the first were not under way.
    for (int i = 1; i <= 3; ++i) touchMove({b.x, b.y - 20.0 * i}, 1);
    touchUp({b.x, b.y - 60}, 1);
    EXPECT_EQ(pans, pansOfFirst) << "the second marker's movements call nothing";
    EXPECT_TRUE(reports.empty()) << "nor does its end";
    EXPECT_NEAR(map->allAnnotations()[1]->coordinate().latitude, second.latitude, 1e-12);
    // The end of the second touch must not have ended the first drag: this lift still gives its
    // one report, for position 0.
    touchUp({a.x + 30, a.y}, 0);
    settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].position, 0u);
    expectSegmentsJoinTheWaypoints();
}

TEST_F(MapViewWaypointTest, HandDrawnLinesKeepTheirValidPoints) {
    addAt({{80, 100}, {160, 200}});
    map->addDrawLineWithPoints({{50, 50}});
    EXPECT_TRUE(map->drawLines().empty()) << "one point";
    // A height of a thousand million points lies far outside the map, above or below, so it gives
    // no valid coordinate.
    map->addDrawLineWithPoints({{50, -1e9}, {60, -2e9}, {70, 1e9}});
    EXPECT_TRUE(map->drawLines().empty()) << "all beyond the world's edge";
    map->addDrawLineWithPoints({{50, -1e9}, {60, 60}});
    EXPECT_TRUE(map->drawLines().empty()) << "one valid point is no line";

    // The third of the four points is invalid and is left out, so the fourth becomes
    // coordinates()[2], and the line joins its neighbours directly.
    map->addDrawLineWithPoints({{50, 50}, {100, 80}, {50, -1e9}, {150, 60}});
    map->addDrawLineWithPoints({{200, 250}, {250, 250}});
    ASSERT_EQ(map->drawLines().size(), 2u);
    const auto line = map->drawLines()[0];
    ASSERT_EQ(line->pointCount(), 3u) << "the point beyond the edge is skipped";
    EXPECT_NEAR(line->coordinates()[2].longitude, at({150, 60}).longitude, 1e-9);
    EXPECT_EQ(line->lineWidth(), 4.0f);
    EXPECT_TRUE(onMap(line));
    // Two drawn lines and the one segment between the two waypoints make 3. Clearing the drawn
    // lines takes away two and must leave the segment.
    EXPECT_EQ(linesOnMap(), 3u);

    map->clearDrawLines();
    EXPECT_TRUE(map->drawLines().empty());
    EXPECT_FALSE(onMap(line));
    EXPECT_EQ(linesOnMap(), 1u) << "the waypoints' segment stays";
    map->addDrawLineWithPoints({{50, 50}, {100, 80}});
    EXPECT_EQ(map->drawLines().size(), 1u) << "a new list after clearing";
}

}  // namespace
