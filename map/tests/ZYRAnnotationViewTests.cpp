// The waypoint marker, the drag overlay and the strip's cell: the distance
// text, the one-drag lock with real touches, the drop animation on the
// manual clock, the overlay's segments as drawn, and the cell's mark.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "geo/TileProvider.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRMapClasses.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRAnnotationCollectionViewCell.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "map/tests/NoTileProvider.h"
#include "ui/Animation.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewLayout.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"

namespace {

// The size and offset that marker() hands to the view's constructor. The layout checks derive from
// them: the distance label starts at 0.5 * 28 + 5 = 19, and the pin image's frame starts at y =
// -18.
constexpr ui::Size kPinSize{28, 36};
constexpr ui::Point kPinOffset{0, -18};

// One call of a marker's pan handler. widgetPanning is the widget's flag as it stood during the
// call, which lets a test tell whether the flag changed before or after the handler ran.
struct PanCall {
    int marker;
    ui::GestureState state;
    bool widgetPanning;
};

// The markers are siblings of the map widget inside the host, not annotations on its map, so a
// marker stays at the frame a test gives it. They share the one widget, and through it the drag
// lock, and they all record into calls_.
class AnnotationViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        host_ = std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375});
        widget_ = std::make_shared<ZYRMapView>(host_->bounds(), std::make_shared<maptest::NoTiles>());
        host_->addSubview(widget_);
        showView(host_);
    }

    // Every marker gets the same coordinate; on screen only the origin tells them apart. The
    // number serves twice, as the annotation's index and as the tag on the recorded calls.
    std::shared_ptr<ZYRAnnotationView> marker(int number, ui::Point origin) {
        auto a = ZYRAnnotation::annotationWithCoordinate({47.0, 8.0});
        a->setIndex(static_cast<std::uint32_t>(number));
        auto v = std::make_shared<ZYRAnnotationView>(a, "waypoint", kPinSize, kPinOffset);
        v->setAnnotation(a);
        v->setFrame({origin, kPinSize});
        v->imageView()->setImage(ui::Image::named(kZYRAnnotationPinImage));
        v->setMapWidget(widget_);
        // The flag has to be read inside the handler. Read after the drag it would be false in any
        // case and would show nothing about the order.
        v->setPanHandler([this, number](ui::GestureState s, ui::Point) {
            calls_.push_back({number, s, widget_->inPanningState()});
        });
        host_->addSubview(v);
        return v;
    }

    std::shared_ptr<ui::View> host_;
    std::shared_ptr<ZYRMapView> widget_;
    std::vector<PanCall> calls_;
};

TEST_F(AnnotationViewTest, TheMarkerShowsItsNumberAndTheDistanceFromTheFirstWaypoint) {
    auto v = marker(3, {100, 100});
    layout();
    EXPECT_EQ(v->indexLabel()->text(), "3");
    ASSERT_NE(v->shadowImageView()->image(), nullptr);
    ASSERT_NE(v->distanceBackgroundImageView()->image(), nullptr);
    EXPECT_TRUE(v->distanceBackgroundImageView()->image()->isResizable());
    EXPECT_TRUE(v->topDistanceLabel()->isHidden());

    // A point 152.34 m north of the marker.
    const geo::Coordinate here = v->annotation()->coordinate();
    // Metres per degree of latitude, measured over a thousandth of a degree at the marker itself,
    // so that dividing 152.34 by it gives the offset in degrees. The assertion below allows 5 mm,
    // and everything from 152.335 to 152.345 still rounds to 152.3.
    const double perDegree = geo::distance(here, {here.latitude + 0.001, here.longitude}) / 0.001;
    const geo::Coordinate first{here.latitude + 152.34 / perDegree, here.longitude};
    ASSERT_NEAR(geo::distance(first, here), 152.34, 0.005);
    v->updateDistanceWithCoordinate(first);
    EXPECT_EQ(v->distanceLabel()->text(), "152.3M");
    // The top label gets its text while it is still hidden, so showing it later needs no new
    // distance.
    EXPECT_EQ(v->topDistanceLabel()->text(), "152.3M");

    // The badge grows round its text: 10 left, 8 right, 6 above, 4 below.
    layout();
    const ui::Rect label = v->distanceLabel()->frame(), badge = v->distanceBackgroundImageView()->frame();
    EXPECT_NEAR(badge.origin.x, label.origin.x - 10, 1e-6);
    EXPECT_NEAR(badge.size.width, label.size.width + 18, 1e-6);
    EXPECT_NEAR(badge.origin.y, label.origin.y - 6, 1e-6);
    EXPECT_NEAR(badge.size.height, label.size.height + 10, 1e-6);
    EXPECT_NEAR(label.origin.x, 0.5 * kPinSize.width + 5, 1e-6);
    // The pin stands 18 points above the frame.
    EXPECT_NEAR(v->imageView()->frame().origin.y, kPinOffset.y, 1e-6);

    // The two setters are independent, and each switches a label together with its background
    // image; a badge left behind without its text would fail here.
    v->setDistanceIndicatorHidden(true);
    EXPECT_TRUE(v->distanceLabel()->isHidden());
    EXPECT_TRUE(v->distanceBackgroundImageView()->isHidden());
    v->setTopDistanceIndicatorHidden(false);
    EXPECT_FALSE(v->topDistanceLabel()->isHidden());
    EXPECT_FALSE(v->topDistanceBackgroundImageView()->isHidden());

    // A bare view has nothing to update and no gesture.
    ZYRAnnotationView bare(v->annotation(), "twin");
    // Built without a size and offset, the view has no subviews at all. The last two calls check
    // nothing but that they return when there is no label to fill and no pin to animate.
    EXPECT_TRUE(bare.subviews().empty());
    EXPECT_EQ(bare.panGestureRecognizer(), nullptr);
    bare.updateDistanceWithCoordinate(first);
    bare.animateDrop();
}

TEST_F(AnnotationViewTest, OnlyOneMarkerIsDraggedAtATime) {
    auto first = marker(1, {100, 150});
    auto second = marker(2, {300, 150});
    layout();
    // The centres are 200 points apart, so the 40 to 60 point drags below never bring one finger
    // over the other marker.
    const ui::Point a = centerOf(*first), b = centerOf(*second);

    // A drag alone: began once, changes, and one end after the flags are cleared.
    drag(a, {a.x + 60, a.y});
    // Three is the least a full drag can give: one Began, one change, one Ended. The first call
    // sees the widget's flag already set and the last sees it already cleared, so a handler that
    // reacts to the end finds the widget free.
    ASSERT_GE(calls_.size(), 3u);
    EXPECT_EQ(calls_.front().state, ui::GestureState::Began);
    EXPECT_TRUE(calls_.front().widgetPanning);
    EXPECT_EQ(calls_.back().state, ui::GestureState::Ended);
    EXPECT_FALSE(calls_.back().widgetPanning);
    int ends = 0;
    for (const auto& c : calls_) ends += c.state == ui::GestureState::Ended;
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(first->inPanningState());

    // The second marker's drag during the first's gives no calls at all, not even its end.
    calls_.clear();
    // Finger 0 stays down while finger 1 makes its whole drag. The assertion in between makes sure
    // that the first marker really holds the lock before the second finger lands; otherwise the
    // test could pass without any contest.
    touchDown(a, 0);
    for (int i = 1; i <= 4; ++i) touchMove({a.x + 10.0 * i, a.y}, 0);
    ASSERT_TRUE(first->inPanningState());
    touchDown(b, 1);
    for (int i = 1; i <= 4; ++i) touchMove({b.x, b.y + 10.0 * i}, 1);
    touchUp({b.x, b.y + 40}, 1);
    touchUp({a.x + 40, a.y}, 0);
    ASSERT_FALSE(calls_.empty());
    for (const auto& c : calls_) EXPECT_EQ(c.marker, 1);
    EXPECT_EQ(calls_.back().state, ui::GestureState::Ended);
    EXPECT_FALSE(widget_->inPanningState());

    // Without a handler the drag is ignored and takes no lock.
    calls_.clear();
    second->setPanHandler(nullptr);
    drag(b, {b.x, b.y + 60});
    EXPECT_TRUE(calls_.empty());
    EXPECT_FALSE(widget_->inPanningState());
}

TEST_F(AnnotationViewTest, ThePinDropsInAQuarterOfASecond) {
    auto v = marker(1, {100, 150});
    layout();
    // The shift is a share of the layer's height: for a 36 point marker 5 % is 1.8 points.
    const double h = v->layer()->frame().size.height;
    // The clock is manual, so the animator is ticked before the presentation layer is read; the
    // value then belongs to the time just stepped to.
    auto shown = [&] {
        ui::Animator::tick();
        return v->imageView()->layer()->presentation().transform;
    };
    v->animateDrop();
    // The three steps read the animation at 0.1 s, its lowest point, at 0.175 s, on the way back
    // up, and at 0.275 s, just past the quarter second.
    step(0.1);
    ui::Transform3D t = shown();
    EXPECT_NEAR(t.m42, 0.05 * h, 1e-3) << "down by 5 %";
    EXPECT_NEAR(t.m22, 0.95, 1e-4) << "squeezed";
    step(0.075);
    t = shown();
    EXPECT_GT(t.m42, 0);
    EXPECT_LT(t.m42, 0.05 * h);
    step(0.1);
    EXPECT_EQ(shown(), ui::Transform3D::identity());
    EXPECT_EQ(v->imageView()->layer()->transform(), ui::Transform3D::identity()) << "the model never moved";
}

TEST_F(AnnotationViewTest, TheOverlayJoinsThePresentPoints) {
    auto back = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 200});
    back->setBackgroundColor(ui::Color::black());
    auto overlay = std::make_shared<ZYRDraggableOverlayView>(back->bounds());
    back->addSubview(overlay);
    host_->addSubview(back);
    const ui::Point A{20, 20}, P{100, 20}, Q{100, 100};
    const ui::Color cyan = ui::Color::rgb(0, 211, 224);
    // The backing view is black and lies at the host's origin, so a pixel without a line is far
    // from cyan and the overlay's coordinates can be used to read the screen.
    auto drawn = [&](ui::Point p) { return colorDistance(pixelAt(p), cyan) < 0.1; };
    // Each midpoint lies on one segment only: (60, 60) is off both the line y = 20 from A to P and
    // the line x = 100 from P to Q.
    const ui::Point midAP{60, 20}, midPQ{100, 60}, midAQ{60, 60};

    // A new overlay has its three slots, in the order previous, middle, next, and an x of -1 in
    // each stands for no point.
    for (const auto& p : overlay->points()) EXPECT_EQ(p.x, -1);
    EXPECT_EQ(overlay->pointCount(), 3u);
    struct Case {
        const char* name;
        bool a, p, q;
        bool ap, pq, aq;
    };
    // The direct line from previous to next appears only when the middle point is absent. With all
    // three present the path goes through the middle and (60, 60) stays black.
    for (const Case& c : {Case{"no previous", false, true, true, false, true, false},
                          Case{"no next", true, true, false, true, false, false},
                          Case{"all three", true, true, true, true, true, false},
                          Case{"no middle", true, false, true, false, false, true}}) {
        SCOPED_TRACE(c.name);
        // The overlay is reused between cases. Without clearing, P from "all three" would still be
        // there in "no middle" and the wrong segments would be drawn.
        for (std::size_t i = 0; i < 3; ++i) overlay->clearPoint(i);
        if (c.a) overlay->setPoint(0, A);
        if (c.p) overlay->setPoint(1, P);
        if (c.q) overlay->setPoint(2, Q);
        overlay->setNeedsDisplay();
        EXPECT_EQ(drawn(midAP), c.ap);
        EXPECT_EQ(drawn(midPQ), c.pq);
        EXPECT_EQ(drawn(midAQ), c.aq);
    }
}

// Records the type the cell has at the moment of the call, which shows that the cell changes its
// mark before it tells the delegate.
class CellDelegate final : public ZYRAnnotationCollectionViewCellDelegate {
public:
    void annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) override {
        types.push_back(cell.indicatorType());
    }
    std::vector<std::uint32_t> types;
};

TEST_F(AnnotationViewTest, TheStripCellTogglesItsMarkAndTellsTheDelegate) {
    ZYRRegisterMapClasses();
    auto strip = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 300, 60},
                                                      std::make_shared<ui::CollectionViewFlowLayout>());
    ASSERT_TRUE(strip->registerLayout(kZYRAnnotationCollectionViewCell, "Cell"));
    auto cell = std::dynamic_pointer_cast<ZYRAnnotationCollectionViewCell>(strip->dequeueReusableCell("Cell", {0, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->annotationButton(), nullptr);
    ASSERT_NE(cell->selectionIndicatorButton(), nullptr);
    auto delegate = std::make_shared<CellDelegate>();
    cell->setDelegate(delegate);
    // The cell is taken out of the strip's reuse queue by hand and placed straight on the host,
    // where taps can reach it; the strip itself is never shown.
    cell->setFrame({{20, 200}, cell->frame().size});
    host_->addSubview(cell);
    layout();

    EXPECT_TRUE(cell->selectionIndicatorButton()->isHidden());
    tap(*cell->annotationButton());
    EXPECT_FALSE(cell->selectionIndicatorButton()->isHidden());
    EXPECT_EQ(cell->selectionIndicatorButton()->backgroundImageForState(ui::ControlStateNormal),
              ui::Image::named(kZYRAnnotationCheckmarkImage));
    tap(*cell->annotationButton());
    EXPECT_TRUE(cell->selectionIndicatorButton()->isHidden());
    EXPECT_EQ(cell->indicatorType(), 0u);
    EXPECT_EQ(delegate->types, (std::vector<std::uint32_t>{1, 0}));

    struct Mark {
        std::uint32_t type;
        const char* image;
    };
    // Type 7 has no mark of its own: the number is kept but the image is cleared. It comes last so
    // that the checkmark set just before would show up if it were left in place.
    for (const Mark& m : {Mark{2, kZYRAnnotationEditedImage}, Mark{1, kZYRAnnotationCheckmarkImage}, Mark{7, nullptr}}) {
        cell->setIndicatorType(m.type);
        EXPECT_EQ(cell->indicatorType(), m.type);
        EXPECT_EQ(cell->selectionIndicatorButton()->backgroundImageForState(ui::ControlStateNormal),
                  m.image ? ui::Image::named(m.image) : nullptr);
    }
}

}  // namespace
