/*
 * Keeps the top bar's camera items in step with the camera's pushes, its parameters and the
 * connection notice. Building goes through create, which sets the bar and the balloon and then
 * starts the subscriptions. Each handler passes its reading to the model or one of its static
 * rules and turns the answer into a label, a voice or a balloon; the camera mode goes out through
 * a block, and a press of the AE lock becomes a parameter write. The model carries state between
 * readings, so it is fed even when the bar is gone.
 */
#include "flight/ZYROsdCameraBarController.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "flight/ZYROsdTopBarView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/Strings.h"

namespace osd_camera_bar {

// A full balloon run takes 0.3 to fade in, 0.5 to stay and 0.3 to fade out, 1.1 in all.
constexpr double kBalloonFade = 0.3, kBalloonStay = 0.5;
constexpr unsigned kBalloonDirection = 2;

// A parameter's value as its subscribers get it: null unless valid.
bool paramIsValid(const std::shared_ptr<ZYRParamValue>& v) { return v && (v->flag() & ZYRParamFlagIsInit) != 0; }

// A parameter subscription that hears only valid values.
fnd::Observation listenParam(const std::string& name, std::function<void(ZYRParamValue&)> handler) {
    // Validity is judged from the value's own flag and the state argument is ignored. Handlers get
    // a reference and need no null check. The caller has to keep the returned observation for as
    // long as it wants to listen.
    return ZYRDataManager::autoRefreshByName(
        name, [handler = std::move(handler)](const std::shared_ptr<ZYRParamValue>& value, ParamState) {
            if (paramIsValid(value)) handler(*value);
        });
}

// The balloon's place under the bar by screen type.
ui::Rect balloonFrame() {
    // Worked out, the frames are (0, 150, 50, 20) on an iPad, (210, 95, 50, 15) on an iPhone 5
    // type screen and (210, 100, 50, 15) on every other type.
    const auto screen = UIDeviceZYRUIKit::currentScreen();
    const double x = screen == ZYRScreenTypeIPad ? 0 : 210;
    const double y = screen == ZYRScreenTypeIPad ? 150 : screen == ZYRScreenTypeIPhone5 ? 95 : 100;
    const double h = screen == ZYRScreenTypeIPad ? 20 : 15;
    return ui::Rect(x, y, 50, h);
}

}  // namespace osd_camera_bar

std::shared_ptr<ZYROsdCameraBarController> ZYROsdCameraBarController::create(
    const std::shared_ptr<ZYROsdTopBarView>& bar) {
    auto controller = std::make_shared<ZYROsdCameraBarController>();
    // The bar is held weakly, so each handler has to lock it and cope with a bar that is gone.
    controller->bar_ = bar;
    // A stretching label over the picture: built in code, its frame by screen type.
    auto balloon = std::make_shared<ZYRStretchIntroView>(osd_camera_bar::balloonFrame());
    balloon->setDirection(osd_camera_bar::kBalloonDirection);
    balloon->setAlpha(0);
    controller->cameraIntroLabelView_ = balloon;
    // Listening starts last, once the bar and the balloon are in place, so no handler can meet a
    // half-built controller.
    controller->listen();
    return controller;
}

// Camera state: the camera's own pushes and parameters (every token ends with this controller).
void ZYROsdCameraBarController::listen() {
    // The handlers capture a bare this, so their tokens must not outlive the controller. tokens_
    // is the last member declared and therefore the first destroyed, which ends the subscriptions
    // before the model and the bar pointer go.
    auto packs = ZYRPackManager::sharedInstance();
    tokens_.push_back(
        packs->listenPackClass(ZYRCameraPushStatusInfoPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            if (p) onCameraStatus(p->bodyRecord<ZYRCameraPushStatusInfoStruct>());
        }));
    tokens_.push_back(osd_camera_bar::listenParam(kParam_Camera_ImageFormat, [this](ZYRParamValue& value) {
        // The buffer starts at zero, so a byte the read does not fill stays 0 instead of being
        // random.
        std::uint8_t format = 0;
        value.readBytesValue(&format, 1);
        auto bar = bar_.lock();
        if (auto label = bar ? bar->captureFormatLabel() : nullptr)
            label->setText(ZYROsdCameraBarModel::captureFormatText(format));
    }));
    tokens_.push_back(osd_camera_bar::listenParam(kParam_Camera_VideoFormat, [this](ZYRParamValue& value) {
        std::uint8_t format[5] = {};
        value.readBytesValue(format, 5);
        auto bar = bar_.lock();
        if (auto label = bar ? bar->videoFormatLabel() : nullptr)
            label->setText(ZYROsdCameraBarModel::videoFormatText(format));
    }));
    // The dial's item, and the wheel's change that makes it grow for a moment.
    tokens_.push_back(
        packs->listenPackClass(ZYRCameraPushCaptureParamPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            auto bar = bar_.lock();
            if (p && bar) bar->changeRemoteControlParam(p->bodyRecord<CaptureParamInfo>().rcSelectedMenuValue);
        }));
    tokens_.push_back(
        packs->listenPackClass(ZYRRCPushChannelParamsPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            auto bar = bar_.lock();
            if (p && bar && p->bodyRecord<RcParamData>().wheelChange()) bar->highlightCameraParam();
        }));
    tokens_.push_back(
        osd_camera_bar::listenParam(kParam_Camera_RealOsd, [this](ZYRParamValue& value) { onRealOsd(value); }));
    tokens_.push_back(
        osd_camera_bar::listenParam(kParam_Camera_Mode, [this](ZYRParamValue& value) { onCameraMode(value); }));
    tokens_.push_back(osd_camera_bar::listenParam(kParam_Camera_AELock, [this](ZYRParamValue& value) {
        if (auto bar = bar_.lock()) bar->setIsAELock(value.numberValue().toBool());
    }));
    tokens_.push_back(osd_camera_bar::listenParam(kParam_Camera_ExposureMode, [this](ZYRParamValue& value) {
        std::uint8_t b[2] = {};
        value.readBytesValue(b, 2);
        // Only the first of the two bytes is the mode. The model hears every valid reading, even
        // one that shows no balloon, because it remembers the mode for the next comparison.
        if (const char* key = model_.takeExposureMode(b[0])) showCameraIntroLabelTips(ui::localizedString(key));
    }));
    tokens_.push_back(osd_camera_bar::listenParam(kParam_Camera_DigitalFilter,
                                                  [this](ZYRParamValue& value) { onDigitalFilter(value); }));
    tokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification, [this](const fnd::Notification& note) { onDevice(note); },
        fnd::Delivery::MainQueue));
}

void ZYROsdCameraBarController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    // This arms the balloon before any reading has come. The model starts out as not advanced, so
    // a first exposure mode other than 1 then already shows the opening balloon.
    model_.appeared();
}

void ZYROsdCameraBarController::onCameraStatus(const ZYRCameraPushStatusInfoStruct& status) {
    if (auto bar = bar_.lock()) bar->updateDataWithZYRCameraPushStatusInfoStructObject(status);
    // The model is asked whether or not the bar still exists, so the voice still plays and the
    // stored previous status stays current.
    if (const char* voice = model_.takeCameraStatus(status)) ZYRTipsManager::playTipsVoiceByName(voice);
}

void ZYROsdCameraBarController::onRealOsd(ZYRParamValue& value) {
    std::uint8_t b[10] = {};
    value.readBytesValue(b, 10);
    const auto texts = ZYROsdCameraBarModel::exposureTexts(b);
    if (auto bar = bar_.lock()) bar->updateISO(texts.iso, texts.shutter, texts.ev);
}

void ZYROsdCameraBarController::onCameraMode(ZYRParamValue& value) {
    const auto mode = static_cast<int>(value.numberValue().toUInt());
    const auto taken =
        ZYROsdCameraBarModel::cameraWorkMode(mode, ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn());
    // An empty answer means playback was asked for while the simulator runs; the warning is shown
    // and the block is not called, so its owner stays in the mode it had.
    if (!taken) {
        ZYRTipsManager::showWarning("simulator_playBackNotAllowed");  // the tips centre localises
        return;
    }
    if (cameraWorkModeBlock_) cameraWorkModeBlock_(*taken);
}

void ZYROsdCameraBarController::onDigitalFilter(ZYRParamValue& value) {
    // The model takes the value before the label is checked, so the colour setting follows the
    // camera even without a bar.
    const auto filter = model_.takeDigitalFilter(value.numberValue());
    auto bar = bar_.lock();
    auto label = bar ? bar->colorLabel() : nullptr;
    if (!filter || !label) return;
    // The text is written only when the style changed to one with a known name, but the hidden
    // state is renewed on each reading.
    if (filter->textKey) label->setText(ui::localizedString(*filter->textKey));
    label->setHidden(filter->hidden);
}

void ZYROsdCameraBarController::onDevice(const fnd::Notification& note) {
    const fnd::Value* connected = note.userInfo.find("isConnected");
    const auto* name = note.objectAs<std::string>();
    // Only the loss of the camera passes. A missing flag ends the handler, and true is the
    // fallback for a flag that does not convert, so an unclear notice does not reset the labels.
    if (!connected || connected->toBool(true) || !name || *name != "Camera") return;
    model_.cameraGone();
    if (auto bar = bar_.lock()) bar->resetCameraLabel();
}

void ZYROsdCameraBarController::aelockAction() {
    auto lock = ZYRDataManager::paramValueByName(kParam_Camera_AELock);
    auto exposure = ZYRDataManager::paramValueByName(kParam_Camera_ExposureMode);
    // Left empty when the exposure mode is not valid; the rule then refuses to lock but still lets
    // an existing lock be released.
    std::optional<std::uint8_t> exposureMode;
    if (osd_camera_bar::paramIsValid(exposure)) {
        std::uint8_t mode[2] = {};
        exposure->readBytesValue(mode, 2);
        exposureMode = mode[0];
    }
    // Validity is worked out first because it guards the reads of lock below, which may be null.
    const bool lockValid = osd_camera_bar::paramIsValid(lock);
    const auto write = ZYROsdCameraBarModel::aeLockWrite(lockValid, lockValid && (lock->flag() & ZYRParamFlagIsWriting),
                                                         lockValid && lock->numberValue().toBool(), exposureMode);
    // The test asks whether there is a value to write, not whether it is true: releasing the lock
    // writes false. shared_from_this needs a controller owned by a shared pointer, as create makes
    // it.
    if (write) ZYRDataManager::writeByName(kParam_Camera_AELock, fnd::Value(*write), shared_from_this(), nullptr);
}

void ZYROsdCameraBarController::showCameraIntroLabelTips(const std::string& text) {
    auto balloon = cameraIntroLabelView_;
    if (!balloon) return;
    balloon->setIntro(text, osd_camera_bar::kBalloonFade);
    // The animation callbacks hold the balloon weakly, so a pending chain does not keep it alive.
    std::weak_ptr<ZYRStretchIntroView> weak = balloon;
    animateAlphaTo(*balloon, 1.0, osd_camera_bar::kBalloonFade, [weak](bool shownIn) {
        auto shown = weak.lock();
        // An interrupted fade stops the chain here; otherwise the steps of an older balloon could
        // fade out the text of a newer one.
        if (!shownIn || !shown) return;
        // The alpha is already 1, so this step changes nothing visible and serves as the pause
        // before the fade out.
        animateAlphaTo(*shown, 1.0, osd_camera_bar::kBalloonStay, [weak](bool stayed) {
            auto staying = weak.lock();
            if (stayed && staying) animateAlphaTo(*staying, 0, osd_camera_bar::kBalloonFade);
        });
    });
}
