/*
 * Turns button presses into confirmation alerts, and confirmed alerts into aircraft commands.
 * Observed flight state sets the state of the take-off and go-home buttons; a press reads that
 * state back to choose the alert and its tag, and the alert callback switches on the tag to pick
 * the command. The home-point panel opens its alerts through the same show(), while the locate
 * panel moves the map at once with no alert. Buttons, panels, map and alerts are held weakly, so
 * each is locked and tested when needed.
 */
#include "map/groundstation/ZYRGSFlightCommands.h"

#include <iterator>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFlightCommandAlerts.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/ThreadCheck.h"
#include "map/ZYRMapView.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCPack.h"
#include "remote/ZYRRCLogic.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/Image.h"

namespace alerts = ZYRFlightCommandAlerts;

std::shared_ptr<ZYRGSFlightCommands> ZYRGSFlightCommands::create() {
    // The constructor is private, so make_shared cannot call it. The object has to be owned by a
    // shared_ptr, because the setters below hand out shared_from_this().
    auto commands = std::shared_ptr<ZYRGSFlightCommands>(new ZYRGSFlightCommands());
    // The token is the component's: the block's `this` never outlives it.
    commands->flightState_ = ZYRFlightStateModel::sharedInstance()->observe(
        [me = commands.get()](const ZYRFlightState& state, ZYRFlightFields changed) {
            // The buttons depend on these two fields only; other telemetry changes are skipped.
            if (changed.contains(ZYRFlightField::MotorsOn) || changed.contains(ZYRFlightField::FlightMode))
                me->updateWithFlightState(state);
        });
    return commands;
}

void ZYRGSFlightCommands::setHomePointExpandView(std::weak_ptr<ZYRHomePointExpandedView> panel) {
    // Stored even if already expired; the set-up below is then left out.
    homePointExpandView_ = std::move(panel);
    auto home = homePointExpandView_.lock();
    if (!home) return;
    home->setControllerType(1);
    home->setDelegate(std::weak_ptr<ZYRHomePointExpandedViewDelegate>(shared_from_this()));
    if (auto trigger = home->triggerButton())
        trigger->setBackgroundImage(ui::Image::named("expanded_trigger_bg_gs"), ui::ControlStateNormal);
    if (auto background = home->expandedBackgroundImageView()) {
        auto image = ui::Image::named("expanded_home_point_expanded_bg");
        // Without the image the stretching is skipped and the background is set to null.
        if (image) image = image->stretchable(static_cast<int>(kHomePointBackgroundLeftCap), 0);
        background->setImage(image);
    }
}

void ZYRGSFlightCommands::setLocateExpand(std::weak_ptr<ZYRGSLocateExpandedView> panel) {
    // The panel is not stored, unlike the home-point panel, which a locate action has to reach
    // later in order to collapse it.
    if (auto locate = panel.lock()) locate->setDelegate(std::weak_ptr<ZYRGSLocateExpandedViewDelegate>(shared_from_this()));
}

namespace {

// What the pushes said before the buttons came, if they said anything yet.
const ZYRFlightState* knownFlightState() {
    const auto& state = ZYRFlightStateModel::sharedInstance()->state();
    // Null until a flight mode has arrived, so that a new button is not set from values nobody has
    // sent yet.
    return state.known.contains(ZYRFlightField::FlightMode) ? &state : nullptr;
}

}  // namespace

void ZYRGSFlightCommands::setTakeOffButton(const std::shared_ptr<ZYRStateButton>& button) {
    takeOffButton_ = button;
    if (button) alerts::setTakeoffStateIcons(*button);
    // The observer reacts to changes only, so a button handed over late would otherwise wait for
    // the next one. This refreshes both buttons, whichever is set first.
    if (const auto* state = knownFlightState()) updateWithFlightState(*state);
}

void ZYRGSFlightCommands::setGoHomeButton(const std::shared_ptr<ZYRStateButton>& button) {
    goHomeButton_ = button;
    if (button) alerts::setGohomeStateIcons(*button);
    if (const auto* state = knownFlightState()) updateWithFlightState(*state);
}

void ZYRGSFlightCommands::setAlertDelegate(std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    alertDelegate_ = std::move(delegate);
    // The flag, not the pointer, records that a host was named. Once that host is gone,
    // alertDelegate() returns the expired pointer and does not fall back to this object.
    hasAlertDelegate_ = true;
}

std::weak_ptr<ZYRAlertViewDelegate> ZYRGSFlightCommands::alertDelegate() {
    if (hasAlertDelegate_) return alertDelegate_;
    return weak_from_this();
}

// ---------------------------------------------------------------- states

void ZYRGSFlightCommands::updateTakeoffControlStateWithFlying(bool flying, int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    // The same number later picks the alert and its tag in takeoffButtonAction(), so the meaning
    // of the values must stay the same in both places.
    const unsigned state = alerts::takeoffState(flying, mode);
    if (auto b = takeOffButton()) b->setCurrentState(state);
    // Told even when the button is gone, so an open confirmation still follows the flight state.
    takeoffBound_.buttonStateChanged(state);
}

void ZYRGSFlightCommands::updateGohomeStatues(bool goingHome) {
    ZYR_ASSERT_MAIN_THREAD();
    // 1 while going home, else 0; gohomeButtonAction() reads anything but 0 as an offer to cancel.
    if (auto b = goHomeButton()) b->setCurrentState(goingHome ? 1 : 0);
    gohomeBound_.buttonStateChanged(goingHome ? 1 : 0);
}

void ZYRGSFlightCommands::updateWithFlightState(const ZYRFlightState& state) {
    updateTakeoffControlStateWithFlying(state.motorsOn, state.flightMode);
    updateGohomeStatues(alerts::gohomeState(state.flightMode) == 1);
}

// ---------------------------------------------------------------- buttons

void ZYRGSFlightCommands::show(const std::shared_ptr<ZYRAlertView>& alert, int tag) {
    // With no alert, presentedAlert_ keeps pointing at the previous one.
    if (!alert) return;
    // Set before showing, because the answer is told apart by the tag alone.
    alert->setTag(tag);
    presentedAlert_ = alert;
    alert->show();
}

void ZYRGSFlightCommands::takeoffButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Logged ahead of the checks, so a press counts even if no alert opens.
    analytics::logEvent("GroundStation_LeftBarView_Button_TakeOff");
    auto button = takeOffButton();
    if (!button) return;
    // Indexed by button state: 0 take-off, 1 landing, 2 cancel take-off, 3 cancel landing. A press
    // in state 1 opens an alert tagged 2002, whose confirmation calls autoLanding().
    static constexpr int kTags[] = {kTakeoffAlertTag, kLandingAlertTag, kCancelTakeoffAlertTag, kCancelLandingAlertTag};
    const unsigned state = button->currentState();
    // A state of 4 or more has no tag and opens nothing.
    if (state >= std::size(kTags)) return;
    auto alert = alerts::takeoffAlert(state, ZYRMCLogic::sharedInstance()->osdInfo(), alertDelegate());
    // The ground station's take-off alert shows its title and slide only.
    if (alert && state == 0)
        if (auto message = alert->messageLabel()) message->setText("");
    show(alert, kTags[state]);
    takeoffBound_.bind(alert, state);
}

void ZYRGSFlightCommands::gohomeButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("GroundStation_LeftBarView_Button_ReturnHome");
    auto button = goHomeButton();
    if (!button) return;
    // Decided once at the press and kept with the alert, so text and command agree.
    const bool cancels = button->currentState() != 0;
    auto alert = alerts::gohomeAlert(cancels, alertDelegate());
    if (!alert) return;
    // Remembered before showing, since the callback compares the answering alert with this one.
    gohomeAlert_ = alert;
    gohomeAlertCancels_ = cancels;
    show(alert, kGohomeAlertTag);
    // Uses the same 1 and 0 that updateGohomeStatues() reports, so the two can be compared.
    gohomeBound_.bind(alert, cancels ? 1 : 0);
}

void ZYRGSFlightCommands::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    ZYR_ASSERT_MAIN_THREAD();
    // Index 0 sends nothing; every other index counts as confirmation.
    if (index == 0) return;
    auto mc = ZYRMCLogic::sharedInstance();
    auto fpv = ZYRFPVLogic::sharedInstance();
    switch (alert.tag()) {
        case kGohomeAlertTag:
            // Only the alert this opened: it sends what it offered.
            if (gohomeAlert_.lock().get() != &alert) return;
            if (gohomeAlertCancels_) {
                mc->cancelGohome();
            } else {
                fpv->gohome();
            }
            break;
        case kTakeoffAlertTag: mc->autoTakeoff(); break;
        case kLandingAlertTag: mc->autoLanding(); break;
        case kCancelTakeoffAlertTag: mc->cancelTakeoff(); break;
        case kCancelLandingAlertTag: mc->cancelLanding(); break;
        case kDynamicHomePointAlertTag:
            // The control channel defines nothing for this value; the entered distance is not read.
            ZYRLogCenter::log("GroundStation: dynamic home point confirmed, setupHomepoint 3 sends nothing");
            fpv->setupHomepoint(kDynamicHomePointSource);
            break;
        case kHomePointAircraftAlertTag: fpv->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft); break;
        case kHomePointRCAlertTag: fpv->setupHomepoint(ZYRFPVLogic::kHomepointSourceRC); break;
        // Other tags send nothing, so a host may forward the answers of its own alerts too,
        // provided their tags differ from these.
        default: break;
    }
}

// ---------------------------------------------------------------- panels

void ZYRGSFlightCommands::homePointExpandedViewTriggerAction(ZYRHomePointExpandedView&, unsigned action) {
    ZYR_ASSERT_MAIN_THREAD();
    if (action == kZYRHomePointActionAircraft) {
        analytics::logEvent("GroundStation_LeftBarView_HomePointExpandedView_Button_Aircraft");
        show(alerts::homePointAircraftAlert(ZYRMCLogic::sharedInstance()->osdInfo(), alertDelegate()),
             kHomePointAircraftAlertTag);
    } else if (action == kZYRHomePointActionRemoteController) {
        analytics::logEvent("GroundStation_LeftBarView_HomePointExpandedView_Button_RCControl");
        const RCGPSInfo* gps = ZYRRCLogic::sharedInstance()->gpsInfo();
        // The null test has to come first, as the check dereferences the record. Without a usable
        // position the pilot gets a tip and no alert opens.
        if (!gps || !ZYRRCPack::checkGPSInfo(*gps)) {
            ZYRTipsManager::showWarning("HomePoint_Mobile_alert");
            return;
        }
        show(alerts::homePointRCAlert(alertDelegate()), kHomePointRCAlertTag);
    }
}

void ZYRGSFlightCommands::homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView&, bool tracking) {
    ZYR_ASSERT_MAIN_THREAD();
    // Turning tracking off needs no confirmation and sends nothing from here.
    if (!tracking) return;
    show(ZYRDynamicHomePointAlertView::initWithDelegate(alertDelegate()), kDynamicHomePointAlertTag);
}

void ZYRGSFlightCommands::gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView&, unsigned action) {
    ZYR_ASSERT_MAIN_THREAD();
    auto map = mapView_.lock();
    // Every action other than the aircraft one is taken as the home point.
    if (action == kZYRGSLocateActionAircraft) {
        analytics::logEvent("GroundStation_LeftBarView_GSLocateExpandedView_Button_GSLocateAircraft");
        if (map) map->zoomToAircraft();
    } else {
        analytics::logEvent("GroundStation_LeftBarView_GSLocateExpandedView_Button_GSLocateHomePoint");
        if (map) map->zoomToHomePoint();
    }
    // Runs for either choice, even when there is no map to move.
    if (auto panel = homePointExpandView_.lock()) panel->setIsExpanded(false, true);
}
