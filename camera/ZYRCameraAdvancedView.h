#pragma once
// The advanced exposure panel, least: a panel of the flight screen's
// framework (side element 6, camera-control bit 1) that shows and hides
// itself with a slide to the left. Its settings come with the camera screens.

#include <string>

#include "flight/kit/ZYRFPVMutexView.h"

class ZYRCameraAdvancedView : public ZYRFPVMutexView {
public:
    using ZYRFPVMutexView::ZYRFPVMutexView;
    std::string className() const override { return "ZYRCameraAdvancedView"; }
    void viewDidInit() override;

    using ZYRFPVMutexView::setIsExpanded;
    using ZYRFPVMutexView::setIsShow;
    void setIsShow(bool show, bool animated) override;
    void setIsExpanded(bool expanded, bool animated) override;
};
