// Scroll views on the manual clock: dragging, paging, deceleration,
// bouncing, animated offsets and zooming, with the delegate's events.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/ScrollView.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Drives a 300 by 200 scroll view through drags, flings, pages, animations and zooms, and checks
// both where the content offset ends and what the delegate heard. The fixture's make() builds the
// view and attaches a recording delegate before showing it, so a test can set the delegate's
// answers and then act. Gestures come either as direct dragBegan, dragMoved and dragEnded calls or
// as touches through the window. Motion after a release advances when a test steps the clock, so
// offsets can be checked in mid-flight.
class Events : public ScrollViewDelegate {
public:
    // Holds the one-off events in order. Scrolling and zooming are counted instead, because they
    // may repeat and would make exact comparisons of the log depend on the number of frames.
    std::vector<std::string> log;
    int scrolls = 0;
    // When set, replaces the target the scroll view proposes at release; when empty, the proposal
    // stands.
    std::optional<Point> retarget;
    Point lastVelocity;
    // The scroll view's own proposal, saved before any retarget overwrites it.
    Point proposedTarget;
    bool decelerate = false;
    // Null until a test sets it, which must happen before the first zoom so that the delegate has
    // a view to offer.
    std::shared_ptr<View> zoomView;
    int zooms = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
        log.push_back("willEndDragging");
        lastVelocity = v;
        proposedTarget = target;
        if (retarget) target = *retarget;
    }
    void scrollViewDidEndDragging(ScrollView&, bool d) override {
        decelerate = d;
        // The flag goes into the text as well, so comparing the log also checks whether
        // deceleration was announced.
        log.push_back(d ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("didEndScrollingAnimation"); }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }
    void scrollViewDidEndZooming(ScrollView&, View*, double) override { log.push_back("didEndZooming"); }
};

class ScrollTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<ScrollView> sv;
    std::shared_ptr<Events> ev = std::make_shared<Events>();
    void make(Size content, bool paging = false) {
        sv = std::make_shared<ScrollView>(Rect{0, 0, 300, 200});
        sv->setContentSize(content);
        sv->setPagingEnabled(paging);
        sv->setDelegate(ev);
        showView(sv);
    }
    // Finds an event anywhere in the log; it proves nothing about order or how often it came.
    bool contains(const std::string& e) const { return std::find(ev->log.begin(), ev->log.end(), e) != ev->log.end(); }
};

TEST_F(ScrollTest, DragMovesContentWithTheFingerAndStopsWithoutVelocity) {
    make({300, 1000});
    sv->dragBegan();
    // Offset moves against the finger: 120 points up raises it from 0 to 120.
    sv->dragMoved({0, -120});
    EXPECT_EQ(sv->contentOffset(), (Point{0, 120}));
    EXPECT_TRUE(sv->isDragging());
    sv->dragEnded({0, 0});
    EXPECT_FALSE(sv->isDragging());
    EXPECT_FALSE(sv->isDecelerating());
    EXPECT_EQ(ev->log, (std::vector<std::string>{"willBeginDragging", "willEndDragging", "didEndDragging"}));
    EXPECT_GE(ev->scrolls, 1);
    // Horizontal movement of vertical-only content is ignored.
    sv->dragBegan();
    // The content is as wide as the view, 300 points, so there is no horizontal range to move in.
    sv->dragMoved({-50, 0});
    EXPECT_EQ(sv->contentOffset(), (Point{0, 120}));
    sv->dragEnded({0, 0});
}

TEST_F(ScrollTest, FlingDeceleratesOnTheClockToItsTarget) {
    make({300, 5000});
    sv->dragBegan();
    sv->dragMoved({0, -100});
    // Asked after the drag and before the release, because the target is reckoned from the current
    // offset, 100. The argument is the finger's velocity, so a negative y scrolls further down.
    Point expected = sv->decelerationTarget({0, -1000});
    sv->dragEnded({0, -1000});  // finger moving up at 1000 pt/s
    EXPECT_TRUE(ev->decelerate);
    EXPECT_TRUE(sv->isDecelerating());
    // The release takes finger velocity in points per second; the delegate gets it with the sign
    // turned and divided by 1000, so -1000 becomes 1.0.
    EXPECT_NEAR(ev->lastVelocity.y, 1.0, 1e-9);  // content velocity in points per millisecond
    // About half a second of travel at the normal rate.
    EXPECT_NEAR(expected.y - 100, 1000 * 0.4995, 1.0);
    EXPECT_EQ(ev->proposedTarget, expected);
    double y1 = 0;
    step(0.1);
    y1 = sv->contentOffset().y;
    EXPECT_GT(y1, 100);
    EXPECT_LT(y1, expected.y);
    step(0.1);
    EXPECT_GT(sv->contentOffset().y, y1);  // still moving, slower
    settle(5);
    step(4);
    EXPECT_FALSE(sv->isDecelerating());
    EXPECT_NEAR(sv->contentOffset().y, expected.y, 1e-9);
    EXPECT_EQ(ev->log.back(), "didEndDecelerating");
    EXPECT_TRUE(contains("willBeginDecelerating"));
}

TEST_F(ScrollTest, FlingPastTheEndBouncesBackOrStopsWithoutBounces) {
    make({300, 400});
    // The range ends at 400 - 200 = 200. Starting at 150 and dragging 10 leaves 40 points for a
    // fling that would run much further, and the proposed target is cut to 200.
    sv->setContentOffset({0, 150});
    sv->dragBegan();
    sv->dragMoved({0, -10});
    sv->dragEnded({0, -3000});
    EXPECT_EQ(ev->proposedTarget, sv->maximumContentOffset());
    double maxSeen = 0;
    // Steps frame by frame because one long step could jump over the overshoot. The limit of 200
    // frames, about 3.3 seconds, keeps the loop from running on if the motion does not end.
    for (int i = 0; i < 200 && sv->isDecelerating(); ++i) {
        step(1.0 / 60);
        maxSeen = std::max(maxSeen, sv->contentOffset().y);
    }
    EXPECT_FALSE(sv->isDecelerating());
    EXPECT_GT(maxSeen, 200.5);  // carried past the end …
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 200);  // … and back
    EXPECT_EQ(ev->log.back(), "didEndDecelerating");

    // Without bounces: dragging stops at the edge and so does the fling.
    sv->setBounces(false);
    sv->dragBegan();
    sv->dragMoved({0, -500});
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 200);
    sv->dragEnded({0, -3000});
    for (int i = 0; i < 300; ++i) {
        step(1.0 / 60);
        // Checked on each frame, since a passing overshoot would not show in the final offset.
        EXPECT_LE(sv->contentOffset().y, 200);
    }
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 200);
}

TEST_F(ScrollTest, RubberBandWhileDraggingPastTheTopSettlesBack) {
    make({300, 1000});
    sv->dragBegan();
    sv->dragMoved({0, 100});
    double y = sv->contentOffset().y;
    EXPECT_LT(y, 0);
    EXPECT_GT(y, -100);  // resisted
    sv->dragEnded({0, 0});
    // Even a release without velocity decelerates here, because the content has to travel back to
    // the edge.
    EXPECT_TRUE(ev->decelerate);
    settle(3);
    step(3);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
}

TEST_F(ScrollTest, PagingSettlesOnAPageByVelocityAndPosition) {
    // Four pages of 300 points, at offsets 0, 300, 600 and 900.
    make({1200, 200}, true);
    struct Case { double drag, velocity, page; };
    // A slow release goes to the nearer page; a flick one page in its direction.
    for (Case c : {Case{-100, 0, 0}, Case{-200, 0, 1}, Case{-60, -800, 1}, Case{-250, 800, 0}}) {
        sv->setContentOffset({0, 0});
        // Cleared for each case, so the last event checked below belongs to this release.
        ev->log.clear();
        sv->dragBegan();
        sv->dragMoved({c.drag, 0});
        sv->dragEnded({c.velocity, 0});
        EXPECT_DOUBLE_EQ(ev->proposedTarget.x, c.page * 300) << c.drag << " " << c.velocity;
        step(2);
        EXPECT_DOUBLE_EQ(sv->contentOffset().x, c.page * 300) << c.drag << " " << c.velocity;
        EXPECT_EQ(ev->log.back(), "didEndDecelerating");
    }
    // The last page is the limit.
    sv->setContentOffset({900, 0});
    sv->dragBegan();
    sv->dragMoved({-100, 0});
    sv->dragEnded({-2000, 0});
    step(2);
    EXPECT_DOUBLE_EQ(sv->contentOffset().x, 900);
}

TEST_F(ScrollTest, DelegateMayMoveTheTarget) {
    make({300, 3000});
    // At the rate checked above, the release from 50 would run to about 50 + 800 * 0.4995 = 449.6,
    // so an exact 440 shows the delegate's value was used.
    ev->retarget = Point{0, 440};
    sv->dragBegan();
    sv->dragMoved({0, -50});
    sv->dragEnded({0, -800});
    step(6);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 440);
}

TEST_F(ScrollTest, AnimatedOffsetEndsWithItsEvent) {
    make({300, 1000});
    sv->setContentOffset({0, 300}, true);
    EXPECT_TRUE(sv->isScrollAnimating());
    step(0.15);
    double mid = sv->contentOffset().y;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 300);
    step(0.2);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 300);
    // The whole log is compared: a programmed scroll must report no dragging or decelerating
    // events.
    EXPECT_EQ(ev->log, (std::vector<std::string>{"didEndScrollingAnimation"}));
    // A touch-drag during an animation stops it where it is.
    sv->setContentOffset({0, 0}, true);
    step(0.1);
    double at = sv->contentOffset().y;
    sv->dragBegan();
    EXPECT_FALSE(sv->isScrollAnimating());
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, at);
    sv->dragEnded({0, 0});
    // Scroll a rect into view, the least needed.
    sv->scrollRectToVisible({0, 700, 50, 50}, false);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 550);
}

TEST_F(ScrollTest, RealDragThroughTheWindowScrollsAndFlicks) {
    make({300, 3000});
    drag({150, 180}, {150, 60}, 0.2, 10);
    EXPECT_GT(sv->contentOffset().y, 100);
    EXPECT_TRUE(contains("willBeginDragging"));
    EXPECT_TRUE(contains("willEndDragging"));
    step(4);
    EXPECT_FALSE(sv->isDecelerating());
    // The finger travels only 120 points, so an offset beyond 130 needs the deceleration after the
    // release.
    EXPECT_GT(sv->contentOffset().y, 130);
    EXPECT_TRUE(contains("didEndDecelerating"));
}

TEST_F(ScrollTest, ZoomScalesTheZoomViewWithinItsLimits) {
    make({300, 200});
    ev->zoomView = std::make_shared<View>(Rect{0, 0, 300, 200});
    sv->addSubview(ev->zoomView);
    sv->setMinimumZoomScale(1);
    sv->setMaximumZoomScale(3);
    sv->setZoomScale(2);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 2);
    EXPECT_EQ(sv->contentSize(), (Size{600, 400}));
    EXPECT_EQ(ev->zoomView->frame(), (Rect{0, 0, 600, 400}));
    // Zoomed about the centre of what was shown.
    EXPECT_EQ(sv->contentOffset(), (Point{150, 100}));
    EXPECT_GE(ev->zooms, 1);
    sv->setZoomScale(10);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 3);
    // A pinch beyond the limit springs back to it when released.
    sv->setZoomScale(1);
    sv->pinchBegan({150, 100});
    sv->pinchChanged(4.0, {150, 100});
    // During the pinch the scale may pass the maximum, unlike setZoomScale(10) above, which is
    // clamped at once.
    EXPECT_GT(sv->zoomScale(), 3);
    sv->pinchEnded();
    step(1);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 3);
    EXPECT_TRUE(contains("didEndZooming"));
    // A rect of 150 by 100 fills the 300 by 200 view at exactly 2, inside the limits of 1 and 3.
    sv->zoomToRect({0, 0, 150, 100}, false);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 2);
    EXPECT_EQ(sv->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollTest, IndicatorsShowWhileScrollingAndHideAfterwards) {
    make({300, 1000});
    // Before any scrolling the indicator may be either missing or hidden; both pass.
    EXPECT_FALSE(sv->verticalIndicator() && !sv->verticalIndicator()->isHidden());
    sv->dragBegan();
    sv->dragMoved({0, -400});
    ASSERT_TRUE(sv->verticalIndicator());
    EXPECT_FALSE(sv->verticalIndicator()->isHidden());
    Rect f = sv->verticalIndicator()->frame();
    // The view shows a fifth of the content, so the indicator takes a fifth of a 194-point track:
    // 38.8 points.
    EXPECT_NEAR(f.size.height, (200 - 6) * 200.0 / 1000, 1e-6);
    // At offset 400 the visible part runs from 400 to 600, and the indicator's frame must move
    // along with it.
    EXPECT_GT(f.minY(), 400);  // in content coordinates, under the visible part
    EXPECT_LT(f.maxY(), 600);
    sv->dragEnded({0, 0});
    step(0.6);
    EXPECT_TRUE(sv->verticalIndicator()->isHidden());
    sv->flashScrollIndicators();
    EXPECT_FALSE(sv->verticalIndicator()->isHidden());
    step(0.6);
    EXPECT_TRUE(sv->verticalIndicator()->isHidden());
}

}  // namespace
