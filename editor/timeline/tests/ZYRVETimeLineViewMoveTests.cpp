// The timeline's long-press gestures: the auto-scroll rule, moving a
// section, deleting it by dragging it off, and dragging slot contents.

#include "editor/timeline/tests/ZYRVETimeLineViewTestSupport.h"

namespace zyrvetimelinetest {
namespace {

class ZYRVETimeLineViewMoveTest : public ZYRVETimeLineViewTest {
protected:
    // Presses at a window point until the timeline's long press begins.
    void press(ui::Point p) {
        touchDown(p);
        step(0.45);
    }
    // Moves the pressed finger there in small steps.
    void moveTo(ui::Point from, ui::Point to, int steps = 8) {
        for (int i = 1; i <= steps; ++i) {
            touchMove({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
            step(1.0 / 60);
        }
    }
};

TEST_F(ZYRVETimeLineViewMoveTest, AutoScrollSpeedGrowsTowardsTheEdgesAndStaysWithinTheTrack) {
    makeTimeline();
    double width = window().bounds().size.width;
    for (int i = 0; i < 10; ++i) timeline->addVideoSegment(section("s" + std::to_string(i), i * 4, 4));
    scrollTo(600);
    struct Case {
        double x;
        double step;
    };
    // A step a tick of 0.03 s: 330 points a second 50 points in, 660 at the edge, 0 at the inner edge.
    for (auto c : {Case{50, 9.9}, Case{0, 19.8}, Case{100, 0}, Case{300, 0}, Case{width - 50, -9.9},
                   Case{width, -19.8}, Case{width - 100, 0}}) {
        SCOPED_TRACE(c.x);
        scrollTo(600);
        EXPECT_NEAR(timeline->autoMoveScrollerByGestureHotPoint({c.x, 60}), c.step, 1e-4);
        EXPECT_NEAR(cursorPosition(), 600 - c.step, 1e-4);
    }
    EXPECT_FLOAT_EQ(timeline->getAutoMovementSpeedByUIOffset(50), 330);
    timeline->setDefault_segment_auto_move_region(0);
    EXPECT_FLOAT_EQ(timeline->getAutoMovementSpeedByUIOffset(0), 330);
    timeline->setDefault_segment_auto_move_region(100);
    // Neither the track's start nor its end passes the cursor.
    scrollTo(5);
    EXPECT_NEAR(timeline->autoMoveScrollerByGestureHotPoint({0, 60}), 5, 1e-4);
    EXPECT_NEAR(cursorPosition(), 0, 1e-4);
    EXPECT_EQ(timeline->autoMoveScrollerByGestureHotPoint({0, 60}), 0);
    double end = timeline->mainTrackContainer()->frame().width();
    scrollTo(end - 3);
    timeline->autoMoveScrollerByGestureHotPoint({width, 60});
    EXPECT_NEAR(cursorPosition(), end, 1e-4);
}

TEST_F(ZYRVETimeLineViewMoveTest, AHeldSectionScrollsTheStripAtTheEdgeTickByTick) {
    makeTimeline();
    timeline->setCanMoveMainTrack(true);
    for (int i = 0; i < 10; ++i) timeline->addVideoSegment(section("s" + std::to_string(i), i * 4, 4));
    timeline->setCurrentTimeForce(20);
    auto s5 = object("s5");
    auto start = windowPoint(*s5, {20, 20});
    press(start);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusMoveSegment);
    EXPECT_EQ(calls->count("pause"), 1u);
    // Shrunk to its minimum width under the finger.
    EXPECT_EQ(s5->frame().width(), 44);
    auto edge = viewPoint(50, 40);
    moveTo(start, edge);
    settle(1);
    double before = offsetX();
    double sectionX = s5->frame().x();
    step(0.03);
    EXPECT_NEAR(offsetX(), before - 9.9, 1e-3);
    // The section stays under the finger while the strip slides.
    EXPECT_NEAR(s5->frame().x(), sectionX - 9.9, 1e-3);
    // Held long enough, the strip stops with the track's start under the cursor.
    step(6);
    EXPECT_NEAR(cursorPosition(), 0, 1e-3);
    // The insertion point follows the finger's moves, not the strip's.
    EXPECT_EQ(timeline->moveSegment_InsertBeforeObject(), object("s3"));
    edge.x += 2;
    touchMove(edge);
    EXPECT_EQ(timeline->moveSegment_InsertBeforeObject(), object("s0"));
    touchUp(edge);
    settle();
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_FALSE(timeline->autoMoveTimerRunning());
    EXPECT_EQ(calls->last("moveSegment"), "moveSegment s5 s0");
}

TEST_F(ZYRVETimeLineViewMoveTest, MovingASectionReportsWhereItGoesOrDeletesIt) {
    makeTimeline();
    timeline->setCanMoveMainTrack(true);
    timeline->addVideoSegment(section("a", 0, 3));
    // The only section cannot be moved.
    auto lone = windowPoint(*object("a"), {30, 20});
    press(lone);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    touchUp(lone);
    settle();
    timeline->addVideoSegment(section("b", 3, 3));
    timeline->addVideoSegment(section("c", 6, 3));
    scrollTo(100);
    calls->calls.clear();
    // Dropped right of the last object: to the end, previewing the end of the last remaining one.
    auto a = object("a");
    auto from = windowPoint(*a, {30, 20});
    press(from);
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusMoveSegment);
    EXPECT_EQ(calls->calls.front(), "pause");
    auto right = windowPointOfTrack(object("c")->frame().maxX() + 20);
    right.x = std::min(right.x, window().bounds().size.width / 2);
    moveTo(from, right);
    EXPECT_FALSE(timeline->moveSegment_InsertBeforeObject());
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 9.000")) << calls->last("moveTime");
    touchUp(right);
    EXPECT_EQ(calls->last("moveSegment"), "moveSegment a -");
    EXPECT_GT(a->frame().y(), 2000);  // out of sight until the screen moves it
    EXPECT_EQ(timeline->currentObject(), a);
    EXPECT_EQ(timeline->currentTime(), 0);
    // Over an object: it goes before it, previewing 0.3 s into it.
    timeline->updateVideoSegments({});
    settle();
    from = windowPoint(*object("c"), {30, 20});
    press(from);
    auto over = windowPoint(*object("b"), {10, 20});
    moveTo(from, over);
    EXPECT_EQ(timeline->moveSegment_InsertBeforeObject(), object("b"));
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 3.300")) << calls->last("moveTime");
    touchUp(over);
    EXPECT_EQ(calls->last("moveSegment"), "moveSegment c b");
    // Released outside the view: deleted.
    timeline->updateVideoSegments({});
    settle();
    from = windowPoint(*object("b"), {30, 20});
    press(from);
    auto outside = viewPoint(200, 200);
    moveTo(from, outside);
    touchUp(outside);
    EXPECT_EQ(calls->last("deleteSegment"), "deleteSegment b");
    // A delegate that takes neither only gets the layout back.
    calls->refused = {ZYRVETimelineCall::moveSegment, ZYRVETimelineCall::deleteSegment};
    timeline->updateVideoSegments({});
    settle();
    from = windowPoint(*object("b"), {30, 20});
    press(from);
    moveTo(from, outside);
    touchUp(outside);
    step(0.01);
    settle();
    EXPECT_EQ(object("b")->frame(), ui::Rect(94, 0, 90, timeline->default_track_hight()));
    EXPECT_EQ(calls->count("deleteSegment"), 1u);
}

TEST_F(ZYRVETimeLineViewMoveTest, SlotContentsDropOnSlotsThatCanTakeThemOrLeaveTheTimeline) {
    makeTimeline();
    timeline->setCanMoveMainTrack(true);
    timeline->setEnableSlotMode(true);
    // p: 2 s filled from a 3 s source; q: 2 s; r: 5 s (longer than p's source); e: empty.
    timeline->addTemplateSlot(slot("p", 0, 2, 3));
    timeline->addTemplateSlot(slot("q", 2, 2, 4));
    timeline->addTemplateSlot(slot("r", 4, 5, 6));
    timeline->addTemplateSlot(slot("e", 9, 2));
    scrollTo(0);
    // An empty slot has nothing to drag.
    auto empty = windowPoint(*object("e"), {20, 20});
    press(empty);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    touchUp(empty);
    settle();
    auto drag = [&](const std::string& from, ui::Point to) {
        auto start = windowPoint(*object(from), {20, 20});
        press(start);
        EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusSlotDrag);
        ASSERT_TRUE(timeline->slotDrag_TargetView());
        moveTo(start, to);
        // The picture floats 30 points above the finger.
        auto picture = timeline->slotDrag_TargetView()->frame();
        EXPECT_NEAR(picture.maxY(), timeline->convertPointFrom(to, nullptr).y - 30, 1e-6);
        touchUp(to);
    };
    // Onto a longer slot: the contents stay (the target is the dragged slot).
    drag("p", windowPoint(*object("r"), {40, 20}));
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRVETimeLineSlotObject>(object("r"))->highLight());
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_EQ(calls->count("didDropSlot"), 0u);
    step(0.31);
    EXPECT_EQ(calls->last("didDropSlot"), "didDropSlot p p");
    // Onto another slot that can take them.
    drag("p", windowPoint(*object("q"), {20, 20}));
    step(0.31);
    EXPECT_EQ(calls->last("didDropSlot"), "didDropSlot p q");
    EXPECT_EQ(timeline->currentTime(), 2);
    // Above the view: the slot is emptied 0.3 s after the release.
    drag("q", viewPoint(100, -40));
    EXPECT_EQ(calls->count("slotNeedRemoveContent"), 0u);
    step(0.31);
    EXPECT_EQ(calls->last("slotNeedRemoveContent"), "slotNeedRemoveContent q");
    settle();
    EXPECT_FALSE(timeline->slotDrag_Target());
    EXPECT_EQ(timeline->currentMarkView()->alpha(), 1);
    // No preview is asked for during a slot drag.
    EXPECT_EQ(calls->count("moveTime"), 0u);
}

TEST_F(ZYRVETimeLineViewMoveTest, GoingAwayDuringAMoveStopsTheTimer) {
    makeTimeline();
    timeline->setCanMoveMainTrack(true);
    timeline->addVideoSegment(section("a", 0, 3));
    timeline->addVideoSegment(section("b", 3, 3));
    auto from = windowPoint(*object("b"), {20, 20});
    auto edge = viewPoint(20, 40);
    press(from);
    moveTo(from, edge);
    ASSERT_TRUE(timeline->autoMoveTimerRunning());
    std::weak_ptr<ZYRVETimeLineView> weak = timeline;
    timeline->removeFromSuperview();
    timeline.reset();
    step(0.2);
    EXPECT_TRUE(weak.expired());
    touchUp(edge);
}

}  // namespace
}  // namespace zyrvetimelinetest
