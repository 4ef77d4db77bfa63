// The timeline view: its settings and geometry on three screens, content
// operations, time and position mapping, the preview choice, zoom,
// selection, thumbnails from generator threads, and the gallery picture.

#include <atomic>
#include <thread>

#include "editor/timeline/tests/ZYRVETimeLineViewTestSupport.h"

namespace zyrvetimelinetest {
namespace {

const ui::ScreenType kScreens[] = {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad};

TEST_F(ZYRVETimeLineViewTest, SettingsAndAnEmptyTrackOnEachScreen) {
    for (auto type : kScreens) {
        SCOPED_TRACE(int(type));
        makeTimeline(type);
        double width = window().bounds().size.width;
        EXPECT_FLOAT_EQ(timeline->default_timelinemark_xpos(), float(width / 3));
        EXPECT_FLOAT_EQ(timeline->currentTimeLineCGPos(), float(width / 3));
        EXPECT_EQ(timeline->default_track_hight(), type == ui::ScreenType::IPad ? 87 : 55);
        EXPECT_EQ(timeline->default_audio_track_hight(), 25);
        EXPECT_EQ(timeline->currentTimeSacle(), 30);
        EXPECT_EQ(timeline->default_timeline_max_sacle(), 60);
        EXPECT_EQ(timeline->default_timeline_min_scale(), 3);
        EXPECT_EQ(timeline->default_timeline_inset(), 4);
        EXPECT_EQ(timeline->default_segment_auto_move_region(), 100);
        EXPECT_EQ(timeline->default_rangeselect_min_duration(), 1);
        EXPECT_EQ(timeline->default_rangeselect_max_duration(), 3600);
        EXPECT_EQ(timeline->zoomScale(), 1);
        EXPECT_EQ(timeline->longPressGR()->minimumPressDuration, 0.4);
        auto scroller = timeline->editScroller();
        EXPECT_EQ(scroller->contentInset(), ui::EdgeInsets(0, cursorX(), 0, width - cursorX()));
        EXPECT_TRUE(scroller->alwaysBounceHorizontal());
        EXPECT_FALSE(scroller->alwaysBounceVertical());
        EXPECT_FALSE(scroller->showsHorizontalScrollIndicator());
        // An empty track rests with position 0 under the cursor at time 0, and scrolling keeps 0.
        EXPECT_DOUBLE_EQ(cursorPosition(), 0);
        EXPECT_EQ(timeline->currentTime(), 0);
        drag(viewPoint(width / 2, 60), viewPoint(width / 2 - 150, 60));
        settle();
        EXPECT_EQ(timeline->currentTime(), 0);
        EXPECT_TRUE(calls->calls.empty()) << calls->calls.front();
        // A new frame puts the cursor back at a third.
        timeline->setFrame({0, 100, width / 2, 120});
        EXPECT_FLOAT_EQ(timeline->currentTimeLineCGPos(), float(width / 6));
        EXPECT_EQ(scroller->contentInset().right, width / 2 - cursorX());
        calls->calls.clear();
    }
}

TEST_F(ZYRVETimeLineViewTest, TheMainTrackStacksSectionsAtTheScaleWithTheirMinimumWidth) {
    for (auto type : kScreens) {
        SCOPED_TRACE(int(type));
        makeTimeline(type);
        double h = timeline->default_track_hight();
        // A 0.1 s section at scale 30 is still 44 points wide and moves its followers.
        timeline->addVideoSegment(section("b", 0.1, 2));
        timeline->addVideoSegment(section("a", 0, 0.1));
        timeline->addVideoSegment(section("a", 5, 5));  // registered already
        ASSERT_EQ(timeline->mainTrack().size(), 2u);
        EXPECT_EQ(timeline->mainTrack()[0]->uuid(), "a");  // sorted by start
        EXPECT_EQ(object("a")->frame(), ui::Rect(0, 0, 44, h));
        EXPECT_EQ(object("b")->frame(), ui::Rect(48, 0, 60, h));
        EXPECT_EQ(timeline->mainTrackContainer()->frame(), ui::Rect(0, 20, 112, h));
        // Times inside the short section map over its 44 points, and back.
        timeline->setCurrentTimeForce(0.05);
        EXPECT_NEAR(cursorPosition(), 22, 1e-4);
        scrollTo(11);
        EXPECT_NEAR(timeline->currentTime(), 0.025, 1e-6);
        EXPECT_EQ(timeline->currentObject(), object("a"));
        // A longer section update moves its follower; removing one closes the gap.
        timeline->updateVideoSegment(section("a", 0, 2));
        EXPECT_EQ(object("b")->frame().x(), 64);
        timeline->removeVideoSegment(section("a", 0, 2));
        EXPECT_EQ(object("b")->frame().x(), 0);
        EXPECT_FALSE(object("a"));
        timeline->removeAllVideoSegments();
        EXPECT_TRUE(timeline->mainTrack().empty());
        EXPECT_EQ(timeline->currentTime(), 0);
        EXPECT_DOUBLE_EQ(cursorPosition(), 0);
    }
}

TEST_F(ZYRVETimeLineViewTest, ObjectsFarOffScreenAreHiddenUntilTheyComeNear) {
    makeTimeline(ui::ScreenType::IPhone6);
    // 60 sections of 10 s at scale 30: 300 points each, far wider than the view.
    for (int i = 0; i < 60; ++i) timeline->addVideoSegment(section("s" + std::to_string(i), i * 10.0, 10));
    auto shown = [&] {
        std::vector<int> out;
        for (int i = 0; i < 60; ++i)
            if (!object("s" + std::to_string(i))->isHidden()) out.push_back(i);
        return out;
    };
    auto first = shown();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 0);
    EXPECT_LT(first.back(), 10);
    EXPECT_TRUE(object("s59")->isHidden());
    // The end of the film under the cursor: its sections show, the first ones hide.
    timeline->setCurrentTimeForce(595);
    auto last = shown();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), 59);
    EXPECT_GT(last.front(), 45);
    // Zoomed out, many more come near.
    timeline->setDefault_timeline_min_scale(0.5);
    timeline->setDefault_timeline_max_sacle(0.5);
    EXPECT_GT(shown().size(), 3 * last.size());
}

TEST_F(ZYRVETimeLineViewTest, TimesAndPositionsInTheGapsMapToTheObjectBefore) {
    makeTimeline();
    // Sections with a second of film between them.
    timeline->addVideoSegment(section("a", 0, 2));
    timeline->addVideoSegment(section("b", 3, 2));
    ASSERT_EQ(object("a")->frame().maxX(), 60);
    ASSERT_EQ(object("b")->frame().x(), 64);
    // A time in the gap maps to the right edge of the object before it.
    timeline->setCurrentTimeForce(2.5);
    EXPECT_DOUBLE_EQ(cursorPosition(), 60);
    timeline->setCurrentTimeForce(4);
    EXPECT_DOUBLE_EQ(cursorPosition(), 94);
    // A position in the inset gap maps to the end of the object before it.
    scrollTo(62);
    EXPECT_DOUBLE_EQ(timeline->currentTime(), 2);
    EXPECT_EQ(calls->last("move"), "moveTimeAccuratelyTo 2.000");
    // Before the first and past the last object.
    scrollTo(-50);
    EXPECT_DOUBLE_EQ(timeline->currentTime(), 0);
    scrollTo(400);
    EXPECT_DOUBLE_EQ(timeline->currentTime(), 5);
    timeline->setCurrentTimeForce(9);
    EXPECT_DOUBLE_EQ(cursorPosition(), 124);
}

TEST_F(ZYRVETimeLineViewTest, MusicLongerThanTheFilmRunsOnAtThePlainScale) {
    for (auto type : kScreens) {
        SCOPED_TRACE(int(type));
        makeTimeline(type);
        timeline->addVideoSegment(section("a", 0, 4));
        timeline->addVideoSegment(section("b", 4, 6));
        timeline->addMusicSegment(music("m", 2, 18));
        auto bar = object("m");
        ASSERT_TRUE(bar);
        // From 2 s inside the first section to the film's end (304), then 10 s at 30 points.
        EXPECT_DOUBLE_EQ(bar->frame().x(), 60);
        EXPECT_NEAR(bar->frame().maxX(), 304 + 300, 1e-4);
        EXPECT_EQ(timeline->audioTrackContainer()->frame().y(), timeline->default_audio_track_ypos());
        EXPECT_NEAR(timeline->editScroller()->contentSize().width, 604, 1e-4);
        // Past the film, times and positions map through the music.
        double perSecond = bar->frame().width() / 18;
        timeline->setCurrentTimeForce(15);
        EXPECT_NEAR(cursorPosition(), 60 + 13 * perSecond, 1e-3);
        scrollTo(60 + 16 * perSecond);
        EXPECT_NEAR(timeline->currentTime(), 18, 1e-4);
        // Music wholly past the film: 2 s after its end, 2 s long, at the plain scale.
        timeline->removeMusicSegment(music("m", 0, 0));
        EXPECT_FALSE(object("m"));
        timeline->addMusicSegment(music("n", 12, 2));
        EXPECT_NEAR(object("n")->frame().x(), 364, 1e-4);
        EXPECT_NEAR(object("n")->frame().width(), 60, 1e-4);
        // Under the sections a bar lines up with the pictures, the gap included.
        timeline->updateMusicSegment(music("n", 0, 4));
        EXPECT_NEAR(object("n")->frame().width(), 124, 1e-4);
    }
}

TEST_F(ZYRVETimeLineViewTest, SetCurrentTimePreviewsByStatusAndScrollSpeed) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 30));
    calls->calls.clear();
    // Nothing within 0.00001 s.
    timeline->setCurrentTime(0.000005);
    EXPECT_TRUE(calls->calls.empty());
    // Slow scrolling previews exactly, fast scrolling with any tolerance.
    step(0.2);
    scrollTo(3);  // 15 points a second: 0.5 s of film a second
    EXPECT_EQ(calls->calls.back(), "moveTimeAccuratelyTo 0.100");
    step(0.2);
    scrollTo(303);  // 1500 points a second
    EXPECT_EQ(calls->calls.back(), "moveTimeTo 10.100");
    EXPECT_FLOAT_EQ(timeline->scrollSpeed(), 1500);
    // The speed is sampled at most every 0.1 s.
    step(0.05);
    scrollTo(304);
    EXPECT_FLOAT_EQ(timeline->scrollSpeed(), 1500);
    EXPECT_EQ(calls->calls.back(), "moveTimeTo 10.133");
    // Without the exact call the preview is always moveTimeTo.
    calls->refused.insert(ZYRVETimelineCall::moveTimeAccuratelyTo);
    step(1);
    scrollTo(305);
    EXPECT_EQ(calls->calls.back(), "moveTimeTo 10.167");
    calls->refused.clear();
    // Playing: the strip follows the time, nothing is previewed; a slot drag only stores.
    calls->calls.clear();
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    timeline->setCurrentTime(20);
    EXPECT_DOUBLE_EQ(cursorPosition(), 600);
    timeline->setTimeLineStatus(ZYRVETimeLineStatusSlotDrag);
    timeline->setCurrentTime(25);
    EXPECT_DOUBLE_EQ(cursorPosition(), 600);
    EXPECT_EQ(timeline->currentTime(), 25);
    EXPECT_TRUE(calls->calls.empty());
    // Forced: scrolls whatever the status, tells nobody.
    timeline->setCurrentTimeForce(5);
    EXPECT_DOUBLE_EQ(cursorPosition(), 150);
    EXPECT_TRUE(calls->calls.empty());
    // A drag during playback pauses.
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    drag(viewPoint(400, 60), viewPoint(300, 60));
    settle();
    EXPECT_EQ(calls->count("pause"), 1u);
}

TEST_F(ZYRVETimeLineViewTest, APinchZoomsWithinTheLimitsAndKeepsTheTimeUnderTheCursor) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 20));
    timeline->setCurrentTimeForce(4);
    // Two fingers 100 points apart, level; one finger moves at a time, so the
    // steps are small enough for the strip's own pan to stay put.
    auto pinch = [&](double factor) {
        auto centre = viewPoint(330, 60);
        touchDown({centre.x - 50, centre.y}, 0);
        touchDown({centre.x + 50, centre.y}, 1);
        const int steps = 80;
        for (int i = 1; i <= steps; ++i) {
            double half = 50 * (1 + (factor - 1) * i / double(steps));
            touchMove({centre.x - half, centre.y}, 0);
            touchMove({centre.x + half, centre.y}, 1);
            step(1.0 / 240);
        }
        double half = 50 * factor;
        touchUp({centre.x - half, centre.y}, 0);
        touchUp({centre.x + half, centre.y}, 1);
        settle();
    };
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    pinch(10);
    EXPECT_EQ(timeline->currentTimeSacle(), 60);
    EXPECT_EQ(object("a")->frame().width(), 1200);
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_GE(calls->count("pause"), 1u);
    // The fingers nudge the strip before the pinch takes over; whatever the time, it stays under the cursor.
    EXPECT_NEAR(timeline->currentTime(), 4, 0.2);
    EXPECT_NEAR(cursorPosition(), timeline->currentTime() * 60, 1e-3);
    EXPECT_NEAR(timeline->zoomScale(), 10, 0.5);
    // Lowering the largest scale below the one in use shrinks the strip at once.
    timeline->setDefault_timeline_max_sacle(3);
    EXPECT_EQ(timeline->currentTimeSacle(), 3);
    EXPECT_EQ(object("a")->frame().width(), 60);
    EXPECT_NEAR(cursorPosition(), timeline->currentTime() * 3, 1e-3);
    timeline->setDefault_timeline_max_sacle(60);
    EXPECT_EQ(timeline->currentTimeSacle(), 3);
    pinch(0.1);
    EXPECT_EQ(timeline->currentTimeSacle(), 3);
    // Raising the smallest pulls it up.
    timeline->setDefault_timeline_min_scale(10);
    EXPECT_EQ(timeline->currentTimeSacle(), 10);
    EXPECT_EQ(object("a")->frame().width(), 200);
}

TEST_F(ZYRVETimeLineViewTest, ATapTogglesTheHitObjectAndDeselectsTheOthers) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 3));
    timeline->addVideoSegment(section("b", 3, 3));
    scrollTo(0);
    auto a = object("a"), b = object("b");
    // Taps select nothing while selection is off.
    tap(windowPointOfTrack(45));
    EXPECT_FALSE(a->selected());
    timeline->setCanSelectMainTrack(true);
    calls->calls.clear();
    tap(windowPointOfTrack(45));
    EXPECT_TRUE(a->selected());
    EXPECT_EQ(timeline->currentSelectedObject(), a);
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"didTapOnObject a", "canSelectSegment a", "selectSegment a 1",
                                                      "selectSegmentDidChanged a"}));
    tap(windowPointOfTrack(140));
    EXPECT_FALSE(a->selected());
    EXPECT_TRUE(b->selected());
    tap(windowPointOfTrack(140));  // the selected one again: deselected
    EXPECT_FALSE(b->selected());
    EXPECT_FALSE(timeline->currentSelectedObject());
    EXPECT_EQ(calls->last("selectSegmentDidChanged"), "selectSegmentDidChanged -");
    // Refused by the delegate: nothing is selected, the others still go off.
    tap(windowPointOfTrack(45));
    calls->allowSelect = false;
    tap(windowPointOfTrack(140));
    EXPECT_FALSE(a->selected());
    EXPECT_FALSE(b->selected());
    calls->allowSelect = true;
    // A tap on empty track deselects all and reports nil.
    tap(windowPointOfTrack(45));
    calls->calls.clear();
    tap({windowPointOfTrack(45).x, viewPoint(0, 110).y});
    EXPECT_FALSE(a->selected());
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"didTapOnObject -", "canSelectSegment -", "selectSegment a 0",
                                                      "selectSegmentDidChanged -"}));
    // Selected from outside; removing the selected object clears the selection.
    timeline->setSelectSegment("b", true);
    EXPECT_EQ(timeline->currentSelectedObject(), b);
    timeline->removeVideoSegment(section("b", 3, 3));
    EXPECT_FALSE(timeline->currentSelectedObject());
    EXPECT_FALSE(b->selected());
}

TEST_F(ZYRVETimeLineViewTest, ContentOperationsOnMissingOrOtherObjectsDoNothing) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 3));
    timeline->addMusicSegment(music("m", 0, 3));
    // Marks: section objects only.
    EXPECT_GE(timeline->addMarkAtObject("a", 1, 2), 0);
    EXPECT_TRUE(timeline->isObjectMarked("a", 1.5));
    EXPECT_EQ(timeline->addMarkAtObject("m", 1, 2), -1);
    EXPECT_EQ(timeline->addMarkAtObject("x", 1, 2), -1);
    EXPECT_FALSE(timeline->isObjectMarked("x", 1.5));
    timeline->clearMarkAtObject("a");
    EXPECT_FALSE(timeline->isObjectMarked("a", 1.5));
    // Thumbnails.
    EXPECT_FALSE(timeline->getThumbnails("x", 0, 1));
    timeline->addThumbnail(thumbnail("a", 0, 0.5));
    timeline->addThumbnail(thumbnail("x", 0, 0.5));
    step(0.01);
    ASSERT_TRUE(timeline->getThumbnails("a", 0, 1));
    EXPECT_EQ(timeline->getThumbnails("a", 0, 1)->size(), 1u);
    timeline->removeThumbnail("a", 0);
    step(0.01);
    EXPECT_EQ(object("a")->thumbnailCount(), 0u);
    // Range switches turn on whatever flag is passed.
    timeline->rangeSelectOn("a", false);
    timeline->rangeTrimOn("a", false);
    timeline->rangeSelectOn("m", true);
    EXPECT_TRUE(fragment("a")->canRangeSelect());
    EXPECT_TRUE(fragment("a")->canRangePan());
    EXPECT_TRUE(fragment("a")->canRangeTrim());
    timeline->showRangeSelectAtObject("a", 1, 1);
    EXPECT_EQ(fragment("a")->selectDuration(), 1);
    timeline->showRangeSelectAtObject("m", 1, 1);
    // Slots only in slot mode.
    timeline->addTemplateSlot(slot("s", 3, 2));
    EXPECT_FALSE(object("s"));
    timeline->setEnableSlotMode(true);
    timeline->addTemplateSlot(slot("s", 3, 2));
    ASSERT_TRUE(object("s"));
    EXPECT_EQ(timeline->mainTrack().back(), object("s"));
    timeline->updateTemplateSlot(slot("s", 3, 2, 5));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRVETimeLineSlotObject>(object("s"))->hasContent());
    // Every object names itself for view dumps.
    EXPECT_EQ(object("m")->accessibilityIdentifier(), "m");
    // The cursor in main-track coordinates.
    scrollTo(30);
    EXPECT_NEAR(timeline->getCurrentMarkUIinMainTrack(), 30, 1e-4);
    timeline->moveCurrentMarkUIinMainTrack(50);
    EXPECT_NEAR(timeline->currentTimeLineCGPos(), cursorX() + 20, 1e-4);
    timeline->moveCurrentMarkUItoDefault();
    EXPECT_FLOAT_EQ(timeline->currentTimeLineCGPos(), float(cursorX()));
}

TEST_F(ZYRVETimeLineViewTest, UpdatingSectionsRelaysOutInAnAnimationOnTheMainQueue) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 2));
    timeline->addVideoSegment(section("b", 2, 2));
    timeline->updateVideoSegments({section("a", 0, 4), nullptr});
    EXPECT_EQ(object("b")->frame().x(), 64);  // not yet: the relayout waits for the main queue
    step(0.01);
    settle();
    EXPECT_EQ(object("b")->frame().x(), 124);
    timeline->updateVideoSegments({});
    settle();
    EXPECT_EQ(object("b")->frame().x(), 124);
}

// Records come from generator threads while the main thread adds and removes
// sections: each reaches the object of its uuid that exists when the main
// queue takes it, or is dropped; a removed object never gets one.
TEST_F(ZYRVETimeLineViewTest, ThumbnailsFromFourThreadsReachLiveObjectsOnly) {
    makeTimeline();
    const int kStable = 3, kChurn = 3, kPerThread = 150;
    for (int i = 0; i < kStable; ++i) timeline->addVideoSegment(section("s" + std::to_string(i), i, 1));
    // Drawn here: the first drawing of the process starts the GUI, which
    // four threads must not race to do.
    auto image = picture(ui::Color(0.3, 0.5, 0.7, 1));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                int which = i % (kStable + kChurn);
                std::string uuid = (which < kStable ? "s" : "c") + std::to_string(which % kStable);
                timeline->addThumbnail(thumbnail(uuid, t * kPerThread + i, i * 0.01, image));
            }
        });
    go = true;
    std::vector<std::pair<ZYRVETimeLineObjectPtr, std::size_t>> removed;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < kChurn; ++i) timeline->addVideoSegment(section("c" + std::to_string(i), 10 + i, 1));
        step(0.001);
        for (int i = 0; i < kChurn; ++i) {
            auto gone = object("c" + std::to_string(i));
            timeline->removeVideoSegment(section("c" + std::to_string(i), 0, 0));
            removed.emplace_back(gone, gone->thumbnailCount());
        }
        step(0.001);
    }
    for (auto& thread : threads) thread.join();
    step(0.01);
    std::size_t stable = 0;
    for (int i = 0; i < kStable; ++i) stable += object("s" + std::to_string(i))->thumbnailCount();
    EXPECT_EQ(stable, std::size_t(4 * kPerThread * kStable / (kStable + kChurn)));
    for (const auto& [gone, count] : removed) EXPECT_EQ(gone->thumbnailCount(), count) << gone->uuid();
}

TEST_F(ZYRVETimeLineViewTest, GoingAwayWithRecordsStillQueuedDropsThem) {
    makeTimeline();
    timeline->addVideoSegment(section("a", 0, 2));
    std::weak_ptr<ZYRVETimeLineObject> a = object("a");
    timeline->addThumbnail(thumbnail("a", 0, 0));
    timeline->removeFromSuperview();
    timeline.reset();
    step(0.01);
    EXPECT_TRUE(a.expired());
}

}  // namespace
}  // namespace zyrvetimelinetest
