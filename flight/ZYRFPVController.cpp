/*
 * Runs the live-view screen: embeds the preview, camera and playback screens and keeps the
 * overlays in step with flight-state and camera pushes. Loading the view builds the child screens
 * first and then subscribes the listeners. The camera work mode, the controller type and the
 * hidden flag are stored by their setters, which then have updateControllerViewsStatus work out
 * afresh what shows. Gestures come in through the interaction view's delegate and go to the
 * panels, the grid or the gimbal pad. A simulator can be hosted over the live view, each set-up
 * replacing the run before it.
 */
#include "flight/ZYRFPVController.h"

#include <cmath>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "aircraft/gimbal/ZYRGimbalControlView.h"
#include "aircraft/gimbal/ZYRGimbalLogic.h"
#include "analytics/Analytics.h"
#include "app/ZYRTutorialManager.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "camera/bar/ZYRGridView.h"
#include "flight/ZYRFPVDisplayModel.h"
#include "flight/ZYRFPVPitchView.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYROsdController.h"
#include "flight/ZYROsdTopBarView.h"
#include "flight/ZYRPreviewController.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/UserDefaults.h"
#include "map/simulator/ZYRFlySimulatorViewController.h"
#include "map/simulator/ZYRFlySimulatorTipsView.h"
#include "album/ZYRAlbumViewController.h"
#include "album/ZYRPlayBackController.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRLinkState.h"
#include "remote/ZYRRCLogic.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"

namespace model = ZYRFPVDisplayModel;

namespace {
// The pilot's over-exposure marking (a percentage; 0 off).
constexpr const char* kOverExposedWarningKey = "ZYRGSControlsEnableOverExposedWarning";
// A blink fades in for 0.5 s and out for 0.3 s, 0.8 s together. It therefore ends before the next
// one starts a second later, and the stop delay below is just long enough to outlast it.
constexpr double kTipsShiningInterval = 1.0;
constexpr double kTipsStopAgainDelay = 0.8;
constexpr float kGimbalPadFade = 0.3f;
constexpr float kSimulatorCornerRadius = 6.0f;

std::shared_ptr<ZYRParamValue> paramValue(const char* name) { return ZYRDataManager::paramValueByName(name); }
}  // namespace

// Lets touches fall through to what lies behind. A hit on the container itself, or on a direct
// subview such as the embedded screen's root view, counts as none; only views nested deeper, such
// as a button inside that screen, take the touch.
std::shared_ptr<ui::View> ZYRFPVChildContainerView::hitTest(ui::Point p, const ui::Event* event) {
    auto hit = ZYRView::hitTest(p, event);
    if (!hit || hit.get() == this || hit->superview().get() == this) return nullptr;
    return hit;
}

struct ZYRFPVController::Impl {
    // The three child screens' places in the layout.
    std::weak_ptr<ui::View> previewContainer, cameraContainer, playBackContainer;
    std::vector<fnd::Observation> listeners;   // the flight state and the camera, from initUI
    std::vector<fnd::Observation> appearing;   // link and panel observers, once each
    std::vector<fnd::Observation> background;  // the application's, while a simulator runs
    // The appearance callbacks run on every return to the screen. These two flags stop a second
    // registration, which would run each handler twice per notification.
    bool linkObserved = false;
    bool mutexObserved = false;
    std::shared_ptr<fnd::Timer> tipsStopAgainTimer;
};

ZYRFPVController::ZYRFPVController() : impl_(std::make_unique<Impl>()) {
    ZYRRegisterFlightClasses();
    initWithDefaultNib();
}

// The callbacks of these three timers hold a bare this pointer, so the timers are stopped before
// the members go; one still scheduled could otherwise fire into a destroyed controller.
ZYRFPVController::~ZYRFPVController() {
    gimbalTimerStop();
    deleteShiningThread();
    if (impl_->tipsStopAgainTimer) impl_->tipsStopAgainTimer->invalidate();
}

void ZYRFPVController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("previewContainerView", impl_->previewContainer);
    outlets.outlet("cameraContainerView", impl_->cameraContainer);
    outlets.outlet("playBackContainerView", impl_->playBackContainer);
    outlets.outlet("photoCoverView", photoCoverView_);
    outlets.outlet("cameraFocusGridView", cameraFocusGridView_);
    outlets.outlet("errorTipsPlaceView", errorTipsPlaceView_);
    outlets.outlet("flightTipsView", flightTipsView_);
    outlets.outlet("bgView", bgView_);
    outlets.outlet("fpvPitchView", fpvPitchView_);
    outlets.outlet("interactionView", interactionView_);
    outlets.outlet("gimbalControlView", gimbalControlView_);
    outlets.outlet("simulatorView", simulatorView_);
    outlets.outlet("simulatorRestartView", simulatorRestartView_);
    outlets.outlet("simulatorTipsButton", simulatorTipsButton_);
    outlets.outlet("simulatorTipsContent", simulatorTipsContent_);
    outlets.outlet("simulatorRestart", simulatorRestart_);
    outlets.outlet("simulatorTipsContentTri", simulatorTipsContentTri_);
    // The cast gives null for a sender that is not a ui::Button. Neither handler reads its
    // argument, so a null is fine in both actions.
    outlets.action("restartSimulator", [this](ui::Control& sender, const ui::Event*) {
        restartSimulator(dynamic_cast<ui::Button*>(&sender));
    });
    outlets.action("simulatorTipsClicked", [this](ui::Control& sender, const ui::Event*) {
        simulatorTipsClicked(dynamic_cast<ui::Button*>(&sender));
    });
}

// ---- Set-up

namespace {
// A child screen fills its place in the layout (or this view without one).
void embed(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& child,
           const std::shared_ptr<ui::View>& place) {
    // Containment goes in this order: addChild, then the child's view into the hierarchy, then
    // didMoveToParent. The frame is the host's size at this moment, and the flexible width and
    // height carry it through later size changes.
    parent.addChild(child);
    auto host = place ? place : parent.view();
    const auto& v = child->view();
    v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    v->setFrame(host->bounds());
    host->addSubview(v);
    child->didMoveToParent(&parent);
}
}  // namespace

// Null while no shared_ptr owns the controller, as in its constructor and destructor, so it is
// used only from the loading of the view onwards.
std::shared_ptr<ZYRFPVController> ZYRFPVController::self() {
    return std::static_pointer_cast<ZYRFPVController>(weak_from_this().lock());
}

void ZYRFPVController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // Has to run before initUI, which sizes the focus grid from the preview screen embedded here.
    initObject();
    initUI();
}

void ZYRFPVController::initObject() {
    auto preview = std::make_shared<ZYRPreviewController>();
    auto camera = std::make_shared<ZYRCameraController>();
    auto playBack = std::make_shared<ZYRPlayBackController>();
    embed(*this, preview, impl_->previewContainer.lock());
    embed(*this, camera, impl_->cameraContainer.lock());
    embed(*this, playBack, impl_->playBackContainer.lock());
    previewController_ = preview;
    cameraController_ = camera;
    playBackController_ = playBack;

    // Leaving playback resets the work mode here and on the OSD screen, which is told separately.
    // The host's own action runs last, when both have already changed.
    playBack->setBackButtonAction([this] {
        setCameraWorkMode(0);
        if (auto osd = osdController()) osd->setCameraWorkMode(0);
        if (playbackReturnButtonAction_) playbackReturnButtonAction_();
    });
    playBack->setShowAlbumAction([this] {
        auto album = ZYRAlbumViewController::instantiate();
        // The action is handed to the album itself, so a strong capture would make the album keep
        // itself alive.
        std::weak_ptr<ZYRAlbumViewController> weakAlbum = album;
        album->setHomeButtonActionOverride([weakAlbum] {
            if (auto a = weakAlbum.lock()) a->dismiss(true);
        });
        album->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
        present(album, true);
    });
    playBack->setPlaybackTutorialHook([](ui::View& view, int type) {
        ZYRTutorialManager::sharedInstance()->playBackTutorialViewLayoutInView(view.self(), static_cast<unsigned>(type));
    });
    if (auto touches = interactionView()) touches->setDelegate(self());
    // Puts the simulator views of the layout into their starting state, hidden; setupSimulator
    // shows them again.
    hideSimulator();
}

void ZYRFPVController::initUI() {
    // A first frame only: showGridView later fits the grid to the rectangle that the video really
    // fills.
    if (auto grid = cameraFocusGridView()) {
        grid->setBackgroundColor(ui::Color::clear());
        if (auto preview = previewController()) grid->setFrame(preview->view()->bounds());
    }
    // The status bar: the desktop host has none to hide.
    auto* packs = ZYRPackManager::sharedInstance().get();
    auto& l = impl_->listeners;
    // The flight tips and the gimbal's pitch from the flight state, on every push of theirs.
    l.push_back(
        ZYRFlightStateModel::sharedInstance()->observe([this](const ZYRFlightState& s, ZYRFlightFields changed) {
            // The observer is called for other fields of the flight state too, so each part checks
            // its own push flag, and also that the record is there.
            if (changed.contains(ZYRFlightField::OsdPush) && s.records.osd) {
                if (auto tips = flightTipsView()) {
                    tips->setHeight(model::flightTipsHeight(s.records.osd->barometerHeight));
                    // The height is set first so that a tip appears with the current value. A
                    // flight mode without a tip type gives an empty optional, which closes a tip
                    // left over from the mode before.
                    if (auto type = model::flightTipsType(s.records.osd->modeByte)) {
                        tips->setType(*type);
                        tips->show();
                    } else {
                        tips->close();
                    }
                }
            }
            if (changed.contains(ZYRFlightField::GimbalPush) && s.records.gimbal)
                updateGimbalPitch(model::gimbalPitch(s.records.gimbal->pitchAngleValue));
        }));
    l.push_back(ZYRDataManager::autoRefreshByName(
        kParam_Camera_Mode, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            if (!v) return;
            const auto value = v->numberValue().toInt();
            if (v->isInit()) {
                const bool simulator = ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn();
                // Only an initialised value becomes the work mode, and mode 2 is passed over while
                // the simulator flag is on, so the views do not switch during a simulated flight.
                // The previewer below gets the mode in either case.
                if (!(value == 2 && simulator)) setCameraWorkMode(static_cast<int>(static_cast<unsigned>(value)));
            }
            auto previewer = VideoPreviewer::instance();
            const int m = static_cast<int>(value);
            previewer->setCurrentCameraMode(m);
            // The threshold depends on the camera mode as well as on the pilot's setting, so it is
            // worked out again on each mode push. A setting changed in between takes effect here
            // with the next push.
            previewer->enableOverExposedWarning(
                model::overExposedThreshold(m, fnd::UserDefaults::standard().integerForKey(kOverExposedWarningKey)));
            autoAdjustLuminanceScale();
        }));
    l.push_back(ZYRDataManager::autoRefreshByName(
        kParam_Camera_Metering, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            if (!v) return;
            const auto t = v->numberValue().toInt();
            // The shared camera logic gets the metering type even when there is no grid to update,
            // hence its place before the grid check.
            ZYRCameraLogic::sharedInstance()->setCurrentMeteringType(static_cast<std::int32_t>(t));
            auto grid = cameraFocusGridView();
            if (!grid) return;
            // The same metering type can call for a different action in another work mode, so the
            // mode is read when the push arrives and not when the listener is made.
            switch (model::meteringAction(t, cameraWorkMode_)) {
            case model::MeteringAction::CenterAnimationThenEnable:
                grid->showCenterFocusAnimation();
                grid->enableSpotMeteringMode(true);
                break;
            case model::MeteringAction::Enable: grid->enableSpotMeteringMode(true); break;
            case model::MeteringAction::Disable: grid->enableSpotMeteringMode(false); break;
            }
        }));
    l.push_back(packs->listenPackClass(ZYRCameraPushCaptureParamPack::staticPackClass(), [this](const ZYRPackPtr& p) {
        if (!p) return;
        const auto info = p->bodyRecord<CaptureParamInfo>();
        auto previewer = VideoPreviewer::instance();
        previewer->setExpoMode(info.exposureMode.exposureMode);
        // The two fields with unused in their names are in use here, as the shortest and longest
        // shutter speed. All three speeds are turned into seconds before the previewer stores
        // them.
        previewer->setShutterSpeedMin(model::shutterSpeedSeconds(info.unusedShutter49));
        previewer->setShutterSpeedMax(model::shutterSpeedSeconds(info.unusedShutter52));
        previewer->setShutterSpeedCurrent(model::shutterSpeedSeconds(info.shutterSpeed));
        // Comes last because the scale is worked out from what the previewer holds; called
        // earlier, it would use the exposure values of the push before.
        autoAdjustLuminanceScale();
    }));
    gimbalIsDisappear_ = false;
    // Marks that no pitch has been saved yet, so that the first push is not compared with a
    // made-up angle.
    savedPitch_ = model::kPitchUnknown;
}

// Reads its inputs back from the previewer instead of taking them as arguments. A caller must
// therefore store a new camera mode or new exposure values there before calling.
void ZYRFPVController::autoAdjustLuminanceScale() {
    auto previewer = VideoPreviewer::instance();
    previewer->setLuminanceScale(model::luminanceScale(previewer->currentCameraMode(), previewer->expoMode(),
                                                       previewer->shutterSpeedMin(), previewer->shutterSpeedMax(),
                                                       previewer->shutterSpeedCurrent()));
}

// ---- The pitch indicator

void ZYRFPVController::updateGimbalPitch(float pitch) {
    auto pitchView = fpvPitchView();
    if (pitchView) pitchView->updateMoverHeight(pitch);
    // The saved pitch changes only when the indicator brightens, so each push is compared with the
    // pitch at that moment and not with the previous push. If 10 was saved and the pitch drifts to
    // 11 in small steps, the last step is judged as 11 against 10.
    switch (model::pitchAction(pitch, savedPitch_, gimbalIsDisappear_)) {
    case model::PitchAction::Brighten:
        gimbalTimerStop();
        gimbalIsDisappear_ = false;
        if (pitchView) pitchView->setAlpha(1.0);
        savedPitch_ = pitch;
        break;
    case model::PitchAction::StartDimming:
        // The flag is set when the delay starts, not when the indicator dims, so it covers both
        // the waiting and the dimmed time. A brightening in between stops the timer, and the
        // indicator then never dims.
        gimbalTimerStart();
        gimbalIsDisappear_ = true;
        break;
    case model::PitchAction::None: break;
    }
}

void ZYRFPVController::gimbalTimerStart() {
    // Leaves at most one dimming timer running; an older one would otherwise dim the indicator too
    // early.
    gimbalTimerStop();
    updateGimbalTimer_ =
        fnd::Timer::scheduled(model::kPitchDimmingDelay, false, [this](fnd::Timer&) { hidGimbalPitchView(); });
}

void ZYRFPVController::gimbalTimerStop() {
    if (updateGimbalTimer_) updateGimbalTimer_->invalidate();
    updateGimbalTimer_.reset();
}

// Drops the fired one-shot timer and lowers the alpha only. Whether the indicator is hidden is a
// separate matter, decided by updateControllerViewsStatus, so neither setting undoes the other.
void ZYRFPVController::hidGimbalPitchView() {
    updateGimbalTimer_.reset();
    if (auto v = fpvPitchView()) v->setAlpha(model::kPitchDimmedAlpha);
}

void ZYRFPVController::setFPVPitchViewHidden(bool hidden) {
    if (auto v = fpvPitchView()) v->setHidden(hidden);
}

// ---- Appearing

void ZYRFPVController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    if (!impl_->linkObserved) {
        impl_->linkObserved = true;
        // A failed and a broken link are treated alike: the camera bar's buttons are updated with
        // no status. The bar is looked up on each notification, so a missing camera screen or bar
        // is simply skipped. Delivery is on the main queue because views are changed.
        auto reset = [this](const fnd::Notification&) {
            auto camera = cameraController();
            if (auto bar = camera ? camera->cameraControllView() : nullptr)
                bar->updateCameraControllButtonStatus(nullptr);
        };
        auto& center = fnd::NotificationCenter::defaultCenter();
        impl_->appearing.push_back(center.addObserver(ZYRServiceNotificationFailed, reset, fnd::Delivery::MainQueue));
        impl_->appearing.push_back(center.addObserver(ZYRServiceNotificationBroken, reset, fnd::Delivery::MainQueue));
    }
    // A link that went down before the observers were added sent them nothing, so the state itself
    // is checked on each appearance as well.
    if (!ZYRLinkState::isConnected()) {
        auto camera = cameraController();
        if (auto bar = camera ? camera->cameraControllView() : nullptr) bar->updateCameraControllButtonStatus(nullptr);
    }
    // The shared remote-control logic is handed this callback and may call it after the screen has
    // gone, so the callback holds the controller weakly and gives up if it no longer exists.
    std::weak_ptr<ZYRFPVController> weakSelf = self();
    ZYRRCLogic::sharedInstance()->needResponseGimbalControlRight([weakSelf](const std::string& name) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto alert = std::make_shared<ui::AlertView>(
            ui::localizedString("tips"), fnd::format(ui::localizedString("rc_response_message"), name), self,
            ui::localizedString("agree"), std::vector<std::string>{ui::localizedString("disagree")});
        // The tag is how the alert callback below tells this question from other alerts that have
        // the same delegate.
        alert->setTag(kZYRFPVGimbalControlAlertTag);
        alert->show();
    });
    // Child views put into this view could cover the place where error tips appear, so it is
    // raised to the front on each appearance.
    if (auto anchor = errorTipsPlaceView()) view()->bringSubviewToFront(anchor.get());
}

void ZYRFPVController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    if (impl_->mutexObserved) return;
    impl_->mutexObserved = true;
    impl_->appearing.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFPVMutexUIElementNotification,
        [this](const fnd::Notification& note) { updateFPVUIElementNotification(note); }));
}

void ZYRFPVController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    // The panels' state is kept for the class as a whole and not by this screen, so it is reset on
    // leaving; a panel left open would otherwise still count as open on return.
    ZYRFPVMutexView::resetAllTopBarView();
    ZYRFPVMutexView::resetAllExpandedView();
}

void ZYRFPVController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    if (alertView.tag() != kZYRFPVGimbalControlAlertTag) return;
    // Button 0 is the agree button, given first when the alert is made. Index 0 thus grants the
    // gimbal control, and index 1, disagree, refuses it.
    ZYRRCLogic::sharedInstance()->responseGimbalControlRight(buttonIndex == 0);
}

// ---- Which views show

void ZYRFPVController::setControllerType(unsigned type) {
    // The value is stored before the update, which reads it from the member. Before the view is
    // loaded the call does no more than store, since the update then returns at once. The two
    // setters below work the same way.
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

// Derives the visibility from five inputs, three kept here and two from the shared panel model.
// The outcome depends on their present values and not on the order in which they changed, so it
// can be called again after any change.
void ZYRFPVController::updateControllerViewsStatus() {
    if (!isViewLoaded()) return;
    auto models = ZYRFPVModelManager::sharedInstance();
    const auto s = model::viewsStatus({cameraWorkMode_, controllerType_, controlsHidden_,
                                       models->expandedElementIsShown(), models->cameraControlElementIsShown()});
    if (auto camera = cameraController()) {
        camera->view()->setHidden(s.cameraControlsHidden);
        camera->setControlsHidden(s.cameraControlsHidden, true);
        if (auto takeoff = camera->takeoffControl()) takeoff->setIsShow(s.takeoffGohomeShown, true);
        if (auto gohome = camera->gohomeControl()) gohome->setIsShow(s.takeoffGohomeShown, true);
    }
    // The container stays hidden with its screen: shown, it would take the touches meant for the live view.
    if (auto container = impl_->playBackContainer.lock()) container->setHidden(s.playbackHidden);
    if (auto playBack = playBackController()) playBack->view()->setHidden(s.playbackHidden);
    setFPVPitchViewHidden(s.pitchHidden);
    // Only controller type 0 drives the shared tutorial manager; other types leave its view type
    // as it is. The FPV tutorial also needs the main controller's view, so without one only the
    // view type is set.
    if (controllerType_ == 0) {
        auto tutorials = ZYRTutorialManager::sharedInstance();
        tutorials->setCurrentViewType(s.tutorialViewType);
        if (s.layoutFPVTutorial && mainControllerView_) tutorials->fpvTutorialViewLayoutInView(mainControllerView_);
    }
}

void ZYRFPVController::updateFPVUIElementNotification(const fnd::Notification&) {
    auto camera = cameraController();
    if (auto bar = camera ? camera->cameraControllView() : nullptr) {
        const bool captureSettings =
            ZYRFPVModelManager::sharedInstance()->expandedElementIsShown() == kZYRExpandedElementCaptureSetting;
        // The camera bar is hidden exactly while the capture settings are expanded. Comparing
        // first keeps notifications about other panels from running the transition again.
        if (bar->isHidden() != captureSettings) setHidden(*bar, captureSettings, ZYRPopTransitionRight);
    }
    // Runs even without a camera bar, because the expanded panel is one of the inputs that decide
    // what shows.
    updateControllerViewsStatus();
}

// ---- The grid overlay

void ZYRFPVController::showGridView(int mode) {
    auto grid = cameraFocusGridView();
    if (!grid) return;
    // The frame is refitted before the mode is compared, so a video rectangle that has changed
    // size moves the grid even when the mode stays the same. The redraw, in contrast, is asked for
    // only when the mode changes.
    const VideoRect f = VideoPreviewer::instance()->frame();
    grid->setFrame(model::gridFrame(grid->frame(), ui::Rect{f.x, f.y, f.width, f.height}));
    if (grid->show3x3Grid() == mode) return;
    grid->setShow3x3Grid(static_cast<std::uint8_t>(mode));
    // Mode 1 draws without the slash lines, modes 2 and up with them.
    grid->setShow3x3GridSlash(mode >= 2);
    grid->setNeedsDisplay();
}

void ZYRFPVController::setFocusModeAction() {
    if (auto camera = cameraController())
        camera->sendZYRCameraSetFocusModePackWithCompletion([](const ZYRPackPtr&, unsigned) {}, 0);
}

// ---- Touches

void ZYRFPVController::interactionViewActionTapGesture(ZYRFPVInteractionView&, ui::TapGestureRecognizer& g) {
    auto grid = cameraFocusGridView();
    // Without a grid the point falls back to the origin. That has no effect, since tapAtPoint uses
    // the point only when there is a grid, while its closing of a side panel needs no point.
    tapAtPoint(grid ? g.locationInView(grid.get()) : ui::Point{});
}

void ZYRFPVController::tapAtPoint(ui::Point pointInGrid) {
    auto aeLock = paramValue(kParam_Camera_AELock);
    // Until the parameter has an initialised value, the exposure counts as unlocked.
    const bool aeLocked = aeLock && aeLock->isInit() && aeLock->numberValue().toInt() != 0;
    // One tap does one thing: a tap that closes a side panel is not passed on to the grid as well,
    // so putting a panel away does not also move the focus or metering point.
    switch (model::tapAction(ZYRFPVMutexView::isLeftOrRightBarExpanded(), ZYRFPVMutexView::isTopbarViewShow(),
                             aeLocked)) {
    case model::TapAction::CloseSidePanel: ZYRFPVMutexView::closeLeftOrRightBarExpandedView(); break;
    case model::TapAction::GridTap:
        if (auto grid = cameraFocusGridView()) grid->handleSingleTap(pointInGrid);
        break;
    case model::TapAction::None: break;
    }
}

void ZYRFPVController::interactionViewActionLeftSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) {
    auto camera = cameraController();
    // The shown elements are bits of one number, hence the mask. While the advanced settings are
    // among them, the swipe folds only those in and returns, leaving an open side panel for a
    // later swipe.
    if ((ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced) &&
        camera) {
        if (auto advanced = camera->advancedSettingView()) advanced->setIsExpanded(false, true);
        auto settings = ZYRAppSettings::sharedInstance();
        // The swipe that the hint explains has now been made, so the hint fades out and the
        // setting is cleared, which keeps this branch from running on later swipes.
        if (settings->needShowAdvancedHideIntro()) {
            if (auto intro = camera->advancedViewHideIntroView()) setHidden(*intro, true, ZYRPopTransitionFade);
            settings->setNeedShowAdvancedHideIntro(false);
        }
        return;
    }
    if (ZYRFPVMutexView::isLeftOrRightBarExpanded()) ZYRFPVMutexView::closeLeftOrRightBarExpandedView();
}

void ZYRFPVController::interactionViewActionRightSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) {
    auto camera = cameraController();
    // The reverse of the left swipe, for the advanced settings only: without them the swipe does
    // nothing and opens no side panel.
    if (!(ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced) ||
        !camera)
        return;
    if (auto advanced = camera->advancedSettingView()) advanced->setIsExpanded(true, true);
}

void ZYRFPVController::interactionViewActionUpSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) {
    // This screen and the OSD screen each take their own hidden flag, so both have to be set
    // together. The swipe down reverses the same pair.
    setControlsHidden(true);
    if (auto osd = osdController()) osd->setControlsHidden(true);
}

void ZYRFPVController::interactionViewActionDownSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) {
    setControlsHidden(false);
    if (auto osd = osdController()) osd->setControlsHidden(false);
}

void ZYRFPVController::interactionViewActionLongPressGesture(ZYRFPVInteractionView&,
                                                             ui::LongPressGestureRecognizer& g) {
    longPressAtPoint(g.state(), g.locationInView(view().get()));
}

void ZYRFPVController::longPressAtPoint(ui::GestureState state, ui::Point point) {
    // The gimbal pad works only while the current product is a ZYROrivane1; with another product,
    // or none, the long press is ignored.
    if (!std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct())) return;
    auto pad = gimbalControlView();
    if (!pad) return;
    // The finger hides the dot: the pad sits a little above it.
    if (auto dot = pad->pointView()) point.y -= dot->frame().size.height / 4;
    auto gimbal = ZYRGimbalLogic::sharedInstance();
    switch (state) {
    case ui::GestureState::Began:
        analytics::logEvent("FPV_LongPressGesture_ControlGimbal");
        pad->setCenter(point);
        // The offset is zeroed and passed on before control starts, so that the gimbal does not
        // begin with the last offset of an earlier press.
        pad->setPointOffset({0, 0});
        gimbal->setControlOffsetPoint(pad->floatPointOffset());
        animateAlphaTo(*pad, 1.0f, kGimbalPadFade);
        gimbal->startControlGimbal();
        break;
    case ui::GestureState::Changed: {
        const ui::Point c = pad->center();
        // The centre stays where the press began, so the offset is the finger's travel since then.
        // The lift above the finger is applied to each point and cancels out: with a dot 40 points
        // high, a press at (200, 300) centres the pad at (200, 290), and a move to (230, 300)
        // gives (30, 0).
        pad->setPointOffset({point.x - c.x, point.y - c.y});
        gimbal->setControlOffsetPoint(pad->floatPointOffset());
        animateAlphaTo(*pad, 1.0f, kGimbalPadFade);
        break;
    }
    case ui::GestureState::Ended:
    // An interrupted gesture ends like a finished one; without this case the gimbal would stay
    // under control with no finger on the screen.
    case ui::GestureState::Cancelled:
        animateAlphaTo(*pad, 0.0f, kGimbalPadFade);
        gimbal->stopControlGimbal();
        break;
    default: break;
    }
}

// ---- The simulator host

void ZYRFPVController::setupSimulator() {
    // Has to come first: loading the view runs hideSimulator, which would clear the flag set below
    // and hide the views again, and the outlets are filled only by loading.
    loadViewIfNeeded();
    // A new run: a new simulator screen and tips in place of a previous run's.
    // The old screen goes first: going away, it clears the shared flag.
    if (flySimulatorController_) flySimulatorController_->view()->removeFromSuperview();
    flySimulatorController_.reset();
    simulatorIsOnFPV_ = true;
    // The camera-mode listener asks this shared flag, not the local one, when it passes over mode
    // 2.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    if (auto preview = previewController()) preview->setIsSimulatorOn(true);
    VideoPreviewer::instance()->pause();
    flySimulatorController_ = std::make_shared<ZYRFlySimulatorViewController>();
    auto place = simulatorView();
    if (place) {
        // Shown first: the scene's frame loop runs only in a view on screen.
        place->setHidden(false);
        const auto& v = flySimulatorController_->view();
        v->setFrame(place->bounds());
        v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        place->addSubview(v);
    }
    if (auto restartView = simulatorRestartView()) {
        restartView->setHidden(false);
        restartView->layer()->setCornerRadius(kSimulatorCornerRadius);
        restartView->setClipsToBounds(true);
    }
    auto content = simulatorTipsContent();
    if (content) {
        content->layer()->setCornerRadius(kSimulatorCornerRadius);
        content->setClipsToBounds(true);
        // Walks a copy, since removing a view changes the list of subviews. Only old tips views
        // are taken out; anything else the layout put there stays.
        for (const auto& old : std::vector<std::shared_ptr<ui::View>>(content->subviews())) {
            if (std::dynamic_pointer_cast<ZYRFlySimulatorTipsView>(old)) old->removeFromSuperview();
        }
        if (auto tips = ZYRView::create<ZYRFlySimulatorTipsView>()) {
            tips->setFrame(content->bounds());
            tips->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
            content->addSubview(tips);
        }
        content->setHidden(true);
    }
    if (auto restart = simulatorRestart()) restart->setTitle(ui::localizedString("simulator_restart"));
    if (auto tri = simulatorTipsContentTri()) tri->setHidden(true);
    // Drops the listeners of an earlier run, so that the application's events do not arrive twice.
    removeBgFgListener();
    auto& center = fnd::NotificationCenter::defaultCenter();
    impl_->background.push_back(center.addObserver(
        fnd::kApplicationDidEnterBackgroundNotification,
        [this](const fnd::Notification& note) { simulatorDidEnterBackground(note); }, fnd::Delivery::MainQueue));
    impl_->background.push_back(center.addObserver(
        fnd::kApplicationWillEnterForegroundNotification,
        [this](const fnd::Notification& note) { simulatorWillEnterForeGround(note); }, fnd::Delivery::MainQueue));
    // The flag, the hidden panel and triangle, and the button's state 1 must agree at the start,
    // because simulatorTipsClicked flips the flag and derives the others from it.
    simulatorTipsContentOn_ = false;
    if (auto button = simulatorTipsButton()) {
        button->setStateIcons({"simulatorTipsOn.png", "simulatorTipsOff.png"});
        button->setCurrentState(1);
        button->setHidden(false);
    }
    deleteShiningThread();
    // The button blinks once a second until it is first clicked. The timer of an earlier run is
    // stopped just before, or two would blink the same button.
    tipsShiningTimer_ = fnd::Timer::scheduled(kTipsShiningInterval, true, [this](fnd::Timer&) { tipsShiningRun(); });
}

void ZYRFPVController::tipsShiningRun() {
    auto button = simulatorTipsButton();
    if (!button) return;
    std::weak_ptr<ZYRStateButton> weakButton = button;
    // The fade-out follows whether or not the fade-in ran to its end. A blink under way can thus
    // still dim the button after the timer is stopped, which is why stopTipsShiningStopThread
    // shows the button twice. The weak pointer covers a button that goes away during the fade.
    animateAlphaTo(*button, 1.0f, 0.5f, [weakButton](bool) {
        if (auto b = weakButton.lock()) animateAlphaTo(*b, 0.0f, 0.3f);
    });
}

void ZYRFPVController::simulatorTipsClicked(ui::Button*) {
    simulatorTipsContentOn_ = !simulatorTipsContentOn_;
    const bool open = simulatorTipsContentOn_;
    if (auto button = simulatorTipsButton()) button->setCurrentState(open ? 0 : 1);
    if (auto content = simulatorTipsContent()) setHidden(*content, !open, ZYRPopTransitionFade);
    if (auto tri = simulatorTipsContentTri()) setHidden(*tri, !open, ZYRPopTransitionFade);
    auto osd = osdController();
    auto bar = osd ? osd->osdTopBarView() : nullptr;
    // Works the other way round from the panel and triangle: the photo count is hidden while the
    // tips are open and returns when they close.
    if (auto photoNum = bar ? bar->photoNumSuperView() : nullptr) setHidden(*photoNum, open, ZYRPopTransitionFade);
    stopTipsShiningStopThread();
}

void ZYRFPVController::stopTipsShiningStopThread() {
    // No timer means that the blinking has already been stopped, so only the first click after a
    // set-up goes further than this.
    if (!tipsShiningTimer_) return;
    deleteShiningThread();
    auto showButton = [this] {
        if (auto button = simulatorTipsButton()) {
            button->setHidden(false);
            animateAlphaTo(*button, 1.0f, 0.5f);
        }
    };
    showButton();
    // Once more after a blink that was under way has finished.
    if (impl_->tipsStopAgainTimer) impl_->tipsStopAgainTimer->invalidate();
    impl_->tipsStopAgainTimer = fnd::Timer::scheduled(kTipsStopAgainDelay, false, [this, showButton](fnd::Timer&) {
        impl_->tipsStopAgainTimer.reset();
        showButton();
    });
}

// Stops a run-loop timer; no thread is involved. Clearing the pointer matters too, as its being
// set is what tells stopTipsShiningStopThread that the button still blinks.
void ZYRFPVController::deleteShiningThread() {
    if (tipsShiningTimer_) tipsShiningTimer_->invalidate();
    tipsShiningTimer_.reset();
}

void ZYRFPVController::restartSimulator(ui::Button*) {
    // hideSimulator clears the flag but keeps the simulator screen, so both are checked: a hidden
    // simulator is not restarted.
    if (simulatorIsOnFPV_ && flySimulatorController_) flySimulatorController_->restartButtonClicked();
}

void ZYRFPVController::simulatorDidEnterBackground(const fnd::Notification&) {
    // The simulator screen is looked up when the event arrives, so after a new set-up the event
    // goes to the new screen.
    if (flySimulatorController_) flySimulatorController_->simulatorDidEnterBackground();
}

void ZYRFPVController::simulatorWillEnterForeGround(const fnd::Notification&) {
    if (flySimulatorController_) flySimulatorController_->simulatorWillEnterForeground();
}

// Destroying the observations is what ends their subscriptions.
void ZYRFPVController::removeBgFgListener() { impl_->background.clear(); }

// Changes only the local flag and what is visible, so it can also set the starting state before
// there has been a run.
void ZYRFPVController::hideSimulator() {
    simulatorIsOnFPV_ = false;
    for (auto v : {simulatorView(), simulatorRestartView(), simulatorTipsContent()}) {
        if (v) v->setHidden(true);
    }
    if (auto v = simulatorTipsButton()) v->setHidden(true);
    if (auto v = simulatorTipsContentTri()) v->setHidden(true);
}
