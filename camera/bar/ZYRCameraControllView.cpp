/*
 * Turns camera status pushes into the look and enabled state of the bar's buttons, and presses
 * into typed requests for the delegate. A push goes through updateCameraControllButtonStatus,
 * which works out what is allowed, or through cameraGone when there is no status. Most presses
 * leave through sendButtonAction without changing the mode or the icons, which follow when the
 * owner or a later push reports the result. The shutter keeps state of its own: a press timer
 * tells a tap from a long press, and a short lock after a tap keeps pushes from enabling the
 * button again.
 */
#include "camera/bar/ZYRCameraControllView.h"

#include <cstdio>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/LayoutResource.h"

namespace {

constexpr double kPressTickSeconds = 0.2;
constexpr double kPhotoLockSeconds = 0.5;
// Counted in ticks of 0.2 s: a press is long from about 0.8 s, and the next tick, at about 1.0 s,
// fires it with the finger still down.
constexpr std::uint32_t kLongPressCount = 4;
constexpr double kDimmedAlpha = 0.5;
// 2π less 0.0001, so that the repeat does not land on the start.
constexpr double kSavingTurn = 6.2830853071795865;
constexpr double kSavingTurnSeconds = 1.0;
// At 1 s a turn this lasts about 27.8 hours, so in practice the ring spins until stopSpin removes
// the animation.
constexpr float kSavingRepeats = 100000;
// "Camera_Mode" while the camera is in download mode.
constexpr int kCameraModeDownload = 6;

// Indexed by the button type's value, so the order has to match the enum up to
// ZYRCameraControllButtonTypePhoto360.
const char* const kShutterIcons[] = {
    "camera_controll_takephoto_icon1", "camera_controll_takephoto_icon3",     "camera_controll_takephoto_icon5",
    "camera_controll_takephoto_icon7", "camera_controll_takephoto_icon0",     "camera_controll_takephoto_icon_aeb3",
    "camera_controll_takephoto_icon_aeb5", "camera_controll_takephoto_icon_360",
};
constexpr const char* kShutterStopIcon = "camera_controll_takephoto_icon_stop";
constexpr const char* kVideoStartIcon = "camera_controll_video_icon_start";
constexpr const char* kVideoStopIcon = "camera_controll_video_icon_stop";

void setButtonImage(const std::shared_ptr<ZYRButton>& button, const char* name) {
    if (button) button->setImage(ui::Image::named(name), ui::ControlStateNormal);
}

void setEnabled(const std::shared_ptr<ZYRButton>& button, bool enabled) {
    if (button) button->setEnabled(enabled);
}

void startSpin(ZYRImageView& ring) {
    auto layer = ring.layer();
    // Status pushes repeat while the camera saves; adding the animation again would throw the ring
    // back to its start angle.
    if (layer->animationForKey(kZYRCameraSavingRotationKey)) return;
    auto spin = ui::BasicAnimation::make("transform.rotation.z", ui::AnimValue(0.0), ui::AnimValue(kSavingTurn),
                                         kSavingTurnSeconds, ui::TimingFunction::linear());
    spin->repeatCount = kSavingRepeats;
    layer->addAnimation(spin, kZYRCameraSavingRotationKey);
}

// True when a spin was running.
bool stopSpin(ZYRImageView& ring) {
    auto layer = ring.layer();
    if (!layer->animationForKey(kZYRCameraSavingRotationKey)) return false;
    layer->removeAnimation(kZYRCameraSavingRotationKey);
    return true;
}

// The ring behind a button, or its spinning saving ring in its place.
void showSaving(const std::shared_ptr<ZYRImageView>& ring, const std::shared_ptr<ZYRImageView>& saving, bool on) {
    if (ring) ring->setHidden(on);
    if (!saving) return;
    saving->setHidden(!on);
    // The notification marks the end of a save: it goes out once, when a running spin stops, and
    // not on later pushes that find the ring already still.
    if (on) startSpin(*saving);
    else if (stopSpin(*saving)) fnd::NotificationCenter::defaultCenter().post(kEndSpotMeteringNotification);
}

}  // namespace

ZYRCameraControllView::~ZYRCameraControllView() {
    // Both timer callbacks capture this, so neither may fire once the view is gone.
    stopPressTimer();
    if (photoLockTimer_) photoLockTimer_->invalidate();
}

void ZYRCameraControllView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("bgView", bgView_);
    outlets.outlet("photoButton", photoButton_);
    outlets.outlet("videoButton", videoButton_);
    outlets.outlet("playBackButton", playBackButton_);
    outlets.outlet("advanceButton", advanceButton_);
    outlets.outlet("aeLockButton", aeLockButton_);
    outlets.outlet("fnButton", fnButton_);
    outlets.outlet("starVideoClipButton", starVideoClipButton_);
    outlets.outlet("workModeSwitch", workModeSwitch_);
    outlets.outlet("captureButtonView", captureButtonView_);
    outlets.outlet("videoButtonView", videoButtonView_);
    outlets.outlet("photoButtonBg", photoButtonBg_);
    outlets.outlet("videoButtonBg", videoButtonBg_);
    outlets.outlet("photoSavingBg", photoSavingBg_);
    outlets.outlet("videoSavingBg", videoSavingBg_);
    outlets.outlet("aeLockIcon", aeLockIcon_);
    outlets.outlet("fnSelectView", fnSelectView_);
    outlets.outlet("advancedHighlightedView", advancedHighlightedView_);
    outlets.outlet("voiceIcon", voiceIcon_);
    outlets.outlet("timeLabel", timeLabel_);
    outlets.outlet("aeLockTitle", aeLockTitle_);
    outlets.action("photoButtonAction:", [this](ui::Control&, const ui::Event*) { photoButtonAction(); });
    outlets.action("photoButtonDown:", [this](ui::Control&, const ui::Event*) { photoButtonDown(); });
    outlets.action("photoButtonUpInside:", [this](ui::Control&, const ui::Event*) { photoButtonUpInside(); });
    outlets.action("photoButtonCancel:", [this](ui::Control&, const ui::Event*) { photoButtonCancel(); });
    outlets.action("videoButtonAction:", [this](ui::Control&, const ui::Event*) { videoButtonAction(); });
    outlets.action("playBackButtonAction:", [this](ui::Control&, const ui::Event*) { playBackButtonAction(); });
    outlets.action("advancedButtonAction:", [this](ui::Control&, const ui::Event*) { advancedButtonAction(); });
    outlets.action("aelockButtonAction:", [this](ui::Control&, const ui::Event*) { aelockButtonAction(); });
    outlets.action("fnButtonAction:", [this](ui::Control&, const ui::Event*) { fnButtonAction(); });
    outlets.action("captureVideoClip:", [this](ui::Control&, const ui::Event*) { captureVideoClip(); });
}

void ZYRCameraControllView::viewDidInit() {
    // Over the live picture on every frame: one cached bitmap, redrawn only when something in the bar changes.
    layer()->setShouldRasterize(true);
    ZYRView::viewDidInit();
    setEnabled(starVideoClipButton(), false);
    if (auto label = timeLabel()) setFontByCustom(*label, ZYRCustomFontDemi);
    if (auto sw = workModeSwitch()) {
        if (auto owned = weak_from_this().lock()) sw->setDelegate(std::static_pointer_cast<ZYRCameraControllView>(owned));
    }
    if (auto mark = advancedHighlightedView()) mark->setHidden(exposureMode_ == 1);
    if (auto mark = fnSelectView()) mark->setHidden(!isFNViewShow_);
    // Runs the same path as a tap on the advanced button, its analytics event included.
    customButtonObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRCustomFunctionNotificationNameCameraSetting, [this](const fnd::Notification&) { advancedButtonAction(); },
        fnd::Delivery::MainQueue);
}

// ---------------------------------------------------------------- status

void ZYRCameraControllView::updateCameraControllButtonStatus(const ZYRCameraPushStatusInfoStruct* status) {
    ZYR_ASSERT_MAIN_THREAD();
    ++statusUpdateCount_;
    if (!status) {
        lastStatus_.reset();
        cameraGone();
        return;
    }
    lastStatus_ = *status;
    const std::uint32_t word = status->stateWord;
    const std::uint8_t mode = status->workMode;
    const std::uint8_t rec = status->isVideoRecording();
    const std::uint8_t card = status->SDCardState();
    // Taking photos and recording need card state 0 or 9; playback below also accepts 8 and 11.
    const bool cardOk = status->hasSDCard() && (card == 0 || card == 9);
    const bool captureDisabled = status->isCaptureDisable();
    const bool storing = status->isDDRStoring();

    if (auto v = videoButtonView()) v->setHidden(mode != 1);
    if (auto v = captureButtonView()) v->setHidden(mode == 1);

    const bool photoAllowed = cardOk && !captureDisabled && mode != 2 && rec == 0;
    // Recording state 2 keeps the button enabled so that a running recording can be stopped; in
    // states 1 and 3 it is off.
    const bool videoAllowed = cardOk && mode != 2 && (rec == 0 || rec == 2) && !storing;
    const bool playbackAllowed = status->hasSDCard() && rec == 0 &&
                                 (card == 0 || card == 8 || card == 9 || card == 11) && !captureDisabled && !storing;

    // Has to come before shutterUsable, which reads isStartTimeLapse_. A running time-lapse keeps
    // the shutter enabled even where a photo is not allowed, because the same button stops it.
    setIsStartTimeLapse(status->contiCapture());
    const bool shutterUsable = isStartTimeLapse_ || (photoAllowed && !isPhotoButtonAction_);
    if (auto ring = photoButtonBg()) ring->setAlpha(shutterUsable ? 1.0 : kDimmedAlpha);
    if (auto ring = videoButtonBg()) ring->setAlpha(videoAllowed ? 1.0 : kDimmedAlpha);
    showSaving(photoButtonBg(), photoSavingBg(), captureDisabled || storing);
    showSaving(videoButtonBg(), videoSavingBg(), rec == 3);
    setEnabled(photoButton(), shutterUsable);
    setEnabled(videoButton(), videoAllowed);

    // No capture, recording, storing or time-lapse.
    const bool idle = (word & 0xF8u) == 0 && (word & (0x7u << 18)) == 0;
    // The masks cover bits 3 to 7 and 18 to 20 of the state word; one set bit among them locks the
    // mode switch and the advanced button. A word of 0x07 is idle, 0x08 is not.
    if (auto sw = workModeSwitch()) sw->setEnable(idle);
    setEnabled(playBackButton(), playbackAllowed);
    if (auto advanced = advanceButton()) setCustomEnable(*advanced, idle);
    // States other than 0 count as recording, so the stop icon stays through the saving state 3 as
    // well.
    setCameraControllButtonType(rec == 0 ? ZYRCameraControllButtonTypeVideoStart : ZYRCameraControllButtonTypeVideoStop);
}

// Puts the bar in its resting look without a status. The plain rings are shown again because a
// saving ring may have taken their place, and ending the time-lapse brings back the capture mode's
// icon, so that the shutter is not left as a stop button.
void ZYRCameraControllView::cameraGone() {
    setEnabled(photoButton(), false);
    setEnabled(videoButton(), false);
    setEnabled(playBackButton(), false);
    if (auto sw = workModeSwitch()) sw->setEnable(false);
    if (auto advanced = advanceButton()) setCustomEnable(*advanced, false);
    for (const auto& ring : {photoButtonBg(), videoButtonBg()}) {
        if (!ring) continue;
        ring->setHidden(false);
        ring->setAlpha(kDimmedAlpha);
    }
    // Stopped without the end of spot metering: nothing was saved.
    for (const auto& saving : {photoSavingBg(), videoSavingBg()}) {
        if (!saving) continue;
        saving->setHidden(true);
        stopSpin(*saving);
    }
    setIsStartTimeLapse(false);
}

// Sets the icon of the button that the type belongs to, and for photo and video types remembers
// the type as what the next press sends. StopTimeLapse changes only the picture: photoButtonType_
// keeps the capture mode, which setIsStartTimeLapse needs to restore the icon afterwards.
void ZYRCameraControllView::setCameraControllButtonType(ZYRCameraControllButtonType type) {
    ZYR_ASSERT_MAIN_THREAD();
    if (type <= ZYRCameraControllButtonTypePhoto360 && type == photoButtonType_) return;
    // Each status push calls this, mostly with the type already shown. Returning here keeps the
    // file name check in ZYRCameraLogic from being started or removed again on every push.
    if ((type == ZYRCameraControllButtonTypeVideoStart || type == ZYRCameraControllButtonTypeVideoStop) &&
        type == videoButtonType_)
        return;
    if (type <= ZYRCameraControllButtonTypePhoto360) {
        auto shutter = photoButton();
        setButtonImage(shutter, kShutterIcons[type]);
        if (shutter && type == ZYRCameraControllButtonTypePhotoBurst7) shutter->setAdjustsImageWhenDisabled(true);
        photoButtonType_ = type;
    } else if (type == ZYRCameraControllButtonTypeStopTimeLapse) {
        setButtonImage(photoButton(), kShutterStopIcon);
    } else if (type == ZYRCameraControllButtonTypeVideoStart) {
        setButtonImage(videoButton(), kVideoStartIcon);
        setEnabled(playBackButton(), true);
        ZYRCameraLogic::sharedInstance()->removeRealTimeCheckPushedVideoFileName();
        videoButtonType_ = type;
    } else if (type == ZYRCameraControllButtonTypeVideoStop) {
        setButtonImage(videoButton(), kVideoStopIcon);
        setEnabled(playBackButton(), false);
        ZYRCameraLogic::sharedInstance()->realTimeCheckPushedVideoFileName();
        videoButtonType_ = type;
    }
}

void ZYRCameraControllView::setIsStartTimeLapse(bool on) {
    if (on == isStartTimeLapse_) return;
    isStartTimeLapse_ = on;
    if (on) {
        setCameraControllButtonType(ZYRCameraControllButtonTypeStopTimeLapse);
    } else {
        // The capture mode's icon again (the setter skips an unchanged type).
        setButtonImage(photoButton(), kShutterIcons[photoButtonType_]);
    }
}

// ---------------------------------------------------------------- modes and marks

void ZYRCameraControllView::setWorkMode(std::int32_t mode) {
    ZYR_ASSERT_MAIN_THREAD();
    // Spot metering ends only on a change to photo or video. Going 0, 2, 0 posts once, on the
    // return to 0, because 2 is stored without a post.
    if (mode != workMode_ && (mode == 0 || mode == 1)) switchToCenterMeteringMode();
    workMode_ = mode;
    // Passed on even when unchanged, which puts the switch back if the pilot slid it but the mode
    // stayed.
    if (auto sw = workModeSwitch()) sw->setWorkMode(mode);
}

void ZYRCameraControllView::switchToCenterMeteringMode() {
    fnd::NotificationCenter::defaultCenter().post(kEndSpotMeteringNotification);
}

void ZYRCameraControllView::setExposureMode(std::int32_t mode) {
    // Other values are ignored, so the mark keeps showing the last of these three modes; it is
    // hidden for 1 and shown for 2 and 4.
    if (mode != 1 && mode != 2 && mode != 4) return;
    if (mode == exposureMode_) return;
    exposureMode_ = mode;
    if (auto mark = advancedHighlightedView()) mark->setHidden(mode == 1);
}

void ZYRCameraControllView::setIsAELock(bool locked) {
    isAELock_ = locked;
    if (auto icon = aeLockIcon())
        icon->setImage(ui::Image::named(locked ? "camera_controll_aelock_lock" : "camera_controll_aelock_unlock"));
    if (auto title = aeLockTitle())
        title->setTextColor(locked ? UIColorZYRUIKit::zyrBrilliantBlueColor() : ui::Color::lightGray());
}

void ZYRCameraControllView::setIsFNViewShow(bool show) {
    isFNViewShow_ = show;
    if (auto mark = fnSelectView()) mark->setHidden(!show);
}

// ---------------------------------------------------------------- the shutter

void ZYRCameraControllView::photoButtonDown() {
    // Cleared before the time-lapse return as well. A long press released between 0.8 and 1.0 s
    // leaves the flag set, and photoButtonUpInside would then swallow the next short tap.
    isNeedSendLongPressAction_ = false;
    if (isStartTimeLapse_) return;
    stopPressTimer();
    longPressCount_ = 0;
    // Common modes: the finger on the shutter keeps the run loop tracking.
    photoButtonPressTimer_ = fnd::Timer::scheduled(
        kPressTickSeconds, true, [this](fnd::Timer&) { setLongPressCount(longPressCount_ + 1); }, true);
}

// Moves the press one step on and draws the matching ring, bg0 to bg4. Ticks at 0.2, 0.4, 0.6 and
// 0.8 s give 1 to 4, and 4 arms the long press. The tick at 1.0 s asks for 5: the count stays
// within 4, but the button's touch-up actions are sent as if the finger had lifted.
void ZYRCameraControllView::setLongPressCount(std::uint32_t count) {
    // Held past the long press: it fires by itself.
    if (longPressCount_ == kLongPressCount && count > kLongPressCount) {
        if (auto shutter = photoButton()) shutter->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    if (count == longPressCount_ || count > kLongPressCount) return;
    longPressCount_ = count;
    if (auto ring = photoButtonBg()) {
        char name[48];
        std::snprintf(name, sizeof name, "camera_controll_takephoto_bg%u", count);
        ring->setImage(ui::Image::named(name));
    }
    if (count == kLongPressCount) isNeedSendLongPressAction_ = true;
}

// Ends a press, by the finger or by the timer's own touch-up. With the flag set and the count at 4
// it sends the long press and resets the count to 0, but leaves the flag set. If the timer fired
// it, the real lift then comes in with the flag set and a count of 0, and is dropped instead of
// taking a photo.
void ZYRCameraControllView::photoButtonUpInside() {
    stopPressTimer();
    if (isNeedSendLongPressAction_) {
        if (longPressCount_ < kLongPressCount) {
            // The finger lifts after the long press fired.
            isNeedSendLongPressAction_ = false;
            return;
        }
        setLongPressCount(0);
        sendButtonAction(ZYRCameraControllButtonTypeLongPress);
        return;
    }
    setLongPressCount(0);
    sendPhotoTap();
}

// The press is abandoned: the ring goes back to its first image and nothing is sent, even if the
// long press was already armed.
void ZYRCameraControllView::photoButtonCancel() {
    stopPressTimer();
    setLongPressCount(0);
    isNeedSendLongPressAction_ = false;
}

// A complete tap in one action, outside the press counting of the down and up handlers.
void ZYRCameraControllView::photoButtonAction() {
    analytics::logEvent("FPV_RightBarView_CameraControllView_TakePhoto");
    sendPhotoTap();
}

void ZYRCameraControllView::sendPhotoTap() {
    // Stopping a time-lapse takes no lock, so the button stays usable until the camera reports the
    // end.
    if (isStartTimeLapse_) {
        sendButtonAction(ZYRCameraControllButtonTypeStopTimeLapse);
        return;
    }
    // Disabling the button is not enough, since a status push within the 0.5 s would enable it
    // again; updateCameraControllButtonStatus checks this flag for that reason.
    isPhotoButtonAction_ = true;
    setEnabled(photoButton(), false);
    // A second tap within the lock starts the 0.5 s over, and the older timer must not end it
    // early.
    if (photoLockTimer_) photoLockTimer_->invalidate();
    photoLockTimer_ =
        fnd::Timer::scheduled(kPhotoLockSeconds, false, [this](fnd::Timer&) { completePhotoButtonAction(); });
    sendButtonAction(photoButtonType_);
}

// Lifts the lock but does not enable the button; the next status push does that if a photo is
// allowed then.
void ZYRCameraControllView::completePhotoButtonAction() {
    photoLockTimer_.reset();
    isPhotoButtonAction_ = false;
    fnd::NotificationCenter::defaultCenter().post(kEndSpotMeteringNotification);
}

void ZYRCameraControllView::stopPressTimer() {
    if (!photoButtonPressTimer_) return;
    photoButtonPressTimer_->invalidate();
    photoButtonPressTimer_.reset();
}

// ---------------------------------------------------------------- the other buttons

void ZYRCameraControllView::sendButtonAction(ZYRCameraControllButtonType type) {
    // Without a delegate the press is dropped.
    if (auto d = delegate()) d->cameraControllViewButtonAction(*this, type);
}

void ZYRCameraControllView::videoButtonAction() {
    analytics::logEvent("FPV_RightBarView_CameraControllView_Button_TakeVideo");
    // Sends what the button currently shows, start or stop. The type changes with the camera's
    // status and not with the tap, so a second tap before the next push repeats the same request.
    sendButtonAction(videoButtonType_);
}

void ZYRCameraControllView::playBackButtonAction() {
    // Checked before the analytics event, so a tap refused in the simulator is not logged as
    // playback.
    if (ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) {
        ZYRTipsManager::showWarning("simulator_playBackNotAllowed");
        return;
    }
    analytics::logEvent("FPV_RightBarView_CameraControllView_Button_PlayBack");
    auto mode = ZYRDataManager::paramValueByName(kParam_Camera_Mode);
    // A parameter that is absent or not yet initialised does not block playback; only a known
    // download mode does.
    if (mode && mode->isInit() && mode->numberValue().toInt() == kCameraModeDownload) return;
    // Spot metering is switched off before the delegate is asked to open playback.
    fnd::NotificationCenter::defaultCenter().post(kEnableSpotMeteringNotification, fnd::Value(false));
    sendButtonAction(ZYRCameraControllButtonTypePlayBack);
}

void ZYRCameraControllView::advancedButtonAction() {
    analytics::logEvent("FPV_RightBarView_CameraControllView_Button_Advanced");
    sendButtonAction(ZYRCameraControllButtonTypeAdvanced);
}

void ZYRCameraControllView::aelockButtonAction() {
    analytics::logEvent("FPV_RightBarView_CameraControllView_Button_AELock");
    sendButtonAction(ZYRCameraControllButtonTypeAELock);
}

void ZYRCameraControllView::fnButtonAction() {
    analytics::logEvent("FPV_RightBarView_CameraControllView_Button_Fn");
    sendButtonAction(ZYRCameraControllButtonTypeFN);
}

void ZYRCameraControllView::captureVideoClip() { sendButtonAction(ZYRCameraControllButtonTypeVideoClip); }

// Only passes the request on: workMode_ and the metering change when the owner calls setWorkMode.
void ZYRCameraControllView::cameraControlSwitchSwitchTo(ZYRCameraControlSwitch&, std::int32_t mode) {
    analytics::logEvent("FPV_RightBarView_CameraControllView_Switcher_PhotoVideo");
    if (auto d = delegate()) d->cameraControlViewSwitchTo(*this, mode);
}
