#pragma once
// The camera bar on the right of the live view: the shutter, the record
// button, the photo/video switch, playback, advanced exposure, AE lock, FN
// and the video-clip button, with the recording's time under them. It shows
// the camera's status (which button is usable, the shutter's capture mode,
// the saving rings), turns presses into numbered button actions for its
// delegate and runs the shutter's press-and-hold gesture: a ring fills in
// 0.2 s steps, a hold counts as long from 0.8 s and fires by itself at
// 1.0 s. It sends nothing to the aircraft. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRView.h"
#include "camera/bar/ZYRCameraControlSwitch.h"
#include "fnd/Observation.h"
#include "fnd/RunLoop.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "ui/Label.h"

// The bar's button actions, the one vocabulary between it and its delegate.
using ZYRCameraControllButtonType = std::uint32_t;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoSingle = 0;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoBurst3 = 1;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoBurst5 = 2;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoBurst7 = 3;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoTimeLapse = 4;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoAEB3 = 5;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhotoAEB5 = 6;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePhoto360 = 7;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeStopTimeLapse = 8;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeVideoStart = 9;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeVideoStop = 10;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypePlayBack = 11;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeAdvanced = 12;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeLongPress = 13;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeVideoClip = 14;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeAELock = 15;
inline constexpr ZYRCameraControllButtonType ZYRCameraControllButtonTypeFN = 16;

// The key of the saving rings' spin.
inline constexpr const char* kZYRCameraSavingRotationKey = "rotation";

class ZYRCameraControllView;

class ZYRCameraControllViewDelegate {
public:
    virtual ~ZYRCameraControllViewDelegate() = default;
    virtual void cameraControllViewButtonAction(ZYRCameraControllView& bar, ZYRCameraControllButtonType type) = 0;
    // mode 0 photo, 1 video.
    virtual void cameraControlViewSwitchTo(ZYRCameraControllView& bar, std::int32_t mode) = 0;
};

class ZYRCameraControllView : public ZYRView, public ZYRCameraControlSwitchDelegate {
public:
    using ZYRView::ZYRView;
    ~ZYRCameraControllView() override;
    std::string className() const override { return "ZYRCameraControllView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    std::shared_ptr<ZYRCameraControllViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraControllViewDelegate> d) { delegate_ = std::move(d); }

    // The recording's time; the camera layer shows and fills it from the status push.
    std::shared_ptr<ui::Label> timeLabel() const { return timeLabel_.lock(); }

    // Null: the camera is gone (every button disabled).
    void updateCameraControllButtonStatus(const ZYRCameraPushStatusInfoStruct* status);
    const std::optional<ZYRCameraPushStatusInfoStruct>& lastStatus() const { return lastStatus_; }
    unsigned statusUpdateCount() const { return statusUpdateCount_; }
    bool buttonsEnabled() const { return lastStatus_.has_value(); }

    // The shutter's capture mode (0-7), the time-lapse stop (8) or the record state (9, 10).
    void setCameraControllButtonType(ZYRCameraControllButtonType type);
    ZYRCameraControllButtonType photoButtonType() const { return photoButtonType_; }
    ZYRCameraControllButtonType videoButtonType() const { return videoButtonType_; }

    // The camera's work mode as last set: 0 photo, 1 video (2 playback is kept too).
    std::int32_t workMode() const { return workMode_; }
    void setWorkMode(std::int32_t mode);
    // 1, 2 or 4; other values are ignored.
    std::int32_t exposureMode() const { return exposureMode_; }
    void setExposureMode(std::int32_t mode);
    bool isAELock() const { return isAELock_; }
    void setIsAELock(bool locked);
    bool isFNViewShow() const { return isFNViewShow_; }
    void setIsFNViewShow(bool show);
    bool isStartTimeLapse() const { return isStartTimeLapse_; }
    void setIsStartTimeLapse(bool on);
    bool isPhotoButtonAction() const { return isPhotoButtonAction_; }
    bool isNeedSendLongPressAction() const { return isNeedSendLongPressAction_; }
    std::uint32_t longPressCount() const { return longPressCount_; }
    void setLongPressCount(std::uint32_t count);
    bool isPressTimerRunning() const { return photoButtonPressTimer_ != nullptr; }

    // ---- Actions (the layout binds them)
    void photoButtonAction();
    void photoButtonDown();
    void photoButtonUpInside();
    void photoButtonCancel();
    void videoButtonAction();
    void playBackButtonAction();
    void advancedButtonAction();
    void aelockButtonAction();
    void fnButtonAction();
    void captureVideoClip();
    void cameraControlSwitchSwitchTo(ZYRCameraControlSwitch& sender, std::int32_t mode) override;

    // ---- Outlets
    std::shared_ptr<ZYRImageView> bgView() const { return bgView_.lock(); }
    std::shared_ptr<ZYRButton> photoButton() const { return photoButton_.lock(); }
    std::shared_ptr<ZYRButton> videoButton() const { return videoButton_.lock(); }
    std::shared_ptr<ZYRButton> playBackButton() const { return playBackButton_.lock(); }
    std::shared_ptr<ZYRButton> advanceButton() const { return advanceButton_.lock(); }
    std::shared_ptr<ZYRButton> aeLockButton() const { return aeLockButton_.lock(); }
    std::shared_ptr<ZYRButton> fnButton() const { return fnButton_.lock(); }
    std::shared_ptr<ZYRButton> starVideoClipButton() const { return starVideoClipButton_.lock(); }
    std::shared_ptr<ZYRCameraControlSwitch> workModeSwitch() const { return workModeSwitch_.lock(); }
    std::shared_ptr<ZYRView> captureButtonView() const { return captureButtonView_.lock(); }
    std::shared_ptr<ZYRView> videoButtonView() const { return videoButtonView_.lock(); }
    std::shared_ptr<ZYRImageView> photoButtonBg() const { return photoButtonBg_.lock(); }
    std::shared_ptr<ZYRImageView> videoButtonBg() const { return videoButtonBg_.lock(); }
    std::shared_ptr<ZYRImageView> photoSavingBg() const { return photoSavingBg_.lock(); }
    std::shared_ptr<ZYRImageView> videoSavingBg() const { return videoSavingBg_.lock(); }
    std::shared_ptr<ZYRImageView> aeLockIcon() const { return aeLockIcon_.lock(); }
    std::shared_ptr<ZYRImageView> fnSelectView() const { return fnSelectView_.lock(); }
    std::shared_ptr<ZYRImageView> advancedHighlightedView() const { return advancedHighlightedView_.lock(); }
    std::shared_ptr<ZYRImageView> voiceIcon() const { return voiceIcon_.lock(); }
    std::shared_ptr<ZYRLabel> aeLockTitle() const { return aeLockTitle_.lock(); }

    using ui::View::setHidden;
    void setHidden(bool hidden, ZYRPopTransitionType type) { ::setHidden(*this, hidden, type); }

private:
    void sendButtonAction(ZYRCameraControllButtonType type);
    // The tap of the shutter: the time-lapse stop, or the capture mode with the 0.5 s lock.
    void sendPhotoTap();
    void completePhotoButtonAction();
    void stopPressTimer();
    void switchToCenterMeteringMode();
    void cameraGone();

    std::weak_ptr<ZYRCameraControllViewDelegate> delegate_;
    ZYRCameraControllButtonType photoButtonType_ = 0;
    ZYRCameraControllButtonType videoButtonType_ = ZYRCameraControllButtonTypeVideoStart;
    bool isPhotoButtonAction_ = false;
    bool isNeedSendLongPressAction_ = false;
    bool isFNViewShow_ = false;
    bool isAELock_ = false;
    bool isStartTimeLapse_ = false;
    std::int32_t exposureMode_ = 1;
    std::int32_t workMode_ = 0;
    std::uint32_t longPressCount_ = 0;
    std::shared_ptr<fnd::Timer> photoButtonPressTimer_;
    std::shared_ptr<fnd::Timer> photoLockTimer_;
    fnd::Observation customButtonObserver_;

    std::optional<ZYRCameraPushStatusInfoStruct> lastStatus_;
    unsigned statusUpdateCount_ = 0;

    std::weak_ptr<ZYRImageView> bgView_;
    std::weak_ptr<ZYRButton> photoButton_, videoButton_, playBackButton_, advanceButton_, aeLockButton_, fnButton_,
        starVideoClipButton_;
    std::weak_ptr<ZYRCameraControlSwitch> workModeSwitch_;
    std::weak_ptr<ZYRView> captureButtonView_, videoButtonView_;
    std::weak_ptr<ZYRImageView> photoButtonBg_, videoButtonBg_, photoSavingBg_, videoSavingBg_, aeLockIcon_,
        fnSelectView_, advancedHighlightedView_, voiceIcon_;
    std::weak_ptr<ui::Label> timeLabel_;
    std::weak_ptr<ZYRLabel> aeLockTitle_;
};
