// What the playback screen's taps make the camera do: the command words the
// playback logic sends for the screen's and the overlays' actions, fed with
// the camera's pushes through the logic (its observers reach the screen).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "album/ZYRPlayBackController.h"
#include "album/ZYRPlaybackVideoView.h"
#include "album/tests/PlaybackScreenTestSupport.h"
#include "editor/ZYRVEClipCollectionView.h"
#include "media/ZYRPlaybackLogic.h"
#include "ui/Gestures.h"
#include "ui/Slider.h"

namespace {

using playback_testing::PlaybackScreenTest;
using playback_testing::RecordingCameraControl;
using Word = RecordingCameraControl::Word;

// Drives the playback screen and checks which command words reach a recording camera control. A
// push goes into the shared ZYRPlaybackLogic and on to the screen, and an action in a view goes
// back through the logic to the control. SetUp hands the control to the logic before the screen is
// shown; since the logic is shared, TearDown drops the screen first and then takes the control out
// again. words() empties the record as it reads it, so a check sees what was sent since the one
// before.
class PlayBackRoutingTest : public PlaybackScreenTest {
protected:
    void SetUp() override {
        PlaybackScreenTest::SetUp();
        ZYRPlaybackLogic::setCameraControl(control);
        vc = showPlayback();
    }
    void TearDown() override {
        vc.reset();
        ZYRPlaybackLogic::setCameraControl(nullptr);
        PlaybackScreenTest::TearDown();
    }
    // The camera's push through the logic, as the link brings it.
    void cameraPushes(const PlaybackParamInfo& p) {
        ZYRPlaybackLogic::sharedInstance()->handlePlaybackParam(p);
        // Time moves on a little so that the screen has taken the push before the test reads it.
        step(0.01);
    }
    std::vector<Word> words() { return std::exchange(control->words, {}); }
    // A press carries its bit and no value, which is different from a word with the value 0.
    static Word press(unsigned bit) { return {1u << bit, std::nullopt}; }

    std::shared_ptr<RecordingCameraControl> control = std::make_shared<RecordingCameraControl>();
    std::shared_ptr<ZYRPlayBackController> vc;
};

TEST_F(PlayBackRoutingTest, ThePushReachesTheScreenThroughTheLogic) {
    cameraPushes(push(4, 20, 9));
    EXPECT_FALSE(vc->multipleView()->isHidden());
    EXPECT_EQ(vc->lastData().currentFileIndex, 9);
}

TEST_F(PlayBackRoutingTest, BackWithTheLinkAsksTheCamera) {
    linkConnected = true;
    int backs = 0;
    vc->setBackButtonAction([&] { ++backs; });
    // The two video modes are left by asking the camera, with the same word for playing and
    // paused.
    for (unsigned mode : {2u, 3u}) {
        cameraPushes(push(mode, 5, 1, 2));
        vc->backAction();
        EXPECT_EQ(words(), (std::vector<Word>{press(24)})) << mode;
    }
    cameraPushes(push(0));
    vc->backAction();
    EXPECT_TRUE(words().empty());  // the control channel's exit, not a playback word
    // While the link is up the owner's block stays out of it, even in mode 0 where no playback
    // word is sent.
    EXPECT_EQ(backs, 0);
}

TEST_F(PlayBackRoutingTest, GridTapsOnlyForFilesOnThePage) {
    auto p = push(5, 14, 9);
    p.filesOnPage = 6;
    cameraPushes(p);
    auto grid = vc->multipleView();
    // A tile's tag is its index on the page plus 10: 17 is index 7, beyond the six files, and 15
    // is index 5.
    grid->tileAction(17);
    EXPECT_TRUE(words().empty());
    grid->tileAction(15);
    EXPECT_EQ(words(), (std::vector<Word>{{1u << 28, 5}}));
    p.modeType = 4;
    cameraPushes(p);
    grid->tileAction(17);
    EXPECT_TRUE(words().empty());
    grid->tileAction(13);
    grid->editAction();
    // In selection mode a tap on a tile goes out on bit 29 instead of 28, again with the index: 13
    // - 10 = 3.
    EXPECT_EQ(words(), (std::vector<Word>{{1u << 29, 3}, press(18)}));
}

TEST_F(PlayBackRoutingTest, ConfirmedDeletes) {
    cameraPushes(push(0, 5, 2));
    vc->singleView()->deleteAction();
    vc->deleteView()->confirmAction();
    EXPECT_EQ(words(), (std::vector<Word>{press(18)}));
    // Confirming a delete leaves the dialog open, unlike confirming a download.
    EXPECT_FALSE(vc->deleteView()->isHidden());
    cameraPushes(push(4, 5, 2));
    vc->multipleView()->deleteAction();
    vc->deleteView()->confirmAction();
    // The bit depends on which delete was confirmed: 18 for the shown file, 17 for the grid's
    // selection.
    EXPECT_EQ(words(), (std::vector<Word>{press(17)}));
}

TEST_F(PlayBackRoutingTest, ZoomStepsFromTheCamerasZoom) {
    auto single = vc->singleView();
    auto logic = ZYRPlaybackLogic::sharedInstance();
    struct Case {
        unsigned current;
        bool in;
        unsigned target;
    };
    for (const Case& c : std::vector<Case>{{100, true, 200}, {250, true, 300}, {200, false, 100}, {300, false, 200}}) {
        // The step starts from the ratio in the latest push and not from the target of the case
        // before: a reported 250 leads to 300.
        auto p = push(1);
        p.zoomRatio = static_cast<std::uint16_t>(c.current);
        p.currentSizeWidth = 4000;
        p.currentSizeHeight = 3000;
        cameraPushes(p);
        if (c.in) single->zoomInAction();
        else single->zoomOutAction();
        EXPECT_EQ(logic->targetScale(), c.target) << c.current;
        EXPECT_EQ(words(), (std::vector<Word>{press(c.in ? 26 : 25)}));
    }
}

TEST_F(PlayBackRoutingTest, APinchEndingBelowFullSizeEndsAtFullSize) {
    auto p = push(0);
    p.currentSizeWidth = 4000;
    p.currentSizeHeight = 3000;
    p.currentPositionX = 2000;
    p.currentPositionY = 1500;
    cameraPushes(p);
    auto single = vc->singleView();
    auto logic = ZYRPlaybackLogic::sharedInstance();
    // The pinch starts from a known 100. Closing from 200 to 80 points would give 40, so the 100
    // at the end shows the lower limit at work.
    logic->setTargetScale(100);
    // Two fingers closing to 40 % of their spread.
    const ui::Point c = centerOf(*single->interactView());
    touchDown({c.x - 100, c.y}, 0);
    touchDown({c.x + 100, c.y}, 1);
    touchMove({c.x - 40, c.y}, 0);
    touchMove({c.x + 40, c.y}, 1);
    EXPECT_TRUE(single->inMovement());
    touchUp({c.x - 40, c.y}, 0);
    touchUp({c.x + 40, c.y}, 1);
    EXPECT_EQ(logic->targetScale(), 100);
    EXPECT_FALSE(single->inMovement());
}

TEST_F(PlayBackRoutingTest, ClipMarkingFromTheSlider) {
    linkConnected = true;
    auto p = push(2, 5, 1, 2);
    // With a length of 100 s the slider's percent and the seconds are the same number.
    p.totalLifeTime = 100;
    cameraPushes(p);
    auto video = vc->videoView();
    // At the end of the video there is nothing left to clip, so marking does not begin.
    video->videoSlider()->setValue(100);
    video->clipVideoAction();
    EXPECT_FALSE(video->inClipVideoMode());
    video->videoSlider()->setValue(95);
    video->clipVideoAction();
    EXPECT_TRUE(video->inClipVideoMode());
    // Two calls, one request: the refused marking asked for no snapshot.
    ASSERT_EQ(snapshotRequests, (std::vector<bool>{true}));
    answerSnapshots(picture());
    ASSERT_EQ(video->clipCollectionView()->getCount(), 1u);
    const auto clip = video->clipCollectionView()->getClips()[0];
    EXPECT_DOUBLE_EQ(clip->clipStartTime(), 95);
    EXPECT_DOUBLE_EQ(clip->clipEndTime(), 100);
    ASSERT_EQ(clip->thumbnails().size(), 1u);
    // The time is a count of 600ths of a second: 95 * 600 = 57000.
    EXPECT_EQ(clip->thumbnails()[0]->time(), (ZYRVEMediaTime{57000, 600}));
    // Seeking on release: the position in percent.
    video->videoSlider()->setValue(42);
    video->sliderTouchEnded();
    EXPECT_EQ(words(), (std::vector<Word>{{1u << 13, 42}}));
}

TEST_F(PlayBackRoutingTest, SwipesTurnTheCamerasFile) {
    cameraPushes(push(0, 5, 2));
    vc->singleView()->swipeAction(true);
    // The snapshot is answered before the words are read, so the check does not depend on which of
    // the two comes first.
    answerSnapshots(picture());
    EXPECT_EQ(words(), (std::vector<Word>{press(21)}));
}

}  // namespace
