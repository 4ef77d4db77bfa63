// The camera bar in a window on the manual clock: enabling over a table of
// status words, the saving rings, the shutter's tap, hold and time-lapse
// gestures, the record, playback and mark buttons, the photo/video switch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/bar/ZYRCameraControllView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Button types and requested work modes go into separate lists, so a test can show that a tap on
// one control sent nothing through the other call.
struct BarRecorder : ZYRCameraControllViewDelegate {
    void cameraControllViewButtonAction(ZYRCameraControllView&, ZYRCameraControllButtonType type) override {
        types.push_back(type);
    }
    void cameraControlViewSwitchTo(ZYRCameraControllView&, std::int32_t mode) override { modes.push_back(mode); }
    std::vector<ZYRCameraControllButtonType> types;
    std::vector<std::int32_t> modes;
};

// The fields of the status word the bar reads.
struct Status {
    // The defaults describe an idle camera in photo mode with a normal card, so a test names only
    // the fields that differ. Designated initializers must follow the declaration order: mode,
    // card, cardState, capture, rec and so on.
    std::uint8_t mode = 0;
    bool card = true;
    std::uint8_t cardState = 0;
    std::uint8_t capture = 0;
    std::uint8_t rec = 0;
    bool disabled = false;
    bool storing = false;
    bool timeLapse = false;

    ZYRCameraPushStatusInfoStruct record() const {
        // The braces zero the whole record, so every field that is not set below reads as 0.
        ZYRCameraPushStatusInfoStruct s{};
        s.workMode = mode;
        s.setHasSDCard(card);
        s.setSDCardState(cardState);
        // The first two numbers place a field in the status word: capture takes three bits from
        // bit 3 and rec two bits from bit 6, right behind it. The largest rec is therefore 3, the
        // saving state.
        s.setStateBits(3, 3, capture);
        s.setStateBits(6, 2, rec);
        s.setStateBits(18, 1, disabled);
        s.setStateBits(19, 1, storing);
        s.setStateBits(20, 1, timeLapse);
        return s;
    }
};

// A missing image gives an empty name, so a comparison fails with a readable message instead of
// following a null pointer.
std::string imageName(const ui::ImagePtr& image) { return image ? image->name() : std::string(); }

class CameraBarTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        bar = ZYRView::create<ZYRCameraControllView>();
        ASSERT_TRUE(bar) << ZYRView::lastLayoutError();
        bar->setFrame({600, 40, 60, 300});
        showView(bar);
        bar->setDelegate(recorder);
        layout();
        // The returned observation is kept in a member so that the count goes on through the whole
        // test. Several tests use the count to tell a stop that ends spot metering from one that
        // does not.
        endSpot = fnd::NotificationCenter::defaultCenter().addObserver(
            kEndSpotMeteringNotification, [this](const fnd::Notification&) { ++endSpotCount; });
    }
    void TearDown() override {
        // The simulator flag lives in a shared instance and outlasts the fixture. Clearing it here
        // keeps a test that stopped early from leaving it on for the next one.
        ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
        ScreenTest::TearDown();
    }
    void update(const Status& s) {
        // The record is a local, so the pointer handed to the bar is valid only during the call.
        const auto record = s.record();
        bar->updateCameraControllButtonStatus(&record);
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> out;
        for (const auto& e : events.events()) out.push_back(e.name);
        return out;
    }
    bool spinning(const std::shared_ptr<ZYRImageView>& ring) const {
        return ring->layer()->animationForKey(kZYRCameraSavingRotationKey) != nullptr;
    }
    // A finger on the shutter for `seconds`.
    void hold(double seconds) {
        // Uses real touches rather than the button's actions, so a disabled shutter gets nothing.
        // step() moves the manual clock, and a hold of 1.5 s does not wait that long.
        const ui::Point p = centerOf(*bar->photoButton());
        touchDown(p);
        step(seconds);
        touchUp(p);
    }

    std::shared_ptr<ZYRCameraControllView> bar;
    std::shared_ptr<BarRecorder> recorder = std::make_shared<BarRecorder>();
    analytics::RecordingSink events;
    fnd::Observation endSpot;
    int endSpotCount = 0;
};

TEST_F(CameraBarTest, EnablingFollowsTheStatusWord) {
    // Each row gives a status and what must follow from it. `idle` covers both the mode switch and
    // the advanced button. A full card blocks the shutter and recording but still allows playback,
    // while a fault or no card blocks all three. `record` is checked in photo mode too, where the
    // record button's view is hidden.
    const struct {
        const char* what;
        Status status;
        bool shutter, record, playback, idle, videoShown;
    } rows[] = {
        {"photo, card normal", {}, true, true, true, true, false},
        {"card full", {.cardState = 8}, false, false, true, true, false},
        {"card slow", {.cardState = 9}, true, true, true, true, false},
        {"card index full", {.cardState = 11}, false, false, true, true, false},
        {"card fault", {.cardState = 5}, false, false, false, true, false},
        {"no card", {.card = false}, false, false, false, true, false},
        {"capturing", {.capture = 1}, true, true, true, false, false},
        {"capture disabled", {.disabled = true}, false, true, false, false, false},
        {"storing", {.storing = true}, true, false, false, false, false},
        {"video idle", {.mode = 1}, true, true, true, true, true},
        {"video starting", {.mode = 1, .rec = 1}, false, false, false, false, true},
        {"video recording", {.mode = 1, .rec = 2}, false, true, false, false, true},
        {"video saving", {.mode = 1, .rec = 3}, false, false, false, false, true},
        {"playback", {.mode = 2}, false, false, true, true, false},
        {"time-lapse on a full card", {.cardState = 8, .timeLapse = true}, true, false, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A row must not depend on the one before it: the plain status first undoes stop icons,
        // spinning rings and dimmed buttons.
        update(Status{});  // from a common start
        update(row.status);
        EXPECT_EQ(bar->photoButton()->isEnabled(), row.shutter);
        EXPECT_EQ(bar->videoButton()->isEnabled(), row.record);
        EXPECT_EQ(bar->playBackButton()->isEnabled(), row.playback);
        EXPECT_EQ(bar->workModeSwitch()->enable(), row.idle);
        EXPECT_EQ(bar->advanceButton()->isUserInteractionEnabled(), row.idle);
        EXPECT_EQ(bar->videoButtonView()->isHidden(), !row.videoShown);
        EXPECT_EQ(bar->captureButtonView()->isHidden(), row.videoShown);
        EXPECT_DOUBLE_EQ(bar->photoButtonBg()->alpha(), row.shutter ? 1.0 : 0.5);
        EXPECT_DOUBLE_EQ(bar->videoButtonBg()->alpha(), row.record ? 1.0 : 0.5);
        // Any rec value other than 0 counts as recording. While starting (1) and saving (3) the
        // button thus shows the stop icon and type 10 although it is disabled.
        const bool recording = row.status.rec != 0;
        EXPECT_EQ(bar->videoButtonType(), recording ? 10u : 9u);
        EXPECT_EQ(imageName(bar->videoButton()->imageForState(ui::ControlStateNormal)),
                  recording ? "camera_controll_video_icon_stop" : "camera_controll_video_icon_start");
    }
    // The advanced button's alpha halves while it is off and comes back.
    update(Status{});
    // The last row of the table left the camera busy, so the advanced button comes from its off
    // state here.
    EXPECT_DOUBLE_EQ(bar->advanceButton()->alpha(), 1.0);
}

TEST_F(CameraBarTest, SavingRingsSpinUnderTheirKeyAndEndSpotMeteringWhenTheyStop) {
    update({.storing = true});
    EXPECT_TRUE(bar->photoButtonBg()->isHidden());
    EXPECT_FALSE(bar->photoSavingBg()->isHidden());
    ASSERT_TRUE(spinning(bar->photoSavingBg()));
    auto spin = std::dynamic_pointer_cast<ui::BasicAnimation>(
        bar->photoSavingBg()->layer()->animationForKey(kZYRCameraSavingRotationKey));
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->keyPath, "transform.rotation.z");
    // One full turn, 2π, takes one second. With 100000 repeats the ring would spin for about 27
    // hours, so in practice it ends only when the animation is removed.
    EXPECT_DOUBLE_EQ(std::get<double>(*spin->toValue), 6.2830853071795865);
    EXPECT_DOUBLE_EQ(spin->duration, 1.0);
    EXPECT_FLOAT_EQ(spin->repeatCount, 100000);
    // A second push keeps the running spin.
    update({.disabled = true});
    // Storing has ended but the capture-disabled bit alone keeps the ring going. Comparing the
    // pointers shows that the same animation runs on; a restart would make the ring jump back to
    // its starting angle.
    EXPECT_EQ(bar->photoSavingBg()->layer()->animationForKey(kZYRCameraSavingRotationKey), spin);
    EXPECT_EQ(endSpotCount, 0);
    update({});
    EXPECT_FALSE(spinning(bar->photoSavingBg()));
    EXPECT_TRUE(bar->photoSavingBg()->isHidden());
    EXPECT_FALSE(bar->photoButtonBg()->isHidden());
    EXPECT_EQ(endSpotCount, 1);
    update({});  // nothing was running: nothing posted
    EXPECT_EQ(endSpotCount, 1);

    // The video ring follows the same rules, driven by the saving state of rec; its end posts the
    // second notification.
    update({.mode = 1, .rec = 3});
    EXPECT_TRUE(spinning(bar->videoSavingBg()));
    EXPECT_TRUE(bar->videoButtonBg()->isHidden());
    update({.mode = 1});
    EXPECT_FALSE(spinning(bar->videoSavingBg()));
    EXPECT_EQ(endSpotCount, 2);
}

TEST_F(CameraBarTest, TheCameraGoneDisablesEverythingAndStopsTheSpinsQuietly) {
    // Sets as much as possible at once, so that the null status below has a spin, a time-lapse and
    // a stop icon to undo.
    update({.mode = 1, .rec = 3, .storing = true, .timeLapse = true});
    ASSERT_TRUE(spinning(bar->videoSavingBg()));
    ASSERT_TRUE(bar->isStartTimeLapse());
    bar->updateCameraControllButtonStatus(nullptr);
    EXPECT_FALSE(bar->lastStatus());
    EXPECT_FALSE(bar->photoButton()->isEnabled());
    EXPECT_FALSE(bar->videoButton()->isEnabled());
    EXPECT_FALSE(bar->playBackButton()->isEnabled());
    EXPECT_FALSE(bar->workModeSwitch()->enable());
    EXPECT_FALSE(bar->advanceButton()->isUserInteractionEnabled());
    // The normal rings return in place of the saving ones, at the half alpha of a disabled button.
    for (const auto& ring : {bar->photoButtonBg(), bar->videoButtonBg()}) {
        EXPECT_FALSE(ring->isHidden());
        EXPECT_DOUBLE_EQ(ring->alpha(), 0.5);
    }
    for (const auto& saving : {bar->photoSavingBg(), bar->videoSavingBg()}) {
        EXPECT_TRUE(saving->isHidden());
        EXPECT_FALSE(spinning(saving));
    }
    // With a null status the spin stops without the notification that the end of saving posts.
    EXPECT_EQ(endSpotCount, 0);
    EXPECT_FALSE(bar->isStartTimeLapse());
    // The stop icon of the time-lapse gives way to the icon of the capture mode, here type 0,
    // which is also the type of a new bar.
    EXPECT_EQ(imageName(bar->photoButton()->imageForState(ui::ControlStateNormal)), "camera_controll_takephoto_icon1");
}

TEST_F(CameraBarTest, TheShutterGestureByHoldLength) {
    // The hold is counted in ticks of 0.2 s. 0.7 s gives three ticks and stays a tap; 0.9 s gives
    // four, which arms the long press (13) for the lift; at 1.1 s the fifth tick has already sent
    // it.
    const struct {
        double hold;
        std::vector<ZYRCameraControllButtonType> beforeLift, afterLift;
    } rows[] = {
        {0.1, {}, {0}},    // a tap
        {0.7, {}, {0}},    // under 0.8 s: still a tap
        {0.9, {}, {13}},   // between 0.8 s and 1.0 s: the long press as the finger lifts
        {1.1, {13}, {13}}, // past 1.0 s: fired by itself, nothing more on lifting
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hold);
        update({});
        step(0.6);  // the lock of an earlier tap ends
        // The end of the lock does not enable the shutter by itself, so a second status is needed
        // after the wait; without it the ASSERT below would fail from the second row on.
        update({});
        recorder->types.clear();
        ASSERT_TRUE(bar->photoButton()->isEnabled());
        const ui::Point p = centerOf(*bar->photoButton());
        touchDown(p);
        step(row.hold);
        // Checked while the finger is still down, the only moment that tells a long press sent by
        // the timer from one sent by the lift.
        EXPECT_EQ(recorder->types, row.beforeLift);
        touchUp(p);
        EXPECT_EQ(recorder->types, row.afterLift);
        EXPECT_FALSE(bar->isPressTimerRunning());
        EXPECT_EQ(bar->longPressCount(), 0u);
        EXPECT_EQ(imageName(bar->photoButtonBg()->image()), "camera_controll_takephoto_bg0");
    }
}

TEST_F(CameraBarTest, TheHoldRingFillsEveryFifthOfASecond) {
    update({});
    const ui::Point p = centerOf(*bar->photoButton());
    touchDown(p);
    for (unsigned n = 1; n <= 4; ++n) {
        // Each step ends right on a tick, so the count and the number in the ring's image name
        // grow together from 1 to 4.
        step(0.2);
        EXPECT_EQ(bar->longPressCount(), n);
        EXPECT_EQ(imageName(bar->photoButtonBg()->image()), "camera_controll_takephoto_bg" + std::to_string(n));
    }
    // Four ticks, 0.8 s, are enough to arm the long press; the cancel below must therefore drop an
    // action that was ready to go.
    EXPECT_TRUE(bar->isNeedSendLongPressAction());
    // Sliding off cancels: the ring empties and nothing is sent.
    bar->photoButtonCancel();
    // The point lies far to the left of the bar, whose frame starts at x = 600, so the lift does
    // not land on the shutter.
    touchUp({10, 10});
    EXPECT_FALSE(bar->isPressTimerRunning());
    EXPECT_EQ(bar->longPressCount(), 0u);
    EXPECT_TRUE(recorder->types.empty());
}

TEST_F(CameraBarTest, ATapLocksTheShutterForHalfASecond) {
    // A tap sends the current capture type, so after this the recorder must see 5 and not the 0 of
    // a new bar.
    bar->setCameraControllButtonType(5);  // AEB of 3
    update({});
    hold(0.05);
    EXPECT_EQ(recorder->types, (std::vector<ZYRCameraControllButtonType>{5}));
    EXPECT_TRUE(bar->isPhotoButtonAction());
    EXPECT_FALSE(bar->photoButton()->isEnabled());
    update({});  // a push inside the lock keeps it disabled
    EXPECT_FALSE(bar->photoButton()->isEnabled());
    // This touch falls inside the lock and meets a disabled button, so the number of calls stays
    // at one.
    hold(0.05);
    EXPECT_EQ(recorder->types.size(), 1u);
    // Together with the 0.05 s of the second touch, 0.55 s have passed since the tap, just over
    // the lock's half second. Its end also posts the end of spot metering.
    step(0.5);
    EXPECT_FALSE(bar->isPhotoButtonAction());
    EXPECT_EQ(endSpotCount, 1);
    EXPECT_FALSE(bar->photoButton()->isEnabled());  // until the next status
    update({});
    EXPECT_TRUE(bar->photoButton()->isEnabled());
    // The unbound action logs its event and sends the same tap.
    bar->photoButtonAction();
    EXPECT_EQ(recorder->types, (std::vector<ZYRCameraControllButtonType>{5, 5}));
    // Two taps were sent but only one event is logged: the touch on the shutter goes another way
    // and logs nothing.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"FPV_RightBarView_CameraControllView_TakePhoto"}));
}

TEST_F(CameraBarTest, WhileATimeLapseRunsATapStopsItWithoutTimerOrLock) {
    bar->setCameraControllButtonType(4);
    update({.timeLapse = true});
    EXPECT_EQ(imageName(bar->photoButton()->imageForState(ui::ControlStateNormal)),
              "camera_controll_takephoto_icon_stop");
    const ui::Point p = centerOf(*bar->photoButton());
    touchDown(p);
    EXPECT_FALSE(bar->isPressTimerRunning());
    // Long enough for the long press of a normal hold, which comes at 1.0 s. With no timer
    // running, the lift sends only the stop, 8, and neither 13 nor the capture type 4.
    step(1.5);
    touchUp(p);
    EXPECT_EQ(recorder->types, (std::vector<ZYRCameraControllButtonType>{8}));
    EXPECT_FALSE(bar->isPhotoButtonAction());
    // Without the lock the shutter stays enabled, so the next tap does not have to wait for a new
    // status.
    EXPECT_TRUE(bar->photoButton()->isEnabled());
    update({});  // the time-lapse ended: the capture mode's icon again
    EXPECT_EQ(imageName(bar->photoButton()->imageForState(ui::ControlStateNormal)), "camera_controll_takephoto_icon0");
}

TEST_F(CameraBarTest, ShowingCaptureModesAndRecordStates) {
    // The index is the capture type: type 4 shows icon0, and types 5 and 6 the AEB icons for 3 and
    // 5 shots.
    const char* icons[] = {"icon1", "icon3", "icon5", "icon7", "icon0", "icon_aeb3", "icon_aeb5", "icon_360"};
    for (ZYRCameraControllButtonType t = 0; t < 8; ++t) {
        bar->setCameraControllButtonType(t);
        EXPECT_EQ(bar->photoButtonType(), t);
        EXPECT_EQ(imageName(bar->photoButton()->imageForState(ui::ControlStateNormal)),
                  std::string("camera_controll_takephoto_") + icons[t]);
    }
    // 8 always shows the stop icon and keeps the capture mode.
    bar->setCameraControllButtonType(8);
    EXPECT_EQ(imageName(bar->photoButton()->imageForState(ui::ControlStateNormal)), "camera_controll_takephoto_icon_stop");
    // The stop icon is only shown; the type stays at 7, the last one set by the loop, so the bar
    // still knows which mode to return to.
    EXPECT_EQ(bar->photoButtonType(), 7u);
    // The current type again does nothing (the stop icon stays).
    bar->setCameraControllButtonType(7);
    EXPECT_EQ(imageName(bar->photoButton()->imageForState(ui::ControlStateNormal)), "camera_controll_takephoto_icon_stop");
    // 9 and 10 are states of the record button. Changing to 10 turns playback off, and changing
    // back to 9 turns it on again.
    bar->setCameraControllButtonType(10);
    EXPECT_FALSE(bar->playBackButton()->isEnabled());
    bar->setCameraControllButtonType(9);
    EXPECT_TRUE(bar->playBackButton()->isEnabled());
    // Turned off by hand so that the repeated 9 below would be noticed if it enabled playback
    // again.
    bar->playBackButton()->setEnabled(false);
    bar->setCameraControllButtonType(9);  // unchanged: playback left as it is
    EXPECT_FALSE(bar->playBackButton()->isEnabled());
    bar->setCameraControllButtonType(17);
    EXPECT_EQ(bar->videoButtonType(), 9u);
}

TEST_F(CameraBarTest, EveryButtonLogsItsEventAndSendsItsType) {
    update({});
    // The clip button starts disabled, and a tap on it would send nothing.
    bar->starVideoClipButton()->setEnabled(true);  // the controller enables it while recording
    // A null event marks a button that sends its type without logging anything, as the clip button
    // does.
    const struct {
        std::shared_ptr<ZYRButton> button;
        ZYRCameraControllButtonType type;
        const char* event;
    } rows[] = {
        {bar->videoButton(), 9, "FPV_RightBarView_CameraControllView_Button_TakeVideo"},
        {bar->playBackButton(), 11, "FPV_RightBarView_CameraControllView_Button_PlayBack"},
        {bar->advanceButton(), 12, "FPV_RightBarView_CameraControllView_Button_Advanced"},
        {bar->aeLockButton(), 15, "FPV_RightBarView_CameraControllView_Button_AELock"},
        {bar->fnButton(), 16, "FPV_RightBarView_CameraControllView_Button_Fn"},
        {bar->starVideoClipButton(), 14, nullptr},
    };
    // In photo mode the view with the record button is hidden. Idle video mode shows it and keeps
    // playback and the advanced button enabled, so all the rows can be tapped.
    update({.mode = 1});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        ASSERT_TRUE(row.button);
        recorder->types.clear();
        const auto before = events.events().size();
        tap(*row.button);
        EXPECT_EQ(recorder->types, (std::vector<ZYRCameraControllButtonType>{row.type}));
        const auto names = eventNames();
        if (row.event) {
            // Exactly one new event must be there before back() is read; the earlier rows have
            // left their own events in the list.
            ASSERT_EQ(names.size(), before + 1);
            EXPECT_EQ(names.back(), row.event);
        } else {
            EXPECT_EQ(names.size(), before);
        }
    }
    // The remote controller's camera-settings button acts as the advanced button.
    recorder->types.clear();
    fnd::NotificationCenter::defaultCenter().post(kZYRCustomFunctionNotificationNameCameraSetting);
    // Runs what is waiting on the main queue, so that a handler delivered there has finished
    // before the checks.
    fnd::testing::pumpMain();
    EXPECT_EQ(recorder->types, (std::vector<ZYRCameraControllButtonType>{12}));
    EXPECT_EQ(eventNames().back(), "FPV_RightBarView_CameraControllView_Button_Advanced");
    // Without a delegate the buttons do nothing.
    bar->setDelegate({});
    tap(*bar->fnButton());
    // The one call left in the list is the advanced button's from the notification above; the tap
    // on Fn added nothing.
    EXPECT_EQ(recorder->types.size(), 1u);
}

TEST_F(CameraBarTest, ThePhotoVideoSwitch) {
    update({});
    // Two levels share a name: the bar's workModeSwitch() is the whole control with its icons and
    // buttons, and that control's own workModeSwitch() is the sliding part.
    auto sw = bar->workModeSwitch();
    ASSERT_TRUE(sw && sw->workModeSwitch());
    tap(*sw->captureButton());  // the mode already shown
    EXPECT_TRUE(recorder->modes.empty());
    tap(*sw->videoButton());
    // The tap only asks the delegate for a mode. What the bar shows changes with setWorkMode(),
    // which the test calls in place of the camera's answer.
    EXPECT_EQ(recorder->modes, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"FPV_RightBarView_CameraControllView_Switcher_PhotoVideo"}));
    // The camera answers: the switch follows, the video icon lights.
    bar->setWorkMode(1);
    settle();
    EXPECT_EQ(endSpotCount, 1);
    EXPECT_TRUE(sw->workModeSwitch()->on());
    EXPECT_DOUBLE_EQ(sw->videoIcon()->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(sw->captureIcon()->alpha(), 0.5);
    tap(*sw->captureButton());
    EXPECT_EQ(recorder->modes, (std::vector<std::int32_t>{1, 0}));
    // A slide of the switch itself.
    tap(*sw->workModeSwitch());
    // The camera has not answered the last request, so the bar is still in video mode and the
    // slide asks for photo once more.
    EXPECT_EQ(recorder->modes, (std::vector<std::int32_t>{1, 0, 0}));
    // Playback is kept, moves nothing and ends no metering; busy disables both icons.
    bar->setWorkMode(1);
    bar->setWorkMode(2);
    EXPECT_EQ(bar->workMode(), 2);
    // Still the one notification from the first change to video: neither the repeated 1 nor
    // playback adds another.
    EXPECT_EQ(endSpotCount, 1);
    // A capture in progress makes the bar busy, so both icons dim, whichever mode is current.
    update({.capture = 1});
    EXPECT_DOUBLE_EQ(sw->videoIcon()->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(sw->captureIcon()->alpha(), 0.5);
    EXPECT_FALSE(sw->isUserInteractionEnabled());
}

TEST_F(CameraBarTest, PlaybackGuards) {
    update({});
    // The two observers below write into these lists, and the returned handles stay in locals so
    // that they last until the end of the test.
    std::vector<bool> spotModes;
    auto spot = fnd::NotificationCenter::defaultCenter().addObserver(
        kEnableSpotMeteringNotification,
        [&](const fnd::Notification& note) { spotModes.push_back(note.objectAs<fnd::Value>()->toBool(true)); });
    std::vector<std::string> warnings;
    auto warn = fnd::NotificationCenter::defaultCenter().addObserver(
        kShowWarningNotification,
        [&](const fnd::Notification& note) { warnings.push_back(*note.objectAs<std::string>()); });
    // In the simulator: a warning, no event, nothing sent.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    tap(*bar->playBackButton());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Playback is not available"), std::string::npos) << warnings[0];
    EXPECT_TRUE(recorder->types.empty());
    // The simulator check comes before the logging, so a refused tap leaves no event. The download
    // check further down comes after it, and there the event is logged.
    EXPECT_TRUE(eventNames().empty());
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
    // In download mode: the event, nothing sent or posted.
    auto mode = ZYRDataManager::paramValueByName(kParam_Camera_Mode);
    ASSERT_TRUE(mode);
    const std::uint8_t download = 6;
    // Feeds one byte into the shared camera mode parameter as if it had been read successfully;
    // the playback action looks at this parameter and not at the bar's own work mode.
    mode->didReadBytes(&download, 1, ParamStateSuccess);
    tap(*bar->playBackButton());
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"FPV_RightBarView_CameraControllView_Button_PlayBack"}));
    EXPECT_TRUE(recorder->types.empty());
    EXPECT_TRUE(spotModes.empty());
    // Otherwise spot metering goes off, then playback opens.
    const std::uint8_t photo = 0;
    mode->didReadBytes(&photo, 1, ParamStateSuccess);
    tap(*bar->playBackButton());
    // One entry, false: metering was switched off once, by this tap, and the refused taps before
    // it posted nothing.
    EXPECT_EQ(spotModes, (std::vector<bool>{false}));
    EXPECT_EQ(recorder->types, (std::vector<ZYRCameraControllButtonType>{11}));
}

TEST_F(CameraBarTest, AdvancedAELockAndFNMarks) {
    EXPECT_TRUE(bar->advancedHighlightedView()->isHidden());
    bar->setExposureMode(2);
    EXPECT_FALSE(bar->advancedHighlightedView()->isHidden());
    bar->setExposureMode(3);  // not an exposure mode of the bar
    // The unknown mode 3 is dropped as a whole: the stored mode stays 2 and the highlight stays
    // on. 2 and 4 light it, and 1 turns it off.
    EXPECT_EQ(bar->exposureMode(), 2);
    EXPECT_FALSE(bar->advancedHighlightedView()->isHidden());
    bar->setExposureMode(4);
    EXPECT_FALSE(bar->advancedHighlightedView()->isHidden());
    bar->setExposureMode(1);
    EXPECT_TRUE(bar->advancedHighlightedView()->isHidden());

    // The lock state shows twice, in the icon and in the title's colour, and both have to change
    // in each direction.
    bar->setIsAELock(true);
    EXPECT_EQ(imageName(bar->aeLockIcon()->image()), "camera_controll_aelock_lock");
    EXPECT_EQ(bar->aeLockTitle()->textColor(), UIColorZYRUIKit::zyrBrilliantBlueColor());
    bar->setIsAELock(false);
    EXPECT_EQ(imageName(bar->aeLockIcon()->image()), "camera_controll_aelock_unlock");
    EXPECT_EQ(bar->aeLockTitle()->textColor(), ui::Color::lightGray());

    EXPECT_TRUE(bar->fnSelectView()->isHidden());
    bar->setIsFNViewShow(true);
    EXPECT_FALSE(bar->fnSelectView()->isHidden());
    bar->setIsFNViewShow(false);
    EXPECT_TRUE(bar->fnSelectView()->isHidden());
    // Nothing has enabled the clip button in this test, so this is its state on a new bar.
    EXPECT_FALSE(bar->starVideoClipButton()->isEnabled());
    EXPECT_EQ(bar->aeLockTitle()->text(), "AE");
}

}  // namespace

namespace {

// The hold timer and the shutter lock end with the bar: a bar gone while a
// finger is down or the lock runs is never called back.
TEST_F(CameraBarTest, TimersEndWithTheBar) {
    update({});
    touchDown(centerOf(*bar->photoButton()));
    // One tick of 0.2 s has passed, so the hold timer is running but is still far from the long
    // press.
    step(0.3);
    ASSERT_TRUE(bar->isPressTimerRunning());
    // The window's view holds the bar as well as the fixture does. Both references have to go, or
    // the bar would live on and its timer with it.
    bar->removeFromSuperview();
    bar.reset();
    // Runs well past 1.0 s from the touch, when a timer still alive would have sent the long press
    // to the recorder.
    step(1.5);
    EXPECT_TRUE(recorder->types.empty());

    auto second = ZYRView::create<ZYRCameraControllView>();
    ASSERT_TRUE(second);
    second->setDelegate(recorder);
    // Calling the action directly starts the lock without a touch, so this bar does not need to be
    // in the window.
    second->photoButtonAction();
    ASSERT_TRUE(second->isPhotoButtonAction());
    second.reset();
    step(1.0);
    // The lock would have ended after 0.5 s and posted the end of spot metering; a count of 0
    // after a full second shows that it ended with the bar.
    EXPECT_EQ(endSpotCount, 0);
}

}  // namespace
