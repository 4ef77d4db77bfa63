// The pre-flight prompts of the on-screen display hub: the check list, the
// beginner alerts and the compass calibration.
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "dispatch/Dispatch.h"
#include "flight/ZYROsdController.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCPack.h"
#include "remote/ZYRLinkState.h"

namespace {

// Send option of the pack manager for the calibration commands.
constexpr unsigned kCompassSendOption = 3;
// The restart follows the cancel after this delay.
constexpr double kCompassRestartDelay = 0.3;

void sendCompassFunction(std::uint8_t function) {
    ZYRPackManager::sharedInstance()->sendPack(ZYRMCFunctionControlPack::packWithType(function), kCompassSendOption,
                                               nullptr);
}

}  // namespace

void ZYROsdController::runCheckListRules(const ZYROsdStruct& r) {
    const bool motorsOff = !r.isMotorUp();
    const bool warmedUp = r.isIMUHeatFinished();
    if (motorsOff && !warmedUp && !sCheckListWarmUp) {
        showCheckListView();
        sCheckListWarmUp = true;
    }
    if (warmedUp) {
        hideCheckListView();
        sCheckListWarmUp = false;
    }
    if (!sCheckListFirstLook) {
        if (motorsOff) showCheckListView();
        sCheckListFirstLook = true;
    }
}

void ZYROsdController::runLowFreqPromptRules(const OsdHomeData& h) {
    // The beginner alert, once per connection of the flight controller.
    if (h.isBeginnerMode() && lastOsdInfo_ && !alreadyShowNoviceTips_ && !ZYRMCPack::checkIsAttiMode(lastOsdInfo_->mode()) &&
        h.recordCount()) {
        if (!noviceGPSAlertView_) noviceGPSAlertView_ = ZYRNewbieAlertView::newbieAlertForGPS();
        if (noviceGPSAlertView_) noviceGPSAlertView_->show();
        alreadyShowNoviceTips_ = true;
    }

    // The compass calibration follows the flight controller's steps.
    if (!h.isCompassAdjust()) {
        if (compassAdjustAlertView_) compassAdjustAlertView_->close();
        return;
    }
    if (!compassAdjustAlertView_) {
        auto alert = ZYRView::create<ZYRCompassAdjustAlertView>();
        if (!alert) return;
        alert->setDelegate(weakSelf());
        compassAdjustAlertView_ = alert;
        updateProductType();
    }
    switch (h.compassState()) {
        case 0: compassAdjustAlertView_->setAdjustState(ZYRCompassAdjustFirst); break;
        case 1: compassAdjustAlertView_->setAdjustState(ZYRCompassAdjustSecond); break;
        case 3: compassAdjustAlertView_->setAdjustState(ZYRCompassAdjustFailed); break;
        default: break;  // 2: the alert keeps the step it shows
    }
    compassAdjustAlertView_->show();
}

void ZYROsdController::showCheckListView() {
    auto parent = view()->superview();
    if (!checkListView_) {
        auto list = ZYRView::create<ZYRCheckListView>();
        if (!list) return;
        placePanel(*list);
        if (parent) parent->addSubview(list);
        list->setIsShow(false);
        list->setDelegate(weakSelf());
        checkListView_ = list;
    }
    if (parent && checkIsExsitView(*parent, checkListView_.get()) && !checkListView_->isShow())
        checkListView_->setIsShow(true, true);
}

void ZYROsdController::hideCheckListView() {
    // The list stays open: it only marks the IMU as ready; the pilot closes it.
    // Reloaded on the change only: a reload on every push would drop the pilot's taps on its rows.
    auto parent = view()->superview();
    if (!checkListView_ || !parent || !checkIsExsitView(*parent, checkListView_.get()) || checkListView_->IMUOK()) return;
    checkListView_->setIMUOK(true);
    if (auto table = checkListView_->checkListTableView()) table->reloadData();
}

void ZYROsdController::compassAlertClicked(ZYRAlertView& alert, unsigned index) {
    if (!compassAdjustAlertView_ || &alert != compassAdjustAlertView_.get()) return;
    alert.close();
    if (!ZYRLinkState::isConnected()) return;
    sendCompassFunction(FunctionControlCompassWarningAnswer);
    // Index 0 cancels the calibration; the other button restarts it.
    if (index != 0) dispatch::afterMain(kCompassRestartDelay, [] { sendCompassFunction(FunctionControlCompassCalibration); });
}
