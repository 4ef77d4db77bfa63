/*
 * Feeds flight-state pushes to model_ and turns its answers into views: the check list, the
 * beginner GPS alert and the compass calibration alert. Each view is built on first need, and
 * onFlightState() takes the pushes, handing the home record on to onHome(). Taps come back through
 * the delegate methods, which drop a closed list or send calibration commands. The check list is
 * discarded after use, while both alerts are kept and shown again.
 */
#include "flight/ZYROsdPreflightPromptsController.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "dispatch/Dispatch.h"
#include "flight/ZYROsdHubPlace.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "telemetry/ZYRFlightStateModel.h"

namespace osd_preflight {


// Send option of the pack manager for the calibration commands.
constexpr unsigned kCompassSendOption = 3;
// The restart follows the cancel after this delay.
constexpr double kCompassRestartDelay = 0.3;

void sendCompassFunction(std::uint8_t function) {
    ZYRPackManager::sharedInstance()->sendPack(ZYRMCFunctionControlPack::packWithType(function), kCompassSendOption,
                                               nullptr);
}

}  // namespace osd_preflight

std::shared_ptr<ZYROsdPreflightPromptsController> ZYROsdPreflightPromptsController::create(
    std::shared_ptr<ZYROsdHubPlace> place) {
    // place_ is set before the observers exist, because showCheckListView() dereferences it
    // without a test; place must therefore not be null. The callbacks capture a bare pointer, so
    // the controller does not keep itself alive through tokens_.
    auto controller = std::make_shared<ZYROsdPreflightPromptsController>();
    controller->place_ = std::move(place);
    auto* raw = controller.get();
    controller->tokens_.push_back(ZYRFlightStateModel::sharedInstance()->observe(
        [raw](const ZYRFlightState& s, ZYRFlightFields changed) { raw->onFlightState(s, changed); }));
    controller->tokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRProductChangeNotification, [raw](const fnd::Notification&) { raw->updateProductType(); }));
    return controller;
}

void ZYROsdPreflightPromptsController::onFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    const auto& records = s.records;
    // Runs first, so an OSD record in the same change is stored after the reset and not wiped by
    // it.
    if (changed.contains(ZYRFlightField::FlightControllerConnected) && !s.flightControllerConnected) model_.reset();
    if (changed.contains(ZYRFlightField::OsdPush) && records.osd) {
        // The order counts. If the first push finds the motors off and the IMU warm, with no list
        // open, markReady does nothing and showFirst then opens the list; the next warm push marks
        // it ready. If the IMU is cold, show and showFirst can both be set, and the second call
        // finds the list already shown.
        const auto list = model_.takeOsd(*records.osd);
        if (list.show) showCheckListView();
        if (list.markReady) hideCheckListView();
        if (list.showFirst) showCheckListView();
    }
    if (changed.contains(ZYRFlightField::HomePush) && records.home) onHome(*records.home);
    if (changed.contains(ZYRFlightField::SmartBatteryPush) && records.smartBattery && checkListView_ &&
        !checkListView_->isHidden())
        checkListView_->updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(*records.smartBattery);
}

void ZYROsdPreflightPromptsController::onHome(const OsdHomeData& h) {
    if (model_.takeHome(h)) {
        if (!noviceGPSAlertView_) noviceGPSAlertView_ = ZYRNewbieAlertView::newbieAlertForGPS();
        if (noviceGPSAlertView_) noviceGPSAlertView_->show();
    }
    // The compass calibration follows the flight controller's steps.
    const auto step = ZYROsdPreflightPromptsModel::compassStep(h);
    // Each home push without a running calibration ends here, so no alert is built until a
    // calibration is reported.
    if (step == ZYROsdPreflightPromptsModel::Compass::Close) {
        if (compassAdjustAlertView_) compassAdjustAlertView_->close();
        return;
    }
    if (!compassAdjustAlertView_) {
        auto alert = ZYRView::create<ZYRCompassAdjustAlertView>();
        if (!alert) return;
        alert->setDelegate(std::static_pointer_cast<ZYROsdPreflightPromptsController>(shared_from_this()));
        compassAdjustAlertView_ = alert;
        // Has to follow the assignment above: with no alert stored it returns at once.
        updateProductType();
    }
    switch (step) {
        case ZYROsdPreflightPromptsModel::Compass::First:
            compassAdjustAlertView_->setAdjustState(ZYRCompassAdjustFirst);
            break;
        case ZYROsdPreflightPromptsModel::Compass::Second:
            compassAdjustAlertView_->setAdjustState(ZYRCompassAdjustSecond);
            break;
        case ZYROsdPreflightPromptsModel::Compass::Failed:
            compassAdjustAlertView_->setAdjustState(ZYRCompassAdjustFailed);
            break;
        default: break;
    }
    // Called on each push while the calibration runs, Keep included, so an alert closed by a tap
    // comes back if the next push still reports a calibration.
    compassAdjustAlertView_->show();
}

void ZYROsdPreflightPromptsController::updateProductType() {
    if (!compassAdjustAlertView_) return;
    const bool first = std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr;
    compassAdjustAlertView_->setProductType(first ? 1 : 2);
}

void ZYROsdPreflightPromptsController::showCheckListView() {
    auto parent = place_->container();
    if (!checkListView_) {
        auto list = ZYRView::create<ZYRCheckListView>();
        if (!list) return;
        place_->placePanel(*list);
        if (parent) parent->addSubview(list);
        // Lets a new list pass the isShow() test below, so that it opens through setIsShow(true,
        // true).
        list->setIsShow(false);
        list->setDelegate(std::static_pointer_cast<ZYROsdPreflightPromptsController>(shared_from_this()));
        checkListView_ = list;
    }
    if (parent && checkIsExsitView(*parent, checkListView_.get()) && !checkListView_->isShow())
        checkListView_->setIsShow(true, true);
}

void ZYROsdPreflightPromptsController::hideCheckListView() {
    // Reloaded on the change only: a reload on every push would drop the pilot's taps on its rows.
    auto parent = place_->container();
    if (!checkListView_ || !parent || !checkIsExsitView(*parent, checkListView_.get()) || checkListView_->IMUOK())
        return;
    checkListView_->setIMUOK(true);
    if (auto table = checkListView_->checkListTableView()) table->reloadData();
}

void ZYROsdPreflightPromptsController::checkListViewHide(ZYRCheckListView& view) {
    if (checkListView_.get() != &view) return;
    checkListView_->removeFromSuperview();
    // May release the last reference to view, so view must not be used after this. The next
    // showCheckListView() builds a new list.
    checkListView_.reset();
}

void ZYROsdPreflightPromptsController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    if (!compassAdjustAlertView_ || &alert != compassAdjustAlertView_.get()) return;
    alert.close();
    if (!ZYRLinkState::isConnected()) return;
    // Sent for either button. With index 1 the calibration command follows 0.3 s later; that
    // lambda captures nothing, so it does not need the controller to be alive.
    osd_preflight::sendCompassFunction(FunctionControlCompassWarningAnswer);
    // Index 0 cancels the calibration; the other button restarts it.
    if (index != 0)
        dispatch::afterMain(osd_preflight::kCompassRestartDelay,
                            [] { osd_preflight::sendCompassFunction(FunctionControlCompassCalibration); });
}
