#include "flight/ZYROsdController.h"

#include <algorithm>
#include <cstring>

#include "ZYRWidget/ZYRImageAlertView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "aircraft/flightcontroller/ZYRMCSettingView.h"
#include "analytics/Analytics.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "flight/ZYRDebugPanels.h"
#include "flight/ZYRLogSettingView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "geo/LocationManager.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalView.h"
#include "remotepanels/ZYRRadioSignalView.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"

namespace {

constexpr const char* kHubGimbalRollCalibrationNotification = "gimbal_roll_calibration_notification";
constexpr double kHubBalloonFade = 0.3, kHubBalloonStay = 0.5;

bool hubIsPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

// A parameter's value as its subscribers get it: null unless valid.
bool hubParamIsValid(const std::shared_ptr<ZYRParamValue>& v) { return v && (v->flag() & ZYRParamFlagIsInit) != 0; }

template <class T>
std::shared_ptr<T> hubLoadedView(std::shared_ptr<T> view, const char* what) {
    if (!view) fnd::consoleLog("ZYROsdController: %@ not loaded: %@", std::string(what), ZYRView::lastLayoutError());
    return view;
}

}  // namespace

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

ZYROsdController::~ZYROsdController() {
    // Listeners first: nothing reaches a half-destroyed hub.
    refreshTokens_.clear();
    observers_.clear();
    if (rcSnrTimer_) rcSnrTimer_->invalidate();
    topbarHost_.owner = nullptr;
}

std::shared_ptr<ZYRTopbarWarningDisplay> ZYROsdController::TopbarHost::osdTopBarView() const {
    return owner ? owner->osdTopBarView_ : nullptr;
}

// ---- Construction

void ZYROsdController::initObject() {
    lastOsdInfo_.reset();
    lastTripod_.reset();
    lastGimbalData_.reset();
    lastBatteryCommonInfo_.reset();
    lastSmartElectricityData_.reset();
    lastCameraStatusInfo_.reset();
    lastLowFreqOsdInfo_.reset();
    alreadyShowNoviceTips_ = false;
    for (auto& setting : ZYRCameraAdvancedMoreObjects()) {
        if (setting->name() == "Camera_DigitalFilter") {
            colorSettingObject_ = setting;
            break;
        }
    }
    bgType_ = 0;
    controlsHidden_ = false;
    cameraWorkMode_ = 0;
}

void ZYROsdController::initView() {
    auto self = std::static_pointer_cast<ZYROsdController>(shared_from_this());
    attitudeView_ = hubLoadedView(ZYRAttitudeView::create(), "ZYRAttitudeView");
    if (attitudeView_) attitudeView_->setDelegate(std::weak_ptr<ZYRAttitudeViewDelegate>(self));
    osdTopBarView_ = hubLoadedView(ZYRView::create<ZYROsdTopBarView>(), "ZYROsdTopBarView");
    if (osdTopBarView_) osdTopBarView_->setDelegate(std::weak_ptr<ZYROsdTopBarViewDelegate>(self));
    flightTipsView_ = hubLoadedView(ZYRFlightTipsView::create(), "ZYRFlightTipsView");
    if (flightTipsView_) flightTipsView_->setDelegate(std::weak_ptr<ZYRFlightTipsViewDelegate>(self));

    warningBgImageView_ = std::make_shared<ui::ImageView>();
    warningBgImageView_->setUserInteractionEnabled(false);

    gimbalRollAdjustView_ = hubLoadedView(ZYRView::create<ZYRGimbalRollAdjustView>(), "ZYRGimbalRollAdjustView");
    if (gimbalRollAdjustView_) {
        gimbalRollAdjustView_->setDelegate(std::weak_ptr<ZYRGimbalRollAdjustViewDelegate>(self));
        gimbalRollAdjustView_->setHidden(true);
    }
    flyLimitStateView_ = hubLoadedView(ZYRFlyLimitStateView::create(), "ZYRFlyLimitStateView");
    if (flyLimitStateView_) {
        if (auto button = flyLimitStateView_->actionButton()) button->setTitle(ui::localizedString("ok"));
        flyLimitStateView_->close();
    }

    const auto screen = UIDeviceZYRUIKit::currentScreen();
    const double x = screen == ZYRScreenTypeIPad ? 0 : 210;
    const double y = screen == ZYRScreenTypeIPad ? 150 : screen == ZYRScreenTypeIPhone5 ? 95 : 100;
    const double h = screen == ZYRScreenTypeIPad ? 20 : 15;
    cameraIntroLabelView_ = std::make_shared<ZYRStretchIntroView>(ui::Rect(x, y, 50, h));
    cameraIntroLabelView_->setDirection(2);
    cameraIntroLabelView_->setAlpha(0);

    const std::weak_ptr<ZYRAlertViewDelegate> alertDelegate(self);
    auto alertMessage = [](const char* front, const char* tail) {
        return ui::localizedString(front) + std::to_string(10) + ui::localizedString(tail);
    };
    countGohomeAlertView_ = ZYRImageAlertView::initWithIcon(
        ui::Image::named("fpv_alert_icon_gohome"),
        alertMessage("smart_electricity_gohome_alert_title_front", "smart_electricity_gohome_alert_title_tail"),
        alertDelegate,
        {ui::localizedString("cancel"), ui::localizedString("smart_electricity_gohome_alert_gohome_button")});
    disconnectGohomeAlertView_ = ZYRImageAlertView::initWithIcon(
        ui::Image::named("fpv_alert_icon_gohome"),
        alertMessage("disconnect_gohome_alert_title_front", "disconnect_gohome_alert_title_tail"), alertDelegate,
        {ui::localizedString("cancel"), ui::localizedString("disconnect_gohome_alert_gohome_button")});

    auto mark = [](const char* image) {
        auto v = std::make_shared<ZYRImageView>(ui::Image::named(image));
        v->setAlpha(0);
        v->setUserInteractionEnabled(false);
        return v;
    };
    gimbalLeftLimitWarningView_ = mark("fpv_gimbal_left_limit_alert");
    gimbalRightLimitWarningView_ = mark("fpv_gimbal_right_limit_alert");
}

// ---- Listeners (in the order of the table; every block holds the hub weakly)

void ZYROsdController::initRefresh() {
    getZYRCenterPushBatteryInfo();
    getZYRCameraPushStatusInfo();
    getOFDMPushOsdData();
    getZYROFDMPushHomePointInfo();
    getZYRRadioSignal();
    getGimbalPushAtti();
    getRemoteControlGps();
    getPushSmartElectricityData();
    getRCInfo();
    getCaptureFormatInfo();
    getBatteryWarningValue();
    getRCChannels();
    getCameraRealOsd();
    getCameraWorkMode();
    getPushStates();
}

namespace {

// A push listener on the untyped form (the flight controller's copies of the
// radio's display records reach it too), with the hub held weakly.
template <class Pack>
fnd::Observation hubListenPush(const std::weak_ptr<ZYROsdController>& weak,
                            std::function<void(ZYROsdController&, const ZYRBasePack&)> handler) {
    return ZYRPackManager::sharedInstance()->listenPackClass(
        Pack::staticPackClass(), [weak, handler = std::move(handler)](const ZYRPackPtr& pack) {
            auto self = weak.lock();
            if (self && pack) handler(*self, *pack);
        });
}

// A parameter subscription that hears only valid values.
fnd::Observation hubListenParam(const std::weak_ptr<ZYROsdController>& weak, const std::string& name,
                             std::function<void(ZYROsdController&, ZYRParamValue&)> handler) {
    return ZYRDataManager::autoRefreshByName(
        name, [weak, handler = std::move(handler)](const std::shared_ptr<ZYRParamValue>& value, ParamState) {
            auto self = weak.lock();
            if (self && hubParamIsValid(value)) handler(*self, *value);
        });
}

}  // namespace

void ZYROsdController::getZYRCenterPushBatteryInfo() {
    refreshTokens_.push_back(hubListenPush<ZYRCenterPushBatteryCommonInfoPack>(weakSelf(), [](auto& self, auto& pack) {
        self.onBatteryCommonInfo(pack.template bodyRecord<ZYRCenterPushBatteryCommonInfoStruct>());
    }));
}

void ZYROsdController::getZYRCameraPushStatusInfo() {
    refreshTokens_.push_back(hubListenPush<ZYRCameraPushStatusInfoPack>(weakSelf(), [](auto& self, auto& pack) {
        self.onCameraStatusInfo(pack.template bodyRecord<ZYRCameraPushStatusInfoStruct>());
    }));
}

void ZYROsdController::getOFDMPushOsdData() {
    auto weak = weakSelf();
    refreshTokens_.push_back(hubListenPush<ZYROFDMPushOsdPack>(
        weak, [](auto& self, auto& pack) { self.onOsdPush(pack.template bodyRecord<ZYROsdStruct>()); }));
    refreshTokens_.push_back(hubListenPush<ZYROFDMPushLowFreqOsdPack>(
        weak, [](auto& self, auto& pack) { self.onLowFreqOsdPush(pack.template bodyRecord<OsdHomeData>()); }));
    refreshTokens_.push_back(hubListenPush<ZYRMCPushTripodStatePack>(
        weak, [](auto& self, auto& pack) { self.onTripodState(pack.template bodyRecord<TripodStateData>()); }));
}

void ZYROsdController::getZYROFDMPushHomePointInfo() {
    refreshTokens_.push_back(hubListenPush<ZYROFDMPushLowFreqOsdPack>(weakSelf(), [](auto& self, auto& pack) {
        if (self.attitudeView_) self.attitudeView_->updateHomePoint(pack.template bodyRecord<OsdHomeData>());
    }));
}

void ZYROsdController::getZYRRadioSignal() {
    refreshTokens_.push_back(hubListenPush<ZYROFDMPushRadioSignalPack>(
        weakSelf(), [](auto& self, auto& pack) { self.onRadioSignal(pack.template bodyRecord<RadioSignalByte>()); }));
}

void ZYROsdController::getGimbalPushAtti() {
    refreshTokens_.push_back(hubListenPush<ZYRGimbalPushGimbalAttiPack>(
        weakSelf(), [](auto& self, auto& pack) { self.onGimbalAtti(pack.template bodyRecord<GimbalData>()); }));
}

void ZYROsdController::getRemoteControlGps() {
    refreshTokens_.push_back(hubListenPush<ZYRRCPushGPSInfoPack>(weakSelf(), [](auto& self, auto& pack) {
        if (!pack.template isKindOf<ZYRRCPushGPSInfoPack>()) return;
        auto location = static_cast<const ZYRRCPushGPSInfoPack&>(pack).currentLocation();
        if (!location) return;
        const geo::Coordinate c{location->latitude, location->longitude};
        if (geo::isValid(c) && self.attitudeView_) self.attitudeView_->updateRemoteControlCoordinate(c);
    }));
}

void ZYROsdController::getPushSmartElectricityData() {
    refreshTokens_.push_back(hubListenPush<ZYRMCPushElectricityDataPack>(weakSelf(), [](auto& self, auto& pack) {
        self.onSmartElectricity(pack.template bodyRecord<PushedBatteryData>());
    }));
}

void ZYROsdController::getRCInfo() {
    auto weak = weakSelf();
    auto rc = ZYRRCLogic::sharedInstance();
    rc->syncTopBarIsSlaverFuncOpenBlock([weak](bool open) {
        auto self = weak.lock();
        if (self && self->osdTopBarView_) self->osdTopBarView_->switchMasterSlaveState(open ? 1 : 0);
    });
    rc->syncTopBarRcType([weak](std::uint32_t type) {
        auto self = weak.lock();
        if (self && self->osdTopBarView_) self->osdTopBarView_->switchRCType(static_cast<int>(type));
    });
    refreshTokens_.push_back(hubListenPush<ZYRRCPushBatteryPack>(weak, [](auto& self, auto& pack) {
        if (pack.template isKindOf<ZYRRCPushBatteryPack>())
            self.onRCBattery(static_cast<const ZYRRCPushBatteryPack&>(pack).batteryPercent());
    }));
}

void ZYROsdController::getCaptureFormatInfo() {
    auto weak = weakSelf();
    refreshTokens_.push_back(hubListenParam(weak, "Camera_ImageFormat", [](auto& self, auto& value) {
        std::uint8_t format = 0;
        value.readBytesValue(&format, 1);
        if (!self.osdTopBarView_) return;
        if (auto label = self.osdTopBarView_->captureFormatLabel())
            label->setText(stringForCaptureFormat(format).value_or(""));
    }));
    refreshTokens_.push_back(hubListenParam(weak, "Camera_VideoFormat", [](auto& self, auto& value) {
        std::uint8_t format[5] = {};
        value.readBytesValue(format, 5);
        if (!self.osdTopBarView_) return;
        if (auto label = self.osdTopBarView_->videoFormatLabel())
            label->setText(stringForVideoFormat(format[0], format[1]).value_or(""));
    }));
}

void ZYROsdController::getBatteryWarningValue() {
    auto weak = weakSelf();
    auto byteOf = [](ZYRParamValue& value) {
        std::uint8_t b = 0;
        value.readBytesValue(&b, 1);
        return b;
    };
    refreshTokens_.push_back(hubListenParam(weak, "MC_SeriousVoltageWarning", [byteOf](auto& self, auto& value) {
        if (self.aircraftBatteryNewView_) self.aircraftBatteryNewView_->updateSeriousVoltageWarningValue(byteOf(value));
    }));
    refreshTokens_.push_back(hubListenParam(weak, "MC_VoltageWarning", [byteOf](auto& self, auto& value) {
        if (self.aircraftBatteryNewView_) self.aircraftBatteryNewView_->updateVoltageWarningValue(byteOf(value));
    }));
}

void ZYROsdController::getRCChannels() {
    auto weak = weakSelf();
    refreshTokens_.push_back(hubListenPush<ZYRCameraPushCaptureParamPack>(weak, [](auto& self, auto& pack) {
        if (self.osdTopBarView_)
            self.osdTopBarView_->changeRemoteControlParam(
                pack.template bodyRecord<CaptureParamInfo>().rcSelectedMenuValue);
    }));
    refreshTokens_.push_back(hubListenPush<ZYRRCPushChannelParamsPack>(weak, [](auto& self, auto& pack) {
        if (pack.template bodyRecord<RcParamData>().wheelChange() && self.osdTopBarView_)
            self.osdTopBarView_->highlightCameraParam();
    }));
}

void ZYROsdController::getCameraRealOsd() {
    refreshTokens_.push_back(hubListenParam(weakSelf(), "Camera_RealOsd", [](auto& self, auto& value) {
        self.onCameraRealOsd(value);
    }));
}

void ZYROsdController::getCameraWorkMode() {
    auto weak = weakSelf();
    refreshTokens_.push_back(
        hubListenParam(weak, "Camera_Mode", [](auto& self, auto& value) { self.onCameraMode(value); }));
    refreshTokens_.push_back(hubListenParam(weak, "Camera_AELock", [](auto& self, auto& value) {
        if (self.osdTopBarView_) self.osdTopBarView_->setIsAELock(value.numberValue().toBool());
    }));
    refreshTokens_.push_back(
        hubListenParam(weak, "Camera_ExposureMode", [](auto& self, auto& value) { self.onExposureMode(value); }));
    refreshTokens_.push_back(
        hubListenParam(weak, "Camera_DigitalFilter", [](auto& self, auto& value) { self.onDigitalFilter(value); }));
}

void ZYROsdController::getPushStates() {
    refreshTokens_.push_back(hubListenPush<ZYRCommonPushStatusPack>(weakSelf(), [](auto& self, auto& pack) {
        std::uint32_t word = 0;
        pack.getBytes(&word, 4);
        self.onCommonPushStatus(word, pack.extHeader()->senderType());
    }));
}

// ---- Camera displays

void ZYROsdController::onCameraRealOsd(ZYRParamValue& value) {
    std::uint8_t b[10] = {};
    value.readBytesValue(b, 10);
    ShutterSpeedValue shutter{};
    std::memcpy(&shutter, b + 2, sizeof shutter);
    std::uint32_t iso = 0;
    for (int i = 3; i >= 0; --i) iso = (iso << 8) | b[5 + i];
    if (osdTopBarView_)
        osdTopBarView_->updateISO(std::to_string(iso), topbarStringWithShutterSpeed(shutter),
                                  stringWithExposureCompensation(b[9]));
}

void ZYROsdController::onCameraMode(ZYRParamValue& value) {
    const auto mode = static_cast<int>(value.numberValue().toUInt());
    if (mode == 2 && ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) {
        ZYRTipsManager::showWarning("simulator_playBackNotAllowed");  // the tips centre localises
        return;
    }
    setCameraWorkMode(mode);
}

void ZYROsdController::onExposureMode(ZYRParamValue& value) {
    std::uint8_t b[2] = {};
    value.readBytesValue(b, 2);
    const bool advanced = b[0] != 1;
    if (needShowCameraAdvancedSwitchTips_ && isAdvancedMode_ != advanced)
        showCameraIntroLabelTips(
            ui::localizedString(advanced ? "tips_open_camera_advanced_mode" : "tips_close_camera_advanced_mode"));
    needShowCameraAdvancedSwitchTips_ = true;
    isAdvancedMode_ = advanced;
}

void ZYROsdController::onDigitalFilter(ZYRParamValue& value) {
    if (!colorSettingObject_) return;
    const unsigned before = colorSettingObject_->curValue();
    colorSettingObject_->setCurValueWithNumber(value.numberValue());
    const unsigned now = colorSettingObject_->curValue();
    auto label = osdTopBarView_ ? osdTopBarView_->colorLabel() : nullptr;
    if (!label) return;
    const auto& intros = colorSettingObject_->valueIntro();
    if (now != before && now < intros.size()) label->setText(ui::localizedString(intros[now]));
    label->setHidden(now == 1);
}

void ZYROsdController::showCameraIntroLabelTips(const std::string& text) {
    auto balloon = cameraIntroLabelView_;
    if (!balloon) return;
    balloon->setIntro(text, kHubBalloonFade);
    std::weak_ptr<ZYRStretchIntroView> weak = balloon;
    // Fade in, stay, fade out; an interrupted step ends the chain.
    animateAlphaTo(*balloon, 1.0, kHubBalloonFade, [weak](bool shownIn) {
        auto shown = weak.lock();
        if (!shownIn || !shown) return;
        animateAlphaTo(*shown, 1.0, kHubBalloonStay, [weak](bool stayed) {
            auto staying = weak.lock();
            if (stayed && staying) animateAlphaTo(*staying, 0, kHubBalloonFade);
        });
    });
}

// ---- Lifecycle

void ZYROsdController::setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) {
    if (!attitudeView_) return;
    if (animated) ::setHidden(*attitudeView_, hidden, std::string("push"), std::string("fromBottom"), 0.3f);
    else attitudeView_->setHidden(hidden);
}

void ZYROsdController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    std::shared_ptr<ZYRTopbarWarningHost> host(shared_from_this(), &topbarHost_);
    ZYRTipsManager::sharedInstance()->setOsdController(host);
    ZYRTipsManager::flashTopbarState();
    registerObservers();
}

void ZYROsdController::registerObservers() {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    auto on = [weak](void (ZYROsdController::*handler)(const fnd::Notification&)) {
        return [weak, handler](const fnd::Notification& note) {
            if (auto self = weak.lock()) ((*self).*handler)(note);
        };
    };
    auto onPlain = [weak](void (ZYROsdController::*handler)()) {
        return [weak, handler](const fnd::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        };
    };
    // The module and picture notifications may come from other threads.
    observers_.push_back(centre.addObserver(kZYRDeviceConnectionNotification,
                                            on(&ZYROsdController::receiveDeviceNotification),
                                            fnd::Delivery::MainQueue));
    observers_.push_back(centre.addObserver(kVideoPreviewEventNotification,
                                            on(&ZYROsdController::receiveImageBreakNotification),
                                            fnd::Delivery::MainQueue));
    observers_.push_back(centre.addObserver(kZYRAlertViewWillAppearNotification, [](const fnd::Notification&) {
        if (ZYRFPVMutexView::isTopbarViewShow()) ZYRFPVMutexView::closeTopbarView();
    }));
    // Nothing posts it yet; the roll view's toggle stays reachable through it.
    observers_.push_back(centre.addObserver(kHubGimbalRollCalibrationNotification,
                                            onPlain(&ZYROsdController::switchGimbalRollAdjustViewVisible)));
    observers_.push_back(centre.addObserver(kZYRFPVMutexUIElementNotification,
                                            onPlain(&ZYROsdController::updateControllerViewStatus)));
    observers_.push_back(centre.addObserver(kZYRFlightLimitUpdateNotificationName,
                                            onPlain(&ZYROsdController::updateFlightLimitState)));
    observers_.push_back(
        centre.addObserver(kZYRProductChangeNotification, onPlain(&ZYROsdController::updateProductType)));
}

void ZYROsdController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    needShowCameraAdvancedSwitchTips_ = true;
    startMotionManager();
}

void ZYROsdController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    stopMotionManager();
    stopWarningBg();
    stopCountToGohome();
}

void ZYROsdController::switchGimbalRollAdjustViewVisible() {
    if (!gimbalRollAdjustView_) return;
    if (settingView_ && gimbalRollAdjustView_->isHidden()) settingView_->setIsGimbalRollAdjustViewVisible(true);
    ::setHidden(*gimbalRollAdjustView_, !gimbalRollAdjustView_->isHidden(), 3);
}

void ZYROsdController::updateProductType() {
    if (!compassAdjustAlertView_) return;
    const bool first = std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr;
    compassAdjustAlertView_->setProductType(first ? 1 : 2);
}

// ---- Layout and visibility

void ZYROsdController::layoutInController(ui::ViewController& parent) {
    auto& own = view();
    own->removeFromSuperview();
    removeFromParent();
    own->setHidden(true);
    parent.view()->addSubview(own);
    parent.addChild(self());
    layoutIn(*parent.view());
}

void ZYROsdController::layoutIn(ui::View& container) {
    const std::vector<std::shared_ptr<ui::View>> placed = {
        attitudeView_, flightTipsView_, osdTopBarView_, gimbalRollAdjustView_, warningBgImageView_,
        gimbalLeftLimitWarningView_, gimbalRightLimitWarningView_, cameraIntroLabelView_};
    for (const auto& v : placed)
        if (v) v->removeFromSuperview();
    const double W = container.bounds().width(), H = container.bounds().height();
    view()->setCenter({W / 2, H / 2});
    auto centred = [&](ui::View& v) {
        const double w = v.frame().width(), h = v.frame().height();
        v.setFrame(ui::Rect((W - w) / 2, (H - h) / 2, w, h));
    };
    if (attitudeView_) {
        const auto f = attitudeView_->frame();
        attitudeView_->setFrame(ui::Rect(0, H - f.height(), f.width(), f.height()));
    }
    if (flightTipsView_) centred(*flightTipsView_);
    if (flyLimitStateView_) {
        centred(*flyLimitStateView_);
        flyLimitStateView_->setHidden(true);
        flyLimitStateView_->setAlpha(0);
    }
    if (osdTopBarView_) osdTopBarView_->setCenter({W / 2, osdTopBarView_->frame().height() / 2});
    if (gimbalRollAdjustView_) gimbalRollAdjustView_->setCenter({W / 2, 0.75 * H});
    warningBgImageView_->setFrame(ui::Rect(0, 0, W, H));
    gimbalLeftLimitWarningView_->setCenter({gimbalLeftLimitWarningView_->frame().width() / 2, H / 2});
    gimbalRightLimitWarningView_->setCenter({W - gimbalRightLimitWarningView_->frame().width() / 2, H / 2});
    warningBgImageView_->setHidden(true);

    const std::vector<std::shared_ptr<ui::View>> order = {
        attitudeView_, flightTipsView_, flyLimitStateView_, osdTopBarView_, gimbalRollAdjustView_,
        gimbalLeftLimitWarningView_, gimbalRightLimitWarningView_, warningBgImageView_, cameraIntroLabelView_};
    for (const auto& v : order)
        if (v) container.addSubview(v);
    if (attitudeView_) attitudeView_->setIsLeft(ui::Device::statusBarOrientation() == 4);
}

void ZYROsdController::setBgType(unsigned type) {
    if (type == bgType_) return;
    bgType_ = type;
    if (attitudeView_) attitudeView_->changeBgType(type != 0 ? 1 : 0);
    if (!hubIsPad() && osdTopBarView_) {
        if (auto photo = osdTopBarView_->photoNumSuperView()) photo->setHidden(type == 1);
    }
    updateControllerViewStatus();
}

void ZYROsdController::setCameraWorkMode(int mode) {
    cameraWorkMode_ = mode;
    updateControllerViewStatus();
}

void ZYROsdController::setControlsHidden(bool hidden) {
    controlsHidden_ = hidden;
    updateControllerViewStatus();
}

void ZYROsdController::updateControllerViewStatus() {
    const bool playback = bgType_ == 0 && (cameraWorkMode_ == 2 || cameraWorkMode_ == 6);
    const bool shown = !playback && !(controlsHidden_ && bgType_ == 0);
    bool topBarShown = shown, attitudeShown = shown;
    if (!hubIsPad()) {
        auto model = ZYRFPVModelManager::sharedInstance();
        const bool topbarPanel = model->topbarElementIsShown() != 0;
        const bool expanded = (model->cameraControlElementIsShown() & 1) != 0 && model->expandedElementIsShown() == 6 &&
                              bgType_ == 0;
        topBarShown = shown && !topbarPanel;
        attitudeShown = shown && !topbarPanel && !expanded;
    }
    if (attitudeView_) ::setHidden(*attitudeView_, !attitudeShown, ZYRPopTransitionDown);
    if (osdTopBarView_) ::setHidden(*osdTopBarView_, !topBarShown, ZYRPopTransitionUp);
    if (playback && ZYRFPVMutexView::isTopbarViewShow()) ZYRFPVMutexView::closeTopbarView();
}

// ---- Status-bar buttons

void ZYROsdController::buttonActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) {
    (void)view;
    if (type == ZYROsdTopBarButtonBack) {
        ZYRFPVMutexView::resetAllElements();
        if (auto d = delegate_.lock()) d->backButtonActionFromOsdController(*this);
        return;
    }
    if (!this->view()->superview() || type > ZYROsdTopBarButtonAELock) return;
    if (type == ZYROsdTopBarButtonIOC || type == ZYROsdTopBarButtonMC || type == ZYROsdTopBarButtonBattery) {
        auto rc = ZYRRCLogic::sharedInstance();
        if (rc->isSlaverFuncOpen() && rc->rcType() != 0) return;  // a slave controller may not change these
    }
    switch (type) {
    case ZYROsdTopBarButtonTest:
        if (!ZYRDebugPanelsEnabled()) return;  // no route to the engineers' panels without the option
        break;
    case ZYROsdTopBarButtonCheckList: showCheckListView(); return;
    case ZYROsdTopBarButtonAELock: aelockAction(); return;
    default: break;
    }
    if (auto panel = panelForType(type)) updateOsdParamSettingView(panel);
}

void ZYROsdController::longPressActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) {
    (void)view;
    if (type != ZYROsdTopBarButtonTest || !ZYRDebugPanelsEnabled() || !this->view()->superview()) return;
    updateOsdParamSettingView(logPanel());
}

void ZYROsdController::addNewPanel(ui::View& panel) {
    placePanel(panel);
    if (auto super = view()->superview()) super->addSubview(panel.self());
}

std::shared_ptr<ZYRLogSettingView> ZYROsdController::logPanel() {
    if (!testSettingView_) {
        testSettingView_ = hubLoadedView(ZYRView::create<ZYRLogSettingView>(), "ZYRLogSettingView");
        if (testSettingView_) addNewPanel(*testSettingView_);
    }
    return testSettingView_;
}

std::shared_ptr<ZYROsdParamSettingView> ZYROsdController::panelForType(unsigned type) {
    auto make = [this](auto& slot, const char* what) -> std::shared_ptr<ZYROsdParamSettingView> {
        using T = typename std::decay_t<decltype(slot)>::element_type;
        if (!slot) {
            slot = hubLoadedView(ZYRView::create<T>(), what);
            if (!slot) return nullptr;
            addNewPanel(*slot);
        }
        return slot;
    };
    switch (type) {
    case ZYROsdTopBarButtonIOC: return make(iocSettingView_, "ZYRIOCSettingView");
    case ZYROsdTopBarButtonMC: return make(mcSettingView_, "ZYRMCSettingView");
    case ZYROsdTopBarButtonRCSignal: return make(rcSignalView_, "ZYRRCSignalView");
    case ZYROsdTopBarButtonRadioSignal: return make(radioSignalView_, "ZYRRadioSignalView");
    case ZYROsdTopBarButtonTest: {
        const bool made = innerSettingView_ != nullptr;
        auto panel = make(innerSettingView_, "ZYRInnerSettingView");
        if (panel && !made) innerSettingView_->setDelegate(std::weak_ptr<ZYRInnerSettingViewDelegate>(weakSelf().lock()));
        return panel;
    }
    case ZYROsdTopBarButtonBattery: {
        const bool made = aircraftBatteryNewView_ != nullptr;
        auto panel = make(aircraftBatteryNewView_, "ZYRAircraftBatteryNewView");
        if (panel && !made) {
            std::weak_ptr<ZYROsdController> weak = weakSelf();
            aircraftBatteryNewView_->setDelegate(std::weak_ptr<ZYRAircraftBatteryViewDelegate>(weak.lock()));
        }
        return panel;
    }
    case ZYROsdTopBarButtonSetting: {
        const bool made = settingView_ != nullptr;
        auto panel = make(settingView_, "ZYROsdTopBarSettingView");
        if (!panel) return nullptr;
        if (!made) {
            std::weak_ptr<ZYROsdController> weak = weakSelf();
            settingView_->setDelegate(std::weak_ptr<ZYROsdTopBarSettingViewDelegate>(weak.lock()));
        }
        settingView_->setIsGimbalRollAdjustViewVisible(gimbalRollAdjustView_ && !gimbalRollAdjustView_->isHidden());
        if (auto table = settingView_->settingTableView()) table->reloadData();
        return panel;
    }
    default: return nullptr;
    }
}

void ZYROsdController::placePanel(ui::View& panel) {
    auto c = view()->center();
    if (hubIsPad()) c.y -= 20;
    panel.setCenter(c);
}

void ZYROsdController::updateOsdParamSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) {
    if (!panel) return;
    auto super = view()->superview();
    if (!super) return;
    if (!checkIsExsitView(*super, panel.get())) {
        placePanel(*panel);
        panel->removeFromSuperview();
        super->addSubview(panel);
    }
    panel->setIsShow(!panel->isShow(), true);
}

void ZYROsdController::aelockAction() {
    auto lock = ZYRDataManager::paramValueByName("Camera_AELock");
    auto exposure = ZYRDataManager::paramValueByName("Camera_ExposureMode");
    bool canLock = false;
    if (hubParamIsValid(exposure)) {
        std::uint8_t mode[2] = {};
        exposure->readBytesValue(mode, 2);
        canLock = mode[0] != 4;
    }
    if (!hubParamIsValid(lock) || (lock->flag() & ZYRParamFlagIsWriting)) return;
    const bool locked = lock->numberValue().toBool();
    if (!locked && !canLock) return;
    ZYRDataManager::writeByName("Camera_AELock", fnd::Value(!locked), shared_from_this(), nullptr);
}

// ---- Delegates

void ZYROsdController::attitudeViewDidUpdateDistance(ZYRAttitudeView& view, float distance) {
    (void)view;
    ZYRMCLogic::sharedInstance()->setCurrentDistance(distance);
    if (flightTipsView_) flightTipsView_->setDistance(distance);
}

void ZYROsdController::didFlightTipsViewCancelAction(ZYRFlightTipsView& view, int type) {
    (void)view;
    if (type == 0) ZYRMCLogic::sharedInstance()->cancelTakeoff();
    else if (type == 1) ZYRMCLogic::sharedInstance()->cancelLanding();
}

void ZYROsdController::didSettingViewSwitchGimbalRollAdjustOn(ZYROsdTopBarSettingView& view, bool on) {
    (void)view;
    if (gimbalRollAdjustView_) ::setHidden(*gimbalRollAdjustView_, !on, 3);
}

void ZYROsdController::didGimbalRollAdjustViewClose() {
    if (settingView_) settingView_->setIsGimbalRollAdjustViewVisible(false);
}

void ZYROsdController::didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                    std::uint8_t percent) {
    (void)view;
    analytics::logEvent("FPV_AircraftBattery_Slider_LowBatteryWarning");
    ZYRDataManager::writeByName("MC_VoltageWarning", &percent, 1, shared_from_this(), nullptr);
}

void ZYROsdController::didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                          std::uint8_t percent) {
    (void)view;
    analytics::logEvent("FPV_AircraftBattery_Slider_CriticalBatteryWarning");
    ZYRDataManager::writeByName("MC_SeriousVoltageWarning", &percent, 1, shared_from_this(), nullptr);
}

void ZYROsdController::checkListViewHide(ZYRCheckListView& view) {
    if (checkListView_.get() != &view) return;
    checkListView_->removeFromSuperview();
    checkListView_.reset();
}

void ZYROsdController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) {
    goHomeAlertClicked(alertView, index);
    compassAlertClicked(alertView, index);
}

bool ZYROsdController::ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView& alertView, unsigned index) {
    return goHomeAlertNeedsClose(alertView, index);
}

// ---- Phone location and heading

void ZYROsdController::startMotionManager() {
    if (!geo::LocationManager::locationServicesEnabled()) return;
    auto weak = weakSelf();
    locationManager_ = std::make_unique<geo::LocationManager>();
    locationManager_->onLocations = [weak](const std::vector<geo::Location>& locations) {
        if (auto self = weak.lock()) self->didUpdateLocations(locations);
    };
    locationManager_->onHeading = [weak](const geo::Heading& heading) {
        if (auto self = weak.lock()) self->didUpdateHeading(heading);
    };
    locationManager_->startUpdatingHeading();
    locationManager_->startUpdatingLocation();
}

void ZYROsdController::stopMotionManager() {
    // Location goes on: the flight records keep the pilot's position.
    if (locationManager_) locationManager_->stopUpdatingHeading();
}

void ZYROsdController::didUpdateLocations(const std::vector<geo::Location>& locations) {
    if (locations.empty()) return;
    const auto& last = locations.back();
    if (attitudeView_) attitudeView_->updateDeviceCoordinate(last.coordinate);
    ZYRFlightRecordReceiverBinary::sharedInstance()->setRcLocation(last);
}

void ZYROsdController::didUpdateHeading(const geo::Heading& heading) {
    if (attitudeView_) attitudeView_->updateHeading(heading);
}

// ---- Module disconnection

void ZYROsdController::receiveDeviceNotification(const fnd::Notification& note) {
    const fnd::Value* connected = note.userInfo.find("isConnected");
    if (!connected || connected->toBool(true)) return;
    const auto* name = note.objectAs<std::string>();
    if (!name) return;
    if (*name == "Camera") {
        lastCameraStatusInfo_.reset();
        needShowCameraAdvancedSwitchTips_ = false;
        if (osdTopBarView_) osdTopBarView_->resetCameraLabel();
    } else if (*name == "Battery") {
        lastBatteryCommonInfo_.reset();
        if (osdTopBarView_) osdTopBarView_->resetBatterLabel();
    } else if (*name == "MC") {
        lastOsdInfo_.reset();
        lastLowFreqOsdInfo_.reset();
        lastSmartElectricityData_.reset();
        lastTripod_.reset();
        alreadyShowNoviceTips_ = false;
        sCheckListWarmUp = true;
        stopWarningBg();
        if (osdTopBarView_) osdTopBarView_->resetMCLabel();
        if (attitudeView_) attitudeView_->reset();
        if (flightTipsView_) flightTipsView_->close();
        if (flyLimitStateView_) flyLimitStateView_->close();
        flightLimitState_ = FlightLimitState{};
        hasShowFirstBatteryNotFullAlert_ = false;
    } else if (*name == "RC") {
        if (osdTopBarView_) osdTopBarView_->resetRCLabel();
    } else if (*name == "Gimbal") {
        lastGimbalData_.reset();
        stopGimbalLeftLimitWarning();
        stopGimbalRightLimitWarning();
    }
}
