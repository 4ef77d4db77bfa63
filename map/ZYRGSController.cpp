// The ground station's hub: its layout, the children placed and wired, the
// two presentations, the square map's layout, and the content screen that
// embeds it.

#include "map/ZYRGSController.h"

#include <cmath>

#include "ZYRWidget/ZYRDeviceNotifications.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "map/LXMapScaleView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapClasses.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSCompassController.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSFlightCommands.h"
#include "map/groundstation/ZYRGSLeftBarController.h"
#include "map/groundstation/ZYRGSRouteEditing.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/groundstation/ZYRGSTelemetryController.h"
#include "map/groundstation/ZYRGSWaypointBarController.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "preferences/ZYRAppSettings.h"

namespace {

// Names handed to ::setHidden: the first as the transition, the others as its direction.
constexpr const char* kGSPush = "push";
constexpr const char* kGSFromLeft = "fromLeft";
constexpr const char* kGSFromRight = "fromRight";
constexpr const char* kGSFromTop = "fromTop";
constexpr const char* kGSFromBottom = "fromBottom";

// The flown track is drawn unless the pilot turned it off. Checked for every
// controller, not once a process: the settings' container may have changed.
void registerAirLineDefault() {
    auto& defaults = fnd::UserDefaults::standard();
    // Tests for the key and not its value, so a stored NO is never overwritten.
    if (!defaults.hasKey(kZYRGSControlsAirLineSettingKeyName)) {
        defaults.setBool(kZYRGSControlsAirLineSettingKeyName, true);
        defaults.synchronize();
    }
}

std::string gsBoolArg(bool b) { return b ? "YES" : "NO"; }

// Hides or shows with the push transition, or at once.
void pushHidden(ui::View& view, bool hidden, const char* subType, bool animated) {
    if (animated) {
        ::setHidden(view, hidden, std::string(kGSPush), std::string(subType),
                    static_cast<float>(ZYRGSController::kControlsTransitionSeconds));
    } else {
        view.setHidden(hidden);
    }
}

// The child's panel, or null while its view is not loaded, so that hiding or showing controls
// leaves an unloaded child alone.
std::shared_ptr<ui::View> panelOf(const std::shared_ptr<ZYRViewController>& child) {
    return child && child->isViewLoaded() ? child->view() : nullptr;
}

// The side controls that setControlsHidden moves, with their push directions.
struct PushedControl {
    // Held strongly, so the control lives until the loop over the list has finished.
    std::shared_ptr<ui::View> view;
    const char* subType;
};

// Built anew for each call, because the outlets are weak and a control may have gone; add() leaves
// out the null ones. The waypoint bar is not in the list: setBottomControlsHidden moves it on its
// own.
std::vector<PushedControl> pushedControls(const ZYRGSStationViews& v, const ZYRGSStationParts& p) {
    std::vector<PushedControl> out;
    const auto add = [&](std::shared_ptr<ui::View> view, const char* subType) {
        if (view) out.push_back({std::move(view), subType});
    };
    add(panelOf(p.leftBar), kGSFromRight);
    add(panelOf(p.compass), kGSFromLeft);
    add(v.controlsViewTop.lock(), kGSFromTop);
    add(v.goHomeButton.lock(), kGSFromRight);
    add(v.takeOffButton.lock(), kGSFromRight);
    add(v.drawLineButton.lock(), kGSFromRight);
    add(v.homePointExpandView.lock(), kGSFromRight);
    add(v.locateExpand.lock(), kGSFromRight);
    add(v.clearLineButton.lock(), kGSFromLeft);
    add(v.gsClearDrawLineButton.lock(), kGSFromLeft);
    return out;
}

// The overview, compass and erase buttons of the widget presentation.
std::vector<std::shared_ptr<ui::View>> widgetButtons(const ZYRGSStationViews& v) {
    std::vector<std::shared_ptr<ui::View>> out;
    // The casts to a common pointer type let the braces form one list. The loop variable is a
    // copy, so it can be moved from.
    for (auto b : {std::shared_ptr<ui::View>(v.pitchButton.lock()), std::shared_ptr<ui::View>(v.widgetCompassView.lock()),
                   std::shared_ptr<ui::View>(v.earaserButton.lock())}) {
        if (b) out.push_back(std::move(b));
    }
    return out;
}

}  // namespace

// The classes are registered before the nib is set up, so that the layout can name them. The route
// model is made here and not with the other parts, so it exists before the view loads;
// makeChildren then hands this one instance to the editing part, the left bar, the compass and the
// waypoint bar, which is how they share a route.
ZYRGSController::ZYRGSController() {
    registerZYRWidgetClasses();
    ZYRRegisterMapClasses();
    registerAirLineDefault();
    parts_.route = std::make_shared<ZYRGSRouteModel>();
    initWithDefaultNib();
}

ZYRGSController::~ZYRGSController() = default;

// Binds the layout's views to views_ and passes button taps on. Each action looks its part up at
// the time of the tap, since the parts are made only in viewDidLoad; a tap without a part does
// nothing.
void ZYRGSController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("mapView", views_.mapView);
    outlets.outlet("handPaintedView", views_.handPaintedView);
    outlets.outlet("controlsViewTop", views_.controlsViewTop);
    outlets.outlet("takeOffButton", views_.takeOffButton);
    outlets.outlet("goHomeButton", views_.goHomeButton);
    outlets.outlet("drawLineButton", views_.drawLineButton);
    outlets.outlet("clearLineButton", views_.clearLineButton);
    outlets.outlet("gsClearDrawLineButton", views_.gsClearDrawLineButton);
    outlets.outlet("homePointExpandView", views_.homePointExpandView);
    outlets.outlet("locateExpand", views_.locateExpand);
    outlets.outlet("widgetCompassView", views_.widgetCompassView);
    outlets.outlet("pitchButton", views_.pitchButton);
    outlets.outlet("earaserButton", views_.earaserButton);
    outlets.outlet("errorTipsPlaceView", views_.errorTipsPlaceView);
    outlets.outlet("leftBarPlace", views_.leftBarPlace);
    outlets.outlet("compassPlace", views_.compassPlace);
    outlets.outlet("waypointBarPlace", views_.waypointBarPlace);
    // The layout's actions go to the child that owns the button.
    outlets.action("takeoffButtonAction:", [this](ui::Control&, const ui::Event*) {
        if (parts_.flightCommands) parts_.flightCommands->takeoffButtonAction();
    });
    outlets.action("gohomeButtonAction:", [this](ui::Control&, const ui::Event*) {
        if (parts_.flightCommands) parts_.flightCommands->gohomeButtonAction();
    });
    outlets.action("handlePaintLine:", [this](ui::Control& c, const ui::Event*) {
        if (parts_.editing) parts_.editing->handlePaintLine(&c);
    });
    outlets.action("clearDrawLine:", [this](ui::Control& c, const ui::Event*) {
        if (parts_.editing) parts_.editing->clearDrawLine(&c);
    });
}

// ---------------------------------------------------------------- set-up

void ZYRGSController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // Called for its effect alone, before any child is made.
    ZYRMCLogic::sharedInstance();
    makeChildren();
    // Sized from the bounds at load time; both presentation switches and
    // updateMapViewFrameWithSuperViewSize lay the map out again later.
    layoutMap(view()->bounds().size);
    // The scale bar over everything the layout and the children put there.
    if (auto map = mapView()) {
        parts_.scaleView = LXMapScaleView::mapScaleForMapView(map->mapView(), view());
        // A starting place only: switchToGroundStation and switchToWidget move the bar to suit the
        // presentation and the device.
        placeScaleView(kScaleTabletPosition, kScaleTabletPadding);
        parts_.scaleView->setStyle(0);
        // The observer holds the bar weakly, so the settings do not keep it alive.
        const std::weak_ptr<LXMapScaleView> weakScale = parts_.scaleView;
        // Called at once with the current unit: imperial switches the bar to feet.
        unitObservation_ = ZYRAppSettings::instance()->observeUnit([weakScale](unsigned unit) {
            if (auto scale = weakScale.lock()) scale->setMetric(unit != 0);
        });
    }
    // Needs no null test, as makeChildren has just made this part and called start() on it.
    parts_.telemetry->showAircrafLastLocation();
}

// Makes the parts and joins them through handlers. Each part gets its views and handlers before it
// is placed or started, so it does not begin half wired. The editing part is made first but
// started only once the left bar, compass and waypoint bar have been through placeChild.
void ZYRGSController::makeChildren() {
    auto& p = parts_;
    const auto& v = views_;
    // The controller owns the parts and the parts keep their handlers, so a strong pointer here
    // would form a cycle and neither would ever be freed.
    const std::weak_ptr<ZYRGSController> weak = std::static_pointer_cast<ZYRGSController>(self());

    p.editing = ZYRGSRouteEditing::create(p.route);
    p.editing->setViews(v.mapView, v.handPaintedView, v.drawLineButton, v.clearLineButton);

    p.leftBar = std::make_shared<ZYRGSLeftBarController>(p.route);
    p.leftBar->setMapView(v.mapView);
    p.leftBar->setDrawLineButton(v.drawLineButton);
    // The add-points and back buttons move the bar with the attitude view and the shrink handler.
    p.leftBar->setBottomBarHandler([weak](bool hidden) {
        if (auto me = weak.lock()) me->setBottomControlsHidden(hidden, true, true);
    });
    placeChild(p.leftBar, v.leftBarPlace);

    p.compass = std::make_shared<ZYRGSCompassController>(p.route);
    p.compass->setStationViews(v.mapView, v.handPaintedView, view());
    p.compass->setWidgetControls(v.widgetCompassView, v.pitchButton);
    placeChild(p.compass, v.compassPlace);

    p.waypointBar = std::make_shared<ZYRGSWaypointBarController>(p.route);
    p.waypointBar->setMapView(v.mapView);
    // Shared by the handlers of the waypoint bar and of the telemetry; weak, so neither of them
    // keeps the compass alive.
    const std::weak_ptr<ZYRGSCompassController> compass = p.compass;
    p.waypointBar->setWillSelectAllHandler([compass] {
        if (auto c = compass.lock()) c->hideMapTypeSelection();
    });
    placeChild(p.waypointBar, v.waypointBarPlace);
    p.editing->start();

    p.telemetry = ZYRGSTelemetryController::create(v.mapView);
    p.telemetry->setEraserButton(v.earaserButton.lock());
    // The phone's heading turns the map while the compass is heading up.
    p.telemetry->setHeadingHandler([compass](float degrees) {
        if (auto c = compass.lock()) c->headingDidChange(degrees);
    });
    p.telemetry->start();

    // The buttons get their state icons from the component.
    p.flightCommands = ZYRGSFlightCommands::create();
    p.flightCommands->setTakeOffButton(v.takeOffButton.lock());
    p.flightCommands->setGoHomeButton(v.goHomeButton.lock());
    p.flightCommands->setMapView(v.mapView);
    p.flightCommands->setHomePointExpandView(v.homePointExpandView);
    p.flightCommands->setLocateExpand(v.locateExpand);
}

// Swaps a placeholder from the layout for the child's panel, which takes over its frame, resizing
// mask, and place in the stack. If the placeholder or its superview is missing, the child is not
// added to the controller, though parts_ still holds it.
void ZYRGSController::placeChild(const std::shared_ptr<ZYRViewController>& child, const std::weak_ptr<ui::View>& place) {
    auto spot = place.lock();
    auto parent = spot ? spot->superview() : nullptr;
    if (!spot || !parent) return;
    // The containment order known from UIKit: addChild before the panel enters the view tree,
    // didMoveToParent after it.
    addChild(child);
    const auto& panel = child->view();
    panel->setAutoresizingMask(spot->autoresizingMask());
    panel->setFrame(spot->frame());
    // Hidden if either one is, so a panel that hid itself while loading does not appear because
    // its placeholder was visible.
    panel->setHidden(panel->isHidden() || spot->isHidden());
    // The placeholder must still be in the tree here, as it marks the depth at which the panel
    // goes in; it is removed only afterwards.
    parent->insertSubviewAbove(panel, spot.get());
    spot->removeFromSuperview();
    child->didMoveToParent(this);
}

void ZYRGSController::placeScaleView(int position, const ui::EdgeInsets& padding) {
    const auto& scale = parts_.scaleView;
    // There is no bar if the layout had no map, so the presentation switches can call this without
    // asking.
    if (!scale) return;
    scale->setMaxWidth(kScaleMaxWidth);
    scale->setPadding(padding);
    scale->setPosition(position);
    // One update after all three values are set, so no mix of old and new ones is laid out.
    scale->update();
}

// ---------------------------------------------------------------- appearing

void ZYRGSController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    if (parts_.editing) parts_.editing->viewWillAppear();
    if (parts_.telemetry) parts_.telemetry->viewWillAppear();
    observeWhileShown();
}

void ZYRGSController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    // Ends the scale and rotation observers until viewWillAppear adds them again. The unit
    // observation is kept apart from this list and goes on while the screen is hidden.
    shownObservers_.clear();
    if (parts_.telemetry) parts_.telemetry->viewWillDisappear();
}

void ZYRGSController::observeWhileShown() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Cleared first, so that appearing twice without a disappearance in between does not leave two
    // of each observer.
    shownObservers_.clear();
    shownObservers_.push_back(center.addObserver(
        kZYRUpdateScaleViewNotificationName,
        [this](const fnd::Notification&) {
            if (parts_.scaleView) parts_.scaleView->update();
        },
        fnd::Delivery::MainQueue));
    // The compass rotation comes back with the next heading.
    shownObservers_.push_back(center.addObserver(
        kZYRDeviceWillRotateNotificationName,
        [this](const fnd::Notification&) {
            // The identity transform sets the map upright for the device's turn.
            if (auto map = mapView()) map->layer()->setTransform(ui::Transform3D());
        },
        fnd::Delivery::MainQueue));
}

// ---------------------------------------------------------------- the container's calls

void ZYRGSController::setOsdController(std::weak_ptr<ZYRGSOsdControllerInterface> osd) {
    record("setOsdController");
    osdController_ = std::move(osd);
}

// Readies the map alone: the update type, the centre and the gestures. The buttons, the scale bar
// and groundStation_ change in switchToGroundStation.
void ZYRGSController::willSwitchToGS() {
    ZYR_ASSERT_MAIN_THREAD();
    record("willSwitchToGS");
    auto map = mapView();
    if (!map) return;
    map->setUpdateType(ZYRMapView::kUpdateTypeStay);
    map->updateCenter();
    map->resetMapGestureRecognizer();
    // Pinching still zooms the map while a path is drawn.
    if (auto surface = views_.handPaintedView.lock(); surface && !surface->isHidden())
        map->addMapPinchGestureRecognizerToView(*surface);
}

// Only recorded; switchToWidget makes the whole change.
void ZYRGSController::willSwitchToWidget() { record("willSwitchToWidget"); }

void ZYRGSController::updateMapViewFrameWithSuperViewSize(ui::Size size) {
    // The rounding is for the record only; the layout uses the exact size.
    record("updateMapViewFrameWithSuperViewSize " + std::to_string(std::lround(size.width)) + "x" +
           std::to_string(std::lround(size.height)));
    layoutMap(size);
}

// A square with the diagonal's side, centred: the map may turn under a
// compass heading without showing corners. The rotation is kept.
void ZYRGSController::layoutMap(ui::Size size) {
    // A 300 × 400 view has a diagonal of 500, so the square's origin is (−100, −50) and its centre
    // (150, 200), the same as the view's.
    const double d = std::sqrt(size.width * size.width + size.height * size.height);
    mapFrame_ = {size.width / 2 - d / 2, size.height / 2 - d / 2, d, d};
    const ui::Rect bounds{0, 0, d, d};
    const ui::Point centre{size.width / 2, size.height / 2};
    // Bounds and centre are set with the rotation taken off, and the old transform is returned.
    // The caller has to put it back, or the view stays upright.
    const auto place = [&](ui::View& v) {
        const ui::Transform3D turned = v.layer()->transform();
        v.layer()->setTransform(ui::Transform3D());
        v.setBounds(bounds);
        v.setCenter(centre);
        return turned;
    };
    if (auto map = mapView()) {
        const ui::Transform3D turned = place(*map);
        // Fitted while the outer view is still straight; the rotation then goes back on the outer
        // layer and turns both.
        if (const auto& inner = map->mapView()) inner->setFrame(map->bounds());
        map->layer()->setTransform(turned);
    }
    // The argument is evaluated before setTransform runs, so the surface is laid out straight
    // first and then turned back.
    if (auto surface = views_.handPaintedView.lock()) surface->layer()->setTransform(place(*surface));
}

void ZYRGSController::addMapGestureToView(const std::shared_ptr<ui::View>& view) {
    record(view ? "addMapGestureToView" : "addMapGestureToView null");
    // Stored before the early return, so passing null forgets the earlier view, and a view given
    // while there is no map is still remembered.
    mapGestureView_ = view;
    auto map = mapView();
    if (!view || !map) return;
    map->addMapPanGestureRecognizerToView(*view);
    map->addMapPinchGestureRecognizerToView(*view);
}

// Stops the map from following, hides the widget buttons and moves the scale bar. It does not
// bring back the controls that switchToWidget hid: they need setControlsHidden and
// setBottomControlsHidden with hidden false.
void ZYRGSController::switchToGroundStation() {
    ZYR_ASSERT_MAIN_THREAD();
    record("switchToGroundStation");
    groundStation_ = true;
    if (auto map = mapView()) map->setUpdateType(ZYRMapView::kUpdateTypeStay);
    for (const auto& b : widgetButtons(views_)) b->setHidden(true);
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) placeScaleView(kScaleTabletPosition, kScaleTabletPadding);
    else placeScaleView(kScalePhonePosition, kScalePhonePadding);
    layoutMap(view()->bounds().size);
}

// Puts the ground station's controls away, returns the route to its locating state and lets the
// map follow again, then shows the widget's buttons and its scale bar.
void ZYRGSController::switchToWidget() {
    ZYR_ASSERT_MAIN_THREAD();
    record("switchToWidget");
    groundStation_ = false;
    setControlsHidden(true, false);
    // With widgetInvolved false, neither the attitude view nor the shrink handler hears of this
    // hide.
    setBottomControlsHidden(true, false, false);
    parts_.route->backToLocatingState();
    view()->setNeedsLayout();
    // Carries out the pending layout now, so the scale bar and the map below are placed in settled
    // bounds.
    view()->layoutIfNeeded();
    if (auto map = mapView()) map->setUpdateType(ZYRMapView::kUpdateTypeFollow);
    if (parts_.compass) parts_.compass->showWidgetControls();
    // Shown here because the compass child was given only the widget compass and the pitch button.
    if (auto eraser = views_.earaserButton.lock()) eraser->setHidden(false);
    placeScaleView(kScaleWidgetPosition, kScaleWidgetPadding);
    layoutMap(view()->bounds().size);
}

void ZYRGSController::setWidgetButtonHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    record("setWidgetButtonHidden " + gsBoolArg(hidden) + " " + gsBoolArg(animated));
    for (const auto& b : widgetButtons(views_)) {
        if (animated) ::setHidden(*b, hidden, ZYRPopTransitionFade);
        else ::setHidden(*b, hidden, 0.0, ZYRPopTransitionFade, nullptr);
    }
}

// Moves the side controls, each with its own push direction. The waypoint bar is left alone, so a
// full change of the controls takes a call to setBottomControlsHidden as well.
void ZYRGSController::setControlsHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    record("setControlsHidden " + gsBoolArg(hidden) + " " + gsBoolArg(animated));
    for (const auto& c : pushedControls(views_, parts_)) pushHidden(*c.view, hidden, c.subType, animated);
    // The clear-line button shows only with a drawn path to clear.
    if (!parts_.editing || !parts_.editing->hasDrawnPath()) {
        // Has to follow the loop, which on a show has just revealed this button with the others.
        if (auto clearLine = views_.clearLineButton.lock()) clearLine->setHidden(true);
    }
}

// Moves the waypoint bar and, with widgetInvolved, keeps the surroundings in step. Called with
// (false, true, true) it slides the bar in, hides the attitude view and passes hidden = false to
// the shrink handler.
void ZYRGSController::setBottomControlsHidden(bool hidden, bool animated, bool widgetInvolved) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto bottom = panelOf(parts_.waypointBar)) pushHidden(*bottom, hidden, kGSFromBottom, animated);
    if (!widgetInvolved) return;
    // The attitude view shows while the bar is away.
    if (auto osd = osdController()) osd->setAttitudeViewHiddenByGroundStation(!hidden, animated);
    // The handler gets the same time as the bar's own push, so that whatever it moves can keep
    // pace.
    if (bottomControlsShinkHandler_) bottomControlsShinkHandler_(hidden, kControlsTransitionSeconds);
}

void ZYRGSController::setBottomControlsShinkHandler(BottomControlsShinkHandler handler) {
    record("setBottomControlsShinkHandler");
    // Replaces the earlier handler; an empty one ends the calls, as it is tested before use.
    bottomControlsShinkHandler_ = std::move(handler);
}

void ZYRGSController::setCompassType(unsigned type) {
    // The compass child is made in viewDidLoad, so without this a type set early would be lost.
    loadViewIfNeeded();
    if (parts_.compass) parts_.compass->setCompassType(type);
}

// ---------------------------------------------------------------- content screen

ZYRGSContentController::ZYRGSContentController() { initWithDefaultNib(); }

ZYRGSContentController::~ZYRGSContentController() {
    // Null if the view was never loaded, since viewDidLoad makes the child.
    if (gsController_) gsController_->removeFromParent();
}

void ZYRGSContentController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    gsController_ = std::make_shared<ZYRGSController>();
    // The same containment order as in placeChild. The mask and the frame make the child fill this
    // view and follow its size.
    addChild(gsController_);
    const auto& child = gsController_->view();
    child->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    child->setFrame(view()->bounds());
    view()->addSubview(child);
    gsController_->didMoveToParent(this);
}

void ZYRGSContentController::setControlsHidden(bool hidden, bool animated) {
    // Loading the view is what creates gsController_, so it must come before the pointer is used.
    loadViewIfNeeded();
    gsController_->setControlsHidden(hidden, animated);
}
