// The map widget's waypoints on the manual clock over a map without tiles:
// adding and the reports, removal renumbering before it reports, the
// segments rebuilt, their colours, the markers' views, drags with real
// touches (the temporary segments, the new segment objects, one report), a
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
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "map/tests/NoTileProvider.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kMapViewWaypointArea{47.3769, 8.5417};

struct Report {
    std::uint32_t kind;
    std::vector<std::string> indexes;  // as the handler saw them
};

class MapViewWaypointTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        map = std::make_shared<ZYRMapView>(ui::Rect{0, 0, 400, 300}, std::make_shared<maptest::NoTiles>());
        showView(map);
        map->mapView()->setRegion({kMapViewWaypointArea, {0.01, 0.01}}, false);
        settle();
        map->setAnnotationsDidChangeHandler(
            [this](const std::vector<std::shared_ptr<ZYRAnnotation>>& list, std::uint32_t kind) {
                reports.push_back({kind, indexesOf(list)});
            });
        map->setPanAnnotationHandler([this] { ++pans; });
    }
    void TearDown() override {
        map.reset();
        ScreenTest::TearDown();
    }

    static std::vector<std::string> indexesOf(const std::vector<std::shared_ptr<ZYRAnnotation>>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a->index().value_or("-"));
        return out;
    }
    std::vector<std::string> indexes() const { return indexesOf(map->allAnnotations()); }
    geo::Coordinate at(ui::Point p) const { return map->mapView()->convertPointToCoordinate(p, map->mapView().get()); }
    ui::Point pointOf(const geo::Coordinate& c) const {
        return map->mapView()->convertCoordinateToPoint(c, map->mapView().get());
    }
    // Waypoints at the screen points, in one call.
    void addAt(std::initializer_list<ui::Point> points) {
        std::vector<geo::Coordinate> list;
        for (ui::Point p : points) list.push_back(at(p));
        map->addAnnotationWithCoordinatesValue(list);
        settle();
    }
    std::shared_ptr<ZYRAnnotationView> markerOf(std::size_t i) const {
        return std::dynamic_pointer_cast<ZYRAnnotationView>(
            map->mapView()->viewForAnnotation(map->allAnnotations().at(i).get()));
    }
    bool onMap(const std::shared_ptr<ZYRPolyline>& line) const {
        for (const auto& o : map->mapView()->overlays())
            if (o == line) return true;
        return false;
    }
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
        const auto& p = map->draggableOverlayView()->points()[i];
        return {p.x, p.y};
    }

    std::shared_ptr<ZYRMapView> map;
    std::vector<Report> reports;
    int pans = 0;
};

using Strings = std::vector<std::string>;

TEST_F(MapViewWaypointTest, AddingNumbersTheValidCoordinatesJoinsThemAndReportsOnce) {
    const geo::Coordinate a = at({100, 100}), b = at({200, 150}), c = at({300, 100});
    struct Case {
        const char* name;
        std::vector<geo::Coordinate> added;
        Strings numbers;
    };
    const Case cases[] = {
        {"three", {a, b, c}, {"1", "2", "3"}},
        {"an invalid one between two", {a, geo::kInvalidCoordinate, c}, {"1", "2"}},
        {"out of range", {a, {91, 0}, {0, 181}, b}, {"1", "2"}},
        {"none", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        map->removeAllPoints();
        reports.clear();
        map->addAnnotationWithCoordinatesValue(k.added);
        settle();
        EXPECT_EQ(indexes(), k.numbers);
        expectSegmentsJoinTheWaypoints();
        ASSERT_EQ(reports.size(), 1u) << "one report, also for an empty list";
        EXPECT_EQ(reports[0].kind, ZYRMapView::kWaypointsAdded);
        EXPECT_EQ(reports[0].indexes, k.numbers);
        for (std::size_t i = 0; i < k.numbers.size(); ++i) EXPECT_NE(markerOf(i), nullptr) << "a marker each";
    }

    // One at a time, by coordinate, location and point, continues the numbering and the path.
    map->addAnnotationWithCoordinatesValue({c, b});
    reports.clear();
    map->addAnnotationWithCoordinate(a);
    map->addAnnotationWithLocation(geo::Location{b});
    map->addAnnotationWithPoint({300, 200});
    EXPECT_EQ(indexes(), (Strings{"1", "2", "3", "4", "5"}));
    EXPECT_NEAR(map->allAnnotations()[4]->coordinate().latitude, at({300, 200}).latitude, 1e-9);
    EXPECT_EQ(reports.size(), 3u);
    expectSegmentsJoinTheWaypoints();

    // Kept off the map: in the list and joined, but without markers.
    map->removeAllPoints();
    map->addAnnotationWithCoordinatesValue({a, b}, false);
    settle();
    EXPECT_EQ(indexes(), (Strings{"1", "2"}));
    EXPECT_EQ(map->mapView()->viewForAnnotation(map->allAnnotations()[0].get()), nullptr);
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
        EXPECT_EQ(v->indexLabel()->text(), std::to_string(i + 1));
        EXPECT_EQ(v->imageView()->image(), image);
        EXPECT_EQ(v->bounds().size, image->size());
        EXPECT_FALSE(v->isDraggable());
        EXPECT_EQ(v->mapWidget(), map);
        EXPECT_EQ(map->allAnnotations()[i]->annotationView(), v);
        EXPECT_EQ(v->distanceLabel()->isHidden(), i == 0) << "no distance on the first";
        EXPECT_FALSE(v->longPressHandler()) << "no press clears the route";
    }
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1lfM",
                  geo::distance(map->allAnnotations()[0]->coordinate(), map->allAnnotations()[2]->coordinate()));
    EXPECT_EQ(markerOf(2)->distanceLabel()->text(), expected);
}

TEST_F(MapViewWaypointTest, RemovalRenumbersBeforeItReportsAndRebuildsTheSegments) {
    struct Case {
        const char* name;
        std::vector<long> positions;
        std::vector<std::size_t> kept;  // former positions from 0
    };
    const Case cases[] = {
        {"2 of 4", {2}, {0, 2, 3}},
        {"outside and twice", {0, 2, 2, 9, -1}, {0, 2, 3}},
        {"first and last", {4, 1}, {1, 2}},
        {"none", {}, {0, 1, 2, 3}},
        {"all", {1, 2, 3, 4}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        map->removeAllPoints();
        addAt({{80, 100}, {160, 200}, {240, 100}, {320, 200}});
        const auto before = map->allAnnotations();
        const auto oldSegments = map->overlays();
        reports.clear();
        map->removePointsAtIndexs(k.positions);
        settle();

        Strings numbers;
        for (std::size_t i = 0; i < k.kept.size(); ++i) {
            numbers.push_back(std::to_string(i + 1));
            EXPECT_EQ(map->allAnnotations().at(i), before[k.kept[i]]);
        }
        EXPECT_EQ(indexes(), numbers);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, ZYRMapView::kWaypointsRemoved);
        EXPECT_EQ(reports[0].indexes, numbers) << "the report sees the new numbers";
        expectSegmentsJoinTheWaypoints();
        for (const auto& s : oldSegments) EXPECT_FALSE(onMap(s)) << "every segment is made again";
        EXPECT_EQ(linesOnMap(), map->overlays().size());
        for (std::size_t i = 0; i < k.kept.size(); ++i) EXPECT_EQ(markerOf(i)->indexLabel()->text(), numbers[i]);
        EXPECT_TRUE(map->mapView()->isUserInteractionEnabled());
    }

    // Positions as text, one position, and everything.
    addAt({{80, 100}, {160, 200}, {240, 100}});
    map->removePointsAtIndexs(Strings{"3", " 1x", "abc"});
    EXPECT_EQ(map->allAnnotations().size(), 1u) << "\"abc\" reads as 0";
    map->removePointAtIndex(1);
    EXPECT_TRUE(map->allAnnotations().empty());
    reports.clear();
    map->removeAllPoints();
    EXPECT_TRUE(reports.empty()) << "nothing to remove, nothing reported";
}

TEST_F(MapViewWaypointTest, DeletingTheSelectedOnes) {
    addAt({{80, 100}, {160, 200}, {240, 100}, {320, 200}});
    const auto before = map->allAnnotations();
    const auto oldSegments = map->overlays();
    reports.clear();
    map->deleteSelectedAnnotations();
    EXPECT_EQ(map->allAnnotations(), before) << "nothing selected keeps them";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, ZYRMapView::kWaypointsRemoved);
    for (std::size_t i = 0; i < oldSegments.size(); ++i) EXPECT_NE(map->overlays()[i], oldSegments[i]);
    expectSegmentsJoinTheWaypoints();

    before[0]->setIndicatorType(1);
    before[2]->setIndicatorType(1);
    before[3]->setIndicatorType(2);  // edited, not selected
    map->deleteSelectedAnnotations();
    EXPECT_EQ(map->allAnnotations(), (std::vector{before[1], before[3]}));
    EXPECT_EQ(indexes(), (Strings{"1", "2"}));

    EXPECT_EQ(twinsOnMap(), 2u);
    map->selectAllAnnotations();
    for (const auto& w : map->allAnnotations()) EXPECT_EQ(w->indicatorType(), 1u);
    map->deleteSelectedAnnotations();
    EXPECT_TRUE(map->allAnnotations().empty());
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(linesOnMap(), 0u);
    EXPECT_EQ(twinsOnMap(), 0u) << "twins go too";
}

TEST_F(MapViewWaypointTest, LineColoursGoToTheSegmentsAndTheirRenderers) {
    addAt({{80, 100}, {160, 200}, {240, 100}});
    const ui::Color orange = ui::Color::rgb(255, 168, 0), green = ui::Color::rgb(0, 200, 0);
    auto rendererColour = [&](std::size_t i) {
        auto r = std::dynamic_pointer_cast<geo::MapOverlayPathRenderer>(
            map->mapView()->rendererForOverlay(map->overlays()[i].get()));
        return r ? r->strokeColor() : std::nullopt;
    };
    EXPECT_EQ(rendererColour(0), ui::Color::rgb(0, 211, 224)) << "the route colour";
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
    EXPECT_TRUE(reports.empty()) << "nothing reported while it moves";
    touchUp(finger);
    settle();

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, ZYRMapView::kWaypointDragged);
    EXPECT_EQ(reports[0].indexes, (Strings{"1", "2", "3"}));
    const geo::Coordinate moved = map->allAnnotations()[1]->coordinate();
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
        map->removeAllPoints();
        std::vector<geo::Coordinate> list;
        for (int i = 0; i < k.count; ++i) list.push_back(at({100.0 + 100 * i, 200}));
        map->addAnnotationWithCoordinatesValue(list);
        settle();
        const auto oldSegments = map->overlays();
        reports.clear();
        const ui::Point from = grip(k.dragged);
        touchDown(from);
        touchMove({from.x + 15, from.y});
        touchMove({from.x + 20, from.y});
        EXPECT_EQ(map->draggableOverlayView()->points()[0].x != -1, k.previous);
        EXPECT_EQ(map->draggableOverlayView()->points()[2].x != -1, k.next);
        EXPECT_EQ(markerOf(k.dragged)->topDistanceLabel()->isHidden(), k.dragged == 0) << "none on the first";
        EXPECT_EQ(linesOnMap(), oldSegments.size() - k.previous - k.next) << "the touching segment is off the map";
        touchUp({from.x + 20, from.y});
        settle();
        ASSERT_EQ(reports.size(), 1u);
        expectSegmentsJoinTheWaypoints();
        for (std::size_t i = 0; i < oldSegments.size(); ++i) {
            const bool touching = (k.previous && i + 1 == k.dragged) || (k.next && i == k.dragged);
            EXPECT_EQ(map->overlays()[i] != oldSegments[i], touching) << "only the touching one is new";
        }
        EXPECT_TRUE(markerOf(k.dragged)->distanceLabel()->isHidden() == (k.dragged == 0));
    }
}

TEST_F(MapViewWaypointTest, ASecondMarkersDragDuringAFirstGivesNoCalls) {
    addAt({{100, 200}, {300, 200}});
    const ui::Point a = grip(0), b = grip(1);
    const geo::Coordinate second = map->allAnnotations()[1]->coordinate();
    reports.clear();
    touchDown(a, 0);
    for (int i = 1; i <= 3; ++i) touchMove({a.x + 10.0 * i, a.y}, 0);
    const int pansOfFirst = pans;
    touchDown(b, 1);
    for (int i = 1; i <= 3; ++i) touchMove({b.x, b.y - 20.0 * i}, 1);
    touchUp({b.x, b.y - 60}, 1);
    EXPECT_EQ(pans, pansOfFirst) << "the second marker's movements call nothing";
    EXPECT_TRUE(reports.empty()) << "nor does its end";
    EXPECT_NEAR(map->allAnnotations()[1]->coordinate().latitude, second.latitude, 1e-12);
    touchUp({a.x + 30, a.y}, 0);
    settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, ZYRMapView::kWaypointDragged);
    expectSegmentsJoinTheWaypoints();
}

TEST_F(MapViewWaypointTest, HandDrawnLinesKeepTheirValidPoints) {
    addAt({{80, 100}, {160, 200}});
    map->addDrawLineWithPoints({{50, 50}});
    EXPECT_TRUE(map->drawLines().empty()) << "one point";
    map->addDrawLineWithPoints({{50, -1e9}, {60, -2e9}, {70, 1e9}});
    EXPECT_TRUE(map->drawLines().empty()) << "all beyond the world's edge";
    map->addDrawLineWithPoints({{50, -1e9}, {60, 60}});
    EXPECT_TRUE(map->drawLines().empty()) << "one valid point is no line";

    map->addDrawLineWithPoints({{50, 50}, {100, 80}, {50, -1e9}, {150, 60}});
    map->addDrawLineWithPoints({{200, 250}, {250, 250}});
    ASSERT_EQ(map->drawLines().size(), 2u);
    const auto line = map->drawLines()[0];
    ASSERT_EQ(line->pointCount(), 3u) << "the point beyond the edge is skipped";
    EXPECT_NEAR(line->coordinates()[2].longitude, at({150, 60}).longitude, 1e-9);
    EXPECT_EQ(line->lineWidth(), 4.0f);
    EXPECT_TRUE(onMap(line));
    EXPECT_EQ(linesOnMap(), 3u);

    map->clearDrawLines();
    EXPECT_TRUE(map->drawLines().empty());
    EXPECT_FALSE(onMap(line));
    EXPECT_EQ(linesOnMap(), 1u) << "the waypoints' segment stays";
    map->addDrawLineWithPoints({{50, 50}, {100, 80}});
    EXPECT_EQ(map->drawLines().size(), 1u) << "a new list after clearing";
}

}  // namespace
