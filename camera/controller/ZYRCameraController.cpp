/*
 * Turns choices made on the camera panels into parameter writes or calls on the shared flight
 * logic, and feeds what the camera and remote controller report back into those panels. Choices
 * arrive through the delegate methods. Reports arrive through push packets and auto-refreshed
 * parameters, which cameraParamChanged and the push handlers sort and spread. The remembered
 * status and channel records exist to detect changes between two pushes, so each is replaced only
 * after the comparison. Setup is staged: delegates at load, notification observers at the first
 * appearance, packet and parameter listeners between did-appear and did-disappear. Panels are held
 * weakly, so each use tests for null first.
 */
#include "camera/controller/ZYRCameraController.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "preferences/ZYRAppSettings.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/bar/ZYRGridView.h"
#include "camera/controller/ZYRCameraControllerModel.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRVoiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "video/VideoTimeCapsule.h"

namespace model = ZYRCameraControllerModel;

namespace {

// The packet is written once; no reply is awaited.
constexpr unsigned kRetryTypeWriteOnce = 2;
// Between the dial's hints and the panel or bar beside them.
constexpr double kDialHintGap = 4;

// Either flag is enough: a value marked ready to write counts the same as one being written.
bool isWriting(ZYRParamValue& v) { return (v.flag() & (ZYRParamFlagIsReadyWrite | ZYRParamFlagIsWriting)) != 0; }

// Gives null both for an unknown name and for a parameter that has no value yet, so callers need a
// single test before reading.
ZYRDataManager::ValuePtr validParam(const std::string& name) {
    auto v = ZYRDataManager::paramValueByName(name);
    return v && v->isInit() ? v : nullptr;
}

// A lock whose state is not known reads as off, so writeBehindAELock then sends its value directly
// instead of waiting for an unlock.
bool aeLockIsOn() {
    auto lock = validParam(kParam_Camera_AELock);
    return lock && lock->numberValue().toBool();
}

// Copying avoids reading the record through a misaligned pointer: cameraParamChanged passes an
// address one byte into its buffer. The caller must supply at least sizeof(ShutterSpeedValue)
// readable bytes.
ShutterSpeedValue shutterRecord(const std::uint8_t* bytes) {
    ShutterSpeedValue s{};
    std::memcpy(&s, bytes, sizeof s);
    return s;
}

}  // namespace

ZYRCameraController::ZYRCameraController() {
    ZYRRegisterCameraClasses();
    initWithDefaultNib();
}

ZYRCameraController::~ZYRCameraController() {
    // The timer's block captures this, so a timer still running must be stopped before the object
    // goes.
    if (videoClipTimer_) videoClipTimer_->invalidate();
}

// The strings are the keys by which the layout finds each member, so a renamed member must keep
// its string. The outlets are weak references and do not keep the views alive.
void ZYRCameraController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("cameraSettingView", cameraSettingView_);
    outlets.outlet("cameraControllView", cameraControllView_);
    outlets.outlet("captureSettingView", captureSettingView_);
    outlets.outlet("advancedSettingView", advancedSettingView_);
    outlets.outlet("fnView", fnView_);
    outlets.outlet("takeoffControl", takeoffControl_);
    outlets.outlet("gohomeControl", gohomeControl_);
    outlets.outlet("gimbalControl", gimbalControl_);
    outlets.outlet("homeControl", homeControl_);
    outlets.action("takeoffButtonAction:", [this](ui::Control& c, const ui::Event*) { takeoffButtonAction(c); });
    outlets.action("gohomeButtonAction:", [this](ui::Control& c, const ui::Event*) { gohomeButtonAction(c); });
    outlets.outlet("firstTipsViewForGimbal", firstTipsViewForGimbal_);
    outlets.outlet("firstTipsViewForHomePoint", firstTipsViewForHomePoint_);
    outlets.outlet("advancedViewHideIntroView", advancedViewHideIntroView_);
    outlets.outlet("advancedViewHideIntroLabel", advancedViewHideIntroLabel_);
    outlets.outlet("leftBarView", leftBarView_);
    outlets.outlet("rightBarView", rightBarView_);
}

// The downcast holds because self() refers to this very object. The result can be null, which
// wireDelegates checks before handing it out.
std::shared_ptr<ZYRCameraController> ZYRCameraController::selfPtr() {
    return std::static_pointer_cast<ZYRCameraController>(self());
}

// A host set explicitly wins; if none was set or it has gone, the parent is tried and gives null
// when it is not a host. The returned pointer owns nothing, so use it at once and do not store it.
ZYRCameraControllerHost* ZYRCameraController::host() const {
    if (auto h = host_.lock()) return h.get();
    return dynamic_cast<ZYRCameraControllerHost*>(parent());
}

// The choice is made on each call and not cached. wireDelegates sets the delegate on whichever
// previewer is current at load, so one set later does not get this controller as its delegate from
// there.
std::shared_ptr<VideoPreviewer> ZYRCameraController::previewer() const {
    return previewer_ ? previewer_ : VideoPreviewer::instance();
}

// ---------------------------------------------------------------- lifecycle

void ZYRCameraController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // With the remembered status cleared, the first push is compared against a state of not
    // recording.
    currentStatusInfo_ = {};
    wireDelegates();
    layoutAdvancedHint();
    initRightBarViews();
    initLeftBarViews();
    registerGimbalListener();
    updateProduct();
}

// The panels and the previewer get only weak references, so none of them keeps the controller
// alive. Without a shared owner nothing is wired at all.
void ZYRCameraController::wireDelegates() {
    auto me = selfPtr();
    if (!me) return;
    if (auto dial = cameraSettingView()) dial->setDelegate(std::weak_ptr<CameraSettingViewDelegate>(me));
    previewer()->setDelegate(std::weak_ptr<VideoPreviewerDelegate>(me));
    if (auto bar = cameraControllView()) bar->setDelegate(std::weak_ptr<ZYRCameraControllViewDelegate>(me));
    if (auto panel = captureSettingView()) panel->setDelegate(std::weak_ptr<ZYRCameraCaptureSettingViewDelegate>(me));
    if (auto panel = advancedSettingView()) panel->setDelegate(std::weak_ptr<ZYRCameraAdvancedViewDelegate>(me));
    if (auto panel = fnView()) panel->setDelegate(std::weak_ptr<ZYRCameraFNViewDelegate>(me));
}

// The hint keeps its origin and height; its width follows its text.
// The dial's hints end short of the first panel or bar right of it that is on screen.
void ZYRCameraController::placeDialHints() {
    auto dial = cameraSettingView();
    auto root = view();
    if (!dial || !root) return;
    double edge = root->bounds().size.width;
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             advancedSettingView(), fnView(), captureSettingView(), rightBarView()}) {
        // A hidden or zero-width view takes no room on screen, so its origin must not pull the
        // edge inwards.
        if (!v || v->isHidden() || v->frame().size.width <= 0) continue;
        // The origins are compared directly with the root's width, which requires these views to
        // be laid out in the root's coordinates. With a root 800 wide, the right bar at 740 and a
        // visible advanced panel at 560, the edge ends at 560.
        edge = std::min(edge, v->frame().origin.x);
    }
    // The edge was found in root coordinates but the dial wants its own, hence the conversion. In
    // the example above the point converted is x = 556.
    dial->setHintsRightEdge(dial->convertPointFrom({edge - kDialHintGap, 0}, root.get()).x);
}

void ZYRCameraController::layoutAdvancedHint() {
    auto hint = advancedViewHideIntroView();
    auto label = advancedViewHideIntroLabel();
    if (!hint || !label) return;
    const std::string text = ui::localizedString("fpv_advanced_hide_intro");
    label->setText(text);
    // The extra tenth leaves slack around the measured text. For a text 100 wide and a label at x
    // = 10, the label becomes 110 wide and the hint 120, so the hint ends exactly where the label
    // does.
    const double width = 1.1 * label->font().widthOfText(text);
    ui::Rect l = label->frame();
    l.size.width = width;
    label->setFrame(l);
    ui::Rect f = hint->frame();
    f.size.width = l.origin.x + width;
    hint->setFrame(f);
}

// The shared logic holds the chosen capture type, count and interval, so a newly loaded view takes
// them from there and the panel and the shutter icon start out in agreement.
void ZYRCameraController::initRightBarViews() {
    auto logic = ZYRFPVLogic::sharedInstance();
    if (auto panel = captureSettingView()) {
        panel->setCaptureType(logic->takePhotoType());
        panel->setCaptureNumber(logic->takePhotoNum());
        panel->setCaptureInterval(logic->takePhotoInterval());
    }
    setCameraControllPhotoBtnType(logic->takePhotoType(), logic->takePhotoNum());
}

void ZYRCameraController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The vector is filled once and never cleared here, so coming back to the screen does not
    // register the same observers again.
    if (observers_.empty()) {
        observers_.push_back(center.addObserver(
            kGridSwitchNotification, [this](const fnd::Notification& note) { switchGridNotification(note); },
            fnd::Delivery::MainQueue));
        // Posted by the recent-frame cache on its own thread.
        observers_.push_back(center.addObserver(
            kVideoCapsuleReadyNotification, [this](const fnd::Notification& note) { receiveVideoCacheEvent(note); },
            fnd::Delivery::MainQueue));
        observeFlightNotifications();
    }
    // Registered on each appearance because viewWillDisappear drops it; assigning replaces the
    // former token.
    mutexObserver_ = center.addObserver(
        kZYRFPVMutexUIElementNotification, [this](const fnd::Notification&) { receiveFPVMutexNotification(); },
        fnd::Delivery::MainQueue);
    auto& defaults = fnd::UserDefaults::standard();
    // A missing key leaves the present grid kind alone, so a value given through setShowGrid is
    // not overwritten by a default zero.
    if (defaults.hasKey(kZYRGSShowGridKey)) showGrid_ = static_cast<int>(defaults.integerForKey(kZYRGSShowGridKey));
    if (defaults.hasKey(kSelectQuickViewDurationKey)) {
        ZYRCameraLogic::sharedInstance()->setQuickViewTime(defaults.integerForKey(kSelectQuickViewDurationKey));
    }
}

void ZYRCameraController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    // Clearing first keeps a second did-appear without a did-disappear between them from doubling
    // the listeners, which would handle each push twice.
    listeners_.clear();
    registerDisplayListener();
    realTimeUpdateCameraMode();
    realTimeUpdateCameraParam();
    realTimeUpdateRCChannelParam();
}

void ZYRCameraController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    // Only the panel-exclusion observer stops here. The packet and parameter listeners run on
    // until viewDidDisappear, so the panels stay current during the transition.
    mutexObserver_.reset();
}

void ZYRCameraController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    listeners_.clear();
}

// ---------------------------------------------------------------- listeners

// The completion runs only while its token (a member) lives, so `this` is safe.
void ZYRCameraController::refreshParam(const std::string& name) {
    // The name is captured by value because the completion runs long after this call returns, and
    // cameraParamChanged needs it to pick the branch. Dropping the token from listeners_ ends the
    // refresh.
    listeners_.push_back(ZYRDataManager::autoRefreshByName(
        name, [this, name](const ZYRDataManager::ValuePtr& v, ParamState state) { cameraParamChanged(name, v, state); }));
}

void ZYRCameraController::realTimeUpdateCameraMode() {
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRCameraPushStatusInfoPack>(
        [this](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) { handleStatusPush(pack->requestRecord()); }));
    refreshParam(kParam_Camera_Mode);
}

void ZYRCameraController::realTimeUpdateCameraParam() {
    refreshParam(kParam_Camera_NTSCPAL);
    if (auto panel = advancedSettingView()) {
        // The extra parameters come from the panel's own list, the same one isMoreParam searches,
        // so whatever is subscribed here is also routed to moreParamChanged.
        for (const auto& object : panel->moreObject()) refreshParam(object->name());
    }
    // Each of these names has its own branch in cameraParamChanged. A name added here without one,
    // and not in the panel's extra list, would be refreshed but ignored.
    for (const char* name : {kParam_Camera_ExposureMode, kParam_Camera_RealOsd, kParam_Camera_ShutterSpeed,
                             kParam_Camera_ExposureCompensation, kParam_Camera_ISO, kParam_Camera_Saturation,
                             kParam_Camera_Sharpe, kParam_Camera_Contrast}) {
        refreshParam(name);
    }
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRCameraPushCaptureParamPack>(
        [this](const std::shared_ptr<ZYRCameraPushCaptureParamPack>& pack) { handleCapturePush(pack->requestRecord()); }));
    refreshParam(kParam_Camera_AELock);
}

// Without the advanced panel there is no list to search, so no name counts as an extra parameter.
bool ZYRCameraController::isMoreParam(const std::string& name) const {
    auto panel = advancedSettingView();
    if (!panel) return false;
    for (const auto& object : panel->moreObject())
        if (object->name() == name) return true;
    return false;
}

// The order of the tests carries the rules: first the two parameters that have a fallback, then
// the check for a valid value, then the panel's extra list, then the names with fixed handling.
// Moving the validity check up would leave the video system and the lock indicator showing old
// values once the camera has none.
void ZYRCameraController::cameraParamChanged(const std::string& name, const std::shared_ptr<ZYRParamValue>& v,
                                             ParamState state) {
    ZYR_ASSERT_MAIN_THREAD();
    const bool valid = v && v->isInit();
    auto advanced = advancedSettingView();
    auto fn = fnView();
    // Only these two fall back while the camera has no valid value: the first system, unlocked.
    if (name == kParam_Camera_NTSCPAL) {
        // Only the low byte is the system type; higher bits are masked off before it reaches the
        // panels.
        const int type = valid ? static_cast<int>(v->numberValue().toInt() & 0xFF) : 0;
        if (advanced) advanced->setNTSCPALType(type);
        if (fn) fn->setNTSCPALType(type);
        return;
    }
    if (name == kParam_Camera_AELock) {
        if (auto bar = cameraControllView()) bar->setIsAELock(valid && v->numberValue().toBool());
        return;
    }
    if (!valid) return;
    if (isMoreParam(name)) {
        // Extra parameters are passed on only after a successful state, while the branches below
        // accept a valid value in whatever state it comes.
        if (state == ParamStateSuccess) moreParamChanged(name, *v);
        return;
    }
    if (name == kParam_Camera_Mode) {
        const int mode = static_cast<int>(v->numberValue().toInt());
        if (advanced) advanced->setIsVideoRecord(mode == 1);
        if (auto bar = cameraControllView()) bar->setWorkMode(mode);
    } else if (name == kParam_Camera_ExposureMode) {
        std::uint8_t bytes[2] = {0, 0};
        v->readBytesValue(bytes, 2);
        // The value is two bytes, the exposure mode and then the scene mode, in the order
        // selectExposureMode writes them. Only the first matters to the panels.
        exposureModeChanged(bytes[0]);
    } else if (!advanced) {
        // Mode and exposure mode are handled above because they also concern the bar and the host.
        // The branches below work through the advanced panel and end here without it.
        return;
    } else if (name == kParam_Camera_RealOsd) {
        CaptureRealOsd osd{};
        v->readBytesValue(&osd, sizeof osd);
        advanced->updateRealOsd(osd);
    } else if (name == kParam_Camera_ShutterSpeed) {
        std::uint8_t bytes[4] = {};
        v->readBytesValue(bytes, 4);
        // The first of the four bytes is not part of the speed, so the record is read from the
        // second.
        advanced->updateShutter(shutterRecord(bytes + 1));
    } else if (name == kParam_Camera_ExposureCompensation) {
        advanced->updateEV(static_cast<std::uint8_t>(v->numberValue().toUInt()));
    } else if (name == kParam_Camera_ISO) {
        advanced->updateISO(static_cast<std::uint8_t>(v->numberValue().toUInt()));
    } else {
        using StyleSetter = void (ZYRCameraMoreExtraOwner::*)(std::int8_t);
        // The three style values differ only in the setter, so one is chosen by name and then
        // applied to both panels, which share this base class. An unlisted name gives null and
        // ends the call.
        StyleSetter setter = name == kParam_Camera_Saturation ? &ZYRCameraMoreExtraOwner::updateSaturation
                             : name == kParam_Camera_Sharpe   ? &ZYRCameraMoreExtraOwner::updateSharpness
                             : name == kParam_Camera_Contrast ? &ZYRCameraMoreExtraOwner::updateContrast
                                                              : nullptr;
        if (!setter) return;
        // The style values are signed: a raw byte of 0xFE reaches the panels as -2, not 254.
        std::int8_t value = 0;
        v->readBytesValue(&value, 1);
        ((*advanced).*setter)(value);
        if (fn) ((*fn).*setter)(value);
    }
}

// Hands an extra parameter to both panels in the form each expects. Video format and white balance
// are byte values and need unpacking; everything else goes through as a plain number.
void ZYRCameraController::moreParamChanged(const std::string& name, ZYRParamValue& v) {
    auto advanced = advancedSettingView();
    auto fn = fnView();
    if (name == kParam_Camera_VideoFormat) {
        // The advanced panel needs the format twice: as a 16-bit number for its menu entry and as
        // the raw bytes for updateVideoFormat. The FN panel takes only the number.
        const fnd::Data format = v.dataValue();
        std::uint16_t n = 0;
        v.readBytesValue(&n, 2);
        if (advanced) {
            advanced->updateParam(name, fnd::Value(static_cast<std::uint64_t>(n)));
            advanced->updateVideoFormat(format);
        }
        if (fn) fn->updateParam(name, fnd::Value(static_cast<std::uint64_t>(n)));
    } else if (name == kParam_Camera_WhiteBalance) {
        CameraWhiteBalance wb{};
        v.readBytesValue(&wb, sizeof wb);
        // The advanced panel takes one number with the mode in the low byte and the colour
        // temperature in the high byte. Mode 1 with temperature 40 gives 1 + 40 * 256 = 10241.
        // writeMoreParam splits such a number the same way on its way out.
        if (advanced) advanced->updateWhiteBalance(static_cast<std::uint16_t>(wb.mode | (wb.colorTemperature << 8)));
        if (fn) fn->updateWhiteBalance(wb);
    } else {
        const fnd::Value number = v.numberValue();
        if (advanced) advanced->updateParam(name, number);
        if (fn) fn->updateParam(name, number);
    }
}

void ZYRCameraController::realTimeUpdateRCChannelParam() {
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushChannelParamsPack>(
        [this](const std::shared_ptr<ZYRRCPushChannelParamsPack>& pack) { handleRCChannelPush(pack->requestRecord()); }));
}

// ---------------------------------------------------------------- pushes

void ZYRCameraController::handleStatusPush(const ZYRCameraPushStatusInfoStruct& status) {
    ZYR_ASSERT_MAIN_THREAD();
    // Called on each status push, so the date is offered again until the camera no longer asks for
    // it.
    syncDateToCamera(&status);
    showGridInCaptureMode(&status);
    if (auto bar = cameraControllView()) bar->updateCameraControllButtonStatus(&status);
    const std::uint8_t recording = status.isVideoRecording();
    // The chime marks a change of recording state, so it compares the previous push with this one.
    // This must run before the remembered bits are replaced at the end, or the two would always be
    // equal.
    if (const char* chime = model::recordSound(currentStatusInfo_.isVideoRecording(), recording)) {
        ZYRVoiceManager::playVoice(chime);
    }
    if (auto dial = cameraSettingView()) dial->setCurWorkMode(status.workMode);
    updateTimeLabel(status);
    currentStatusInfo_.setStateBits(3, 3, status.captureState());
    currentStatusInfo_.setStateBits(6, 2, recording);
}

void ZYRCameraController::updateTimeLabel(const ZYRCameraPushStatusInfoStruct& status) {
    auto bar = cameraControllView();
    auto label = bar ? bar->timeLabel() : nullptr;
    if (!label) return;
    // The text is set even while the label is hidden, so it never reappears with an old time. The
    // pushed status is used because the remembered one is not updated until later in
    // handleStatusPush.
    label->setHidden(status.isVideoRecording() == 0);
    label->setText(model::recordTimeText(status.recordTime));
}

void ZYRCameraController::showGridInCaptureMode(const ZYRCameraPushStatusInfoStruct* status) {
    // Runs with each status push, which is also how a new showGrid_ value reaches the picture:
    // changing the field alone draws nothing.
    if (ZYRCameraControllerHost* h = host()) h->showGridView(model::gridKind(status, showGrid_));
}

void ZYRCameraController::exposureModeChanged(int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    // Touch metering is possible but in manual exposure.
    fnd::NotificationCenter::defaultCenter().post(kOpenCloseMeteringNotification, fnd::Value(mode != 4));
    if (mode == 4) {
        if (ZYRCameraControllerHost* h = host()) {
            // Posting the notification tells listeners that touch metering is closed; the
            // overlay's spot metering is switched off directly as well.
            if (auto grid = h->cameraFocusGridView()) grid->enableSpotMeteringMode(false);
        }
    }
    if (mode != 1) {
        // Each mode but automatic is remembered, so exposureModeToggle has a mode to return to.
        // Automatic must not be stored, or that choice would be lost.
        ZYRAppSettings::sharedInstance()->setLastAdvancedExposureMode(mode);
        ZYRFPVMutexView::enableCameraControlViewAdvanced(true);
    } else {
        ZYRFPVMutexView::enableCameraControlViewAdvanced(false);
    }
    if (auto panel = advancedSettingView()) panel->setExposureMode(mode);
    if (auto bar = cameraControllView()) bar->setExposureMode(mode);
    placeDialHints();  // the advanced panel may have come or gone beside the dial
}

void ZYRCameraController::handleCapturePush(const CaptureParamInfo& capture) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto panel = advancedSettingView()) {
        if (model::passesShutterBounds(capture.exposureMode.exposureMode, previewer()->currentCameraMode())) {
            panel->upDateShutterBounds(capture.unusedShutter49, capture.unusedShutter52);
        } else {
            // Zeroed records replace the earlier bounds, so limits from a former mode do not
            // linger in the panel.
            panel->upDateShutterBounds(ShutterSpeedValue{}, ShutterSpeedValue{});
        }
        panel->changeRemoteControlParam(capture.rcSelectedMenuValue);
    }
}

void ZYRCameraController::handleRCChannelPush(const RcParamData& params) {
    ZYR_ASSERT_MAIN_THREAD();
    auto bar = cameraControllView();
    auto shutter = bar ? bar->photoButton() : nullptr;
    // One sound per press: the button must be released before the next.
    if (!rcChannelParams_.shutterBtnDown() && params.shutterBtnDown() && shutter && shutter->isEnabled()) {
        startTakePhotoAnimation(ZYRCameraControllButtonTypePhotoSingle);
    }
    // Stored whether or not a sound was played. A press made while the on-screen button is
    // disabled is thus already spent, and enabling the button during the hold stays silent.
    rcChannelParams_ = params;
    if (params.wheelChange()) {
        if (auto panel = advancedSettingView()) panel->highlightRemoteControlLabel();
    }
}

// The grid kind may come as a wrapped value or as a plain int. Any other payload, or a wrapped
// value that is not a number, leaves the setting as it was.
void ZYRCameraController::switchGridNotification(const fnd::Notification& note) {
    if (const fnd::Value* v = note.objectAs<fnd::Value>()) {
        if (v->isNumber()) showGrid_ = static_cast<int>(v->toInt());
    } else if (const int* i = note.objectAs<int>()) {
        showGrid_ = *i;
    }
}

void ZYRCameraController::receiveFPVMutexNotification() {
    // The shown elements are a bit mask, so the FN bit is tested by itself and other panels being
    // open makes no difference.
    const bool fnShown = (ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementFN) != 0;
    if (auto bar = cameraControllView()) bar->setIsFNViewShow(fnShown);
}

// The hint gives way while the extra menu is open and returns when it closes, but only if the
// settings still ask for it. Nothing changes unless the advanced element is both shown and
// expanded.
void ZYRCameraController::advancedViewShowExtraMenuView(ZYRCameraAdvancedView&, bool show) {
    auto models = ZYRFPVModelManager::sharedInstance();
    const bool open = (models->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced) &&
                      models->expandedElementIsShown() == kZYRExpandedElementAdvanced;
    auto hint = advancedViewHideIntroView();
    if (!open || !hint) return;
    if (show) {
        ::setHidden(*hint, true, ZYRPopTransitionFade);
    } else if (ZYRAppSettings::sharedInstance()->needShowAdvancedHideIntro()) {
        ::setHidden(*hint, false, ZYRPopTransitionFade);
    }
}

void ZYRCameraController::setControlsHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    // Recorded before the bars are looked up, so isControlsHidden answers correctly even when a
    // bar is absent.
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
    // A null status tells the bar that there is nothing valid to show; the next status push fills
    // it again.
    if (auto bar = cameraControllView()) bar->updateCameraControllButtonStatus(nullptr);
}

// ---------------------------------------------------------------- capture road

void ZYRCameraController::cameraControllViewButtonAction(ZYRCameraControllView&, ZYRCameraControllButtonType type) {
    ZYR_ASSERT_MAIN_THREAD();
    auto logic = ZYRFPVLogic::sharedInstance();
    // The model decides what a button means and this switch only carries it out, so a new button
    // type needs its mapping there first.
    switch (model::buttonAction(type)) {
        case ZYRCameraButtonAction::TakePhoto:
            // The sound comes before the command and does not wait for the camera, so it confirms
            // the press, not a finished picture.
            startTakePhotoAnimation(type);
            logic->takePhoto();
            break;
        case ZYRCameraButtonAction::StopTimeLapse: logic->stopTimeLapse(); break;
        case ZYRCameraButtonAction::StartVideo: logic->startVideo(); break;
        case ZYRCameraButtonAction::StopVideo: logic->stopVideo(); break;
        case ZYRCameraButtonAction::EnterPlayback: logic->enterPlayback(); break;
        case ZYRCameraButtonAction::ExposureToggle: exposureModeToggle(); break;
        case ZYRCameraButtonAction::OpenCaptureMenu:
            if (auto panel = captureSettingView()) panel->setIsExpanded(true, true);
            break;
        case ZYRCameraButtonAction::VideoClip: saveVideoClipAction(); break;
        case ZYRCameraButtonAction::AELockToggle: aeLockToggle(); break;
        case ZYRCameraButtonAction::ToggleFN:
            if (auto panel = fnView()) panel->setIsShow(!panel->isShow(), true);
            break;
        case ZYRCameraButtonAction::None: break;
    }
}

// Only the request goes out here. The bar changes its work mode when the refreshed mode parameter
// comes back through cameraParamChanged.
void ZYRCameraController::cameraControlViewSwitchTo(ZYRCameraControllView&, std::int32_t mode) {
    const std::uint8_t byte = static_cast<std::uint8_t>(mode);
    write(kParam_Camera_Mode, &byte, 1);
}

void ZYRCameraController::startTakePhotoAnimation(std::uint32_t type) {
    // The model gives null for a type without a sound, which then stays silent.
    if (const char* sound = model::shutterSound(type)) ZYRVoiceManager::playVoice(sound);
}

void ZYRCameraController::setCameraControllPhotoBtnType(int captureMode, std::uint32_t count) {
    const auto type = model::shutterIconType(captureMode, count);
    if (!type) return;
    if (auto bar = cameraControllView()) bar->setCameraControllButtonType(*type);
}

// The choice is kept in the shared logic, where initRightBarViews finds it at the next load, and
// the shutter icon follows at once. Nothing is written to the camera here.
void ZYRCameraController::didCaptureSettingViewSelectCaptureType(ZYRCameraCaptureSettingView&, ZYRCameraCaptureType type,
                                                                 std::uint32_t number, std::uint32_t interval) {
    auto logic = ZYRFPVLogic::sharedInstance();
    logic->setTakePhotoType(type);
    logic->setTakePhotoNum(static_cast<std::uint8_t>(number));
    logic->setTakePhotoInterval(static_cast<std::uint8_t>(interval));
    setCameraControllPhotoBtnType(type, number);
}

// The dial's counterpart to the capture panel's choice: it updates the same shared logic and the
// same icon, but its count and interval arrive as wrapped values and are unpacked first.
void ZYRCameraController::selectTakePhotoType(int type, const fnd::Value& numberOfRepeat, const fnd::Value& timeInterval) {
    auto logic = ZYRFPVLogic::sharedInstance();
    const auto count = static_cast<std::uint32_t>(numberOfRepeat.toUInt());
    logic->setTakePhotoType(type);
    logic->setTakePhotoNum(static_cast<std::uint8_t>(count));
    logic->setTakePhotoInterval(static_cast<std::uint8_t>(timeInterval.toUInt()));
    setCameraControllPhotoBtnType(type, count);
}

void ZYRCameraController::setVideoClipButton(bool busy) {
    auto bar = cameraControllView();
    auto button = bar ? bar->starVideoClipButton() : nullptr;
    if (!button) return;
    button->setImage(ui::Image::named(busy ? kZYRVideoClipBusyImage : kZYRVideoClipReadyImage), ui::ControlStateNormal);
    // The image alone would not stop presses, so the button is disabled along with it.
    button->setEnabled(!busy);
}

void ZYRCameraController::saveVideoClipAction() {
    ZYR_ASSERT_MAIN_THREAD();
    auto video = previewer();
    // Without a decoded picture there is nothing to take a thumbnail from, so the button stays as
    // it is.
    if (!(video->status() & hasImage)) return;
    setVideoClipButton(true);
    // The snapshot may come on the drawing thread: the block holds only the previewer.
    std::weak_ptr<VideoPreviewer> weakVideo = video;
    video->snapshotPreview([weakVideo](const gl::ImagePtr& image) {
        if (auto v = weakVideo.lock()) v->clipVideoPoolWithThumbnail(image);
    });
    // A repeated call restarts the busy period instead of letting the older timer end it early.
    if (videoClipTimer_) videoClipTimer_->invalidate();
    videoClipTimer_ = fnd::Timer::scheduled(kVideoClipBusySeconds, false, [this](fnd::Timer&) {
        // isVideoClipBusy reports whether this pointer is set, so it must be cleared when the
        // period ends. The period is a fixed time and does not track the clip's completion.
        videoClipTimer_.reset();
        setVideoClipButton(false);
    });
}

void ZYRCameraController::receiveVideoCacheEvent(const fnd::Notification& note) {
    const fnd::Value* v = note.objectAs<fnd::Value>();
    if (!v || !v->isNumber()) return;
    const auto ready = v->toInt();
    // Just 1 and 0 carry meaning here, for ready and not ready; other numbers are ignored instead
    // of being taken as true.
    if (ready != 0 && ready != 1) return;
    auto bar = cameraControllView();
    if (auto button = bar ? bar->starVideoClipButton() : nullptr) button->setEnabled(ready == 1);
}

// ---------------------------------------------------------------- writes

void ZYRCameraController::write(const std::string& name, const fnd::Value& number) {
    // No completion is passed, so the outcome is not looked at here; the panels learn the value in
    // force through the parameter refresh.
    ZYRDataManager::writeByName(name, number, self(), nullptr);
}

void ZYRCameraController::write(const std::string& name, const void* bytes, int length) {
    ZYRDataManager::writeByName(name, bytes, length, self(), nullptr);
}

// With the AE lock on, the lock is released first and the value follows only a successful unlock.
void ZYRCameraController::writeBehindAELock(const std::string& name, fnd::Data bytes) {
    if (!aeLockIsOn()) {
        write(name, bytes.bytes(), static_cast<int>(bytes.size()));
        return;
    }
    // The unlock's reply may come after the controller has gone, so the completion holds it weakly
    // and owns its own copy of the name and bytes.
    std::weak_ptr<ZYRCameraController> weak = selfPtr();
    ZYRDataManager::writeByName(
        kParam_Camera_AELock, fnd::Value(false), self(),
        [weak, name, bytes = std::move(bytes)](const ZYRDataManager::ValuePtr&, ParamState state) {
            auto me = weak.lock();
            // If the unlock fails the chosen value is dropped, not sent against a lock that is
            // still on.
            if (!me || state != ParamStateSuccess) return;
            me->write(name, bytes.bytes(), static_cast<int>(bytes.size()));
        });
}

void ZYRCameraController::advancedViewSelectISO(ZYRCameraAdvancedView&, std::uint8_t iso) {
    writeBehindAELock(kParam_Camera_ISO, fnd::Data{iso});
}

void ZYRCameraController::advancedViewSelectEV(ZYRCameraAdvancedView&, std::uint8_t ev) {
    writeBehindAELock(kParam_Camera_ExposureCompensation, fnd::Data{ev});
}

void ZYRCameraController::advancedViewSelectShutter(ZYRCameraAdvancedView&, const CameraShutterSpeedSetting& shutter) {
    // The structure's bytes are sent as they lie in memory, so its layout is the format of the
    // write and must not gain fields or padding.
    writeBehindAELock(kParam_Camera_ShutterSpeed, fnd::Data(&shutter, sizeof shutter));
}

void ZYRCameraController::advancedViewSelectExposureMode(ZYRCameraAdvancedView&, int mode) {
    // Manual exposure needs the lock off: the unlock goes first, without waiting for it.
    if (mode == 4 && aeLockIsOn()) write(kParam_Camera_AELock, fnd::Value(false));
    // The second byte is the scene mode, which this panel does not choose; selectExposureMode is
    // the path that carries one.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(mode), 0};
    write(kParam_Camera_ExposureMode, bytes, 2);
}

void ZYRCameraController::writeMoreParam(const std::string& name, const fnd::Value& number) {
    if (name == kParam_Camera_VideoFormat) {
        const std::uint16_t n = static_cast<std::uint16_t>(number.toUInt());
        // Low byte first: 0x0501 goes out as 01 05.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
        write(name, bytes, 2);
        return;
    }
    // A parameter kept as bytes ("Camera_WhiteBalance") takes no number: the store would drop
    // the write unsent. Its bytes are the number's, little-endian (the white balance's mode first).
    auto param = ZYRDataManager::paramValueByName(name);
    if (param && number.isNumber() && !param->bytesForNumber(number)) {
        const std::uint64_t raw = number.toUInt();
        std::uint8_t bytes[8] = {};
        // Eight is the most a 64-bit number can fill; a longer parameter is written with its first
        // eight bytes only.
        const int length = std::min(param->length(), 8);
        // Continuing the white balance example, 10241 is 0x2801, so a two-byte parameter gets 01
        // 28: mode 1, then temperature 40. This reverses the packing in moreParamChanged.
        for (int i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
        write(name, bytes, length);
        return;
    }
    // Reached by parameters that can encode the number themselves, and also when the name is not
    // found or the value is not a number.
    write(name, number);
}

void ZYRCameraController::advancedViewSelectParam(ZYRCameraAdvancedView&, const std::string& name,
                                                  const fnd::Value& number) {
    writeMoreParam(name, number);
}

void ZYRCameraController::advancedViewSelectCustomWhiteBalance(ZYRCameraAdvancedView&, const CameraWhiteBalance& wb) {
    // A custom balance already comes as the record, so it skips the number handling in
    // writeMoreParam.
    write(kParam_Camera_WhiteBalance, &wb, sizeof wb);
}

void ZYRCameraController::FNViewSelectParam(ZYRCameraFNView&, const std::string& name, const fnd::Value& number) {
    writeMoreParam(name, number);
}

void ZYRCameraController::FNViewSelectCustomWhiteBalance(ZYRCameraFNView&, const CameraWhiteBalance& wb) {
    write(kParam_Camera_WhiteBalance, &wb, sizeof wb);
}

void ZYRCameraController::selectParam(const std::string& name, const fnd::Value& value) {
    // The continuous item goes through the control channel (selectTakePhotoType).
    if (name == kParam_Camera_Continuous) return;
    writeMoreParam(name, value);
}

// Unlike the advanced panel's choice, this one sends its scene mode and does not release the AE
// lock first.
void ZYRCameraController::selectExposureMode(int exposureMode, int sceneMode) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(exposureMode), static_cast<std::uint8_t>(sceneMode)};
    write(kParam_Camera_ExposureMode, bytes, 2);
}

void ZYRCameraController::selectShutterSpeedMode(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                                 bool isBottom) {
    const auto bytes = model::shutterBytes(mode, integerPart, decimalPart, isBottom);
    write(kParam_Camera_ShutterSpeed, bytes.data(), static_cast<int>(bytes.size()));
}

void ZYRCameraController::exposureModeToggle() {
    auto v = ZYRDataManager::paramValueByName(kParam_Camera_ExposureMode);
    std::uint8_t bytes[2] = {0, 0};
    if (v && v->isInit()) v->readBytesValue(bytes, 2);
    // The model is told whether the current mode is really known, since the zeroed bytes alone
    // could not show that. It picks the new mode with the help of the last one that was not
    // automatic, and an empty result means nothing is written.
    const auto next = model::exposureToggle(v && v->isInit(), bytes[0],
                                            ZYRAppSettings::sharedInstance()->lastAdvancedExposureMode());
    if (next) write(kParam_Camera_ExposureMode, next->data(), 2);
}

// Collects what is known about the exposure mode and the lock, then leaves the decision to the
// model. The valid flags separate an unlocked camera from one that has not reported, and
// lockWriting lets the model take a write in progress into account.
void ZYRCameraController::aeLockToggle() {
    model::AELockState s;
    if (auto mode = validParam(kParam_Camera_ExposureMode)) {
        std::uint8_t bytes[2] = {0, 0};
        mode->readBytesValue(bytes, 2);
        s.exposureValid = true;
        s.exposureMode = bytes[0];
    }
    if (auto lock = validParam(kParam_Camera_AELock)) {
        s.lockValid = true;
        s.lockWriting = isWriting(*lock);
        s.locked = lock->numberValue().toBool();
    }
    if (const auto value = model::aeLockToggle(s)) write(kParam_Camera_AELock, fnd::Value(*value));
}

void ZYRCameraController::syncDateToCamera(const ZYRCameraPushStatusInfoStruct* status) {
    if (!status || !model::needsDateSync(*status)) return;
    auto pack = ZYRCameraSetDateParamPack::packWithTypeOfCurrentDate();
    // One attempt is enough because handleStatusPush comes back here with each push: if the packet
    // is lost, the next status that still needs a date sends a new one with the time of that
    // moment.
    pack->setRetryType(kRetryTypeWriteOnce);
    ZYRPackManager::sharedInstance()->sendPack(pack);
}

void ZYRCameraController::sendZYRCameraSetFocusModePackWithCompletion(ZYRPackCompletion completion, int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    // The completion is handed over to the packet manager and no state is kept here, so the caller
    // alone handles the outcome.
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetFocusModePack::packWithType(static_cast<std::uint32_t>(mode)),
                                               std::move(completion));
}
