// The annotation base and its background twin (one twin, following the
// coordinate, carrying the link view beneath the markers, leaving the map
// with its owner, also when the owner goes on another thread while the main
// thread waits for it), and the link view's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "fnd/testing/Testing.h"
#include "geo/MapView.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRAnnotationLinkView.h"

namespace {

constexpr double kPi = 3.141592653589793;

class Waypoint : public ZYRAnnotation {};

// Gives every annotation a plain view and tells the annotation about it, as the widgets do.
class Views : public geo::MapViewDelegate {
public:
    std::shared_ptr<geo::MapAnnotationView> viewForAnnotation(geo::MapView&,
                                                              const std::shared_ptr<geo::MapAnnotation>& a) override {
        auto v = std::make_shared<geo::MapAnnotationView>(a, "plain");
        v->setFrame({{0, 0}, {20, 20}});
        if (auto z = std::dynamic_pointer_cast<ZYRAnnotation>(a)) z->setAnnotationView(v);
        return v;
    }
};

class Annotations : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        map = ui::View::make<geo::MapView>(ui::Rect{{0, 0}, {400, 300}});
        map->setDelegate(views);
        map->setRegion({{30, 120}, {0.05, 0.05}}, false);
    }
    std::shared_ptr<ZYRAnnotation> onMap(const geo::Coordinate& c) {
        auto a = ZYRAnnotation::annotationWithCoordinate(c);
        a->setMapView(map);
        map->addAnnotation(a);
        return a;
    }
    void showViews() {
        map->layoutMapContents();
        fnd::testing::pumpMain();
    }
    std::shared_ptr<Views> views = std::make_shared<Views>();
    std::shared_ptr<geo::MapView> map;
};

TEST_F(Annotations, StartsPlainAndFactoriesMakeTheirOwnClass) {
    auto w = ZYRAnnotation::annotationWithCoordinate<Waypoint>({1, 2});
    static_assert(std::is_same_v<decltype(w), std::shared_ptr<Waypoint>>);
    EXPECT_EQ(w->coordinate().longitude, 2);
    EXPECT_FALSE(w->index());
    EXPECT_EQ(w->indicatorType(), 0u);
    EXPECT_FALSE(w->isBackgroundAnnotation());
    EXPECT_FALSE(w->backGroundAnnotation());
    w->setCoordinate({3, 4});  // no twin: nothing else happens
    EXPECT_EQ(w->coordinate().latitude, 3);
}

TEST_F(Annotations, OneTwinThatFollowsTheCoordinate) {
    auto a = onMap({30, 120});
    a->createBackgroundAnnotation();
    auto twin = a->backGroundAnnotation();
    ASSERT_TRUE(twin);
    EXPECT_TRUE(twin->isBackgroundAnnotation());
    EXPECT_EQ(map->annotations().size(), 2u);
    showViews();
    auto link = ZYRAnnotationLinkView::create(a, twin, ui::Color(1, 1, 1), 2, map);
    ASSERT_TRUE(link);
    a->updateLinkView(link);
    // Made again (each time the widget builds the view): the first twin and its link stay.
    a->createBackgroundAnnotation();
    EXPECT_EQ(a->backGroundAnnotation(), twin);
    EXPECT_EQ(map->annotations().size(), 2u);
    EXPECT_EQ(a->linkToOtherView(), link);

    a->setCoordinate({30.01, 120.01});
    EXPECT_EQ(twin->coordinate().latitude, 30.01);
    a->setCoordinate({30.02, 120.02}, true);
    EXPECT_EQ(twin->coordinate().latitude, 30.02);
    // No map (yet): the twin is made but put nowhere.
    auto loose = ZYRAnnotation::annotationWithCoordinate({1, 1});
    loose->createBackgroundAnnotation();
    EXPECT_TRUE(loose->backGroundAnnotation());
    EXPECT_EQ(map->annotations().size(), 2u);
}

TEST_F(Annotations, LinkViewsSitBottommostInTheTwinsView) {
    auto a = onMap({30, 120});
    auto b = onMap({30.01, 120.01});
    a->createBackgroundAnnotation();
    showViews();
    auto twinView = a->backGroundAnnotation()->annotationView();
    ASSERT_TRUE(twinView);
    twinView->addSubview(std::make_shared<ui::View>());
    auto first = ZYRAnnotationLinkView::create(a, b, ui::Color(1, 0, 0), 3, map);
    ASSERT_TRUE(first);
    a->updateLinkView(first);
    EXPECT_EQ(twinView->subviews().front(), first);
    a->updateLinkView(first);  // the same again: nothing
    EXPECT_EQ(twinView->subviews().size(), 2u);
    auto second = ZYRAnnotationLinkView::create(a, b, ui::Color(1, 0, 0), 3, map);
    a->updateLinkView(second);
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(twinView->subviews().front(), second);
    a->updateLinkView(nullptr);
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(a->linkToOtherView());
}

TEST_F(Annotations, TheTwinLeavesWithItsOwner) {
    auto a = onMap({30, 120});
    a->createBackgroundAnnotation();
    std::weak_ptr<ZYRAnnotation> twin = a->backGroundAnnotation();
    map->removeAnnotation(a);
    a.reset();  // on the main thread: at once
    EXPECT_EQ(map->annotations().size(), 0u);
    EXPECT_TRUE(twin.expired());
}

TEST_F(Annotations, ReleasedOnAnotherThreadWhileTheMainThreadWaits) {
    auto a = onMap({30, 120});
    a->createBackgroundAnnotation();
    std::weak_ptr<ZYRAnnotation> twin = a->backGroundAnnotation();
    map->removeAnnotation(a);
    // The main thread waits for the releasing thread: a wait on the main queue would never end.
    std::thread releaser([owned = std::move(a)]() mutable { owned.reset(); });
    releaser.join();
    EXPECT_EQ(map->annotations().size(), 1u) << "still there until the main queue runs";
    EXPECT_FALSE(twin.expired()) << "the queued work holds the twin";
    fnd::testing::pumpMain();
    EXPECT_EQ(map->annotations().size(), 0u);

    // The map gone first: nothing to remove, nothing held.
    auto b = onMap({30, 120});
    b->createBackgroundAnnotation();
    map.reset();
    std::thread([owned = std::move(b)]() mutable { owned.reset(); }).join();
    fnd::testing::pumpMain();
}

TEST_F(Annotations, LinkViewOnlyBetweenShownAnnotations) {
    auto a = onMap({30, 120});
    auto b = onMap({30.01, 120.01});
    const ui::Color white(1, 1, 1);
    EXPECT_FALSE(ZYRAnnotationLinkView::create(a, b, white, 2, map)) << "no views yet";
    showViews();
    EXPECT_FALSE(ZYRAnnotationLinkView::create(a, nullptr, white, 2, map));
    EXPECT_FALSE(ZYRAnnotationLinkView::create(nullptr, b, white, 2, map));
    auto invalid = onMap(geo::kInvalidCoordinate);
    EXPECT_FALSE(ZYRAnnotationLinkView::create(a, invalid, white, 2, map));
    // The same point: nothing to span.
    auto same = ZYRAnnotationLinkView::create(a, a, white, 2, map);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->bounds().size.width, 0);
    EXPECT_EQ(same->lineLayer()->bounds().size.width, 0);
    // Two points: the view spans them, the line runs their distance at the right angle.
    auto link = ZYRAnnotationLinkView::create(a, b, white, 4, map);
    ASSERT_TRUE(link);
    const ui::Point p1 = map->convertCoordinateToPoint(a->coordinate(), map.get());
    const ui::Point p2 = map->convertCoordinateToPoint(b->coordinate(), map.get());
    EXPECT_DOUBLE_EQ(link->bounds().size.width, std::fabs(p1.x - p2.x));
    EXPECT_DOUBLE_EQ(link->center().x, -(p1.x - p2.x) / 2);
    EXPECT_DOUBLE_EQ(link->lineLayer()->bounds().size.width, std::hypot(p1.x - p2.x, p1.y - p2.y));
    EXPECT_EQ(link->lineLayer()->bounds().size.height, 4);
    EXPECT_EQ(link->lineLayer()->borderWidth(), 2);
    EXPECT_EQ(link->lineLayer()->borderColor(), white);
    EXPECT_DOUBLE_EQ(link->angle(), ZYRAnnotationLinkView::angleFor(p1, p2));
    EXPECT_EQ(link->mapView(), map);
    // A link on the map does not keep the map alive.
    a->createBackgroundAnnotation();
    showViews();
    a->updateLinkView(link);
    std::weak_ptr<geo::MapView> weakMap = map;
    map.reset();
    EXPECT_TRUE(weakMap.expired());
}

TEST(ZYRAnnotationLinkView, AnglesLayTheLineAlongTheSegment) {
    const double t = std::atan2(3, 4);
    struct Case {
        ui::Point p1, p2;
        double angle;
    } cases[] = {
        {{4, 3}, {0, 0}, t},             {{4, 0}, {0, 3}, 2 * kPi - t}, {{0, 3}, {4, 0}, kPi - t},
        {{0, 0}, {4, 3}, kPi + t},       {{5, 1}, {1, 1}, 0},           {{1, 1}, {5, 1}, kPi},
        {{1, 5}, {1, 1}, kPi / 2},       {{1, 1}, {1, 5}, 3 * kPi / 2},
    };
    for (const auto& c : cases) {
        const double a = ZYRAnnotationLinkView::angleFor(c.p1, c.p2);
        EXPECT_NEAR(a, c.angle, 1e-12);
        // The rotated line's direction is the segment's, one way or the other.
        const double dx = c.p1.x - c.p2.x, dy = c.p1.y - c.p2.y;
        EXPECT_NEAR(std::fabs(std::cos(a) * dy - std::sin(a) * dx), 0, 1e-9);
    }
}

}  // namespace
