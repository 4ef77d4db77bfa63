// The timeline's range gestures: selecting a range inside a section with its
// handles and body, and trimming a section's in-point and out-point.

#include "editor/timeline/tests/ZYRVETimeLineViewTestSupport.h"

namespace zyrvetimelinetest {
namespace {

class ZYRVETimeLineViewRangeTest : public ZYRVETimeLineViewTest {
protected:
    ui::Point centre(const ui::View& view) const {
        auto b = view.bounds();
        return view.convertPointTo({b.midX(), b.midY()}, nullptr);
    }
    // Presses a handle (0.1 s) or the body (0.3 s) until its recogniser begins.
    ui::Point grab(const ui::View& view, int finger = 0, double seconds = 0.15) {
        auto p = centre(view);
        touchDown(p, finger);
        step(seconds);
        return p;
    }
    ui::Point move(ui::Point from, double dx, int finger = 0, int steps = 6) {
        for (int i = 1; i <= steps; ++i) {
            touchMove({from.x + dx * i / steps, from.y}, finger);
            step(1.0 / 60);
        }
        return {from.x + dx, from.y};
    }
    bool flashed(const ZYRVETimeLineObjectRangeSelectView& view) const {
        return bool(view.rangeCenterView()->layer()->animationForKey("borderColor"));
    }
    void clearFlash(const ZYRVETimeLineObjectRangeSelectView& view) {
        view.rangeCenterView()->layer()->removeAllAnimations();
        view.leftHandleIndicator()->layer()->removeAllAnimations();
        view.rightHandleIndicator()->layer()->removeAllAnimations();
    }
    // One 10 s section (300 points) with a range select of 2 … 5 s shown, under the cursor.
    std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> selectOnOneSection() {
        makeTimeline();
        timeline->addVideoSegment(section("a", 0, 10));
        timeline->rangeSelectOn("a", true);
        timeline->showRangeSelectAtObject("a", 2, 3);
        scrollTo(150);
        layout();
        calls->calls.clear();
        return fragment("a")->rangeSelectView();
    }
};

TEST_F(ZYRVETimeLineViewRangeTest, ASelectFlashesOnceWhenItReachesItsMinimum) {
    auto view = selectOnOneSection();
    ASSERT_TRUE(view);
    auto p = grab(*view->leftHandleView());
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeSelect);
    EXPECT_EQ(calls->calls.front(), "pause");
    p = move(p, 30);  // 1 s to the right
    EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 3.000 2.000");
    EXPECT_FALSE(flashed(*view));
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 3.000"));
    p = move(p, 40);  // past the minimum: stops 1 s before the end
    EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 4.000 1.000");
    EXPECT_TRUE(flashed(*view));
    EXPECT_EQ(timeline->rangeSelect_handleStatus(), 4);
    clearFlash(*view);
    p = move(p, 15);  // further moves at the limit do not flash again
    EXPECT_FALSE(flashed(*view));
    p = move(p, -60);  // away …
    EXPECT_EQ(timeline->rangeSelect_handleStatus(), 0);
    p = move(p, 60);  // … and back
    EXPECT_TRUE(flashed(*view));
    touchUp(p);
    EXPECT_EQ(calls->last("endRangeSelect"), "endRangeSelect a 4.000 1.000");
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_FALSE(timeline->rangeSelect_Target());
}

TEST_F(ZYRVETimeLineViewRangeTest, ADelegateMaximumBelowTheMinimumFixesTheLength) {
    auto view = selectOnOneSection();
    calls->minDuration = 2;
    calls->maxDuration = 1;
    auto p = grab(*view->rightHandleView());
    EXPECT_EQ(timeline->rangeSelect_minDuration(), 2);
    EXPECT_EQ(timeline->rangeSelect_maxDuration(), 2);
    for (double dx : {60.0, -90.0, 120.0}) {
        p = move(p, dx);
        EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 2.000 2.000") << dx;
    }
    // The right handle alone previews the end.
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 4.000"));
    touchUp(p);
}

TEST_F(ZYRVETimeLineViewRangeTest, TheLeftHandleStopsAtTheObjectsStart) {
    auto view = selectOnOneSection();
    auto p = grab(*view->leftHandleView());
    p = move(p, -150, 0, 10);  // 5 s to the left of a start at 2 s
    EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 0.000 5.000");
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 0.000"));
    EXPECT_EQ(timeline->rangeSelect_handleStatus(), 0);
    touchUp(p);
    EXPECT_EQ(calls->last("endRangeSelect"), "endRangeSelect a 0.000 5.000");
}

TEST_F(ZYRVETimeLineViewRangeTest, TheBodyStopsAtBothEndsWithItsLengthKept) {
    auto view = selectOnOneSection();
    auto p = grab(*view->selectRangeView(), 0, 0.35);
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeSelect);
    p = move(p, -150, 0, 10);
    EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 0.000 3.000");
    p = move(p, 400, 0, 20);
    EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 7.000 3.000");
    touchUp(p);
    settle();
    EXPECT_EQ(fragment("a")->selectStartTime(), 7);
}

// The left handle held still while the right one moves: it drives no
// auto-scroll; letting it go ends the select, and the right handle's later
// moves and release change nothing, even once a new select has begun.
TEST_F(ZYRVETimeLineViewRangeTest, LettingOneHandleGoEndsTheSelect) {
    auto view = selectOnOneSection();
    auto left = centre(*view->leftHandleView());
    auto right = centre(*view->rightHandleView());
    double offset = offsetX();
    touchDown(left, 0);
    touchDown(right, 1);
    step(0.15);
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeSelect);
    right = move(right, 30, 1);
    step(0.1);
    EXPECT_EQ(calls->last("onRangeSelect"), "onRangeSelect a 2.000 4.000");
    EXPECT_EQ(offsetX(), offset);
    touchUp(left, 0);
    EXPECT_EQ(calls->count("endRangeSelect"), 1u);
    EXPECT_EQ(calls->last("endRangeSelect"), "endRangeSelect a 2.000 4.000");
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_FALSE(timeline->autoMoveTimerRunning());
    auto steps = calls->count("onRangeSelect");
    right = move(right, 30, 1);
    EXPECT_EQ(calls->count("onRangeSelect"), steps);
    // A new select with the left handle: the old right finger still changes nothing.
    left = grab(*view->leftHandleView(), 0);
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeSelect);
    right = move(right, -30, 1);
    touchUp(right, 1);
    EXPECT_EQ(calls->count("onRangeSelect"), steps);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeSelect);
    touchUp(left, 0);
    EXPECT_EQ(calls->count("endRangeSelect"), 2u);
    EXPECT_EQ(fragment("a")->selectDuration(), 4);
}

class ZYRVETimeLineViewTrimTest : public ZYRVETimeLineViewRangeTest {
protected:
    // a 0–4 s, b 4–8 s cut at 1 s from a 10 s source, c 8–12 s; b's trim shown and under the cursor.
    std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> trimMiddle() {
        makeTimeline();
        timeline->addVideoSegment(section("a", 0, 4));
        timeline->addVideoSegment(section("b", 4, 4, 10, 1));
        timeline->addVideoSegment(section("c", 8, 4));
        timeline->rangeTrimOn("b", true);
        timeline->showRangeTrimAtObject("b");
        scrollTo(184);
        layout();
        calls->calls.clear();
        return fragment("b")->rangeTrimView();
    }
};

TEST_F(ZYRVETimeLineViewTrimTest, TheInPointStopsAtTheSourceStartAndBeforeTheOutPoint) {
    auto view = trimMiddle();
    ASSERT_TRUE(view);
    auto b = object("b"), a = object("a"), c = object("c");
    auto p = grab(*view->leftHandleView());
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeTrim);
    EXPECT_EQ(calls->calls.front(), "pause");
    // Rightwards by 1 s: b's right edge and c stay, a follows the handle.
    p = move(p, 30);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_startTime(), 2);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 3);
    EXPECT_NEAR(b->frame().x(), 154, 1e-6);
    EXPECT_NEAR(b->frame().maxX(), 244, 1e-6);
    EXPECT_NEAR(c->frame().x(), 248, 1e-6);
    EXPECT_NEAR(a->frame().x(), 30, 1e-6);
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 5.000"));
    EXPECT_EQ(timeline->rangeTrim_lefthandle_status(), 0);
    // To the source's start: status 1, one flash.
    p = move(p, -90);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_startTime(), 0);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 5);
    EXPECT_EQ(timeline->rangeTrim_lefthandle_status(), 1);
    EXPECT_TRUE(view->leftHandleIndicator()->layer()->animationForKey("backgroundColor"));
    // The preview stays inside the section's original extent.
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 4.000"));
    // To 1 s before the out-point: status 2.
    p = move(p, 200, 0, 12);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_startTime(), 4);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 1);
    EXPECT_EQ(timeline->rangeTrim_lefthandle_status(), 2);
    // Released: the trim is reported 0.3 s later with the values of the release.
    touchUp(p);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_EQ(timeline->currentObject(), b);
    EXPECT_EQ(calls->count("didRangeTrim"), 0u);
    step(0.2);
    EXPECT_EQ(calls->count("didRangeTrim"), 0u);
    step(0.11);
    EXPECT_EQ(calls->last("didRangeTrim"), "didRangeTrim b 4.000 1.000");
}

TEST_F(ZYRVETimeLineViewTrimTest, TheOutPointStopsAfterTheInPointAndAtTheSourceEnd) {
    auto view = trimMiddle();
    auto b = object("b"), a = object("a"), c = object("c");
    auto p = grab(*view->rightHandleView());
    p = move(p, -200, 0, 12);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 1);
    EXPECT_EQ(timeline->rangeTrim_righthandle_status(), 1);
    EXPECT_TRUE(view->rightHandleIndicator()->layer()->animationForKey("backgroundColor"));
    // Only what follows moves; a stays.
    EXPECT_NEAR(a->frame().x(), 0, 1e-6);
    EXPECT_NEAR(b->frame().x(), 124, 1e-6);
    EXPECT_NEAR(c->frame().x(), 124 + 44 + 4, 1e-6);
    p = move(p, 400, 0, 20);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 9);
    EXPECT_EQ(timeline->rangeTrim_righthandle_status(), 2);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_startTime(), 1);
    // The preview stays inside the section's original extent.
    EXPECT_TRUE(calls->last("moveTime").ends_with(" 8.000"));
    // Released: the time goes to the section's (new) end.
    touchUp(p);
    auto previews = calls->named("moveTime");
    EXPECT_TRUE(std::any_of(previews.begin(), previews.end(), [](const std::string& call) { return call.ends_with(" 13.000"); }));
    step(0.31);
    EXPECT_EQ(calls->last("didRangeTrim"), "didRangeTrim b 1.000 9.000");
}

// Both trim handles held, the left one still: it drives no auto-scroll;
// letting it go ends the trim and the right handle's later moves do nothing.
TEST_F(ZYRVETimeLineViewTrimTest, LettingOneHandleGoEndsTheTrim) {
    auto view = trimMiddle();
    auto a = object("a");
    auto left = centre(*view->leftHandleView());
    auto right = centre(*view->rightHandleView());
    double offset = offsetX();
    touchDown(left, 0);
    touchDown(right, 1);
    step(0.15);
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeTrim);
    right = move(right, 30, 1);
    step(0.1);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_startTime(), 1);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 5);
    EXPECT_EQ(offsetX(), offset);
    EXPECT_NEAR(a->frame().x(), 0, 1e-6);
    touchUp(left, 0);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    right = move(right, 60, 1);
    touchUp(right, 1);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 5);
    step(0.31);
    EXPECT_EQ(calls->count("didRangeTrim"), 1u);
    EXPECT_EQ(calls->last("didRangeTrim"), "didRangeTrim b 1.000 5.000");
}

TEST_F(ZYRVETimeLineViewTrimTest, AutoScrollStopsAtAHeldHandlesLimit) {
    auto view = trimMiddle();
    auto p = grab(*view->leftHandleView());
    // Into the left zone: the in-point reaches the source's start and the strip stays.
    auto target = viewPoint(40, p.y - timeline->convertPointTo({0, 0}, nullptr).y);
    p = move(p, target.x - p.x, 0, 12);
    ASSERT_EQ(timeline->rangeTrim_lefthandle_status(), 1);
    double offset = offsetX();
    step(0.3);
    EXPECT_EQ(offsetX(), offset);
    EXPECT_TRUE(timeline->autoMoveTimerRunning());
    touchUp(p);
    EXPECT_FALSE(timeline->autoMoveTimerRunning());
}

// The last section's in-point trimmed with the finger in the right zone: the
// strip scrolls at the rule's speed and on past the end where the move
// gestures stop, until the in-point is 1 s before the out-point; then it stays.
TEST_F(ZYRVETimeLineViewTrimTest, AutoScrollRunsFreeInTheRightZoneUntilTheHandlesLimit) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 4));
    timeline->addVideoSegment(section("b", 4, 20, 100));
    timeline->rangeTrimOn("b", true);
    timeline->showRangeTrimAtObject("b");
    scrollTo(130);
    layout();
    auto view = fragment("b")->rangeTrimView();
    auto p = grab(*view->leftHandleView());
    ASSERT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusRangeTrim);
    // 30 points from the right edge: 70 deep, 462 points a second.
    p = move(p, window().bounds().size.width - 30 - p.x, 0, 20);
    ASSERT_EQ(timeline->rangeTrim_lefthandle_status(), 0);
    double before = offsetX();
    step(0.3);
    EXPECT_NEAR(offsetX() - before, 0.7 * 660 * 0.3, 0.7 * 660 * 0.03 + 1e-6);
    bool pastTheEnd = false;
    for (int i = 0; i < 100 && timeline->rangeTrim_lefthandle_status() == 0; ++i) {
        step(0.03);
        pastTheEnd = pastTheEnd || offsetX() > timeline->mainTrackContainer()->frame().width() - cursorX();
    }
    EXPECT_TRUE(pastTheEnd);
    ASSERT_EQ(timeline->rangeTrim_lefthandle_status(), 2);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_startTime(), 19);
    EXPECT_DOUBLE_EQ(timeline->rangeTrim_durationTime(), 1);
    double offset = offsetX();
    step(0.3);
    EXPECT_EQ(offsetX(), offset);
    touchUp(p);
    step(0.31);
    EXPECT_EQ(calls->last("didRangeTrim"), "didRangeTrim b 19.000 1.000");
}

}  // namespace
}  // namespace zyrvetimelinetest
