#pragma once
// The advanced exposure panel, least: a panel of the flight screen's
// framework (side element 6, camera-control bit 1) that shows and hides
// itself with a slide to the left. Its settings come with the camera screens.

#include <string>
#include <vector>

#include "camera/settings/ZYRCameraSettingObject.h"
#include "flight/kit/ZYRFPVMutexView.h"

inline constexpr const char* kZYRCameraAdvancedSettingResource = "ZYRCameraAdvancedSettingDict";

// The settings of the "more" array of "ZYRCameraAdvancedSettingDict.plist";
// empty (with one console line) when the file is missing or damaged.
std::vector<ZYRCameraSettingObjectPtr> ZYRCameraAdvancedMoreObjects();

class ZYRCameraAdvancedView : public ZYRFPVMutexView {
public:
    using ZYRFPVMutexView::ZYRFPVMutexView;
    std::string className() const override { return "ZYRCameraAdvancedView"; }
    void viewDidInit() override;

    using ZYRFPVMutexView::setIsExpanded;
    using ZYRFPVMutexView::setIsShow;
    void setIsShow(bool show, bool animated) override;
    void setIsExpanded(bool expanded, bool animated) override;

    // The more list's settings, loaded once the panel is made.
    const std::vector<ZYRCameraSettingObjectPtr>& moreObject() const { return moreObject_; }
    bool isVideoRecord() const { return isVideoRecord_; }
    void setIsVideoRecord(bool video) { isVideoRecord_ = video; }
    // The video system (0 and 1: the two television systems of the camera).
    int ntscPalType() const { return ntscPalType_; }
    void setNTSCPALType(int type) { ntscPalType_ = type; }
    int exposureMode() const { return exposureMode_; }
    void setExposureMode(int mode) { exposureMode_ = mode; }

private:
    std::vector<ZYRCameraSettingObjectPtr> moreObject_;
    int exposureMode_ = 0;
    int ntscPalType_ = 0;
    bool isVideoRecord_ = false;
};
