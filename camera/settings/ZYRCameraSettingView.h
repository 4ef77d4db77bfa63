#pragma once
// The camera settings dial of the camera layer: a ring of camera settings
// with an arc of values (and a picker for sub-values), a small fast ring of
// ISO, shutter and exposure compensation, and a second interface with the
// exposure ring and its arc of scenes. It sends nothing itself: every choice
// goes to its delegate, the camera controller. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "flight/kit/ZYRFPVMutexView.h"
#include "fnd/Value.h"

class ZYRCameraSettingView;

// Called only while a delegate is set.
class CameraSettingViewDelegate {
public:
    virtual ~CameraSettingViewDelegate() = default;
    // An ordinary ring item got a new device value.
    virtual void selectParam(const std::string& name, const fnd::Value& value) = 0;
    // The continuous item: photo type, count, interval.
    virtual void selectTakePhotoType(int type, const fnd::Value& numberOfRepeat, const fnd::Value& timeInterval) = 0;
    virtual void selectShutterSpeedMode(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                        bool isBottom) = 0;
    virtual void selectExposureMode(int exposureMode, int sceneMode) = 0;
    // At the start of every setMenuHidden, also when nothing changes.
    virtual void setMenuHiddenInZYRCameraSettingView(ZYRCameraSettingView& view, bool menuHidden) = 0;
};

// Posted with no object when the dial opens or closes (never on the pad).
inline constexpr const char* kZYRCameraSettingViewActivateNotification = "ZYRCameraSettingViewActivateNotification";
inline constexpr const char* kZYRCameraSettingViewInactivateNotification =
    "ZYRCameraSettingViewInactivateNotification";

class ZYRCameraSettingView : public ZYRFPVMutexView {
public:
    ZYRCameraSettingView();
    explicit ZYRCameraSettingView(const ui::Rect& frame);
    ~ZYRCameraSettingView() override;
    std::string className() const override { return "ZYRCameraSettingView"; }

    std::shared_ptr<CameraSettingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CameraSettingViewDelegate> d) { delegate_ = std::move(d); }

    // 0 capture, 1 video; another mode re-evaluates the selected item's value arc.
    int curWorkMode() const { return curWorkMode_; }
    void setCurWorkMode(int mode);

    bool isMenuHidden() const { return menuHidden_; }
    void setMenuHidden(bool hidden);

private:
    std::weak_ptr<CameraSettingViewDelegate> delegate_;
    int curWorkMode_ = 0;
    bool menuHidden_ = true;
};
