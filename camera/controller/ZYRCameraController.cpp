#include "camera/controller/ZYRCameraController.h"

#include "app/settings/ZYRAppSettings.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "camera/bar/ZYRGridView.h"
#include "flight/kit/ZYRFlightNotifications.h"
#include "flight/kit/ZYRVoiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"
#include "fnd/UserDefaults.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Strings.h"

ZYRCameraController::ZYRCameraController() {
    ZYRRegisterCameraClasses();
    initWithDefaultNib();
}

ZYRCameraController::~ZYRCameraController() = default;

void ZYRCameraController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("cameraControllView", cameraControllView_);
    outlets.outlet("advancedSettingView", advancedSettingView_);
    outlets.outlet("takeoffControl", takeoffControl_);
    outlets.outlet("gohomeControl", gohomeControl_);
    outlets.outlet("advancedViewHideIntroView", advancedViewHideIntroView_);
    outlets.outlet("advancedViewHideIntroLabel", advancedViewHideIntroLabel_);
    outlets.outlet("leftBarView", leftBarView_);
    outlets.outlet("rightBarView", rightBarView_);
}

ZYRCameraControllerHost* ZYRCameraController::host() const {
    if (auto h = host_.lock()) return h.get();
    return dynamic_cast<ZYRCameraControllerHost*>(parent());
}

void ZYRCameraController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    layoutAdvancedHint();
    if (auto takeoff = takeoffControl()) takeoff->setStateIcons({"fpv_leftbar_takeoff_icon", "fpv_leftbar_landing_icon",
                                                                 "fpv_leftbar_cancel_icon", "fpv_leftbar_cancel_icon"});
    if (auto gohome = gohomeControl()) gohome->setStateIcons({"fpv_leftbar_gohome_icon", "fpv_leftbar_cancel_icon"});
}

// The hint keeps its origin and height; its width follows its text.
void ZYRCameraController::layoutAdvancedHint() {
    auto hint = advancedViewHideIntroView();
    auto label = advancedViewHideIntroLabel();
    if (!hint || !label) return;
    const std::string text = ui::localizedString("fpv_advanced_hide_intro");
    label->setText(text);
    const double width = 1.1 * label->font().widthOfText(text);
    ui::Rect l = label->frame();
    l.size.width = width;
    label->setFrame(l);
    ui::Rect f = hint->frame();
    f.size.width = l.origin.x + width;
    hint->setFrame(f);
}

void ZYRCameraController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    if (!gridObserver_) {
        gridObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
            kGridSwitchNotification, [this](const fnd::Notification& note) { switchGridNotification(note); },
            fnd::Delivery::MainQueue);
    }
    auto& defaults = fnd::UserDefaults::standard();
    if (defaults.hasKey(kZYRGSShowGridKey)) showGrid_ = static_cast<int>(defaults.integerForKey(kZYRGSShowGridKey));
    if (defaults.hasKey(kSelectQuickViewDurationKey)) {
        ZYRCameraLogic::sharedInstance()->setQuickViewTime(defaults.integerForKey(kSelectQuickViewDurationKey));
    }
}

void ZYRCameraController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    statusListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCameraPushStatusInfoPack>(
        [this](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) { handleStatusPush(pack->requestRecord()); });
    exposureRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_ExposureMode, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            if (!v || !v->isInit()) return;
            std::uint8_t bytes[2] = {0, 0};
            v->readBytesValue(bytes, 2);
            exposureModeChanged(bytes[0]);
        });
    modeRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_Mode, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            if (!v || !v->isInit()) return;
            const int mode = static_cast<int>(v->numberValue().toInt());
            if (auto panel = advancedSettingView()) panel->setIsVideoRecord(mode == 1);
            if (auto bar = cameraControllView()) bar->setWorkMode(mode);
        });
    // Not yet known: the first system (0).
    ntscPalRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_NTSCPAL, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            const int type = v && v->isInit() ? static_cast<int>(v->numberValue().toInt() & 0xFF) : 0;
            if (auto panel = advancedSettingView()) panel->setNTSCPALType(type);
        });
    // Not yet known, or not readable: unlocked.
    aeLockRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_AELock, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            auto bar = cameraControllView();
            if (!bar) return;
            bar->setIsAELock(v && v->isInit() && v->numberValue().toInt() != 0);
        });
}

void ZYRCameraController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    statusListener_.reset();
    exposureRefresh_.reset();
    aeLockRefresh_.reset();
    modeRefresh_.reset();
    ntscPalRefresh_.reset();
}

void ZYRCameraController::exposureModeChanged(int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    // Touch metering is possible but in manual exposure.
    fnd::NotificationCenter::defaultCenter().post(kOpenCloseMeteringNotification, fnd::Value(mode != 4));
    if (mode == 4) {
        if (ZYRCameraControllerHost* h = host()) {
            if (auto grid = h->cameraFocusGridView()) grid->enableSpotMeteringMode(false);
        }
    }
    if (mode != 1) {
        ZYRAppSettings::sharedInstance()->setLastAdvancedExposureMode(mode);
        ZYRFPVMutexView::enableCameraControlViewAdvanced(true);
    } else {
        ZYRFPVMutexView::enableCameraControlViewAdvanced(false);
    }
    if (auto panel = advancedSettingView()) panel->setExposureMode(mode);
    if (auto bar = cameraControllView()) bar->setExposureMode(mode);
}

void ZYRCameraController::switchGridNotification(const fnd::Notification& note) {
    if (const fnd::Value* v = note.objectAs<fnd::Value>()) {
        if (v->isNumber()) showGrid_ = static_cast<int>(v->toInt());
    } else if (const int* i = note.objectAs<int>()) {
        showGrid_ = *i;
    }
}

void ZYRCameraController::handleStatusPush(const ZYRCameraPushStatusInfoStruct& status) {
    ZYR_ASSERT_MAIN_THREAD();
    showGridInCaptureMode(&status);
    if (auto bar = cameraControllView()) bar->updateCameraControllButtonStatus(&status);
    const std::uint8_t recording = status.isVideoRecording();
    if (recording != keptIsVideoRecording_) {
        // 1 (starting) plays nothing; recording plays the start chime, stopping and idle the end chime.
        if (recording == 2) ZYRVoiceManager::playVoice("video_voice.mp3");
        else if (recording == 0 || recording == 3) ZYRVoiceManager::playVoice("end_video_record.mp3");
    }
    keptIsVideoRecording_ = recording;
}

void ZYRCameraController::showGridInCaptureMode(const ZYRCameraPushStatusInfoStruct* status) {
    ZYRCameraControllerHost* h = host();
    if (!h) return;
    const bool capture = status && (status->workMode == 0 || status->workMode == 1);
    h->showGridView(capture && showGrid_ != 0 ? showGrid_ : 0);
}

void ZYRCameraController::setControlsHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    controlsHidden_ = hidden;
    auto left = leftBarView();
    auto right = rightBarView();
    if (animated) {
        if (left) ::setHidden(*left, hidden, ZYRPopTransitionLeft);
        if (right) ::setHidden(*right, hidden, ZYRPopTransitionRight);
    } else {
        // At once, both sliding to the left as the container does on its swipes.
        if (left) ::setHidden(*left, hidden, 0.0, ZYRPopTransitionLeft, nullptr);
        if (right) ::setHidden(*right, hidden, 0.0, ZYRPopTransitionLeft, nullptr);
    }
}

void ZYRCameraController::previewDidReceiveEvent(unsigned event) {
    if (event != VideoPreviewerEventNoImage) return;
    if (auto bar = cameraControllView()) bar->updateCameraControllButtonStatus(nullptr);
}

void ZYRCameraController::sendZYRCameraSetFocusModePackWithCompletion(ZYRPackCompletion completion, int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetFocusModePack::packWithType(static_cast<std::uint32_t>(mode)),
                                               std::move(completion));
}
