// The clip selection screen on the manual clock with grey clips written
// into the test's container and played on the real decoder: its decisions
// (scale, limits, where play starts, the observer's loop) as a table; the
// screen presented by a host as the editor presents it, its range handles
// driven by touches, playing and looping, what done and back hand over,
// leaving while thumbnails still come, and the layout on three screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "av/ImageGenerator.h"
#include "av/Player.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEClipSelectModel.h"
#include "editor/ZYRVEClipSelectViewController.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Files.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace clip_select_tests {
namespace {

using Model = ZYRVEClipSelectModel;
using Action = ZYRVEClipSelectModel::TickAction;

// ---- The decisions

TEST(ZYRVEClipSelectModel, ScaleAndLimits) {
    EXPECT_EQ(Model::timelineScale(true), 50);
    EXPECT_EQ(Model::timelineScale(false), 35);
    const Model threeSeconds(3);
    EXPECT_EQ(threeSeconds.minDuration(), 3);
    EXPECT_EQ(threeSeconds.maxDuration(), 6);
    for (const char* key : {"ve_clipselect_back_btn", "ve_clipselect_done_btn"})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
}

TEST(ZYRVEClipSelectModel, PlayStartsAtTheRangesStartFromOutsideIt) {
    const Model::Range range{2, 5};
    struct Case {
        double t;
        std::optional<double> from;
    } cases[] = {{0, 2}, {1.99, 2}, {2, std::nullopt}, {3.5, std::nullopt}, {5, std::nullopt}, {5.01, 2}, {9, 2}};
    for (const auto& c : cases) EXPECT_EQ(Model::playFrom(c.t, range), c.from) << c.t;
}

TEST(ZYRVEClipSelectModel, EachTickFollowsLoopsOrStops) {
    const Model::Range range{2, 5};
    struct Case {
        double t;
        std::optional<Model::Range> range;
        double total;
        Model::Tick tick;
    } cases[] = {
        {3, range, 10, {Action::Follow, 3}},
        {2, range, 10, {Action::Follow, 2}},
        {1.95, range, 10, {Action::Follow, 1.95}},  // within 0.1 s before the start
        {1.85, range, 10, {Action::Loop, 2}},
        {0, range, 10, {Action::Loop, 2}},
        {4.999, range, 10, {Action::Follow, 4.999}},
        {5, range, 10, {Action::Loop, 2}},
        {7, range, 10, {Action::Loop, 2}},
        {4.5, range, 4.5, {Action::Loop, 2}},  // a range past the source's end loops at the source's end
        {4, std::nullopt, 10, {Action::Follow, 4}},
        {10, std::nullopt, 10, {Action::Stop, 10}},
        {10.2, std::nullopt, 10, {Action::Stop, 10}},
    };
    for (const auto& c : cases) {
        const auto tick = Model::tick(c.t, c.range, c.total);
        EXPECT_EQ(tick.action, c.tick.action) << c.t << " of " << c.total;
        EXPECT_DOUBLE_EQ(tick.cursor, c.tick.cursor) << c.t << " of " << c.total;
    }
}

// ---- The screen

struct Answers : ZYRVEClipSelectDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<ZYRVEClipModel> clip;
    void didModifyClip(std::shared_ptr<ZYRVEClipModel> c, const std::string& uuid) override {
        char line[96];
        std::snprintf(line, sizeof line, "%s %.2f %.2f", uuid.c_str(), c ? c->clipStartTime() : -1.0,
                      c ? c->clipEndTime() : -1.0);
        calls.push_back(line);
        clip = std::move(c);
    }
};

class ClipSelectScreenTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        audio::selectOutput("null");
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        screen.reset();
        host.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void useScreen(ui::ScreenType type) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
    }
    // A grey clip of `seconds` at 30 pictures a second in the test's container.
    std::string writeSource(int seconds) { return writeSourceOfFrames(seconds * 30); }
    std::string writeSourceOfFrames(int frames) {
        const std::string path = fnd::files::join(home(), "source.mov");
        EXPECT_TRUE(avtest::writeGreyClip(path, frames, [](int i) { return std::uint8_t(16 + i % 200); }, 160, 90));
        return path;
    }
    // The slot's clip, start … end of the source, as the slot picker makes it.
    std::shared_ptr<ZYRVEClipModel> clipOf(const std::string& path, double start, double end, double seconds) {
        auto clip = std::make_shared<ZYRVEClipModel>();
        clip->setSourceObject(
            std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, path, seconds));
        clip->setClipStartTime(start);
        clip->setClipEndTime(end);
        return clip;
    }
    // The screen presented by a host for a slot of `segment` seconds, as the editor presents it.
    std::shared_ptr<ZYRVEClipSelectViewController> present(std::shared_ptr<ZYRVEClipModel> clip, double segment) {
        host = std::make_shared<ZYRViewController>();
        show(host);
        screen = std::make_shared<ZYRVEClipSelectViewController>(
            std::move(clip), std::make_shared<ZYRVETemplateSegment>(0, 0, segment), "4660");
        screen->setSelectDelegate(answers);
        host->present(screen, false);
        settle();
        return screen;
    }
    std::shared_ptr<ZYRVETimeLineFragmentObject> section() const {
        auto timeline = screen->timelineView();
        return timeline ? std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(
                              timeline->objectForUuid(screen->startupResourceUUID()))
                        : nullptr;
    }
    bool thumbnailsArrived(std::size_t count) {
        return fnd::testing::pumpMainUntil([&] { return section() && section()->thumbnailCount() >= count; });
    }
    // The player done with its seek, its time near `seconds`.
    bool playerAt(double seconds) {
        auto player = screen->playbackView()->avPlayer();
        return fnd::testing::pumpMainUntil([&] {
            return player->status() == av::PlayerStatus::ReadyToPlay && !player->isSeeking() &&
                   std::fabs(player->currentTimeSeconds() - seconds) < 1e-3;
        });
    }
    double playerTime() const { return screen->playbackView()->avPlayer()->currentTimeSeconds(); }
    // The strip placed with its start at x 150 of the window (no auto-scroll zone in reach).
    void placeStrip() {
        auto timeline = screen->timelineView();
        timeline->editScroller()->setContentOffset({-150 + timeline->frame().x(), 0});
        layout();
    }
    // Drags a handle of the range to the window's x, checking the clip's length at every step.
    ui::Point dragHandle(const ui::View& handle, double toX, bool release = true) {
        auto from = centerOf(handle);
        touchDown(from);
        step(0.15);
        for (int i = 1; i <= 12; ++i) {
            touchMove({from.x + (toX - from.x) * i / 12, from.y});
            step(1.0 / 60);
            const double length = screen->targetClip()->clipDuration();
            EXPECT_TRUE(length > 3 - 1e-4 && length < 6 + 1e-4) << length;
        }
        const ui::Point at{toX, from.y};
        if (release) {
            touchUp(at);
            settle();
        }
        return at;
    }
    void expectRange(double start, double end, const std::string& what) {
        EXPECT_NEAR(screen->targetClip()->clipStartTime(), start, 1e-3) << what;
        EXPECT_NEAR(screen->targetClip()->clipEndTime(), end, 1e-3) << what;
        EXPECT_NEAR(section()->selectStartTime(), start, 1e-3) << what;
        EXPECT_NEAR(section()->selectDuration(), end - start, 1e-3) << what;
    }

    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRVEClipSelectViewController> screen;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(ClipSelectScreenTest, OpensWithTheSourceItsRangeAndThumbnailsOnEveryScreenType) {
    const std::string path = writeSource(10);
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        useScreen(type);
        const std::string what = "screen type " + std::to_string(int(type));
        auto original = clipOf(path, 2, 5, 10);
        present(original, 3);
        EXPECT_NE(screen->targetClip(), original) << what;  // a copy is edited
        auto timeline = screen->timelineView();
        auto playback = screen->playbackView();
        ASSERT_TRUE(timeline && playback && screen->backBtn() && screen->doneBtn()) << what;
        EXPECT_EQ(screen->totalPlaybackDuration(), 10) << what;

        // The views stay inside the window: the buttons above the picture, the timeline at the bottom.
        const ui::Rect w = window().bounds(), t = frameInWindow(*timeline), p = frameInWindow(*playback);
        EXPECT_NEAR(t.maxY(), w.maxY(), 0.5) << what;
        EXPECT_NEAR(t.width(), w.width(), 0.5) << what;
        EXPECT_NEAR(p.maxY(), t.y(), 0.5) << what;
        for (const auto& [button, text] :
             {std::pair{screen->backBtn(), "Back"}, std::pair{screen->doneBtn(), "Done"}}) {
            EXPECT_EQ(button->titleForState(ui::ControlStateNormal), text) << what;
            const ui::Rect b = frameInWindow(*button);
            EXPECT_TRUE(b.x() >= 0 && b.maxX() <= w.maxX() && b.maxY() <= p.y() + 0.5) << what << " " << text;
        }
        auto mark = screen->currentMarkTimeLabel();
        ASSERT_TRUE(mark) << what;
        EXPECT_EQ(mark->alpha(), 0) << what;
        EXPECT_EQ(mark->backgroundColor(), ui::Color(0, 0, 0, 0.4)) << what;
        EXPECT_EQ(mark->layer()->cornerRadius(), 5) << what;
        EXPECT_TRUE(mark->clipsToBounds()) << what;

        // The timeline: its scale, the track in its middle, the limits, one section of the source.
        const double scale = type == ui::ScreenType::IPad ? 50 : 35;
        EXPECT_EQ(timeline->currentTimeSacle(), scale) << what;
        EXPECT_NEAR(timeline->default_maintrack_ypos(),
                    timeline->bounds().height() / 2 - timeline->default_track_hight() / 2, 1e-3) << what;
        EXPECT_EQ(timeline->default_rangeselect_min_duration(), 3) << what;
        EXPECT_EQ(screen->startupResourceUUID(), path) << what;
        ASSERT_EQ(timeline->mainTrack().size(), 1u) << what;
        auto object = section();
        ASSERT_TRUE(object) << what;
        EXPECT_NEAR(object->frame().width(), 10 * scale, 1e-3) << what;
        EXPECT_TRUE(object->canRangeSelect()) << what;
        EXPECT_EQ(object->selectStartTime(), 2) << what;
        EXPECT_EQ(object->selectDuration(), 3) << what;
        // The clip's start under the cursor, the cursor at a third of the screen's width.
        EXPECT_EQ(timeline->currentTime(), 2) << what;
        EXPECT_NEAR(timeline->default_timelinemark_xpos(), timeline->bounds().width() / 3, 1e-3) << what;
        EXPECT_NEAR(timeline->editScroller()->contentOffset().x + timeline->default_timelinemark_xpos(), 2 * scale,
                    1e-3) << what;
        EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle) << what;
        EXPECT_FALSE(playback->playing()) << what;

        // A thumbnail each 0.5 s of the source.
        EXPECT_TRUE(thumbnailsArrived(20)) << what;
        EXPECT_EQ(object->thumbnailCount(), 20u) << what;
        settle();
        writeScreenshot("clip-select-" + std::to_string(int(type)) + ".png");
        screen->closeAction();
        settle();
        EXPECT_FALSE(host->presentedViewController()) << what;
    }
}

TEST_F(ClipSelectScreenTest, AThreeSecondSlotsRangeStaysWithinThreeToSixSeconds) {
    const std::string path = writeSource(10);
    present(clipOf(path, 2, 5, 10), 3);
    ASSERT_TRUE(section());
    auto view = section()->rangeSelectView();
    ASSERT_TRUE(view);
    const double x0 = 150, scale = 35;  // the window's x of the source's start, after placeStrip
    auto at = [&](double seconds) { return x0 + seconds * scale; };

    struct Move {
        bool right;     // the right handle, else the left one
        double toSeconds;
        double start, end;
        const char* what;
    } moves[] = {
        {true, 11, 2, 8, "the right handle stops at twice the slot"},
        {true, 0, 2, 5, "and at the slot's length"},
        {false, 0, 0, 5, "the left handle stops at the source's start"},
        {false, 11, 2, 5, "and at the slot's length before the end"},
        {true, 11, 2, 8, "to the longest again"},
        {false, 0, 2, 8, "the left handle stops at twice the slot before the end"},
    };
    for (const auto& m : moves) {
        placeStrip();
        dragHandle(m.right ? *view->rightHandleView() : *view->leftHandleView(), at(m.toSeconds));
        expectRange(m.start, m.end, m.what);
        EXPECT_EQ(screen->timelineView()->timeLineStatus(), ZYRVETimeLineStatusIdle) << m.what;
    }
    // The body keeps the length and stops at the source's end.
    placeStrip();
    auto body = centerOf(*view->selectRangeView());
    touchDown(body);
    step(0.35);
    for (int i = 1; i <= 12; ++i) {
        touchMove({body.x + 200.0 * i / 12, body.y});
        step(1.0 / 60);
    }
    touchUp({body.x + 200, body.y});
    settle();
    expectRange(4, 10, "the body at the source's end");
}

TEST_F(ClipSelectScreenTest, PlaysFromTheRangesStartAndLoopsAtItsEnd) {
    const std::string path = writeSource(10);
    present(clipOf(path, 2, 5, 10), 3);
    auto timeline = screen->timelineView();
    auto playback = screen->playbackView();
    // The player outside the range, at 8 s.
    screen->moveTimeAccuratelyTo(8);
    ASSERT_TRUE(playerAt(8));

    tap(*playback);  // a tap plays
    EXPECT_TRUE(playback->playing());
    EXPECT_TRUE(screen->observingPlayer());
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusPlaying);
    ASSERT_TRUE(playerAt(2));
    step(0.5);
    EXPECT_NEAR(playerTime(), 2.5, 0.01);
    EXPECT_NEAR(timeline->currentTime(), 2.5, 0.01);

    // On to the end: the first tick at or past 5 s goes back to 2 s, the cursor with it.
    double latest = 0;
    bool looped = false;
    for (int i = 0; i < 200 && !looped; ++i) {
        step(0.02);
        const double t = playerTime();
        if (t < latest - 1) looped = true;
        else latest = t;
    }
    ASSERT_TRUE(looped);
    EXPECT_LT(latest, 5 + 0.03);
    EXPECT_NEAR(timeline->currentTime(), 2, 0.03);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !playback->avPlayer()->isSeeking(); }));
    EXPECT_TRUE(playback->playing());
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusPlaying);
    step(0.3);
    EXPECT_GT(playerTime(), 2.2);

    // A second tap pauses.
    tap(*playback);
    EXPECT_FALSE(playback->playing());
    EXPECT_FALSE(screen->observingPlayer());
    EXPECT_EQ(timeline->timeLineStatus(), ZYRVETimeLineStatusIdle);
    const double paused = playerTime();
    step(0.5);
    EXPECT_EQ(playerTime(), paused);

    // Played from inside the range it plays on from where it is.
    screen->moveTimeAccuratelyTo(3);
    ASSERT_TRUE(playerAt(3));
    screen->playAction();
    step(0.2);
    EXPECT_NEAR(playerTime(), 3.2, 0.01);
    screen->pauseAction();
}

// A range that ends with the source (6.2 s, between two ticks): the player
// stops at its end before a tick sees it, and the loop starts it again from
// the range's start.
TEST_F(ClipSelectScreenTest, ARangeEndingWithTheSourceLoopsToo) {
    const std::string path = writeSourceOfFrames(187);
    const double end = 187 / 30.0;
    present(clipOf(path, 2, end, end), 3);
    EXPECT_NEAR(screen->totalPlaybackDuration(), end, 1e-3);
    auto playback = screen->playbackView();
    screen->playAction();
    ASSERT_TRUE(playerAt(2));
    bool looped = false;
    double latest = 0;
    for (int i = 0; i < 300 && !looped; ++i) {
        step(0.02);
        const double t = playerTime();
        if (t < latest - 1) looped = true;
        else latest = t;
    }
    ASSERT_TRUE(looped);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !playback->avPlayer()->isSeeking(); }));
    step(0.5);
    EXPECT_NEAR(playerTime(), 2.5, 0.05);
    EXPECT_EQ(playback->avPlayer()->rate(), 1.0f);
    screen->pauseAction();
}

TEST_F(ClipSelectScreenTest, BackHandsNothingAndDoneTheMovedRangeAfterTheDismissal) {
    const std::string path = writeSource(10);
    for (bool done : {false, true}) {
        const std::string what = done ? "done" : "back";
        answers->calls.clear();
        auto original = clipOf(path, 2, 5, 10);
        present(original, 3);
        ASSERT_TRUE(section());
        placeStrip();
        auto handle = section()->rangeSelectView()->rightHandleView();
        dragHandle(*handle, centerOf(*handle).x + 2 * 35.0);  // 2 s later
        expectRange(2, 7, what);
        screen->playAction();
        tap(done ? *screen->doneBtn() : *screen->backBtn());
        // Paused and no longer asking for thumbnails at once; the answer waits for the dismissal.
        EXPECT_FALSE(screen->playbackView()->playing()) << what;
        EXPECT_FALSE(screen->observingPlayer()) << what;
        EXPECT_FALSE(screen->generator()) << what;
        EXPECT_TRUE(answers->calls.empty()) << what;
        EXPECT_TRUE(host->presentedViewController()) << what;
        settle();
        EXPECT_FALSE(host->presentedViewController()) << what;
        if (done) {
            EXPECT_EQ(answers->calls, std::vector<std::string>{"4660 2.00 7.00"});
            EXPECT_EQ(answers->clip, screen->targetClip());
            EXPECT_NE(answers->clip, original);
            EXPECT_EQ(answers->clip->sourceObject(), original->sourceObject());
        } else {
            EXPECT_TRUE(answers->calls.empty());
        }
        // The slot's own clip is never touched.
        EXPECT_EQ(original->clipStartTime(), 2) << what;
        EXPECT_EQ(original->clipEndTime(), 5) << what;
    }
}

TEST_F(ClipSelectScreenTest, LeavingWhileThumbnailsStillComeCancelsTheRest) {
    const std::string path = writeSource(30);  // 60 thumbnails
    for (bool done : {false, true}) {
        const std::string what = done ? "done" : "back";
        host = std::make_shared<ZYRViewController>();
        show(host);
        screen = std::make_shared<ZYRVEClipSelectViewController>(
            clipOf(path, 0, 3, 30), std::make_shared<ZYRVETemplateSegment>(0, 0, 3), "4660");
        host->present(screen, false);
        std::weak_ptr<av::AssetImageGenerator> generator = screen->generator();
        ASSERT_TRUE(generator.lock()) << what;
        std::weak_ptr<ZYRVETimeLineFragmentObject> object = section();
        done ? screen->doneAction() : screen->closeAction();
        EXPECT_FALSE(screen->generator()) << what;
        // The batch ends without its last times: the generator goes with it.
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return generator.expired(); })) << what;
        settle();
        ASSERT_TRUE(object.lock()) << what;
        EXPECT_LT(object.lock()->thumbnailCount(), 60u) << what;
        // The screen gone, nothing more reaches it.
        screen.reset();
        host.reset();
        show(std::make_shared<ZYRViewController>());
        step(0.1);
        EXPECT_FALSE(object.lock()) << what;
    }
}

// A screen that goes while its thumbnails come cancels them itself.
TEST_F(ClipSelectScreenTest, AScreenThatGoesCancelsItsThumbnails) {
    const std::string path = writeSource(30);
    host = std::make_shared<ZYRViewController>();
    show(host);
    screen = std::make_shared<ZYRVEClipSelectViewController>(
        clipOf(path, 0, 3, 30), std::make_shared<ZYRVETemplateSegment>(0, 0, 3), "4660");
    host->present(screen, false);
    std::weak_ptr<av::AssetImageGenerator> generator = screen->generator();
    ASSERT_TRUE(generator.lock());
    host->dismiss(false);
    screen.reset();
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return generator.expired(); }));
    step(0.1);
}

TEST_F(ClipSelectScreenTest, AMissingSourceShowsAnEmptyTimeline) {
    present(clipOf(fnd::files::join(home(), "gone.mov"), 0, 3, 10), 3);
    ASSERT_TRUE(screen->timelineView());
    EXPECT_TRUE(screen->timelineView()->mainTrack().empty());
    EXPECT_FALSE(screen->generator());
    screen->playButtonAction();  // nothing to play: the timeline stays idle
    step(0.1);
    EXPECT_EQ(screen->timelineView()->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_FALSE(screen->observingPlayer());
    tap(*screen->doneBtn());
    settle();
    EXPECT_EQ(answers->calls, std::vector<std::string>{"4660 0.00 3.00"});
}

}  // namespace
}  // namespace clip_select_tests
