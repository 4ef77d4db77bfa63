// The camera layer's left bar: take-off/landing, go home, the gimbal's work
// mode and the home point. Every flight command is confirmed in an alert
// first; the buttons show what the aircraft reports, not what was asked.

#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRFirstUsedTipsController.h"
#include "camera/controller/ZYRCameraController.h"
#include "camera/controller/ZYRCameraControllerModel.h"
#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFlightCommandAlerts.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRRCLogic.h"

namespace model = ZYRCameraControllerModel;
namespace alerts = ZYRFlightCommandAlerts;

namespace {

constexpr const char* kFade = "fade";
constexpr const char* kFromLeft = "fromLeft";
constexpr float kLeftBarFadeOutSeconds = 0.15f;
constexpr float kLeftBarFadeInSeconds = 0.3f;

}  // namespace

// The icons are set before the self pointer is needed, so they are in place even when selfPtr
// gives nothing. The two expanders get weak delegates: the views must not keep the controller
// alive. Any control may be absent, so each one is tested on its own.
void ZYRCameraController::initLeftBarViews() {
    if (auto takeoff = takeoffControl()) alerts::setTakeoffStateIcons(*takeoff);
    if (auto gohome = gohomeControl()) alerts::setGohomeStateIcons(*gohome);
    auto me = selfPtr();
    if (!me) return;
    if (auto gimbal = gimbalControl()) gimbal->setDelegate(std::weak_ptr<ZYRGimbalExpandedViewDelegate>(me));
    if (auto home = homeControl()) home->setDelegate(std::weak_ptr<ZYRHomePointExpandedViewDelegate>(me));
}

// The callback holds a bare this, so the registration kept in gimbalListener_ must not outlive the
// controller. It runs on each attitude push and must arrive on the main thread, which
// updateGimbalControlStatus asserts.
void ZYRCameraController::registerGimbalListener() {
    gimbalListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRGimbalPushGimbalAttiPack>(
        [this](const std::shared_ptr<ZYRGimbalPushGimbalAttiPack>& pack) {
            updateGimbalControlStatus(pack->requestRecord().gimbalWorkMode());
        });
}

// The flight controller's record reaches this listener through the radio's class too.
void ZYRCameraController::registerDisplayListener() {
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        ZYROFDMPushOsdPack::staticPackClass(), [this](const ZYRPackPtr& pack) {
            if (!pack) return;
            // One display record feeds both buttons, so take-off and go-home state come from the
            // same moment. The motor flag is what counts as flying here, and a go-home state other
            // than 1 counts as not going home.
            const auto osd = pack->bodyRecord<ZYROsdStruct>();
            updateTakeoffControlStateWithFlying(osd.isMotorUp(), osd.mode());
            updateGohomeStatues(alerts::gohomeState(osd.mode()) == 1);
        }));
}

// The three handlers do not assert the main thread themselves, although two of them reach into
// views. Delivery on the main queue is what keeps them there, so it must stay if an observer is
// added or changed.
void ZYRCameraController::observeFlightNotifications() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(
        kZYRProductChangeNotification, [this](const fnd::Notification&) { updateProduct(); }, fnd::Delivery::MainQueue));
    observers_.push_back(center.addObserver(
        kZYRCustomFunctionNotificationNameGimbalReset, [this](const fnd::Notification&) { resetGimbalNotificatiion(); },
        fnd::Delivery::MainQueue));
    observers_.push_back(center.addObserver(
        kZYRCustomFunctionNotificationNameGimbalSwitchMode,
        [this](const fnd::Notification&) { switchGimbalModeNotification(); }, fnd::Delivery::MainQueue));
}

// ---------------------------------------------------------------- states

void ZYRCameraController::updateTakeoffControlStateWithFlying(bool flying, int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    const unsigned state = alerts::takeoffState(flying, mode);
    if (auto takeoff = takeoffControl()) takeoff->setCurrentState(state);
    // The alert binding hears of the state even without a button. It must be the same numbering
    // that takeoffButtonAction passes to bind, or an open alert would be compared with the wrong
    // state.
    takeoffAlert_.buttonStateChanged(state);
}

void ZYRCameraController::updateGohomeStatues(bool goingHome) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto gohome = gohomeControl()) gohome->setCurrentState(goingHome ? 1 : 0);
    gohomeAlert_.buttonStateChanged(goingHome ? 1 : 0);
}

void ZYRCameraController::updateGimbalControlStatus(unsigned workType) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto gimbal = gimbalControl()) gimbal->setSelectWorkType(workType);
}

// Puts the gimbal and home expanders into the control bar for a ZYROrivane1 and takes them out for
// other products. Clearing isShow matters later: setMenuHiddenInZYRCameraSettingView reads it and
// leaves such an expander hidden when the bar fades back in.
void ZYRCameraController::updateProduct() {
    auto gimbal = gimbalControl();
    auto home = homeControl();
    // The cast of a null product is null too, so having no product is handled like having another
    // one.
    if (!std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct())) {
        for (ZYRExpandedView* v : {static_cast<ZYRExpandedView*>(gimbal.get()), static_cast<ZYRExpandedView*>(home.get())}) {
            if (!v) continue;
            v->setCameraControlElement(0);
            v->setIsShow(false);
        }
        return;
    }
    // The gimbal's element serves as the marker for both expanders: 0 means not placed yet. A
    // repeated product notification therefore stops here and does not place them a second time.
    if (!gimbal || gimbal->cameraControlElement() != 0) return;
    gimbal->setCameraControlElement(kZYRCameraControlElementControlBar);
    if (home) home->setCameraControlElement(kZYRCameraControlElementControlBar);
    // Runs last, once both expanders carry their new element, so the update works on the finished
    // arrangement.
    ZYRFPVMutexView::updateMutexUIViewStatus();
}

// Hidden with the dial's menu open or the dial hidden. Coming back, a control that its
// owner keeps hidden (the flight screen's take-off and go-home rule, an expander of
// another product or with the control bar away) stays hidden.
void ZYRCameraController::setMenuHiddenInZYRCameraSettingView(ZYRCameraSettingView& dial, bool menuHidden) {
    if (!menuHidden) placeDialHints();
    // Only a closed menu together with a visible dial brings the bar back. An open menu hides it
    // even if the dial is visible, and a hidden dial hides it even if the menu is closed.
    const bool hide = !menuHidden || dial.isHidden();
    const float duration = hide ? kLeftBarFadeOutSeconds : kLeftBarFadeInSeconds;
    const std::string fade = kFade, fromLeft = kFromLeft;
    // Hiding applies to each control that exists, whatever its own state; showing applies only to
    // those whose isShow is set. For example, with hide false and isShow false nothing is called,
    // and the control keeps the hidden state its owner gave it.
    auto apply = [&](ui::View* v, bool shown) {
        // The leading colons pick the free function; an unqualified name would look among the
        // class members first.
        if (v && (hide || shown)) ::setHidden(*v, hide, fade, fromLeft, duration);
    };
    for (const auto& b : {takeoffControl(), gohomeControl()}) apply(b.get(), b && b->isShow());
    for (ZYRExpandedView* v : {static_cast<ZYRExpandedView*>(gimbalControl().get()),
                               static_cast<ZYRExpandedView*>(homeControl().get())}) {
        apply(v, v && v->isShow());
    }
}

// ---------------------------------------------------------------- buttons

void ZYRCameraController::showAlert(const std::shared_ptr<ZYRAlertView>& alert, int tag) {
    if (!alert) return;
    // The tag has to be set before the alert can be clicked, because the click handler chooses the
    // command by the tag alone. A null alert returns earlier and leaves presentedAlert_ as it was.
    alert->setTag(tag);
    presentedAlert_ = alert;
    alert->show();
}

void ZYRCameraController::takeoffButtonAction(ui::Control&) {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("FPV_LeftBarView_Button_TakeOff");
    auto takeoff = takeoffControl();
    if (!takeoff) return;
    std::weak_ptr<ZYRAlertViewDelegate> me = selfPtr();
    // The position in this table is the button state: 0 take-off, 1 landing, 2 cancel take-off, 3
    // cancel landing. The order must match what alerts::takeoffState returns, since a swapped pair
    // would put the wrong command behind a confirmed alert.
    static constexpr int kTags[] = {kTakeoffAlertTag, kLandingAlertTag, kCancelTakeoffAlertTag, kCancelLandingAlertTag};
    const unsigned state = takeoff->currentState();
    // Guards the table lookup below: a state of 4 or more opens no alert.
    if (state >= std::size(kTags)) return;
    auto alert = alerts::takeoffAlert(state, ZYRMCLogic::sharedInstance()->osdInfo(), me);
    showAlert(alert, kTags[state]);
    // Binds the alert to the state it was built for, the local copy and not a fresh reading. Later
    // reports reach the same object through updateTakeoffControlStateWithFlying.
    takeoffAlert_.bind(alert, state);
}

void ZYRCameraController::gohomeButtonAction(ui::Control&) {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("FPV_LeftBarView_Button_ReturnHome");
    auto gohome = gohomeControl();
    if (!gohome) return;
    std::weak_ptr<ZYRAlertViewDelegate> me = selfPtr();
    // Both directions share one alert tag, so the direction is kept here for the click handler. It
    // is fixed at the press: if the button showed state 1, confirming calls stopGohome, which
    // matches the alert's text even if a new report has changed the button meanwhile.
    gohomeAlertStops_ = gohome->currentState() != 0;
    auto alert = alerts::gohomeAlert(gohomeAlertStops_, me);
    showAlert(alert, kGohomeAlertTag);
    gohomeAlert_.bind(alert, gohomeAlertStops_ ? 1 : 0);
}

void ZYRCameraController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    ZYR_ASSERT_MAIN_THREAD();
    // Index 0 sends nothing; any other index counts as confirmation.
    if (index == 0) return;
    auto mc = ZYRMCLogic::sharedInstance();
    auto fpv = ZYRFPVLogic::sharedInstance();
    // The tags come from showAlert, and each flight command in this layer's alerts is sent from
    // here. A new alert needs its own tag and a case, because an unknown tag is silently ignored.
    switch (alert.tag()) {
        case kTakeoffAlertTag: mc->autoTakeoff(); break;
        case kLandingAlertTag: mc->autoLanding(); break;
        case kCancelTakeoffAlertTag: mc->cancelTakeoff(); break;
        case kCancelLandingAlertTag: mc->cancelLanding(); break;
        case kGohomeAlertTag:
            if (gohomeAlertStops_) {
                fpv->stopGohome();
            } else {
                fpv->gohome();
            }
            break;
        case kHomePointAircraftAlertTag: fpv->setupHomepoint(0); break;
        case kHomePointRCAlertTag: fpv->setupHomepoint(2); break;
        case kDynamicHomePointAlertTag: fpv->setupHomepoint(3); break;
        default: break;
    }
}

// ---------------------------------------------------------------- home point

void ZYRCameraController::homePointExpandedViewTriggerAction(ZYRHomePointExpandedView&, unsigned action) {
    ZYR_ASSERT_MAIN_THREAD();
    std::weak_ptr<ZYRAlertViewDelegate> me = selfPtr();
    if (action == kZYRHomePointActionAircraft) {
        analytics::logEvent("FPV_LeftBarView_HomePointExpandedView_Button_Aircraft");
        showAlert(alerts::homePointAircraftAlert(ZYRMCLogic::sharedInstance()->osdInfo(), me), kHomePointAircraftAlertTag);
    } else if (action == kZYRHomePointActionRemoteController) {
        analytics::logEvent("FPV_LeftBarView_HomePointExpandedView_Button_RCControl");
        auto rc = ZYRRCLogic::sharedInstance();
        auto mc = ZYRMCLogic::sharedInstance();
        // The position is judged before the alert appears. When it is refused, the user gets a
        // warning tip, no alert opens and no home point command can follow from this press.
        if (!model::rcHomePointAllowed(rc->gpsInfo(), mc->osdInfo(), rc->rcCoordinate(), mc->droneCoordinate())) {
            ZYRTipsManager::showWarning("HomePoint_Mobile_alert");
            return;
        }
        showAlert(alerts::homePointRCAlert(me), kHomePointRCAlertTag);
    }
}

void ZYRCameraController::homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView&, bool tracking) {
    // Only switching tracking on needs a confirmation. Switching it off sends nothing from here,
    // and the command itself waits for the click handler's dynamic home point case.
    if (!tracking) return;
    showAlert(ZYRDynamicHomePointAlertView::initWithDelegate(std::weak_ptr<ZYRAlertViewDelegate>(selfPtr())),
              kDynamicHomePointAlertTag);
}

// ---------------------------------------------------------------- gimbal

// Once per key, as far as the tips keeper remembers.
void ZYRCameraController::showFirstUseTip(const char* key, const char* tipKey) {
    auto keeper = ZYRFirstUsedTipsController::sharedInstance();
    // A key already marked ends the call before a tips view is even requested.
    if (keeper->hasShowForKey(key)) return;
    if (auto tips = firstTipsViewForGimbal()) {
        tips->setContent(tipKey);
        tips->show();
    }
    keeper->setHasShowForKey(key);
}

// Only asks: the highlight moves when the gimbal reports the mode.
void ZYRCameraController::gimbalExpandedViewSelectWorkType(ZYRGimbalExpandedView&, unsigned workType) {
    ZYR_ASSERT_MAIN_THREAD();
    // The command goes out for whatever mode was chosen, before the tip lookup. A mode above 2 has
    // no tip entry, so it is still requested but logs no event and shows no tip.
    ZYRFPVLogic::sharedInstance()->setupGimbalMode(workType);
    const model::FirstUseTip* tip = model::gimbalModeTip(workType);
    if (!tip) return;
    analytics::logEvent(tip->event);
    showFirstUseTip(tip->key, tip->tipKey);
}

void ZYRCameraController::gimbalExpandedViewTriggerTurnMiddle(ZYRGimbalExpandedView&) {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRFPVLogic::sharedInstance()->resetGimbal();
    const model::FirstUseTip& tip = model::gimbalResetTip();
    analytics::logEvent(tip.event);
    showFirstUseTip(tip.key, tip.tipKey);
}

// The custom function's reset sends the command alone; the event and first-use tip belong to the
// expander's own centre button.
void ZYRCameraController::resetGimbalNotificatiion() { ZYRFPVLogic::sharedInstance()->resetGimbal(); }

void ZYRCameraController::switchGimbalModeNotification() {
    auto gimbal = gimbalControl();
    if (!gimbal) return;
    // The target is worked out from the expander's current work type, and nothing is changed
    // locally. From 0 it requests 2, from 1 or 2 it requests 0, and for other values no command is
    // sent.
    if (const auto target = model::gimbalSwitchTarget(gimbal->workType())) {
        ZYRFPVLogic::sharedInstance()->setupGimbalMode(*target);
    }
}
