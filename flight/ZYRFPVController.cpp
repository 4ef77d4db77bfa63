#include "flight/ZYRFPVController.h"

#include "flight/kit/ZYRFlightTipsView.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "map/ZYRFlySimulatorViewController.h"
#include "media/screens/ZYRPlayBackController.h"
#include "aircraft/ZYRGimbalControlView.h"
#include "camera/ZYRGridView.h"
#include "ui/LayoutResource.h"

struct ZYRFPVController::Impl {};

ZYRFPVController::ZYRFPVController() : impl_(std::make_unique<Impl>()) {}

ZYRFPVController::~ZYRFPVController() = default;

void ZYRFPVController::registerOutlets(ui::OutletRegistry& outlets) { (void)outlets; }
void ZYRFPVController::viewDidLoad() { ZYRViewController::viewDidLoad(); }
void ZYRFPVController::viewWillAppear(bool animated) { ZYRViewController::viewWillAppear(animated); }
void ZYRFPVController::viewDidAppear(bool animated) { ZYRViewController::viewDidAppear(animated); }
void ZYRFPVController::viewWillDisappear(bool animated) { ZYRViewController::viewWillDisappear(animated); }

void ZYRFPVController::setControllerType(unsigned type) {
    controllerType_ = type;
    updateControllerViewsStatus();
}
void ZYRFPVController::setCameraWorkMode(int mode) {
    cameraWorkMode_ = mode;
    updateControllerViewsStatus();
}
void ZYRFPVController::setControlsHidden(bool hidden) {
    controlsHidden_ = hidden;
    updateControllerViewsStatus();
}
void ZYRFPVController::updateControllerViewsStatus() {}
void ZYRFPVController::setFPVPitchViewHidden(bool hidden) {
    if (auto v = fpvPitchView_.lock()) v->setHidden(hidden);
}
void ZYRFPVController::showGridView(int mode) { (void)mode; }
void ZYRFPVController::setFocusModeAction() {}
void ZYRFPVController::setupSimulator() {}
void ZYRFPVController::hideSimulator() {}
void ZYRFPVController::restartSimulator(ui::Button*) {}
void ZYRFPVController::simulatorTipsClicked(ui::Button*) {}
void ZYRFPVController::deleteShiningThread() {}
void ZYRFPVController::stopTipsShiningStopThread() {}
void ZYRFPVController::tipsShiningRun() {}
void ZYRFPVController::removeBgFgListener() {}
void ZYRFPVController::simulatorDidEnterBackground(const fnd::Notification&) {}
void ZYRFPVController::simulatorWillEnterForeGround(const fnd::Notification&) {}
void ZYRFPVController::interactionViewActionTapGesture(ZYRFPVInteractionView&, ui::GestureRecognizer&) {}
void ZYRFPVController::interactionViewActionLeftSwipeGesture(ZYRFPVInteractionView&, ui::GestureRecognizer&) {}
void ZYRFPVController::interactionViewActionRightSwipeGesture(ZYRFPVInteractionView&, ui::GestureRecognizer&) {}
void ZYRFPVController::interactionViewActionUpSwipeGesture(ZYRFPVInteractionView&, ui::GestureRecognizer&) {}
void ZYRFPVController::interactionViewActionDownSwipeGesture(ZYRFPVInteractionView&, ui::GestureRecognizer&) {}
void ZYRFPVController::interactionViewActionLongPressGesture(ZYRFPVInteractionView&, ui::GestureRecognizer&) {}
void ZYRFPVController::alertViewClickedButtonAtIndex(ui::AlertView&, int) {}
void ZYRFPVController::updateFPVUIElementNotification(const fnd::Notification&) {}
std::shared_ptr<ZYRPreviewController> ZYRFPVController::previewController() const { return nullptr; }
std::shared_ptr<ZYRFPVPitchView> ZYRFPVController::fpvPitchView() const { return nullptr; }
std::shared_ptr<ZYRFPVInteractionView> ZYRFPVController::interactionView() const { return nullptr; }
void ZYRFPVController::initObject() {}
void ZYRFPVController::initUI() {}
void ZYRFPVController::gimbalTimerStart() {}
void ZYRFPVController::gimbalTimerStop() {}
void ZYRFPVController::hidGimbalPitchView() {}
void ZYRFPVController::autoAdjustLuminanceScale() {}
