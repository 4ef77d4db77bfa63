#pragma once
// The capture-mode panel beside the camera bar (side element 7): what one
// press of the shutter does, a single photo, a burst of 3, 5 or 7, an AEB
// series of 3 or 5, or a time-lapse at 5, 7, 10, 20 or 30 s. Its menu
// entries and value buttons carry their meaning in their tags (menu 1-4:
// single, burst, AEB, time-lapse; a count or an interval button its value).
// It keeps the chosen type, count and interval and hands all three to its
// delegate after every choice; the setters only show. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "ui/Control.h"

// The capture type of a shutter press (the control channel's photo type).
using ZYRCameraCaptureType = std::int32_t;
inline constexpr ZYRCameraCaptureType ZYRCameraCaptureTypeSingle = 1;
inline constexpr ZYRCameraCaptureType ZYRCameraCaptureType360 = 3;
inline constexpr ZYRCameraCaptureType ZYRCameraCaptureTypeBurst = 4;
inline constexpr ZYRCameraCaptureType ZYRCameraCaptureTypeAEB = 5;
inline constexpr ZYRCameraCaptureType ZYRCameraCaptureTypeTimeLapse = 6;

class ZYRCameraCaptureSettingView;

class ZYRCameraCaptureSettingViewDelegate {
public:
    virtual ~ZYRCameraCaptureSettingViewDelegate() = default;
    virtual void didCaptureSettingViewSelectCaptureType(ZYRCameraCaptureSettingView& panel, ZYRCameraCaptureType type,
                                                        std::uint32_t number, std::uint32_t interval) = 0;
};

class ZYRCameraCaptureSettingView : public ZYRFPVMutexView {
public:
    using ZYRFPVMutexView::ZYRFPVMutexView;
    std::string className() const override { return "ZYRCameraCaptureSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    using ZYRFPVMutexView::setIsExpanded;
    using ZYRFPVMutexView::setIsShow;
    void setIsExpanded(bool expanded, bool animated) override;

    std::shared_ptr<ZYRCameraCaptureSettingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraCaptureSettingViewDelegate> d) { delegate_ = std::move(d); }

    ZYRCameraCaptureType captureType() const { return captureType_; }
    // Burst and AEB start again at a count of 3.
    void setCaptureType(ZYRCameraCaptureType type);
    std::uint32_t captureNumber() const { return captureNumber_; }
    void setCaptureNumber(std::uint32_t number);
    std::uint32_t captureInterval() const { return captureInterval_; }
    void setCaptureInterval(std::uint32_t interval);

    // ---- Actions (the layout binds them; the sender's tag is the meaning)
    void menuAction(const ui::Control& sender);
    void numberAction(const ui::Control& sender);
    void timelapseAction(const ui::Control& sender);
    void menuDownAction(const ui::Control& sender);
    void menuUpAction(const ui::Control& sender);
    void backAction();

    // The intro key shown for the current values (empty: the intro stays as it is).
    std::string introKey() const;

    const std::vector<std::shared_ptr<ui::View>>& highlightedViews() const { return highlightedViews_; }
    const std::vector<std::shared_ptr<ZYRImageView>>& continuousSelectArray() const { return continuousSelectArray_; }
    const std::vector<std::shared_ptr<ZYRImageView>>& aebSelectArray() const { return aebSelectArray_; }
    const std::vector<std::shared_ptr<ZYRImageView>>& timelapseSelectArray() const { return timelapseSelectArray_; }
    std::shared_ptr<ui::View> menuView() const { return menuView_.lock(); }
    std::shared_ptr<ui::View> captureSelectView() const { return captureSelectView_.lock(); }
    std::shared_ptr<ui::View> continuousSelectView() const { return continuousSelectView_.lock(); }
    std::shared_ptr<ui::View> aebSelectView() const { return aebSelectView_.lock(); }
    std::shared_ptr<ui::View> timelapseSelectView() const { return timelapseSelectView_.lock(); }
    std::shared_ptr<ui::View> continuousSettingView() const { return continuousSettingView_.lock(); }
    std::shared_ptr<ui::View> aebSettinView() const { return aebSettinView_.lock(); }
    std::shared_ptr<ui::View> timelapseSettingView() const { return timelapseSettingView_.lock(); }
    std::shared_ptr<ZYRStretchIntroView> introView() const { return introView_.lock(); }

private:
    void updateUI();
    void callBack();

    ZYRCameraCaptureType captureType_ = ZYRCameraCaptureTypeSingle;
    std::uint32_t captureNumber_ = 3;
    std::uint32_t captureInterval_ = 5;
    std::weak_ptr<ZYRCameraCaptureSettingViewDelegate> delegate_;
    std::vector<std::shared_ptr<ui::View>> highlightedViews_;
    std::vector<std::shared_ptr<ZYRImageView>> continuousSelectArray_, aebSelectArray_, timelapseSelectArray_;
    std::weak_ptr<ui::View> menuView_, captureSelectView_, continuousSelectView_, aebSelectView_, timelapseSelectView_,
        continuousSettingView_, aebSettinView_, timelapseSettingView_;
    std::weak_ptr<ZYRStretchIntroView> introView_;
};
