/*
 * Makes one FPV screen controller when the view loads, stretches its view over this one's, and
 * takes it out of its parent on destruction, which does nothing if the view never loaded.
 */
#include "flight/ZYRFPVContentController.h"

#include "flight/ZYRFPVController.h"

ZYRFPVContentController::ZYRFPVContentController() = default;

ZYRFPVContentController::~ZYRFPVContentController() {
    if (videoController_) videoController_->removeFromParent();
}

void ZYRFPVContentController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    videoController_ = ZYRViewController::create<ZYRFPVController>();
    addChild(videoController_);
    const auto& child = videoController_->view();
    child->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    child->setFrame(view()->bounds());
    view()->addSubview(child);
    videoController_->didMoveToParent(this);
}
