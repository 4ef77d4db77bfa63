#include "flight/ZYROsdController.h"

#include "camera/ZYRCameraSettingObject.h"
#include "geo/LocationManager.h"

bool ZYROsdController::sCheckListWarmUp = false;
bool ZYROsdController::sCheckListFirstLook = false;

std::shared_ptr<ZYROsdController> ZYROsdController::create() {
    auto hub = std::make_shared<ZYROsdController>();
    hub->initObject();
    hub->initView();
    hub->initRefresh();
    return hub;
}

ZYROsdController::ZYROsdController() { topbarHost_.owner = this; }
ZYROsdController::~ZYROsdController() = default;

std::shared_ptr<ZYRTopbarWarningDisplay> ZYROsdController::TopbarHost::osdTopBarView() const {
    return owner ? owner->osdTopBarView_ : nullptr;
}

void ZYROsdController::viewDidLoad() {}
void ZYROsdController::viewDidAppear(bool animated) { (void)animated; }
void ZYROsdController::viewDidDisappear(bool animated) { (void)animated; }
void ZYROsdController::layoutInController(ui::ViewController& parent) { (void)parent; }
void ZYROsdController::layoutIn(ui::View& container) { (void)container; }
void ZYROsdController::setBgType(unsigned type) { bgType_ = type; }
void ZYROsdController::setCameraWorkMode(int mode) { cameraWorkMode_ = mode; }
void ZYROsdController::setControlsHidden(bool hidden) { controlsHidden_ = hidden; }
void ZYROsdController::updateControllerViewStatus() {}
void ZYROsdController::buttonActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) {
    (void)view;
    (void)type;
}
void ZYROsdController::attitudeViewDidUpdateDistance(ZYRAttitudeView& view, float distance) {
    (void)view;
    (void)distance;
}
void ZYROsdController::didFlightTipsViewCancelAction(ZYRFlightTipsView& view, int type) {
    (void)view;
    (void)type;
}
void ZYROsdController::didGimbalRollAdjustViewClose() {}
void ZYROsdController::didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                    std::uint8_t percent) {
    (void)view;
    (void)percent;
}
void ZYROsdController::didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                          std::uint8_t percent) {
    (void)view;
    (void)percent;
}
void ZYROsdController::checkListViewHide(ZYRCheckListView& view) { (void)view; }
void ZYROsdController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) {
    goHomeAlertClicked(alertView, index);
    compassAlertClicked(alertView, index);
}
bool ZYROsdController::ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView& alertView, unsigned index) {
    return goHomeAlertNeedsClose(alertView, index);
}
void ZYROsdController::didSettingViewSwitchGimbalRollAdjustOn(bool on) { (void)on; }
void ZYROsdController::startMotionManager() {}
void ZYROsdController::stopMotionManager() {}
void ZYROsdController::didUpdateLocations(const std::vector<geo::Location>& locations) { (void)locations; }
void ZYROsdController::didUpdateHeading(const geo::Heading& heading) { (void)heading; }
void ZYROsdController::aelockAction() {}
void ZYROsdController::updateOsdParamSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) { (void)panel; }
void ZYROsdController::showCameraIntroLabelTips(const std::string& text) { (void)text; }
void ZYROsdController::receiveDeviceNotification(const fnd::Notification& note) { (void)note; }
void ZYROsdController::initObject() {}
void ZYROsdController::initView() {}
void ZYROsdController::initRefresh() {}
