// The map view on the manual clock with a fake tile provider: geometry and
// camera, conversions, region changes and their reports, gestures (also
// when moved to another view), annotation views, user location, overlays
// and their tiles, tile loading and the render reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "FakeTileProvider.h"
#include "fnd/RunLoop.h"
#include "geo/ManualLocationProvider.h"
#include "geo/MapView.h"
#include "ui/Canvas.h"
#include "ui/Gestures.h"
#include "ui/testing/ScreenTest.h"

namespace geo {
namespace {

using testing::FakeTileProvider;
using testing::tileColor;

constexpr double kPi = 3.141592653589793;

struct Recorder : MapViewDelegate {
    std::vector<std::string> events;
    std::function<std::shared_ptr<MapAnnotationView>(MapView&, const std::shared_ptr<MapAnnotation>&)> makeView;
    std::function<std::shared_ptr<MapOverlayRenderer>(MapView&, const std::shared_ptr<MapOverlay>&)> makeRenderer;
    std::function<void(MapView&)> onDid;
    std::vector<std::shared_ptr<MapAnnotationView>> added;
    int locations = 0, failures = 0;

    std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView& m, const std::shared_ptr<MapAnnotation>& a) override {
        return makeView ? makeView(m, a) : nullptr;
    }
    std::shared_ptr<MapOverlayRenderer> rendererForOverlay(MapView& m, const std::shared_ptr<MapOverlay>& o) override {
        return makeRenderer ? makeRenderer(m, o) : nullptr;
    }
    void didAddAnnotationViews(MapView&, const std::vector<std::shared_ptr<MapAnnotationView>>& v) override {
        events.push_back("added " + std::to_string(v.size()));
        added.insert(added.end(), v.begin(), v.end());
    }
    void regionWillChange(MapView&, bool animated) override { events.push_back(animated ? "will animated" : "will"); }
    void regionDidChange(MapView& m, bool animated) override {
        events.push_back(animated ? "did animated" : "did");
        if (onDid) onDid(m);
    }
    void didUpdateUserLocation(MapView&, MapUserLocation&) override { ++locations; }
    void didFailToLocateUser(MapView&, const fnd::Error&) override { ++failures; }
    void willStartRenderingMap(MapView&) override { events.push_back("start"); }
    void didFinishRenderingMap(MapView&, bool fully) override { events.push_back(fully ? "rendered" : "partly"); }

    // The events of one kind, in order.
    std::vector<std::string> only(const std::vector<std::string>& kinds) const {
        std::vector<std::string> out;
        for (auto& e : events)
            for (auto& k : kinds)
                if (e.rfind(k, 0) == 0) out.push_back(e);
        return out;
    }
};

using Events = std::vector<std::string>;

class MapViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        tiles = std::make_shared<FakeTileProvider>();
        map = std::make_shared<MapView>(ui::Rect{0, 0, 300, 200}, tiles);
        rec = std::make_shared<Recorder>();
        map->setDelegate(rec);
        showView(map);
        drain();
        rec->events.clear();
    }
    void drain() { fnd::RunLoop::main().runUntilIdle(); }
    // The map drawn alone at scale 2.
    std::shared_ptr<ui::Image> drawMap() {
        ui::ImageContext ctx(map->bounds().size, 2, true);
        map->drawMap(ctx.canvas(), {{0, 0}, map->bounds().size});
        return ctx.takeImage();
    }
    static ui::Color at(const ui::Image& img, ui::Point p) { return img.pixel(int(p.x * 2), int(p.y * 2)); }
    void near(ui::Color a, ui::Color b, double tol = 0.02) {
        EXPECT_LE(colorDistance(a, b), tol) << a.r << "," << a.g << "," << a.b << " vs " << b.r << "," << b.g << ","
                                            << b.b;
    }

    std::shared_ptr<FakeTileProvider> tiles;
    std::shared_ptr<MapView> map;
    std::shared_ptr<Recorder> rec;
};

// ---- Geometry, zoom range and camera

TEST_F(MapViewTest, FitsTheViewsAspectAndKeepsZoomBetweenTheWorldAndLevelTwenty) {
    // A fresh map shows the whole world's width.
    EXPECT_NEAR(map->visibleMapRect().size.width, kMapWorldSize, 1);
    EXPECT_NEAR(map->zoomLevel(), std::log2(300.0 / 256.0), 1e-9);

    struct Case {
        MapSize asked;
        MapSize got;
    } cases[] = {
        {{3000, 1000}, {3000, 2000}},   // too wide for 3:2: grows in height
        {{1000, 3000}, {4500, 3000}},   // too tall: grows in width
        {{30, 20}, {300, 200}},         // closer than level 20: one map point per point
        {{1e12, 1e12}, {kMapWorldSize, kMapWorldSize * 2 / 3}},  // further than the world
    };
    const MapPoint c{1e8, 1e8};
    for (auto& k : cases) {
        MapRect r = map->mapRectThatFits({{c.x - k.asked.width / 2, c.y - k.asked.height / 2}, k.asked});
        EXPECT_NEAR(r.size.width, k.got.width, 1e-6 * k.got.width) << k.asked.width;
        EXPECT_NEAR(r.size.height, k.got.height, 1e-6 * k.got.height) << k.asked.width;
        EXPECT_NEAR(r.origin.x + r.size.width / 2, c.x, 1e-6 * c.x);
    }
    map->setVisibleMapRect({{c.x, c.y}, {600, 400}}, false);
    EXPECT_NEAR(map->zoomLevel(), 19.0, 1e-9);  // two map points per point
    EXPECT_NEAR(map->zoomScale(), 0.5, 1e-12);

    // Edge padding: the rect shows inside the padded area.
    const MapRect want{{c.x, c.y}, {1000, 1000}};
    map->setVisibleMapRect(want, {50, 0, 50, 0}, false);
    const ui::Point tl = map->pointForMapPoint(want.origin);
    const ui::Point br = map->pointForMapPoint({want.maxX(), want.maxY()});
    EXPECT_NEAR(tl.y, 50, 1e-6);
    EXPECT_NEAR(br.y, 150, 1e-6);
    EXPECT_NEAR((tl.x + br.x) / 2, 150, 1e-6);
}

TEST_F(MapViewTest, RegionThatFitsAndInvalidCentres) {
    const CoordinateRegion asked{{22.5, 113.9}, {0.01, 0.01}};
    const CoordinateRegion fit = map->regionThatFits(asked);
    EXPECT_NEAR(fit.center.latitude, 22.5, 1e-6);
    EXPECT_NEAR(fit.center.longitude, 113.9, 1e-9);
    // 3:2 view: the longitude span grows so the rect matches the view's aspect.
    const MapRect r = mapRectForRegion(fit);
    EXPECT_NEAR(r.size.width / r.size.height, 1.5, 1e-6);
    EXPECT_TRUE(std::isnan(map->regionThatFits({kInvalidCoordinate, {1, 1}}).center.latitude));

    // Setting an invalid region changes nothing and reports nothing.
    const MapRect before = map->visibleMapRect();
    map->setRegion({kInvalidCoordinate, {1, 1}}, false);
    map->setRegion({{10, 10}, {std::nan(""), 1}}, true);
    drain();
    EXPECT_EQ(map->visibleMapRect().origin.x, before.origin.x);
    EXPECT_TRUE(rec->only({"will", "did"}).empty());

    // Absurd spans and altitudes end at the whole world, never at a broken rect.
    for (CoordinateRegion absurd : {CoordinateRegion{{10, 10}, {1e308, 1e308}}, CoordinateRegion{{10, 10}, {-5, -5}},
                               CoordinateRegion{{89.9, 179.9}, {0, 0}}}) {
        map->setRegion(absurd, false);
        const MapRect v = map->visibleMapRect();
        EXPECT_TRUE(std::isfinite(v.origin.x) && std::isfinite(v.origin.y) && v.size.width > 0);
        EXPECT_LE(v.size.width, kMapWorldSize);
    }
    map->setCamera(MapCamera::lookingAt({10, 10}, {}, 1e300));
    EXPECT_LE(map->visibleMapRect().size.width, kMapWorldSize);

    map->setRegion(asked, false);
    EXPECT_NEAR(map->centerCoordinate().latitude, 22.5, 1e-6);
    EXPECT_NEAR(map->centerCoordinate().longitude, 113.9, 1e-6);
}

TEST_F(MapViewTest, CameraAltitudeIsTheVisibleHeightBehindThirtyDegrees) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 500, 500), false);
    const MapCamera cam = map->camera();
    const MapRect v = map->visibleMapRect();
    const double cx = v.origin.x + v.size.width / 2;
    const double h = metersBetweenMapPoints({cx, v.minY()}, {cx, v.maxY()});
    EXPECT_NEAR(cam.altitude, h * 0.5 / 0.2679491924311227, 1e-6);
    EXPECT_EQ(cam.heading, 0);
    EXPECT_EQ(cam.pitch, 0);

    // Setting a camera gives that altitude back, at any latitude.
    for (double lat : {0.0, 22.5, 60.0, -45.0}) {
        for (double alt : {401.0, 5000.0, 250000.0}) {
            map->setCamera(MapCamera::lookingAt({lat, 10}, {lat, 10}, alt));
            EXPECT_NEAR(map->camera().altitude, alt, alt * 1e-6) << lat << " " << alt;
            EXPECT_NEAR(map->centerCoordinate().latitude, lat, 1e-6);
        }
    }
    // Below level 20 the map stops: one map point per point.
    map->setCamera(MapCamera::lookingAt({0, 0}, {0, 0}, 1));
    EXPECT_NEAR(map->zoomLevel(), 20, 1e-9);
}

// ---- Conversions

TEST_F(MapViewTest, ConvertsBetweenCoordinatesAndPointsOfAnyView) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    const Coordinate c = map->centerCoordinate();
    const ui::Point mid = map->convertCoordinateToPoint(c, nullptr);
    EXPECT_NEAR(mid.x, 150, 1e-6);
    EXPECT_NEAR(mid.y, 100, 1e-6);

    auto other = std::make_shared<ui::View>(ui::Rect{40, 30, 100, 100});
    map->superview()->addSubview(other);
    for (ui::Point p : {ui::Point{0, 0}, ui::Point{299, 10}, ui::Point{17.5, 190.25}}) {
        const Coordinate k = map->convertPointToCoordinate(p, nullptr);
        const ui::Point back = map->convertCoordinateToPoint(k, nullptr);
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
        const ui::Point inOther = map->convertCoordinateToPoint(k, other.get());
        EXPECT_NEAR(inOther.x, p.x - 40, 1e-6);
        EXPECT_NEAR(inOther.y, p.y - 30, 1e-6);
        const Coordinate again = map->convertPointToCoordinate(inOther, other.get());
        EXPECT_NEAR(again.latitude, k.latitude, 1e-9);
        EXPECT_NEAR(again.longitude, k.longitude, 1e-9);
    }
    EXPECT_TRUE(std::isnan(map->convertCoordinateToPoint(kInvalidCoordinate, nullptr).x));
    // (0, 0) is a real place.
    map->setCenterCoordinate({0, 0}, false);
    EXPECT_NEAR(map->convertCoordinateToPoint({0, 0}, nullptr).x, 150, 1e-6);

    // Region ↔ rect.
    const CoordinateRegion reg = map->convertRectToRegion({0, 0, 300, 200}, nullptr);
    const ui::Rect back = map->convertRegionToRect(reg, nullptr);
    EXPECT_NEAR(back.x(), 0, 1e-6);
    EXPECT_NEAR(back.width(), 300, 1e-6);
    EXPECT_NEAR(back.height(), 200, 1e-6);
}

TEST_F(MapViewTest, AcrossTheAntimeridianPointsLieOnTheNearSide) {
    map->setRegion({{0, 179.99}, {0.05, 0.05}}, false);
    const ui::Point east = map->convertCoordinateToPoint({0, -179.99}, nullptr);  // just over the line
    const ui::Point west = map->convertCoordinateToPoint({0, 179.98}, nullptr);
    EXPECT_GT(east.x, 150);
    EXPECT_LT(west.x, 150);
    EXPECT_LT(east.x, 300);
    const Coordinate right = map->convertPointToCoordinate({299, 100}, nullptr);
    EXPECT_LT(right.longitude, -179.9);  // normalised into −180 … 180
}

// ---- Region changes: will and did once each

TEST_F(MapViewTest, EachChangeReportsWillAndDidOnce) {
    // Without animation: will at once, did on the main queue; two sets in a row are one change.
    map->setCenterCoordinate({10, 10}, false);
    EXPECT_TRUE(map->isRegionChanging());
    map->setCenterCoordinate({11, 11}, false);
    EXPECT_EQ(rec->only({"will", "did"}), (Events{"will"}));
    drain();
    EXPECT_FALSE(map->isRegionChanging());
    EXPECT_EQ(rec->only({"will", "did"}), (Events{"will", "did"}));

    // Animated: the map moves over 0.3 s on the clock, then reports.
    rec->events.clear();
    const MapRect from = map->visibleMapRect();
    map->setRegion(regionWithDistance({20, 20}, 5000, 5000), true);
    const MapRect target = map->mapRectThatFits(mapRectForRegion(regionWithDistance({20, 20}, 5000, 5000)));
    step(0.1);
    EXPECT_TRUE(map->isRegionChanging());
    EXPECT_NE(map->visibleMapRect().origin.x, from.origin.x);
    EXPECT_NE(map->visibleMapRect().size.width, target.size.width);
    // A second animated change during the first joins it: one will, one did, at the second's end.
    map->setRegion(regionWithDistance({21, 21}, 5000, 5000), true);
    step(0.25);
    EXPECT_TRUE(map->isRegionChanging());
    step(0.2);
    EXPECT_FALSE(map->isRegionChanging());
    EXPECT_EQ(rec->only({"will", "did"}), (Events{"will animated", "did animated"}));
    EXPECT_NEAR(map->centerCoordinate().latitude, 21, 1e-6);

    // A change made inside did is a change of its own (the clamp of the map widgets).
    rec->events.clear();
    int clamps = 0;
    rec->onDid = [&](MapView& m) {
        if (m.camera().altitude < 400 && ++clamps < 5) m.setCamera(MapCamera::lookingAt(m.centerCoordinate(), {}, 401));
    };
    map->setCamera(MapCamera::lookingAt({21, 21}, {}, 300));
    drain();
    EXPECT_EQ(clamps, 1);
    EXPECT_NEAR(map->camera().altitude, 401, 1e-3);
    EXPECT_EQ(rec->only({"will", "did"}), (Events{"will", "did", "will", "did"}));
}

// ---- Gestures

TEST_F(MapViewTest, PanMovesTheMapAndReportsOnce) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    rec->events.clear();
    const Coordinate under = map->convertPointToCoordinate({150, 100}, nullptr);
    drag({150, 100}, {100, 60});
    drain();
    // What was under the finger is under it again.
    const ui::Point now = map->convertCoordinateToPoint(under, nullptr);
    EXPECT_NEAR(now.x, 100, 1.0);
    EXPECT_NEAR(now.y, 60, 1.0);
    EXPECT_EQ(rec->only({"will", "did"}), (Events{"will", "did"}));

    map->setScrollEnabled(false);
    const MapRect before = map->visibleMapRect();
    drag({150, 100}, {100, 60});
    drain();
    EXPECT_EQ(map->visibleMapRect().origin.x, before.origin.x);
}

TEST_F(MapViewTest, PinchZoomsAboutTheFingers) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 20000, 30000), false);
    drain();
    rec->events.clear();
    const double level = map->zoomLevel();
    const Coordinate mid = map->convertPointToCoordinate({150, 100}, nullptr);
    touchDown({110, 100}, 0);
    touchDown({190, 100}, 1);
    for (int i = 1; i <= 10; ++i) {
        step(0.016);
        touchMove({110 - i * 4.0, 100}, 0);
        touchMove({190 + i * 4.0, 100}, 1);
    }
    touchUp({70, 100}, 0);
    touchUp({230, 100}, 1);
    drain();
    // Spread from 80 to 160 points: one level closer.
    EXPECT_NEAR(map->zoomLevel(), level + 1.0, 1e-6);
    // The fingers move one after the other: the centre between them wavers by 2 points.
    const ui::Point p = map->convertCoordinateToPoint(mid, nullptr);
    EXPECT_NEAR(p.x, 150, 2.5);
    EXPECT_EQ(rec->only({"will", "did"}), (Events{"will", "did"}));
    // One render report, for where the map came to rest.
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"rendered"}));
}

TEST_F(MapViewTest, RecognisersMovedToAnotherViewStillDriveTheMapAndComeBack) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    // A view above the map (as over a map rotated for heading-up) takes the pan.
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, 300, 200});
    map->superview()->addSubview(cover);
    ASSERT_EQ(map->subviews()[0], map->tileView());
    std::vector<std::shared_ptr<ui::GestureRecognizer>> pans;
    for (auto& g : map->subviews()[0]->gestureRecognizers())
        if (dynamic_cast<ui::PanGestureRecognizer*>(g.get())) pans.push_back(g);
    ASSERT_EQ(pans.size(), 1u);
    cover->addGestureRecognizer(pans[0]);
    EXPECT_EQ(pans[0]->view(), cover.get());

    const Coordinate under = map->convertPointToCoordinate({150, 100}, nullptr);
    drag({150, 100}, {190, 130});
    drain();
    ui::Point p = map->convertCoordinateToPoint(under, nullptr);
    EXPECT_NEAR(p.x, 190, 1.0);
    EXPECT_NEAR(p.y, 130, 1.0);

    // Back on the map's first subview (the cover gone), it drives the map as before.
    map->tileView()->addGestureRecognizer(pans[0]);
    cover->removeFromSuperview();
    drag({190, 130}, {150, 100});
    drain();
    p = map->convertCoordinateToPoint(under, nullptr);
    EXPECT_NEAR(p.x, 150, 1.0);
    EXPECT_NEAR(p.y, 100, 1.0);
}

// ---- Annotation views

class Pin : public MapAnnotation {
public:
    using MapAnnotation::MapAnnotation;
};

TEST_F(MapViewTest, AnnotationViewsArePlacedOrderedByDepthAndReused) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    int made = 0;
    rec->makeView = [&](MapView& m, const std::shared_ptr<MapAnnotation>& a) -> std::shared_ptr<MapAnnotationView> {
        if (auto v = m.dequeueReusableAnnotationView("pin")) {
            v->setAnnotation(a);
            return v;
        }
        ++made;
        auto v = std::make_shared<MapAnnotationView>(a, "pin");
        v->setBounds({0, 0, 20, 30});
        v->setCenterOffset({0, -15});
        return v;
    };
    auto low = std::make_shared<Pin>(map->centerCoordinate());
    auto high = std::make_shared<Pin>(map->convertPointToCoordinate({100, 50}, nullptr));
    map->addAnnotation(high);
    map->addAnnotation(low);
    EXPECT_EQ(map->viewForAnnotation(low.get()), nullptr);  // views come with the next pass
    drain();
    auto lv = map->viewForAnnotation(low.get()), hv = map->viewForAnnotation(high.get());
    ASSERT_TRUE(lv && hv);
    EXPECT_EQ(rec->only({"added"}), (Events{"added 2"}));
    EXPECT_NEAR(lv->center().x, 150, 1e-6);
    EXPECT_NEAR(lv->center().y, 85, 1e-6);  // the offset lifts it
    // Depth orders them whatever the order of addition.
    hv->setZPosition(100);
    lv->setZPosition(-10);
    const auto& subs = map->annotationContainer()->subviews();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0], lv);
    EXPECT_EQ(subs[1], hv);

    // Moving the annotation moves its view at once.
    low->setCoordinate(map->convertPointToCoordinate({200, 150}, nullptr));
    EXPECT_NEAR(lv->center().x, 200, 1e-6);
    EXPECT_NEAR(lv->center().y, 135, 1e-6);

    // Far off screen the view goes to the reuse queue; the next annotation gets it back.
    low->setCoordinate({-40, -60});
    drain();
    EXPECT_EQ(map->viewForAnnotation(low.get()), nullptr);
    auto third = std::make_shared<Pin>(map->centerCoordinate());
    map->addAnnotation(third);
    drain();
    EXPECT_EQ(map->viewForAnnotation(third.get()), lv);
    EXPECT_EQ(lv->annotation(), third);
    EXPECT_EQ(made, 2);

    // Removing takes the view away.
    map->removeAnnotation(high);
    EXPECT_EQ(map->viewForAnnotation(high.get()), nullptr);
    EXPECT_EQ(hv->superview(), nullptr);
    EXPECT_EQ(map->annotations().size(), 2u);
}

TEST_F(MapViewTest, ANewSizeByFrameOrBoundsKeepsTheCentreAndZoomAndMovesTheViews) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    rec->makeView = [](MapView&, const std::shared_ptr<MapAnnotation>& a) {
        auto v = std::make_shared<MapAnnotationView>(a, "pin");
        v->setBounds({0, 0, 20, 30});
        return v;
    };
    const Coordinate centre = map->centerCoordinate();
    const double zoom = map->zoomScale();
    auto pin = std::make_shared<Pin>(map->convertPointToCoordinate({100, 50}, nullptr));
    map->addAnnotation(pin);
    drain();
    struct Step {
        const char* how;
        ui::Rect frame;
    } steps[] = {{"frame", {0, 0, 600, 400}}, {"frame", {-40, -30, 200, 120}}, {"bounds", {0, 0, 500, 500}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.how) + " " + std::to_string(s.frame.width()));
        if (std::string(s.how) == "frame") map->setFrame(s.frame);
        else map->setBounds(s.frame);
        drain();
        EXPECT_NEAR(map->centerCoordinate().latitude, centre.latitude, 1e-9);
        EXPECT_NEAR(map->centerCoordinate().longitude, centre.longitude, 1e-9);
        EXPECT_NEAR(map->zoomScale(), zoom, 1e-9 * zoom);
        auto v = map->viewForAnnotation(pin.get());
        ASSERT_TRUE(v);
        const ui::Point want = map->convertCoordinateToPoint(pin->coordinate(), nullptr);
        EXPECT_NEAR(v->center().x, want.x, 1e-6);
        EXPECT_NEAR(v->center().y, want.y, 1e-6);
    }
}

TEST_F(MapViewTest, AnAnnotationAddedWhileItsNeighbourGetsAViewGetsOneInTheSamePass) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    std::shared_ptr<Pin> twin;
    rec->makeView = [&](MapView& m, const std::shared_ptr<MapAnnotation>& a) -> std::shared_ptr<MapAnnotationView> {
        if (a != twin && !twin) {
            twin = std::make_shared<Pin>(a->coordinate());
            m.addAnnotation(twin);
        }
        auto v = std::make_shared<MapAnnotationView>(a, a == twin ? "twin" : "");
        v->setEnabled(a != twin);
        v->setBounds({0, 0, 10, 10});
        if (a == twin) v->setZPosition(-10);
        return v;
    };
    auto pin = std::make_shared<Pin>(map->centerCoordinate());
    map->addAnnotation(pin);
    drain();
    ASSERT_TRUE(twin);
    EXPECT_TRUE(map->viewForAnnotation(twin.get()));
    EXPECT_EQ(rec->only({"added"}), (Events{"added 2"}));
    EXPECT_EQ(map->annotationContainer()->subviews()[0], map->viewForAnnotation(twin.get()));

    // A disabled view lets a tap through to the map; an enabled one takes it.
    map->viewForAnnotation(pin.get())->setHidden(true);
    auto root = map->superview();
    const ui::Point c = map->convertPointTo({150, 100}, root.get());
    EXPECT_EQ(root->hitTest(c, nullptr), map->tileView());
    map->viewForAnnotation(pin.get())->setHidden(false);
    EXPECT_EQ(root->hitTest(c, nullptr), map->viewForAnnotation(pin.get()));
}

// A part drawn with another annotation (its shadow).
class ShadowPin : public Pin {
public:
    ShadowPin(Coordinate c, const MapAnnotation* owner) : Pin(c), owner_(owner) {}
    const MapAnnotation* thinnedWith() const override { return owner_; }

private:
    const MapAnnotation* owner_;
};

TEST_F(MapViewTest, ACrowdedMapKeepsOneViewPerCellTheSelectedOneAndTheirShadows) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    rec->makeView = [](MapView&, const std::shared_ptr<MapAnnotation>& a) {
        auto v = std::make_shared<MapAnnotationView>(a, "");
        v->setBounds({0, 0, 10, 10});
        return v;
    };
    auto grid = [&](int n, double step) {
        std::vector<std::shared_ptr<MapAnnotation>> pins;
        const Coordinate c = map->centerCoordinate();
        for (int i = 0; i < n; ++i)
            pins.push_back(std::make_shared<Pin>(Coordinate{c.latitude + step * (i % 100 - 50), c.longitude + step * (i / 100 - 25)}));
        return pins;
    };
    auto shown = [&](const auto& list) {
        return std::count_if(list.begin(), list.end(), [&](auto& a) { return map->viewForAnnotation(a.get()) != nullptr; });
    };

    // A few hundred: a view each, however close.
    auto few = grid(800, 0.00001);
    map->addAnnotations(few);
    drain();
    EXPECT_EQ(shown(few), 800);
    map->removeAnnotations(few);

    // Five thousand within the screen: one per cell of the map, the selected one and the shadows of those shown.
    auto many = grid(5000, 0.00015);
    std::vector<std::shared_ptr<MapAnnotation>> shadows;
    for (int i : {0, 1, 2, 4999}) shadows.push_back(std::make_shared<ShadowPin>(many[i]->coordinate(), many[i].get()));
    map->addAnnotations(many);
    map->addAnnotations(shadows);
    map->selectAnnotation(many[2], false);
    drain();
    const auto kept = shown(many);
    EXPECT_GT(kept, 20);
    EXPECT_LT(kept, 1500);
    EXPECT_TRUE(map->viewForAnnotation(many[0].get()));
    EXPECT_TRUE(map->viewForAnnotation(many[2].get()));
    for (auto& s : shadows) {
        const MapAnnotation* owner = s->thinnedWith();
        EXPECT_EQ(map->viewForAnnotation(s.get()) != nullptr, map->viewForAnnotation(owner) != nullptr);
    }
    // No two shown markers share a cell of 12 points.
    std::set<std::pair<long, long>> cells;
    const double perPoint = map->visibleMapRect().size.width / map->bounds().size.width;
    for (auto& a : many) {
        if (!map->viewForAnnotation(a.get()) || a == many[2]) continue;
        const MapPoint p = mapPointForCoordinate(a->coordinate());
        EXPECT_TRUE(cells.insert({long(std::floor(p.x / (12 * perPoint))), long(std::floor(p.y / (12 * perPoint)))}).second);
    }
}

struct DragRecorder : Recorder {
    std::vector<std::pair<AnnotationDragState, AnnotationDragState>> drags;
    void didChangeDragState(MapView&, MapAnnotationView&, AnnotationDragState now, AnnotationDragState old) override {
        drags.push_back({now, old});
    }
};

TEST_F(MapViewTest, DraggableViewsMoveTheirAnnotationOthersPanTheMap) {
    auto drec = std::make_shared<DragRecorder>();
    map->setDelegate(drec);
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    drec->makeView = [](MapView&, const std::shared_ptr<MapAnnotation>& a) {
        auto v = std::make_shared<MapAnnotationView>(a, "");
        v->setBounds({0, 0, 30, 30});
        v->setCenterOffset({0, -10});
        return v;
    };
    auto pin = std::make_shared<Pin>(map->convertPointToCoordinate({100, 100}, nullptr));
    map->addAnnotation(pin);
    drain();
    auto v = map->viewForAnnotation(pin.get());
    ASSERT_TRUE(v);

    // Not draggable: a drag that starts on it pans the map; the pin stays at its place on the ground.
    const Coordinate before = pin->coordinate();
    drag(map->convertPointTo({100, 90}, nullptr), map->convertPointTo({140, 110}, nullptr));
    drain();
    EXPECT_EQ(pin->coordinate().latitude, before.latitude);
    EXPECT_NEAR(map->convertCoordinateToPoint(before, nullptr).x, 140, 1.0);
    EXPECT_TRUE(drec->drags.empty());

    // Draggable: the drag moves the annotation with the finger; the map stays.
    v->setDraggable(true);
    const MapRect still = map->visibleMapRect();
    drag(map->convertPointTo({140, 110}, nullptr), map->convertPointTo({200, 70}, nullptr));
    drain();
    EXPECT_EQ(map->visibleMapRect().origin.x, still.origin.x);
    const ui::Point now = map->convertCoordinateToPoint(pin->coordinate(), nullptr);
    EXPECT_NEAR(now.x, 200, 1.0);  // from (140, 120), where the pan had taken it
    EXPECT_NEAR(now.y, 80, 1.0);
    using S = AnnotationDragState;
    EXPECT_EQ(drec->drags, (std::vector<std::pair<S, S>>{
                               {S::Starting, S::None}, {S::Dragging, S::Starting}, {S::Ending, S::Dragging}, {S::None, S::Ending}}));

    // A tap selects it; a tap on another one moves the selection.
    auto other = std::make_shared<Pin>(map->convertPointToCoordinate({60, 150}, nullptr));
    map->addAnnotation(other);
    drain();
    // The map's owner's own tap on the map still sees it.
    int ownerTaps = 0;
    auto ownerTap = std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++ownerTaps; });
    map->addGestureRecognizer(ownerTap);
    tap(*v);
    EXPECT_EQ(ownerTaps, 1);
    EXPECT_EQ(map->selectedAnnotations(), (std::vector<std::shared_ptr<MapAnnotation>>{pin}));
    EXPECT_TRUE(v->isSelected());
    tap(*map->viewForAnnotation(other.get()));
    EXPECT_EQ(map->selectedAnnotations(), (std::vector<std::shared_ptr<MapAnnotation>>{other}));
    EXPECT_FALSE(v->isSelected());
    map->deselectAnnotation(other, false);
    EXPECT_TRUE(map->selectedAnnotations().empty());

    // Disabled: neither dragged nor selected nor in the way.
    v->setEnabled(false);
    drag(map->convertPointTo({200, 60}, nullptr), map->convertPointTo({150, 60}, nullptr));
    drain();
    EXPECT_NEAR(map->convertCoordinateToPoint(pin->coordinate(), nullptr).x, 150, 1.0);
    EXPECT_EQ(drec->drags.size(), 4u);
    tap(*v);
    EXPECT_TRUE(map->selectedAnnotations().empty());
}

// ---- User location

TEST_F(MapViewTest, ShowsTheUserLocationFromTheLocationManager) {
    auto provider = makeManualProvider();
    installLocationProvider(provider);
    map->setShowsUserLocation(true);
    drain();
    EXPECT_FALSE(map->isUserLocationVisible());
    Location fix;
    fix.coordinate = {22.54, 113.95};
    provider->deliver(fix);
    drain();
    EXPECT_EQ(rec->locations, 1);
    ASSERT_EQ(map->annotations().size(), 1u);
    EXPECT_EQ(map->annotations()[0], map->userLocation());
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    EXPECT_TRUE(map->isUserLocationVisible());
    auto v = map->viewForAnnotation(map->userLocation().get());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->className(), "MapUserLocationView");
    provider->fail(kErrorLocationUnknown);
    drain();
    EXPECT_EQ(rec->failures, 1);

    map->setShowsUserLocation(false);
    EXPECT_TRUE(map->annotations().empty());
    provider->deliver(fix);
    drain();
    EXPECT_EQ(rec->locations, 1);
    installLocationProvider(nullptr);
}

// ---- Overlays

// Counts its draws and fills its whole bounds.
class CountingRenderer : public MapOverlayRenderer {
public:
    using MapOverlayRenderer::MapOverlayRenderer;
    int draws = 0;
    void drawMapRect(const MapRect& rect, double zoomScale, ui::Canvas& canvas) override {
        (void)zoomScale;
        ++draws;
        lastRect = rect;
        canvas.setFillColor(ui::Color(1, 0, 1, 1));
        canvas.fillRect(rectForMapRect(overlay()->boundingMapRect()));
    }
    MapRect lastRect;
};

class BoxOverlay : public MapOverlay {
public:
    explicit BoxOverlay(MapRect r) : r_(r) {}
    Coordinate coordinate() const override { return coordinateForMapPoint(r_.origin); }
    MapRect boundingMapRect() const override { return r_; }

private:
    MapRect r_;
};

TEST_F(MapViewTest, CircleAndPolylineRenderersDrawWhereAndHowTheySay) {
    map->setRegion(regionWithDistance({0.001, 0.001}, 2000, 3000), false);
    drain();
    int fills = 0;
    rec->makeRenderer = [&](MapView&, const std::shared_ptr<MapOverlay>& o) -> std::shared_ptr<MapOverlayRenderer> {
        if (auto c = std::dynamic_pointer_cast<MapCircle>(o)) {
            struct R : MapCircleRenderer {
                int* fills;
                R(std::shared_ptr<MapCircle> c, int* f) : MapCircleRenderer(std::move(c)), fills(f) {}
                void fillPath(const ui::Path& p, ui::Canvas& canvas) override {
                    ++*fills;
                    MapCircleRenderer::fillPath(p, canvas);
                }
            };
            auto r = std::make_shared<R>(c, &fills);
            r->setFillColor(ui::Color(1, 0, 0, 1));
            r->setStrokeColor(ui::Color(0, 0, 1, 1));
            r->setLineWidth(4);
            return r;
        }
        if (auto l = std::dynamic_pointer_cast<MapPolyline>(o)) {
            auto r = std::make_shared<MapPolylineRenderer>(l);
            r->setStrokeColor(ui::Color(0, 1, 0, 1));
            r->setLineWidth(6);
            return r;
        }
        return nullptr;
    };
    const Coordinate centre = map->convertPointToCoordinate({100, 100}, nullptr);
    auto circle = MapCircle::make(centre, 100);
    map->addOverlay(circle);
    const Coordinate a = map->convertPointToCoordinate({200, 40}, nullptr);
    const Coordinate b = map->convertPointToCoordinate({280, 40}, nullptr);
    map->addOverlay(MapPolyline::make({a, b}));
    auto renderer = map->rendererForOverlay(circle.get());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->contentScaleFactor(), 2.0);  // the window's screen
    EXPECT_EQ(renderer->mapView(), map.get());

    auto img = drawMap();
    const double rPts = 100 * mapPointsPerMeterAtLatitude(centre.latitude) * map->zoomScale();
    near(at(*img, {100, 100}), ui::Color(1, 0, 0, 1));                  // filled
    near(at(*img, {100 + rPts, 100}), ui::Color(0, 0, 1, 1), 0.3);      // the outline on the edge
    near(at(*img, {100 + rPts + 3, 100}), tileColor({0, 0, 0}), 1.0);   // (beyond: tiles)
    EXPECT_GT(colorDistance(at(*img, {100 + rPts + 3, 100}), ui::Color(0, 0, 1, 1)), 0.2);
    EXPECT_GE(fills, 1);
    // The line is 6 screen points wide at any zoom.
    near(at(*img, {240, 40}), ui::Color(0, 1, 0, 1));
    near(at(*img, {240, 42.5}), ui::Color(0, 1, 0, 1));
    EXPECT_GT(colorDistance(at(*img, {240, 44}), ui::Color(0, 1, 0, 1)), 0.2);

    // Drawing space: map points from the overlay's bounding origin.
    const MapRect cb = circle->boundingMapRect();
    EXPECT_EQ(renderer->pointForMapPoint(cb.origin).x, 0);
    EXPECT_NEAR(renderer->pointForMapPoint({cb.maxX(), cb.maxY()}).x, cb.size.width, 1e-6);

    // Far out (millions of map points a tile) the outline is still drawn.
    map->setRegion({{10, 179}, {20, 20}}, false);
    drain();
    auto big = MapCircle::make({10, 179}, 1500000);
    map->addOverlay(big);
    const double bigR = 1500000 * mapPointsPerMeterAtLatitude(10) * map->zoomScale();
    const ui::Point bc = map->convertCoordinateToPoint({10, 179}, nullptr);
    img = drawMap();
    near(at(*img, {bc.x + bigR, bc.y}), ui::Color(0, 0, 1, 1), 0.3);
    near(at(*img, {bc.x, bc.y}), ui::Color(1, 0, 0, 1));
    map->removeOverlay(big);
    map->setRegion(regionWithDistance({0.001, 0.001}, 2000, 3000), false);
    drain();

    map->removeOverlay(circle);
    EXPECT_EQ(renderer->mapView(), nullptr);
    img = drawMap();
    EXPECT_GT(colorDistance(at(*img, {100, 100}), ui::Color(1, 0, 0, 1)), 0.2);
}

TEST_F(MapViewTest, OverlayTilesAreKeptUntilTheirRectIsDirtied) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    std::shared_ptr<CountingRenderer> counting;
    rec->makeRenderer = [&](MapView&, const std::shared_ptr<MapOverlay>& o) -> std::shared_ptr<MapOverlayRenderer> {
        counting = std::make_shared<CountingRenderer>(o);
        return counting;
    };
    // An overlay over the whole view: every tile of it draws once, with the map's next pass.
    const MapRect v = map->visibleMapRect();
    map->addOverlay(std::make_shared<BoxOverlay>(mapRectInset(v, v.size.width, v.size.height)));
    drain();
    const int first = counting->draws;
    EXPECT_GE(first, 2);
    EXPECT_EQ(std::size_t(first), map->overlayTileCount());
    drawMap();
    drain();
    EXPECT_EQ(counting->draws, first);  // kept
    // A small rect in the middle dirties the part of the tile under it only.
    const MapPoint mid = map->mapPointForPoint({150, 100});
    counting->setNeedsDisplayInMapRect({{mid.x - 1, mid.y - 1}, {2, 2}});
    drain();
    EXPECT_LE(counting->draws - first, 4);
    EXPECT_GE(counting->draws - first, 1);
    EXPECT_LT(counting->lastRect.size.width, 10 / map->zoomScale());
    EXPECT_TRUE(mapRectContainsPoint(mapRectInset(counting->lastRect, 1, 1), mid));
    near(at(*drawMap(), {150, 100}), ui::Color(1, 0, 1, 1));
    layout();
    near(pixelAt(map->convertPointTo({150, 100}, nullptr)), ui::Color(1, 0, 1, 1));

    // Panning reuses the tiles of this zoom; a new zoom draws anew once the change ends.
    const int beforePan = counting->draws;
    map->setCenterCoordinate(map->convertPointToCoordinate({160, 100}, nullptr), false);
    drain();
    EXPECT_LE(counting->draws - beforePan, 4);  // the column that came in
    const int beforeZoom = counting->draws;
    map->setRegion(regionWithDistance({22.54, 113.95}, 1000, 1500), false);
    drain();
    EXPECT_GE(counting->draws - beforeZoom, 2);
}

// A dirtied part is drawn again on its own and put into a copy of its tile: every pixel is the one a
// redraw of the whole tile gives, on the outlines, across tile edges and where nothing is drawn.
TEST_F(MapViewTest, ADirtiedPartGivesThePixelsOfTheWholeTileDrawnAgain) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 2000, 3000), false);
    drain();
    const auto bare = drawMap();
    rec->makeRenderer = [&](MapView&, const std::shared_ptr<MapOverlay>& o) -> std::shared_ptr<MapOverlayRenderer> {
        if (auto c = std::dynamic_pointer_cast<MapCircle>(o)) {
            auto r = std::make_shared<MapCircleRenderer>(c);
            r->setFillColor(ui::Color(1, 0, 0, 0.4));
            r->setStrokeColor(ui::Color(0, 0, 1, 0.8));
            r->setLineWidth(3);
            return r;
        }
        auto r = std::make_shared<MapPolylineRenderer>(std::dynamic_pointer_cast<MapPolyline>(o));
        r->setStrokeColor(ui::Color(0, 1, 0, 0.7));
        r->setLineWidth(5);
        return r;
    };
    // Drawn whole whatever the part (the circle is small next to it): the same paths every time.
    auto circle = MapCircle::make(map->convertPointToCoordinate({128.5, 120.3}, nullptr), 100);
    map->addOverlay(circle);
    // A corner of four overlay tiles (128 points a side) near the middle, the line bending on it.
    const double tileSide = 128 / map->zoomScale();
    const MapPoint mid = map->mapPointForPoint({150, 100});
    const MapRect visible = map->visibleMapRect();
    const ui::Point corner{(std::floor(mid.x / tileSide) * tileSide - visible.origin.x) * map->zoomScale(),
                           (std::floor(mid.y / tileSide) * tileSide - visible.origin.y) * map->zoomScale()};
    auto line = MapPolyline::make({map->convertPointToCoordinate({10, 190}, nullptr),
                                   map->convertPointToCoordinate({corner.x + 0.3, corner.y - 0.2}, nullptr),
                                   map->convertPointToCoordinate({290, 15}, nullptr)});
    map->addOverlay(line);
    drain();
    const auto part = [&](ui::Point topLeft, double side) {
        const MapPoint a = map->mapPointForPoint(topLeft), b = map->mapPointForPoint({topLeft.x + side, topLeft.y + side});
        return MapRect{a, {b.x - a.x, b.y - a.y}};
    };
    // Odd places and sizes: fractions of pixels, on the outline, on the line, over tiles' edges, on the bend
    // over four tiles' corner (drawn once for the four).
    for (auto [p, side] : std::vector<std::pair<ui::Point, double>>{{{3.3, 4.1}, 7.7},
                                                                    {{100.25, 61.6}, 13.1},
                                                                    {{131.4, 116.9}, 10},
                                                                    {{121, 121}, 15.5},
                                                                    {{250.7, 30.2}, 9.9},
                                                                    {{40.6, 150.2}, 12.2},
                                                                    {{corner.x - 5.3, corner.y - 6.1}, 11.7}})
        for (auto& o : {std::shared_ptr<MapOverlay>(circle), std::shared_ptr<MapOverlay>(line)}) {
            map->rendererForOverlay(o.get())->setNeedsDisplayInMapRect(part(p, side));
            drain();
        }
    const auto parts = drawMap();
    // The reference: every tile drawn anew (no overlays left drops the kept tiles).
    map->removeOverlay(circle);
    map->removeOverlay(line);
    drain();
    EXPECT_EQ(map->overlayTileCount(), 0u);
    map->addOverlay(circle);
    map->addOverlay(line);
    drain();
    const auto whole = drawMap();
    int differing = 0, inked = 0;
    for (int y = 0; y < whole->pixelHeight(); ++y)
        for (int x = 0; x < whole->pixelWidth(); ++x) {
            differing += parts->pixel(x, y) == whole->pixel(x, y) ? 0 : 1;
            inked += bare->pixel(x, y) == whole->pixel(x, y) ? 0 : 1;
        }
    EXPECT_GT(inked, 5000);
    EXPECT_EQ(differing, 0);
}

// A route of many two-point lines in one look (the ground station's segments): stroked as one path per tile,
// the pixels of the lines stroked one by one, zoomed in or out.
TEST_F(MapViewTest, ARouteOfManySegmentsIsStrokedTogetherWithTheSamePixels) {
    const Coordinate centre{46.95, 7.45};
    // Lines whose width differs by a hair are not of one look: the reference, stroked one by one.
    double width = 5;
    rec->makeRenderer = [&](MapView&, const std::shared_ptr<MapOverlay>& o) -> std::shared_ptr<MapOverlayRenderer> {
        auto r = std::make_shared<MapPolylineRenderer>(std::dynamic_pointer_cast<MapPolyline>(o));
        r->setStrokeColor(ui::Color(0, 0.8, 0.9, 1));
        r->setLineWidth(width);
        return r;
    };
    constexpr int kSegments = 2000;
    std::vector<Coordinate> points;
    for (int i = 0; i <= kSegments; ++i)
        points.push_back({centre.latitude + 0.0004 * (i % 40), centre.longitude + 0.0004 * (i / 40) + 0.00002 * i});
    const auto addRoute = [&](bool oneLook) {
        for (int i = 0; i < kSegments; ++i) {
            width = oneLook || i % 2 == 0 ? 5 : 5.000001;
            map->addOverlay(MapPolyline::make({points[std::size_t(i)], points[std::size_t(i) + 1]}));
        }
        // A gap: the path starts again.
        map->addOverlay(MapPolyline::make({{centre.latitude - 0.001, centre.longitude}, {centre.latitude - 0.002, centre.longitude}}));
    };
    const auto removeAll = [&] {
        map->removeOverlays(map->overlays());
        drain();
    };
    for (double span : {0.03, 3.0}) {
        SCOPED_TRACE(span);
        map->setRegion({{centre.latitude + 0.008, centre.longitude + 0.01}, {span, span}}, false);
        drain();
        const auto bare = drawMap();
        const std::size_t before = map->overlayDrawCount();
        addRoute(false);
        drain();
        const auto oneByOne = drawMap();
        const std::size_t strokesOneByOne = map->overlayDrawCount() - before;
        removeAll();
        const std::size_t start = map->overlayDrawCount();
        addRoute(true);
        drain();
        const auto together = drawMap();
        const std::size_t strokesTogether = map->overlayDrawCount() - start;
        const std::size_t tilesDrawn = map->overlayTileCount();
        removeAll();
        EXPECT_GE(strokesOneByOne, std::size_t(kSegments) / 2);
        // A stroke a tile, and one for the line past the gap.
        EXPECT_LE(strokesTogether, 2 * tilesDrawn) << strokesOneByOne;
        int differing = 0, inked = 0;
        for (int y = 0; y < together->pixelHeight(); ++y)
            for (int x = 0; x < together->pixelWidth(); ++x) {
                const ui::Color a = together->pixel(x, y), b = oneByOne->pixel(x, y);
                inked += b == bare->pixel(x, y) ? 0 : 1;
                // Antialiased edges where two lines overlap blend once instead of twice.
                differing += colorDistance(a, b) > 0.25 ? 1 : 0;
            }
        EXPECT_GT(inked, 50);
        EXPECT_LE(differing, inked / 100) << inked;
    }
}

// ---- Tiles and render reports

TEST_F(MapViewTest, TilesLandInTheirPlaces) {
    map->setRegion(regionWithDistance({22.54, 113.95}, 20000, 30000), false);
    drain();
    const auto img = drawMap();
    const int z = static_cast<int>(std::lround(map->zoomLevel()));
    for (ui::Point p : {ui::Point{10, 10}, ui::Point{150, 100}, ui::Point{290, 190}, ui::Point{75, 160}}) {
        const MapPoint mp = map->mapPointForPoint(p);
        const double side = kMapWorldSize / std::pow(2.0, z);
        const TileKey k{z, int(mp.x / side), int(mp.y / side)};
        near(at(*img, p), tileColor(k), 0.01);
        // The window shows the same through the map's tile layers.
        layout();
        near(pixelAt(map->convertPointTo(p, nullptr)), tileColor(k), 0.01);
    }
}

TEST_F(MapViewTest, RenderReportsFollowEachChangeAndTellWhetherEveryTileCame) {
    // All at hand: one report per change, fully rendered.
    map->setRegion(regionWithDistance({22.54, 113.95}, 20000, 30000), false);
    drain();
    EXPECT_EQ(rec->only({"start", "rendered", "partly"}), (Events{"start", "rendered"}));
    EXPECT_TRUE(map->isFullyRendered());

    // Later: starts, waits for every visible tile, then reports once.
    rec->events.clear();
    tiles->mode = FakeTileProvider::Mode::Later;
    map->setRegion(regionWithDistance({30, 100}, 20000, 30000), false);
    drain();
    EXPECT_EQ(rec->only({"start", "rendered", "partly"}), (Events{"start"}));
    EXPECT_GT(map->pendingTileCount(), 0u);
    EXPECT_FALSE(map->isFullyRendered());
    tiles->deliverAll();
    drain();
    EXPECT_EQ(rec->only({"start", "rendered", "partly"}), (Events{"start", "rendered"}));
    EXPECT_EQ(map->pendingTileCount(), 0u);

    // One tile that fails: not fully rendered, and its place shows the zoom below.
    const int z = 14;
    const double side = kMapWorldSize / std::pow(2.0, z);
    const MapPoint mp = mapPointForCoordinate({40, 10});
    const TileKey k{z, int(mp.x / side), int(mp.y / side)};
    auto fresh = std::make_shared<FakeTileProvider>();
    fresh->failing.insert({k.z, k.x, k.y});
    map->setTileProvider(fresh);
    auto showLevel = [&](int level) {  // exactly that level, centred on mp
        const double w = 300 * std::pow(2.0, 20 - level), h = w * 2 / 3;
        map->setVisibleMapRect({{mp.x - w / 2, mp.y - h / 2}, {w, h}}, false);
        drain();
        EXPECT_NEAR(map->zoomLevel(), level, 1e-9);
    };
    showLevel(z - 1);
    rec->events.clear();
    showLevel(z);
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"partly"}));
    EXPECT_FALSE(map->isFullyRendered());
    const TileKey parent{z - 1, k.x / 2, k.y / 2};
    near(at(*drawMap(), map->pointForMapPoint(mp)), tileColor(parent), 0.01);
    layout();
    near(pixelAt(map->convertPointTo(map->pointForMapPoint(mp), nullptr)), tileColor(parent), 0.01);
    // Its neighbours show their own.
    int others = 0;
    for (ui::Point p : {ui::Point{3, 3}, ui::Point{297, 3}, ui::Point{3, 197}, ui::Point{297, 197}}) {
        const MapPoint q = map->mapPointForPoint(p);
        const TileKey n{z, int(q.x / side), int(q.y / side)};
        if (n == k) continue;
        ++others;
        near(at(*drawMap(), p), tileColor(n), 0.01);
    }
    EXPECT_GT(others, 0);

    // The same region set again reports again and asks for the failed tile once more (a retry).
    rec->events.clear();
    int asked = fresh->requests;
    map->setRegion(map->region(), false);
    drain();
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"partly"}));
    EXPECT_EQ(fresh->requests, asked + 1);
    fresh->failing.clear();
    map->setRegion(map->region(), false);
    drain();
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"partly", "rendered"}));
    near(at(*drawMap(), map->pointForMapPoint(mp)), tileColor(k), 0.01);

    // Another map type asks for its tiles again and reports once more.
    rec->events.clear();
    fresh->failing.insert({k.z, k.x, k.y});
    asked = fresh->requests;
    map->setMapType(MapType::Satellite);
    drain();
    EXPECT_GT(fresh->requests, asked);
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"partly"}));

    // Without a provider nothing is fully rendered, and still each change reports.
    rec->events.clear();
    map->setTileProvider(nullptr);
    drain();
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"partly"}));
}

TEST_F(MapViewTest, AHiddenMapStillLoadsAndReports) {
    map->setAlpha(0);
    tiles->mode = FakeTileProvider::Mode::Later;
    map->setRegion(regionWithDistance({22.54, 113.95}, 20000, 30000), false);
    drain();
    tiles->deliverAll();
    drain();
    EXPECT_EQ(rec->only({"rendered", "partly"}), (Events{"rendered"}));
}

TEST_F(MapViewTest, GoingAwayCancelsTheRequestsAndAnswersLateTilesSafely) {
    tiles->mode = FakeTileProvider::Mode::Later;
    map->setRegion(regionWithDistance({22.54, 113.95}, 20000, 30000), false);
    drain();
    ASSERT_GT(tiles->waiting(), 0u);
    auto keep = tiles->waiting();
    (void)keep;
    map->removeFromSuperview();
    map.reset();
    EXPECT_EQ(tiles->cancels, 1);
    EXPECT_EQ(tiles->waiting(), 0u);

    // An owner that lets the map go from inside its did-change.
    auto second = std::make_shared<MapView>(ui::Rect{0, 0, 300, 200}, tiles);
    auto owner = std::make_shared<Recorder>();
    second->setDelegate(owner);
    owner->onDid = [&](MapView&) { second.reset(); };
    second->setCenterCoordinate({10, 10}, false);
    drain();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(owner->only({"did"}), (Events{"did"}));
}

}  // namespace
}  // namespace geo
