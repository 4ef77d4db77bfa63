#pragma once
// The FN panel (camera-control bit 4), opened by the camera bar's FN button:
// a column of the "more" settings; a press slides out that setting's value
// view beside it. Choices go to its delegate (the camera layer), whose camera
// values come back through the update calls. Laid out by "ZYRCameraFNView".
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"
#include "camera/advanced/ZYRCameraFNMoreView.h"
#include "camera/advanced/ZYRCameraMoreExtraSet.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCameraRecords.h"

class ZYRCameraFNView;

class ZYRCameraFNViewDelegate {
public:
    virtual ~ZYRCameraFNViewDelegate() = default;
    virtual void FNViewSelectParam(ZYRCameraFNView& view, const std::string& name, const fnd::Value& number) = 0;
    virtual void FNViewSelectCustomWhiteBalance(ZYRCameraFNView& view, const CameraWhiteBalance& wb) = 0;
};

class ZYRCameraFNView : public ZYRFPVMutexView,
                        public ZYRCameraMoreExtraOwner,
                        public ZYRCameraFNMoreViewDelegate {
public:
    static constexpr double kAnimation = 0.3;

    using ZYRFPVMutexView::ZYRFPVMutexView;
    std::string className() const override { return "ZYRCameraFNView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    std::shared_ptr<ZYRCameraFNViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraFNViewDelegate> d) { delegate_ = std::move(d); }

    using ZYRFPVMutexView::setIsShow;
    void setIsShow(bool show, bool animated) override;
    bool isShowMoreExtra() const { return isShowMoreExtra_; }
    void setIsShowMoreExtra(bool show) { setIsShowMoreExtra(show, false); }
    void setIsShowMoreExtra(bool show, bool animated);

    // ---- From the camera layer
    void updateParam(const std::string& name, const fnd::Value& number);
    void updateWhiteBalance(const CameraWhiteBalance& wb);

    // The resource's "more" settings; tests may load a dictionary of their own.
    void initDict(const fnd::Value& root);

    std::shared_ptr<ZYRCameraFNMoreView> moreView() const { return moreView_.lock(); }
    std::shared_ptr<ui::View> moreExtraContainerView() const { return moreExtraContainerView_.lock(); }

    // ---- From the pieces
    void FNMoreViewPressButtonWithIndex(ZYRCameraFNMoreView& view, unsigned index) override;

private:
    void sendMoreParam(const std::string& name, const fnd::Value& number) override;
    void sendMoreWhiteBalance(const CameraWhiteBalance& wb) override;

    std::weak_ptr<ZYRCameraFNViewDelegate> delegate_;
    std::weak_ptr<ZYRCameraFNMoreView> moreView_;
    std::weak_ptr<ui::View> moreExtraContainerView_;
    bool isShowMoreExtra_ = false;
};
