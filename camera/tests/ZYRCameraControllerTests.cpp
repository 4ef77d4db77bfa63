// The camera layer in a window against a fake camera: what it reads when its
// view will show, the grid per work mode, the bar's refresh and the lost
// picture, the recording chimes and time, the pushes and parameters spread
// over the panels, the button road, the remote controller's shutter, the
// writes behind the AE lock, the toggles, the dial's and panels' writes, the
// date sync and the focus-mode packet.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "audio/Audio.h"
#include "camera/controller/ZYRCameraController.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "camera/bar/ZYRGridView.h"
#include "analytics/Analytics.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/ZYRDataManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "fnd/Container.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"
#include "video/VideoTimeCapsule.h"

namespace {

using paramtest::Device;

// Stands in for the screen that owns the controller. It keeps the grid kinds in the order they
// were asked for, so a test can check both the values and how many calls were made.
struct GridHost : ZYRCameraControllerHost {
    void showGridView(int kind) override { kinds.push_back(kind); }
    std::shared_ptr<ZYRGridView> cameraFocusGridView() const override { return grid; }
    std::vector<int> kinds;
    // A real grid view, since the metering test reads from it whether touches are accepted.
    std::shared_ptr<ZYRGridView> grid = std::make_shared<ZYRGridView>(ui::Rect{0, 0, 667, 375});
};

// Joins a fake camera, a previewer and a recording host to a controller shown in a window. Tests
// push records as the camera would, then read the views or the frames the controller sent back.
// Time moves through step() and settle(), and queued main-thread work runs through pumpMain().
class CameraControllerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        previewer = VideoPreviewer::create();  // its queues on the manual clock
        device = std::make_unique<Device>();
        // Both singletons are brought up before the controller, and the frames they may send on
        // the way are dropped by clear(). What a test counts afterwards therefore starts with the
        // showing of its own controller.
        ZYRCameraLogic::sharedInstance();
        ZYRDataManager::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    // The host and previewer are set before show(), so they are in place when the view's will-show
    // and appear steps run. The pump then runs the work that showing left on the main queue.
    // Preferences that are read on showing must be set before this call.
    std::shared_ptr<ZYRCameraController> showController() {
        auto vc = std::make_shared<ZYRCameraController>();
        vc->setHost(host);
        vc->setPreviewer(previewer);
        show(vc);
        fnd::testing::pumpMain();
        return vc;
    }
    // Sets three fields and leaves the rest zero: no SD card, and the clock bit clear, which is
    // the state that asks for a date sync. Tests that press the shutter or count the frames sent
    // use readyStatus() instead.
    void pushStatus(std::uint8_t workMode, std::uint8_t recording = 0, std::uint16_t recordTime = 0) {
        ZYRCameraPushStatusInfoStruct status{};
        status.workMode = workMode;
        // The recording state takes two bits from bit 6 on, so it ranges from 0 to 3, the same
        // four states the chime table uses.
        status.setStateBits(6, 2, recording);
        status.recordTime = recordTime;
        device->push(1, 2, 128, fnd::Data(&status, sizeof status));
    }

    // Sends a record the test has filled itself, for the bits pushStatus() does not set.
    void pushStatusRecord(const ZYRCameraPushStatusInfoStruct& status) {
        device->push(1, 2, 128, fnd::Data(&status, sizeof status));
    }
    // A status in which the shutter and the record button can be used.
    static ZYRCameraPushStatusInfoStruct readyStatus(std::uint8_t workMode = 0) {
        ZYRCameraPushStatusInfoStruct status{};
        status.workMode = workMode;
        status.setHasSDCard(true);
        status.setStateBits(2, 1, 1);  // the camera's clock is set
        return status;
    }
    static CaptureParamInfo captureWith(std::uint8_t exposureMode, std::uint8_t aeLock = 0) {
        CaptureParamInfo c{};
        c.exposureMode = {exposureMode, 0};
        c.aeLock = aeLock;
        return c;
    }
    // The tests read panels or send presses straight after this, so the step is part of the
    // helper: it lets the work that follows the push run first.
    void pushCapture(const CaptureParamInfo& capture) {
        device->push(1, 2, 129, fnd::Data(&capture, sizeof capture));
        step(0.01);
    }
    // One bit says the shutter is held down and another that the wheel turns. The record carries
    // the current state, not a press, so a press is seen as a change between two of these pushes.
    void pushRC(bool shutterDown, bool wheel = false) {
        RcParamData rc{};
        rc.buttonByte = shutterDown ? 0x02 : 0;
        rc.wheelByte = wheel ? 0x80 : 0;
        device->push(6, 6, 5, fnd::Data(&rc, sizeof rc));
    }
    // The frames that set a named parameter.
    std::vector<paramtest::SentFrame> writesOf(const char* name) const {
        // The command number comes from the parameter's own setID(), so the tests name parameters
        // and need not repeat numbers.
        return device->sent(2, ZYRDataManager::paramValueByName(name)->setID());
    }
    // The sounds started since the last call.
    static std::vector<std::string> sounds() {
        // Reading also empties the log. A call whose result is dropped is therefore the way to
        // forget earlier sounds before the part under test.
        std::vector<std::string> out;
        for (const auto& e : audio::nullEvents()) {
            // A sound played again may be logged as a restart; both kinds count as one chime
            // heard.
            if (e.kind == "start" || e.kind == "restart") out.push_back(e.file);
        }
        audio::clearNullEvents();
        return out;
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<GridHost> host = std::make_shared<GridHost>();
    std::shared_ptr<VideoPreviewer> previewer;
};

// Turns a place in the panel's list into the value the camera's record carries. at() throws when
// the index is past the end, so a shortened list fails the test rather than giving a stray value.
ShutterSpeedValue shutterOfIndex(const ZYRCameraSettingObject& shutters, unsigned index) {
    return shutterSpeedValue(shutters.values().at(index));
}

// Finds the view by its type, not by a parameter name, because one view shows saturation,
// sharpness and contrast together. It returns the first match, or null when the panel holds none.
std::shared_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleView> photoStyleOf(const ZYRCameraMoreExtraOwner& panel) {
    for (const auto& v : panel.moreExtraViewArray()) {
        if (auto style = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(v)) return style;
    }
    return nullptr;
}

TEST_F(CameraControllerTest, WillShowReadsTheGridAndTheQuickViewDuration) {
    auto& defaults = fnd::UserDefaults::standard();
    // Both keys are set before the controller is shown, because it reads them at that moment and
    // not later.
    defaults.setInteger(kZYRGSShowGridKey, 2);
    defaults.setInteger(kSelectQuickViewDurationKey, 3);
    auto vc = showController();
    EXPECT_EQ(vc->showGrid(), 2);
    auto sets = device->sent(2, 78);
    ASSERT_EQ(sets.size(), 1u);
    // The duration 3 goes out with the top bit set: 0x80 + 3 = 0x83.
    EXPECT_EQ(sets[0].body, fnd::Data{0x83});
}

// Relies on neither key being present in the defaults. A missing duration must send no command at
// all, not a duration of 0.
TEST_F(CameraControllerTest, WithoutTheKeysNothingIsSentAndNoGridShows) {
    auto vc = showController();
    EXPECT_EQ(vc->showGrid(), 0);
    EXPECT_TRUE(device->sent(2, 78).empty());
    pushStatus(0);
    // The host is still told once, with kind 0, so that a grid left over from before would be
    // taken away.
    EXPECT_EQ(host->kinds, (std::vector<int>{0}));
}

TEST_F(CameraControllerTest, TheGridFollowsTheNotificationInPhotoAndVideoOnly) {
    auto vc = showController();
    // The choice arrives as a notification and is stored by the controller. The host hears of it
    // with the next status: the list below has three entries for three statuses and none for the
    // notification itself.
    fnd::NotificationCenter::defaultCenter().post(kGridSwitchNotification, fnd::Value(2));
    fnd::testing::pumpMain();
    EXPECT_EQ(vc->showGrid(), 2);
    for (std::uint8_t mode : {0, 1, 2}) pushStatus(mode);
    // Playback hides the grid even when one is chosen.
    EXPECT_EQ(host->kinds, (std::vector<int>{2, 2, 0}));
    // No status (the camera is gone): no grid either.
    vc->showGridInCaptureMode(nullptr);
    // The stored choice is still 2 here, so the 0 comes from the missing status alone.
    EXPECT_EQ(host->kinds.back(), 0);
}

TEST_F(CameraControllerTest, StatusRefreshesTheBarAndALostPictureDisablesIt) {
    auto vc = showController();
    auto bar = vc->cameraControllView();
    ASSERT_NE(bar, nullptr);
    pushStatus(1);
    // One status is enough to enable the buttons; the picture events below are then judged from
    // that state.
    ASSERT_TRUE(bar->buttonsEnabled());
    EXPECT_EQ(bar->lastStatus()->workMode, 1);
    vc->previewDidReceiveEvent(VideoPreviewerEventHasImage);
    EXPECT_TRUE(bar->buttonsEnabled());
    // The event is handed straight to the controller, so no stream has to run. Losing the picture
    // must disable the bar even though the last status was good.
    vc->previewDidReceiveEvent(VideoPreviewerEventNoImage);
    EXPECT_FALSE(bar->buttonsEnabled());
    // Gone from the screen: no more pushes reach it.
    const unsigned updates = bar->statusUpdateCount();
    vc->viewDidDisappear(false);
    pushStatus(1);
    EXPECT_EQ(bar->statusUpdateCount(), updates);
}

TEST_F(CameraControllerTest, RecordingChimesAndTime) {
    // The null output plays nothing and logs what was started, which is what chimes() reads. It
    // has to be chosen before the first push.
    audio::selectOutput("null");
    auto vc = showController();
    auto label = vc->cameraControllView()->timeLabel();
    ASSERT_NE(label, nullptr);
    auto chimes = [&] {
        std::vector<std::string> out;
        for (const auto& e : audio::nullEvents()) {
            if (e.kind == "start" || e.kind == "restart") out.push_back(e.file);
        }
        audio::clearNullEvents();
        return out;
    };
    audio::clearNullEvents();
    pushStatus(1, 1, 0);  // starting: no chime
    EXPECT_TRUE(chimes().empty());
    // The time shows from state 1 on, before the start chime, and is hidden once the state is back
    // at 0.
    EXPECT_FALSE(label->isHidden());
    pushStatus(1, 2, 125);
    EXPECT_EQ(chimes(), (std::vector<std::string>{"video_voice.mp3"}));
    EXPECT_EQ(label->text(), "02:05");
    pushStatus(1, 2, 3725);
    EXPECT_TRUE(chimes().empty());  // no change, no chime
    EXPECT_EQ(label->text(), "01:02:05");
    // Stopping passes through 3 and then 0, and each of these two changes plays the end chime. The
    // log is emptied between them, so each check sees one sound.
    pushStatus(1, 3, 3726);
    EXPECT_EQ(chimes(), (std::vector<std::string>{"end_video_record.mp3"}));
    pushStatus(1, 0, 0);
    EXPECT_EQ(chimes(), (std::vector<std::string>{"end_video_record.mp3"}));
    EXPECT_TRUE(label->isHidden());
}

TEST_F(CameraControllerTest, TheExposureModeGovernsMeteringAndTheAdvancedPanel) {
    auto vc = showController();
    std::vector<bool> allowed;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kOpenCloseMeteringNotification, [&](const fnd::Notification& note) {
            // The whole list is kept, so the checks below also show that each push led to one
            // notification and not several.
            allowed.push_back(note.objectAs<fnd::Value>()->toBool(true));
        });
    // Builds the 57-byte capture record by hand and fills byte 20, where the exposure mode lies.
    auto pushExposure = [&](std::uint8_t mode) {
        fnd::Data capture(57);
        capture[20] = mode;
        device->push(1, 2, 129, capture);
        step(0.01);
    };
    // Touch metering is switched on first. Without this the grid could already be ignoring touches
    // and the manual push would have nothing to turn off.
    host->grid->openCloseSpotMetering(true);
    ASSERT_TRUE(host->grid->isUserInteractionEnabled());
    pushExposure(4);  // manual: no metering by touch; the advanced panel on
    EXPECT_EQ(allowed, (std::vector<bool>{false}));
    EXPECT_FALSE(host->grid->isUserInteractionEnabled());
    // Mode 4 is remembered as the last advanced mode. Mode 1 further down must leave it alone,
    // because the exposure toggle uses it to find the way back from automatic.
    EXPECT_EQ(ZYRAppSettings::sharedInstance()->lastAdvancedExposureMode(), 4);
    // The shown elements are bits of one number, so the test masks out the advanced panel's bit
    // and ignores the others.
    EXPECT_TRUE(ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced);
    EXPECT_EQ(vc->cameraControllView()->exposureMode(), 4);
    pushExposure(1);  // automatic: metering allowed, the panel off, the last advanced mode kept
    EXPECT_EQ(allowed, (std::vector<bool>{false, true}));
    EXPECT_EQ(ZYRAppSettings::sharedInstance()->lastAdvancedExposureMode(), 4);
    EXPECT_FALSE(ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced);
    EXPECT_EQ(vc->advancedSettingView()->exposureMode(), 1);
}

// One status push must reach two views by different roads: the bar takes the mode as a number, the
// advanced panel as a yes or no for video. Going back to photo shows that the flag is cleared as
// well as set.
TEST_F(CameraControllerTest, TheWorkModeReachesTheBarAndThePanel) {
    auto vc = showController();
    EXPECT_EQ(vc->cameraControllView()->workMode(), 0);  // photo until the camera says otherwise
    pushStatus(1);
    step(0.01);
    EXPECT_EQ(vc->cameraControllView()->workMode(), 1);
    EXPECT_TRUE(vc->advancedSettingView()->isVideoRecord());
    pushStatus(0);
    step(0.01);
    EXPECT_EQ(vc->cameraControllView()->workMode(), 0);
    EXPECT_FALSE(vc->advancedSettingView()->isVideoRecord());
}

TEST_F(CameraControllerTest, OutletsControlsAndFocus) {
    auto vc = showController();
    EXPECT_NE(vc->takeoffControl(), nullptr);
    EXPECT_NE(vc->gohomeControl(), nullptr);
    EXPECT_NE(vc->advancedViewHideIntroView(), nullptr);
    EXPECT_EQ(vc->advancedViewHideIntroLabel()->text(), "Tap the picture to hide the advanced settings");
    vc->setControlsHidden(true, false);
    EXPECT_TRUE(vc->isControlsHidden());
    EXPECT_TRUE(vc->leftBarView()->isHidden());
    // Showing again is asked for with animation, so the views are read after settle(); the hiding
    // above is immediate and is read at once.
    vc->setControlsHidden(false, true);
    settle();
    EXPECT_FALSE(vc->rightBarView()->isHidden());
    unsigned state = 0;
    // The completion runs when the camera answers, not when the frame is sent, so the test answers
    // the frame itself and then looks at the state it was given.
    vc->sendZYRCameraSetFocusModePackWithCompletion([&](const ZYRPackPtr&, unsigned s) { state = s; }, 1);
    fnd::testing::pumpMain();
    auto focus = device->sent(2, 36);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].body, fnd::Data{1});
    device->reply(focus[0], 0, {});
    EXPECT_EQ(state, static_cast<unsigned>(PackStateReplied));
}

TEST_F(CameraControllerTest, TheAdvancedPanelReadsItsMoreList) {
    auto vc = showController();
    auto panel = vc->advancedSettingView();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->moreObject().empty());
    ZYRCameraSettingObjectPtr filter;
    for (const auto& s : panel->moreObject())
        if (s->name() == kParam_Camera_DigitalFilter) filter = s;
    ASSERT_NE(filter, nullptr);
    // Values and names are parallel lists joined by index; a difference in length would put names
    // beside the wrong values.
    EXPECT_EQ(filter->values().size(), filter->valueNames().size());
    EXPECT_EQ(filter->valueIntro().front(), "None");
    EXPECT_EQ(panel->expandedElement(), kZYRExpandedElementAdvanced);
}


// One capture push carries every parameter the panels show: each reaches its panels.
TEST_F(CameraControllerTest, TheCapturePushsParametersReachTheirPanels) {
    // The values are picked by their place in the panels' own lists, so the checks can compare
    // places: ISO 3, EV 5, shutter 6. Using different places also shows that no parameter has
    // landed in another one's list.
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    auto fn = vc->fnView();
    auto bar = vc->cameraControllView();
    ASSERT_TRUE(advanced && fn && bar);
    CaptureParamInfo c{};
    c.exposureMode = {4, 0};
    // The record keeps ISO and EV in one byte each, so the list's wider value is cut down here.
    c.iso = static_cast<std::uint8_t>(advanced->isoObject()->values().at(3));
    c.exposureCompensation = static_cast<std::uint8_t>(advanced->evObject()->values().at(5));
    c.shutterSpeed = shutterOfIndex(*advanced->shutterObject(), 6);
    c.ntscPal = 1;
    c.aeLock = 1;
    c.saturation = 1;
    // A negative value checks that the sign survives the trip from the record's byte to the panel.
    c.sharpe = -1;
    c.contrast = 2;
    c.whiteBalance = {2, 0};
    c.metering = 1;
    c.rcSelectedMenuValue = 0;  // the remote controller's dial on ISO
    pushCapture(c);

    EXPECT_EQ(advanced->exposureMode(), 4);
    EXPECT_EQ(bar->exposureMode(), 4);
    EXPECT_EQ(advanced->isoObject()->curValue(), 3u);
    EXPECT_EQ(advanced->evObject()->curValue(), 5u);
    EXPECT_EQ(advanced->shutterObject()->curValue(), 6u);
    EXPECT_EQ(advanced->ntscPalType(), 1);
    EXPECT_EQ(fn->ntscPalType(), 1);
    EXPECT_TRUE(bar->isAELock());
    // The dial's menu number decides which value label the panel marks as current: 0 gives the ISO
    // label here, and 2 gives the EV label further down.
    EXPECT_EQ(advanced->currentLabel(), advanced->isoValueLabel());
    // Both panels share the owner interface for their extra views, so one loop checks that each of
    // them got the same values.
    for (const ZYRCameraMoreExtraOwner* panel : {static_cast<ZYRCameraMoreExtraOwner*>(advanced.get()),
                                                 static_cast<ZYRCameraMoreExtraOwner*>(fn.get())}) {
        auto style = photoStyleOf(*panel);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->saturation(), 1);
        EXPECT_EQ(style->sharpness(), -1);
        EXPECT_EQ(style->contrast(), 2);
        EXPECT_EQ(panel->moreExtraView(kParam_Camera_WhiteBalance)->selectedIndex(), 2);
        EXPECT_EQ(panel->moreExtraView(kParam_Camera_Metering)->selectedIndex(), 1);
    }
    // The real exposure record reaches the panel: automatic shows the camera's own ISO.
    c.exposureMode = {1, 0};
    // The chosen ISO in the record is left as it was. The label must change to 640 because in
    // automatic it shows what the camera is really using, not the list's choice.
    c.realOsd.iso = 640;
    c.aeLock = 0;
    c.rcSelectedMenuValue = 2;  // EV
    pushCapture(c);
    EXPECT_EQ(advanced->isoValueLabel()->text(), "640");
    EXPECT_FALSE(bar->isAELock());
    EXPECT_EQ(advanced->currentLabel(), advanced->evValueLabel());
}

// Without a valid value only the video standard and the AE lock fall back; the rest stay.
TEST_F(CameraControllerTest, InvalidValuesFallBackOnlyForTheVideoStandardAndTheAELock) {
    // Valid values that differ from 0 are pushed first. A value that wrongly falls back would then
    // be seen, while one that stays keeps its 2, 3 or 4.
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    auto bar = vc->cameraControllView();
    CaptureParamInfo c{};
    c.exposureMode = {4, 0};
    c.iso = static_cast<std::uint8_t>(advanced->isoObject()->values().at(2));
    c.ntscPal = 1;
    c.aeLock = 1;
    c.saturation = 2;
    c.whiteBalance = {3, 0};
    pushCapture(c);
    for (const char* name : {kParam_Camera_ISO, kParam_Camera_ExposureMode, kParam_Camera_Saturation,
                             kParam_Camera_WhiteBalance, kParam_Camera_NTSCPAL, kParam_Camera_AELock,
                             kParam_Camera_Mode, kParam_Camera_ShutterSpeed, kParam_Camera_RealOsd}) {
        auto v = ZYRDataManager::paramValueByName(name);
        // reset() takes the valid value away, and the change is then reported by hand with a
        // success state. What the panels do therefore depends on the missing value and not on a
        // failed request. The mode, shutter and real exposure parameters are in the list to show
        // that the call copes with them too.
        v->reset();
        vc->cameraParamChanged(name, v, ParamStateSuccess);
    }
    EXPECT_EQ(advanced->isoObject()->curValue(), 2u);
    EXPECT_EQ(advanced->exposureMode(), 4);
    EXPECT_EQ(photoStyleOf(*advanced)->saturation(), 2);
    EXPECT_EQ(advanced->moreExtraView(kParam_Camera_WhiteBalance)->selectedIndex(), 3);
    // 0 is the fallback for the video standard, in both panels that show it; the lock falls back
    // to off.
    EXPECT_EQ(advanced->ntscPalType(), 0);
    EXPECT_EQ(vc->fnView()->ntscPalType(), 0);
    EXPECT_FALSE(bar->isAELock());
}

// A list value that was refused (state 2) is not the camera's answer to a choice: the panels keep theirs.
TEST_F(CameraControllerTest, ListValuesMoveOnlyWithASuccessfulRefresh) {
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    CaptureParamInfo c{};
    c.metering = 2;
    pushCapture(c);
    ASSERT_EQ(advanced->moreExtraView(kParam_Camera_Metering)->selectedIndex(), 2);
    auto v = ZYRDataManager::paramValueByName(kParam_Camera_Metering);
    const std::uint8_t other = 0;
    // The cache and the panel now differ on purpose: 0 in the cache, 2 on the panel. That makes it
    // visible whether the next call takes the value over.
    v->didReadBytes(&other, 1, ParamStateSuccess);  // the cache now holds 0, no subscriber told
    // Same parameter, same cached value, but a failed state: the panel must keep 2. The call after
    // it differs in the state alone and moves the panel to 0.
    vc->cameraParamChanged(kParam_Camera_Metering, v, ParamStateFailed);
    EXPECT_EQ(advanced->moreExtraView(kParam_Camera_Metering)->selectedIndex(), 2);
    vc->cameraParamChanged(kParam_Camera_Metering, v, ParamStateSuccess);
    EXPECT_EQ(advanced->moreExtraView(kParam_Camera_Metering)->selectedIndex(), 0);
}

TEST_F(CameraControllerTest, ShutterBoundsOnlyInExposureModeTwoInPhotoWork) {
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    const auto& shutters = *advanced->shutterObject();
    CaptureParamInfo c{};
    // These two fields carry the limits the picker receives, whatever they are called: the first
    // becomes the lower bound and the second the higher. Places 2 and 8 in the list are what the
    // picker should report.
    c.unusedShutter49 = shutterOfIndex(shutters, 2);
    c.unusedShutter52 = shutterOfIndex(shutters, 8);
    struct Case {
        std::uint8_t exposure;
        int cameraMode;
        int lower, higher;
    };
    // Bounds of 0 and 0 mean no limits are set. The last row repeats the first to show that limits
    // come back after the rows between have cleared them.
    const Case cases[] = {{2, 0, 2, 8}, {2, 1, 0, 0}, {1, 0, 0, 0}, {4, 0, 0, 0}, {2, 0, 2, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.exposure) << "/" << k.cameraMode);
        // The camera mode is read from the previewer, so it is set before the capture push that
        // makes the controller work out the bounds.
        previewer->setCurrentCameraMode(k.cameraMode);
        c.exposureMode = {k.exposure, 0};
        pushCapture(c);
        EXPECT_EQ(advanced->shutterPickerView()->lowerBound(), k.lower);
        EXPECT_EQ(advanced->shutterPickerView()->higherBound(), k.higher);
    }
}

TEST_F(CameraControllerTest, TheRemoteControllersShutterSoundsOncePerPressAndItsWheelHighlights) {
    audio::selectOutput("null");
    auto vc = showController();
    // The remote controller's press goes by the state of the shutter button, so a status that
    // enables it has to come first.
    pushStatusRecord(readyStatus());
    ASSERT_TRUE(vc->cameraControllView()->photoButton()->isEnabled());
    sounds();
    // Held, held, held, released, held: the state goes from up to down twice, so two sounds are
    // expected from five pushes.
    for (bool down : {true, true, true, false, true}) pushRC(down);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"shutter_1.wav", "shutter_1.wav"}));
    // A disabled shutter plays nothing.
    pushRC(false);
    vc->previewDidReceiveEvent(VideoPreviewerEventNoImage);
    pushRC(true);
    EXPECT_TRUE(sounds().empty());
    // The wheel scales the label the dial menu points at.
    CaptureParamInfo c{};
    c.exposureMode = {4, 0};
    pushCapture(c);
    // Animations started by the mode change must be over, or the label could carry one already and
    // the wheel would prove nothing. The check for an empty list below guards this.
    settle();
    auto label = vc->advancedSettingView()->currentLabel();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->layer()->animationKeys().empty());
    // The shutter bit stays clear here, so the animation can come from the wheel bit alone.
    pushRC(false, true);
    EXPECT_FALSE(label->layer()->animationKeys().empty());
}

TEST_F(CameraControllerTest, TheDateGoesWithEveryStatusPushWhileTheCameraClockIsUnset) {
    auto vc = showController();
    auto status = readyStatus();
    // Every other field is as in a ready status; the cleared clock bit is what asks for the date.
    status.setStateBits(2, 1, 0);
    pushStatusRecord(status);
    pushStatusRecord(status);
    auto dates = device->sent(2, 84);
    // One date per push, with nothing remembered between them: the camera's own bit ends it, not
    // the fact that a date was sent.
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].body.size(), 7u);
    step(5.0);  // written once each: no resend
    EXPECT_EQ(device->sent(2, 84).size(), 2u);
    status.setStateBits(2, 1, 1);
    pushStatusRecord(status);
    // The count stays at the two from before, so the push with the clock set added none.
    EXPECT_EQ(device->sent(2, 84).size(), 2u);
}

TEST_F(CameraControllerTest, TheButtonRoad) {
    audio::selectOutput("null");
    auto vc = showController();
    auto bar = vc->cameraControllView();
    auto logic = ZYRFPVLogic::sharedInstance();
    // Reads the command word afresh at each use, as each button action may change it.
    auto word = [&] { return logic->controllStatus().cameraCommand; };
    sounds();
    struct Photo {
        std::uint32_t type;
        const char* sound;
    };
    // Fixes the capture mode of the control channel. The three button types below then give the
    // same word 48 and differ in their sound alone, so the button's type does not choose the mode
    // sent.
    logic->setTakePhotoType(1);
    for (const Photo& p : {Photo{0, "shutter_1.wav"}, Photo{3, "shutter_7.wav"}, Photo{6, "shutter_5.wav"}}) {
        vc->cameraControllViewButtonAction(*bar, p.type);
        EXPECT_EQ(word(), 48u) << p.type;  // the control channel's own capture mode: single
        EXPECT_EQ(sounds(), (std::vector<std::string>{p.sound}));
    }
    // Pairs of button type and expected command word: 8 gives 16, 9 gives 12, 10 gives 4 and 11
    // gives 3. None of them makes a shutter sound, which is checked once after the loop.
    const std::pair<std::uint32_t, std::uint32_t> words[] = {{8, 16}, {9, 12}, {10, 4}, {11, 3}};
    for (const auto& [type, expected] : words) {
        vc->cameraControllViewButtonAction(*bar, type);
        EXPECT_EQ(word(), expected) << type;
    }
    EXPECT_TRUE(sounds().empty());

    vc->cameraControllViewButtonAction(*bar, 13);
    EXPECT_TRUE(vc->captureSettingView()->isExpanded());
    // The panel must start closed, since the same button opens and closes it and the two presses
    // below are read in that order.
    ASSERT_FALSE(vc->fnView()->isShow());
    vc->cameraControllViewButtonAction(*bar, 16);
    EXPECT_TRUE(vc->fnView()->isShow());
    vc->cameraControllViewButtonAction(*bar, 16);
    EXPECT_FALSE(vc->fnView()->isShow());

    // Earlier buttons may have sent frames. They are dropped so that the count below belongs to
    // the unknown type 17 alone, which must leave the word, the frames and the sounds untouched.
    device->clear();
    const auto before = word();
    vc->cameraControllViewButtonAction(*bar, 17);
    EXPECT_EQ(word(), before);
    EXPECT_EQ(device->count(), 0u);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(CameraControllerTest, CaptureChoicesSetTheChannelAndTheShutterIcon) {
    auto vc = showController();
    auto bar = vc->cameraControllView();
    auto logic = ZYRFPVLogic::sharedInstance();
    // The count 259 is 3 in 8 bits.
    vc->didCaptureSettingViewSelectCaptureType(*vc->captureSettingView(), ZYRCameraCaptureTypeBurst, 259, 261);
    EXPECT_EQ(logic->takePhotoType(), ZYRCameraCaptureTypeBurst);
    EXPECT_EQ(logic->takePhotoNum(), 3);
    EXPECT_EQ(logic->takePhotoInterval(), 5);
    EXPECT_EQ(bar->photoButtonType(), ZYRCameraControllButtonTypePhotoBurst3);
    // Outside the table the icon stays.
    vc->setCameraControllPhotoBtnType(ZYRCameraCaptureTypeAEB, 7);
    EXPECT_EQ(bar->photoButtonType(), ZYRCameraControllButtonTypePhotoBurst3);
    vc->setCameraControllPhotoBtnType(2, 3);
    EXPECT_EQ(bar->photoButtonType(), ZYRCameraControllButtonTypePhotoBurst3);
    // The dial's continuous item does the same.
    vc->selectTakePhotoType(ZYRCameraCaptureTypeAEB, fnd::Value(5), fnd::Value(0));
    EXPECT_EQ(logic->takePhotoType(), ZYRCameraCaptureTypeAEB);
    EXPECT_EQ(logic->takePhotoNum(), 5);
    EXPECT_EQ(bar->photoButtonType(), ZYRCameraControllButtonTypePhotoAEB5);
    vc->selectTakePhotoType(ZYRCameraCaptureTypeTimeLapse, fnd::Value(1), fnd::Value(10));
    // For the time lapse the third value is the one that matters: the interval of 10 is stored for
    // the control channel and the icon does not show it.
    EXPECT_EQ(logic->takePhotoInterval(), 10);
    EXPECT_EQ(bar->photoButtonType(), ZYRCameraControllButtonTypePhotoTimeLapse);
}

TEST_F(CameraControllerTest, TheWorkModeSwitchWritesTheCameraMode) {
    auto vc = showController();
    // Just the request is made and the camera gives no answer, so the bar still shows photo at the
    // end.
    vc->cameraControlViewSwitchTo(*vc->cameraControllView(), 1);
    auto writes = writesOf(kParam_Camera_Mode);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].body, fnd::Data{1});
    // The bar follows the camera's answer, not the request.
    EXPECT_EQ(vc->cameraControllView()->workMode(), 0);
}

TEST_F(CameraControllerTest, ExposureAndAELockToggles) {
    auto vc = showController();
    auto bar = vc->cameraControllView();
    auto settings = ZYRAppSettings::sharedInstance();
    // No valid mode: the exposure toggle writes nothing.
    vc->cameraControllViewButtonAction(*bar, 12);
    EXPECT_TRUE(writesOf(kParam_Camera_ExposureMode).empty());

    // The order of the two pushes matters: 4 is remembered as the last advanced mode, and 1 then
    // makes the camera automatic without replacing it. The toggle should therefore go from 1 back
    // to 4.
    CaptureParamInfo c{};
    c.exposureMode = {4, 0};
    pushCapture(c);  // remembers 4
    c.exposureMode = {1, 0};
    pushCapture(c);
    ASSERT_EQ(settings->lastAdvancedExposureMode(), 4);
    vc->cameraControllViewButtonAction(*bar, 12);
    auto modes = writesOf(kParam_Camera_ExposureMode);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].body, (fnd::Data{4, 0}));
    // The write is answered so that it does not stay under way while the next press is tried.
    device->reply(modes[0], 0, {});
    // From an advanced mode other than the remembered one, the toggle still goes to automatic.
    c.exposureMode = {2, 0};
    pushCapture(c);
    device->clear();
    vc->cameraControllViewButtonAction(*bar, 12);
    modes = writesOf(kParam_Camera_ExposureMode);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].body, (fnd::Data{1, 0}));
    device->reply(modes[0], 0, {});

    struct Case {
        std::uint8_t mode;
        std::uint8_t locked;
        // The lock byte expected in the frame; nullopt means that no frame may go out.
        std::optional<std::uint8_t> write;
    };
    // The rows depend on their order at the end: the last one locks, and the part after the loop
    // starts from that lock.
    const Case cases[] = {{1, 0, 1}, {4, 0, std::nullopt}, {4, 1, 0}, {2, 1, 0}, {2, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.mode) << "/" << int(k.locked));
        c.exposureMode = {k.mode, 0};
        c.aeLock = k.locked;
        pushCapture(c);
        // Cleared after the push and before the press, so that whatever is found belongs to this
        // row's press.
        device->clear();
        vc->cameraControllViewButtonAction(*bar, 15);
        auto locks = writesOf(kParam_Camera_AELock);
        if (!k.write) {
            EXPECT_TRUE(locks.empty());
            continue;
        }
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_EQ(locks[0].body, fnd::Data{*k.write});
        // While the write is under way a second press does nothing.
        vc->cameraControllViewButtonAction(*bar, 15);
        EXPECT_EQ(writesOf(kParam_Camera_AELock).size(), 1u);
        // The answer ends the write under way. Left open, it would block the press of the next
        // row.
        device->reply(locks[0], 0, {});
    }
    // No valid exposure mode counts as manual: locked releases, unlocked stays.
    ZYRDataManager::paramValueByName(kParam_Camera_ExposureMode)->reset();
    device->clear();
    vc->cameraControllViewButtonAction(*bar, 15);  // the last write locked it
    auto locks = writesOf(kParam_Camera_AELock);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].body, fnd::Data{0});
    // Accepting the release turns the lock off, which is the starting point for the last press.
    device->reply(locks[0], 0, {});
    device->clear();
    vc->cameraControllViewButtonAction(*bar, 15);
    EXPECT_TRUE(writesOf(kParam_Camera_AELock).empty());
}

// With the lock on, a chosen value is held back while an unlock is sent, and goes out when the
// camera accepts it. Three ways this can end are tried in turn with three parameters (accepted,
// refused, no answer), and last the direct write when there is no lock.
TEST_F(CameraControllerTest, ValuesChosenWhileTheAELockIsOnWaitForTheUnlock) {
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    CaptureParamInfo c = captureWith(4, 1);
    pushCapture(c);

    // Unlock accepted: the ISO follows.
    vc->advancedViewSelectISO(*advanced, 7);
    auto locks = writesOf(kParam_Camera_AELock);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].body, fnd::Data{0});
    // The ISO must not be sent beside the unlock; it appears after the reply and not before.
    EXPECT_TRUE(writesOf(kParam_Camera_ISO).empty());
    device->reply(locks[0], 0, {});
    auto isos = writesOf(kParam_Camera_ISO);
    ASSERT_EQ(isos.size(), 1u);
    EXPECT_EQ(isos[0].body, fnd::Data{7});
    device->reply(isos[0], 0, {});

    // Unlock refused: the EV is dropped.
    pushCapture(c);
    device->clear();
    vc->advancedViewSelectEV(*advanced, 19);
    locks = writesOf(kParam_Camera_AELock);
    ASSERT_EQ(locks.size(), 1u);
    // A reply code other than 0 is a refusal. The step after it gives a late write time to appear
    // before the test says there is none.
    device->reply(locks[0], 1, {});
    step(3.0);
    EXPECT_TRUE(writesOf(kParam_Camera_ExposureCompensation).empty());

    // Unlock timed out: the shutter is dropped.
    pushCapture(c);
    device->clear();
    const CameraShutterSpeedSetting shutter{1, ShutterSpeedValue::make(500, true, 0)};
    vc->advancedViewSelectShutter(*advanced, shutter);
    // Without an answer the unlock may be sent more than once, so the test asks for at least one
    // frame and not for an exact number.
    ASSERT_FALSE(writesOf(kParam_Camera_AELock).empty());
    // No reply is given; the clock alone runs the unlock out of time.
    step(5.0);
    EXPECT_TRUE(writesOf(kParam_Camera_ShutterSpeed).empty());

    // Unlocked: written at once.
    c.aeLock = 0;
    pushCapture(c);
    device->clear();
    vc->advancedViewSelectShutter(*advanced, shutter);
    EXPECT_TRUE(writesOf(kParam_Camera_AELock).empty());
    auto shutters = writesOf(kParam_Camera_ShutterSpeed);
    ASSERT_EQ(shutters.size(), 1u);
    // The whole record is compared byte for byte, so the leading mode byte and the speed have to
    // be in the right order.
    EXPECT_EQ(shutters[0].body, fnd::Data(&shutter, sizeof shutter));
}

// Choosing manual does not wait for the unlock as ISO, EV and shutter do: both frames are out
// before the camera has answered either.
TEST_F(CameraControllerTest, ManualModeWithTheLockOnUnlocksAndWritesBackToBack) {
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    CaptureParamInfo c = captureWith(2, 1);
    pushCapture(c);
    device->clear();
    vc->advancedViewSelectExposureMode(*advanced, 4);
    // The frames are taken without a filter, so the test sees their order and that there is no
    // third one. The unlock has to come first.
    const auto sent = device->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ext.cmdID, ZYRDataManager::paramValueByName(kParam_Camera_AELock)->setID());
    EXPECT_EQ(sent[0].body, fnd::Data{0});
    EXPECT_EQ(sent[1].ext.cmdID, ZYRDataManager::paramValueByName(kParam_Camera_ExposureMode)->setID());
    EXPECT_EQ(sent[1].body, (fnd::Data{4, 0}));
    // Any other mode leaves the lock.
    device->clear();
    vc->advancedViewSelectExposureMode(*advanced, 1);
    EXPECT_TRUE(writesOf(kParam_Camera_AELock).empty());
    EXPECT_EQ(writesOf(kParam_Camera_ExposureMode).size(), 1u);
}

TEST_F(CameraControllerTest, TheDialsAndPanelsWrites) {
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    auto fn = vc->fnView();
    // The continuous item belongs to the control channel, so no frame may go to the camera.
    vc->selectParam(kParam_Camera_Continuous, fnd::Value(3));
    EXPECT_EQ(device->count(), 0u);

    vc->selectShutterSpeedMode(2, 0x8001, 5, true);
    auto shutters = writesOf(kParam_Camera_ShutterSpeed);
    ASSERT_EQ(shutters.size(), 1u);
    // 0x8001 loses its top bit, which leaves 0x0001, and the flag sets that bit again. With the
    // low byte first this gives 0x01, 0x80 between the mode 2 and the last byte 5.
    EXPECT_EQ(shutters[0].body, (fnd::Data{2, 0x01, 0x80, 5}));

    vc->selectExposureMode(6, 3);
    auto modes = writesOf(kParam_Camera_ExposureMode);
    ASSERT_EQ(modes.size(), 1u);
    // The second argument travels as the second byte; the toggles leave that byte at 0.
    EXPECT_EQ(modes[0].body, (fnd::Data{6, 3}));

    // The video format as two bytes from each of the three.
    vc->selectParam(kParam_Camera_VideoFormat, fnd::Value(0x0A03));
    vc->advancedViewSelectParam(*advanced, kParam_Camera_VideoFormat, fnd::Value(0x0B04));
    vc->FNViewSelectParam(*fn, kParam_Camera_VideoFormat, fnd::Value(0x0C05));
    auto formats = writesOf(kParam_Camera_VideoFormat);
    ASSERT_EQ(formats.size(), 3u);
    // Just the first two bytes are compared, since the written record may be longer than the part
    // chosen here.
    EXPECT_EQ(formats[0].body.subdata(0, 2), (fnd::Data{0x03, 0x0A}));
    EXPECT_EQ(formats[1].body.subdata(0, 2), (fnd::Data{0x04, 0x0B}));
    EXPECT_EQ(formats[2].body.subdata(0, 2), (fnd::Data{0x05, 0x0C}));

    vc->selectParam(kParam_Camera_Metering, fnd::Value(2));
    vc->FNViewSelectParam(*fn, kParam_Camera_ImageFormat, fnd::Value(1));
    EXPECT_EQ(writesOf(kParam_Camera_Metering).at(0).body, fnd::Data{2});
    EXPECT_EQ(writesOf(kParam_Camera_ImageFormat).at(0).body, fnd::Data{1});

    // A custom white balance keeps its two bytes, the mode and then the temperature, and both
    // panels must send them unchanged.
    vc->advancedViewSelectCustomWhiteBalance(*advanced, CameraWhiteBalance{6, 55});
    vc->FNViewSelectCustomWhiteBalance(*fn, CameraWhiteBalance{6, 60});
    auto wbs = writesOf(kParam_Camera_WhiteBalance);
    ASSERT_EQ(wbs.size(), 2u);
    EXPECT_EQ(wbs[0].body, (fnd::Data{6, 55}));
    EXPECT_EQ(wbs[1].body, (fnd::Data{6, 60}));
}

TEST_F(CameraControllerTest, TheFNMarkAndTheAdvancedHint) {
    auto vc = showController();
    auto bar = vc->cameraControllView();
    auto models = ZYRFPVModelManager::sharedInstance();
    // The flag is added to the others with an OR and later removed with a mask, so the other shown
    // elements keep their state.
    models->setCameraControlElementIsShown(models->cameraControlElementIsShown() | kZYRCameraControlElementFN);
    // Setting the model does not by itself tell the bar. The update announces the change, and the
    // pump lets it arrive before the mark is read.
    ZYRFPVMutexView::updateMutexUIViewStatus();
    fnd::testing::pumpMain();
    EXPECT_TRUE(bar->isFNViewShow());
    models->setCameraControlElementIsShown(models->cameraControlElementIsShown() & ~kZYRCameraControlElementFN);
    ZYRFPVMutexView::updateMutexUIViewStatus();
    fnd::testing::pumpMain();
    EXPECT_FALSE(bar->isFNViewShow());

    auto hint = vc->advancedViewHideIntroView();
    auto advanced = vc->advancedSettingView();
    // The hint is made visible by hand, so the first call can show that it is left alone while the
    // panel is not open.
    hint->setHidden(false);
    // Only while the advanced panel is open.
    vc->advancedViewShowExtraMenuView(*advanced, true);
    settle();
    EXPECT_FALSE(hint->isHidden());
    // The panel counts as open when it is both shown and the expanded element, so both are set
    // before the second try.
    models->setCameraControlElementIsShown(models->cameraControlElementIsShown() | kZYRCameraControlElementAdvanced);
    models->setExpandedElementIsShown(kZYRExpandedElementAdvanced);
    vc->advancedViewShowExtraMenuView(*advanced, true);
    settle();
    // Opening the extra menu hides the hint.
    EXPECT_TRUE(hint->isHidden());
    // With the preference off, closing the menu must not bring the hint back. With it on, the same
    // call does, so the preference alone decides here.
    ZYRAppSettings::sharedInstance()->setNeedShowAdvancedHideIntro(false);
    vc->advancedViewShowExtraMenuView(*advanced, false);
    settle();
    EXPECT_TRUE(hint->isHidden());
    ZYRAppSettings::sharedInstance()->setNeedShowAdvancedHideIntro(true);
    vc->advancedViewShowExtraMenuView(*advanced, false);
    settle();
    EXPECT_FALSE(hint->isHidden());
}

TEST_F(CameraControllerTest, EveryOutletOfTheLayoutOnEachScreenType) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The screen type is set before the controller is made, because its layout is built for
        // the type in force at that time.
        setScreenType(type);
        auto vc = showController();
        EXPECT_NE(vc->cameraSettingView(), nullptr);
        EXPECT_NE(vc->captureSettingView(), nullptr);
        EXPECT_NE(vc->fnView(), nullptr);
        EXPECT_NE(vc->firstTipsViewForGimbal(), nullptr);
        EXPECT_NE(vc->firstTipsViewForHomePoint(), nullptr);
        // The delegate is held as its interface type, whose address can differ from the
        // controller's own, so the controller is cast before the two are compared.
        EXPECT_EQ(vc->cameraSettingView()->delegate().get(), static_cast<CameraSettingViewDelegate*>(vc.get()));
        // Every panel inside the screen, and the right-hand ones clear of the bar.
        const ui::Rect screen = vc->view()->bounds();
        const ui::Rect barFrame = vc->rightBarView()->frame();
        for (const std::shared_ptr<ui::View>& panel :
             std::vector<std::shared_ptr<ui::View>>{vc->advancedSettingView(), vc->fnView(), vc->captureSettingView(),
                                                    vc->leftBarView(), vc->rightBarView()}) {
            const ui::Rect f = panel->frame();
            // Half a point of slack is allowed on the right and lower edges for sizes that do not
            // come out whole; the left and top edges must not be below 0.
            EXPECT_GE(f.origin.x, 0);
            EXPECT_GE(f.origin.y, 0);
            EXPECT_LE(f.origin.x + f.size.width, screen.size.width + 0.5);
            EXPECT_LE(f.origin.y + f.size.height, screen.size.height + 0.5);
        }
        for (const std::shared_ptr<ui::View>& panel :
             std::vector<std::shared_ptr<ui::View>>{vc->advancedSettingView(), vc->fnView()}) {
            EXPECT_LE(panel->frame().origin.x + panel->frame().size.width, barFrame.origin.x + 0.5);
        }
        // The dial reaches past the edges; its fast ring is on screen and clear of the left bar's round buttons.
        auto fast = vc->cameraSettingView()->fastView();
        ASSERT_NE(fast, nullptr);
        // The ring and the buttons sit in different parents, so all are converted to the
        // controller's view before they are compared.
        const ui::Rect ring = fast->convertRectTo(fast->bounds(), vc->view().get());
        EXPECT_GE(ring.origin.y, 0);
        EXPECT_LE(ring.origin.y + ring.size.height, screen.size.height);
        for (const auto& button : {vc->takeoffControl(), vc->gohomeControl()}) {
            const ui::Rect b = button->convertRectTo(button->bounds(), vc->view().get());
            const double dx = (ring.origin.x + ring.size.width / 2) - (b.origin.x + b.size.width / 2);
            const double dy = (ring.origin.y + ring.size.height / 2) - (b.origin.y + b.size.height / 2);
            // Taken as circles, two shapes are apart when their centres lie further from each
            // other than both radii together. Widths of 100 and 40, say, need more than 70.
            // Comparing rectangles would reject corners that do not really touch.
            EXPECT_GT(std::hypot(dx, dy), (ring.size.width + b.size.width) / 2);
        }
        // The window is used again for the next screen type, so the old view is taken out first.
        vc->view()->removeFromSuperview();
    }
}


// The clip button: only with a picture, busy for 11 s unless the cache says it holds frames again.
TEST_F(CameraControllerTest, TheClipButtonCutsOnlyWithAPictureAndRestsElevenSeconds) {
    auto vc = showController();
    auto bar = vc->cameraControllView();
    // A status in video work that allows recording, so the clip button is not held back by the
    // camera's state.
    pushStatusRecord(readyStatus(1));
    auto clip = bar->starVideoClipButton();
    ASSERT_NE(clip, nullptr);
    auto imageName = [&] {
        auto image = clip->imageForState(ui::ControlStateNormal);
        return image ? image->name() : std::string();
    };
    // The recent-frame cache reports from its own thread.
    auto capsule = [&](int ready) {
        std::thread([ready] {
            fnd::NotificationCenter::defaultCenter().post(kVideoCapsuleReadyNotification, fnd::Value(ready));
        }).join();
        step(0.01);
    };
    capsule(1);
    ASSERT_TRUE(clip->isEnabled());
    // The idle image is read from the button, so the check after the press without a picture
    // compares with what was really there.
    const std::string idle = imageName();

    // No picture: neither the image nor the state changes, and no clip is asked for.
    tap(*clip);
    EXPECT_EQ(previewer->clipRequestCount(), 0u);
    EXPECT_EQ(imageName(), idle);
    EXPECT_TRUE(clip->isEnabled());

    std::ifstream in(fnd::bundle::resourcePath() + "/../video/tests/fixtures/bars_720p30.h264", std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), {}};
    // A fixture that cannot be opened gives an empty buffer; stopping here is clearer than waiting
    // for a picture that cannot come.
    ASSERT_GT(stream.size(), 1000u);
    previewer->start2();
    // The picture comes from real decoding, so the test waits for conditions and not for a fixed
    // time.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return (previewer->status() & isRunning) != 0; }));
    // At the pace the decoder takes units (a backlog over 30 is thrown away).
    for (std::size_t at = 0; at < stream.size() && !(previewer->status() & hasImage); at += 96) {
        previewer->push(stream.data() + at, static_cast<int>(std::min<std::size_t>(96, stream.size() - at)));
        // At 8 waiting units the feeding pauses until fewer than 4 are left, which keeps the
        // backlog well below the 30 at which it would be dropped.
        if (previewer->dataQueue()->count() >= 8)
            fnd::testing::pumpMainUntil([&] { return previewer->dataQueue()->count() < 4; }, 20);
    }
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return (previewer->status() & hasImage) != 0; }));
    // The stream's own cache reports its first frame once: let that pass before the cache events below.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        return previewer->dataQueue()->count() == 0 && previewer->videoCache()->frameCount() > 0;
    }));
    step(0.01);
    // Puts the button into the ready state again, whatever the stream's own report has just done
    // to it.
    capsule(1);

    // With a picture the press asks for one clip, shows the busy image and disables the button,
    // all at once.
    tap(*clip);
    EXPECT_EQ(previewer->clipRequestCount(), 1u);  // no drawing view here: the thumbnail is null at once
    EXPECT_EQ(imageName(), kZYRVideoClipBusyImage);
    EXPECT_FALSE(clip->isEnabled());
    tap(*clip);  // disabled: a second press within 11 s does nothing
    EXPECT_EQ(previewer->clipRequestCount(), 1u);

    // Frames cached again inside the 11 s: usable early; a cleared cache disables it again.
    capsule(1);
    EXPECT_TRUE(clip->isEnabled());
    // This second accepted press starts the 11 s anew; the last part of the test counts from here.
    tap(*clip);
    EXPECT_EQ(previewer->clipRequestCount(), 2u);
    // 0 reports an emptied cache. The value 7 that follows is neither of the two known reports and
    // must not enable the button again.
    capsule(0);
    EXPECT_FALSE(clip->isEnabled());
    capsule(7);  // other values change nothing
    EXPECT_FALSE(clip->isEnabled());

    // 11 s after the last press it is ready again (the stream is stopped first: its own cache
    // would report itself cleared when the picture is lost).
    previewer->close();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return (previewer->status() & isRunning) == 0; }));
    step(0.01);
    // The steps since the last accepted press add up to 10.83 s: 0.01 in each of the two capsule
    // calls, 0.01 above and 10.8 here. That is still short of 11, so the button stays busy; the
    // 0.2 below brings it to 11.03.
    step(10.8);
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_EQ(imageName(), kZYRVideoClipBusyImage);
    step(0.2);
    EXPECT_TRUE(clip->isEnabled());
    EXPECT_EQ(imageName(), kZYRVideoClipReadyImage);
}

// Gone from the screen: no pushes reach the panels; the clip timer goes with the controller.
TEST_F(CameraControllerTest, ListenersLiveOnlyWhileOnScreen) {
    audio::selectOutput("null");
    auto vc = showController();
    auto advanced = vc->advancedSettingView();
    // The controller still exists after this, so what the pushes fail to change shows that it
    // stopped listening, not that it is gone.
    vc->viewDidDisappear(false);
    CaptureParamInfo c = captureWith(4, 1);
    c.ntscPal = 1;
    pushCapture(c);
    EXPECT_NE(advanced->exposureMode(), 4);
    EXPECT_NE(advanced->ntscPalType(), 1);
    sounds();
    pushRC(true);
    EXPECT_TRUE(sounds().empty());
    // Appearing again must take the listeners up once more; the same capture that was ignored
    // before now reaches the panel.
    vc->viewDidAppear(false);
    pushCapture(c);
    EXPECT_EQ(advanced->exposureMode(), 4);
}


// The real dial with the controller as its delegate: its choices become the camera's writes.
TEST_F(CameraControllerTest, TheDialsChoicesReachTheCamera) {
    auto vc = showController();
    auto dial = vc->cameraSettingView();
    ASSERT_NE(dial, nullptr);
    ASSERT_TRUE(dial->isMenuHidden());
    auto fast = dial->fastView();
    const ui::Rect b = fast->bounds();
    // The tap goes to the middle of the fast ring, converted to window coordinates, and opens the
    // menu as a pilot's touch would.
    tap(fast->convertPointTo({b.size.width / 2, b.size.height / 2}, nullptr));
    settle();
    EXPECT_FALSE(dial->isMenuHidden());

    struct Case {
        const char* name;
        unsigned valueIndex;
        // The written record may be longer than this, so the check further down compares as many
        // bytes as are given here.
        fnd::Data body;  // the write's first bytes
    };
    const Case cases[] = {
        {kParam_Camera_WhiteBalance, 2, fnd::Data{2, 0}},  // kept as bytes: mode, then temperature
        {kParam_Camera_Metering, 1, fnd::Data{1}},
        {kParam_Camera_VideoFormat, 0, fnd::Data{0x0A, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The place of an item is looked up by name, as it depends on the menu the dial currently
        // holds; a negative result means the item is missing.
        const int index = dial->menuIndexForName(c.name);
        ASSERT_GE(index, 0);
        dial->selectMenuIndex(index, false);
        // Selecting the item comes before the clear, so the single write expected below is the one
        // from the confirmed value.
        device->clear();
        dial->setCurValue(c.valueIndex, index);
        dial->callbackValueSetting();
        auto writes = writesOf(c.name);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].body.subdata(0, c.body.size()), c.body);
    }
    // The continuous item goes to the control channel and the shutter icon, not to the camera.
    const int continuous = dial->menuIndexForName(kParam_Camera_Continuous);
    ASSERT_GE(continuous, 0);
    dial->selectMenuIndex(continuous, false);
    device->clear();
    dial->setCurValue(1, continuous);  // a burst of 3
    dial->callbackValueSetting();
    // Nothing goes to the camera; the choice is read back from the control channel's logic and
    // from the bar's icon instead.
    EXPECT_EQ(device->count(), 0u);
    EXPECT_EQ(ZYRFPVLogic::sharedInstance()->takePhotoType(), ZYRCameraCaptureTypeBurst);
    EXPECT_EQ(vc->cameraControllView()->photoButtonType(), ZYRCameraControllButtonTypePhotoBurst3);
    // An exposure entry writes its mode with a scene byte.
    dial->switchToInterface(1);
    device->clear();
    dial->selectExposureIndex(0);
    auto modes = writesOf(kParam_Camera_ExposureMode);
    ASSERT_EQ(modes.size(), 1u);
    // The length alone is checked: a mode written without its scene byte would be one byte long.
    EXPECT_EQ(modes[0].body.size(), 2u);
    // Every status push tells the dial the work mode.
    pushStatusRecord(readyStatus(1));
    EXPECT_EQ(dial->curWorkMode(), 1);
}

// The dial's hints lie beside it: never over the ring they are about, the picker of the
// advanced panel the pilot may be using, the right bar (the shutter) or past the screen's edge;
// a band too narrow keeps them hidden, and a wide one shows them.
TEST_F(CameraControllerTest, DialHintsCoverNeitherTheirRingNorAPanelBesideIt) {
    // The views compared below have different parents, so each rectangle is first brought to
    // window coordinates.
    auto window = [](const ui::View& v) { return v.convertRectTo(v.bounds(), nullptr); };
    // The comparisons are strict, so rectangles that just touch do not meet: with 0 to 10 beside
    // 10 to 20, the second starts at 10, which is not below 10.
    auto meets = [](const ui::Rect& a, const ui::Rect& b) {
        return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
    };
    struct Case {
        ui::ScreenType type;
        bool manual;  // the camera in manual exposure: the advanced panel beside the dial
        // On the two phone types the advanced panel leaves too little room and the hint stays
        // hidden; on the iPad there is room for both.
        bool hintShown;
    } cases[] = {
        {ui::ScreenType::IPhone4, false, true}, {ui::ScreenType::IPhone4, true, false},
        {ui::ScreenType::IPhone6, false, true}, {ui::ScreenType::IPhone6, true, false},
        {ui::ScreenType::IPad, false, true},    {ui::ScreenType::IPad, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + (c.manual ? " manual" : " auto"));
        setScreenType(c.type);
        auto vc = showController();
        fnd::Data capture(57);
        // Byte 20 of the record is the exposure mode: 4 opens the advanced panel, 1 keeps it
        // closed. The check below makes sure that this has worked before any hint is judged.
        capture[20] = c.manual ? 4 : 1;
        device->push(1, 2, 129, capture);
        step(0.01);
        settle();
        auto dial = vc->cameraSettingView();
        auto advanced = vc->advancedSettingView();
        ASSERT_TRUE(dial && advanced);
        ASSERT_EQ(!advanced->isHidden(), c.manual);
        // The hints belong to the open dial, so the menu is shown and an item chosen before they
        // are measured.
        dial->setMenuHidden(false);
        dial->selectMenuIndex(dial->menuIndexForName(kParam_Camera_ShutterSpeed), false);
        settle();
        const ui::Rect screen = window(*vc->view());
        // The settings ring comes first because the dial opens on it; the second pass switches to
        // the exposure ring.
        for (bool exposure : {false, true}) {
            SCOPED_TRACE(exposure ? "exposure ring" : "settings ring");
            if (exposure) {
                dial->switchToInterface(ZYRCameraSettingView::kInterfaceExposure);
                settle();
            }
            auto holder = exposure ? dial->exposureIntroView() : dial->introView();
            auto balloon = exposure ? dial->exposureIntroLabelView() : dial->introLabelView();
            ASSERT_TRUE(holder && balloon);
            EXPECT_EQ(!holder->isHidden(), c.hintShown);
            // A hidden hint covers nothing, so its place is not checked; that it should be hidden
            // has just been.
            if (holder->isHidden()) continue;
            // The drawn balloon is measured and not its holder, since it is the balloon that would
            // cover something.
            const ui::Rect bubble = window(*balloon->stretchBgView());
            auto ring = exposure ? dial->exposureView() : dial->menuView();
            EXPECT_FALSE(meets(bubble, window(*ring))) << "over the ring it is about";
            if (c.manual) {
                EXPECT_FALSE(meets(bubble, window(*advanced->shutterPickerContainer()))) << "over the shutter picker";
            }
            if (!advanced->isHidden()) {
                EXPECT_FALSE(meets(bubble, window(*advanced))) << "over the advanced panel";
            }
            EXPECT_FALSE(meets(bubble, window(*vc->rightBarView()))) << "over the right bar";
            EXPECT_LE(bubble.maxX(), screen.maxX());
            EXPECT_GE(bubble.minY(), screen.minY());
            EXPECT_LE(bubble.maxY(), screen.maxY());
            // A text taller than its balloon would run out over the views that the balloon itself
            // keeps clear of.
            EXPECT_LE(window(*balloon->introLabel()).height(), bubble.height()) << "the text inside its balloon";
        }
        // The dial is closed and the view removed, so the next case starts without anything left
        // in the window.
        dial->setMenuHidden(true);
        settle();
        vc->view()->removeFromSuperview();
    }
}

}  // namespace
