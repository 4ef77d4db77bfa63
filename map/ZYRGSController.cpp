// The ground station's set-up, its two presentations, the square map's
// layout, the observations and the content screen that embeds it.

#include "map/ZYRGSController.h"

#include <cmath>

#include "ZYRWidget/ZYRDeviceNotifications.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "preferences/ZYRAppSettings.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "map/LXMapScaleView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapClasses.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSCompassButton.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kGSPush = "push";
constexpr const char* kGSFromLeft = "fromLeft";
constexpr const char* kGSFromRight = "fromRight";
constexpr const char* kGSFromTop = "fromTop";
constexpr const char* kGSFromBottom = "fromBottom";
constexpr const char* kGSCellIdentifier = "Cell";

// The flown track is drawn unless the pilot turned it off. Checked for every
// controller, not once a process: the settings' container may have changed.
void registerAirLineDefault() {
    auto& defaults = fnd::UserDefaults::standard();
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

}  // namespace

ZYRGSController::ZYRGSController() {
    registerZYRWidgetClasses();
    ZYRRegisterMapClasses();
    registerAirLineDefault();
    initWithDefaultNib();
}

ZYRGSController::~ZYRGSController() = default;

void ZYRGSController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("mapView", mapView_);
    outlets.outlet("handPaintedView", handPaintedView_);
    outlets.outlet("controlsViewLeft", controlsViewLeft_);
    outlets.outlet("controlsViewRight", controlsViewRight_);
    outlets.outlet("controlsViewTop", controlsViewTop_);
    outlets.outlet("controlsViewBottom", controlsViewBottom_);
    outlets.outlet("takeOffButton", takeOffButton_);
    outlets.outlet("goHomeButton", goHomeButton_);
    outlets.outlet("drawLineButton", drawLineButton_);
    outlets.outlet("clearLineButton", clearLineButton_);
    outlets.outlet("gsClearDrawLineButton", gsClearDrawLineButton_);
    outlets.outlet("homePointExpandView", homePointExpandView_);
    outlets.outlet("locateExpand", locateExpand_);
    outlets.outlet("widgetCompassView", widgetCompassView_);
    outlets.outlet("pitchButton", pitchButton_);
    outlets.outlet("earaserButton", earaserButton_);
    outlets.outlet("errorTipsPlaceView", errorTipsPlaceView_);

    // Actions the layout connects; each compares its sender with the panel's buttons.
    const auto action = [&](const char* name, void (ZYRGSController::*method)(ui::Control*)) {
        outlets.action(name, [this, method](ui::Control& c, const ui::Event*) { (this->*method)(&c); });
    };
    action("takeoffButtonAction:", &ZYRGSController::takeoffButtonAction);
    action("gohomeButtonAction:", &ZYRGSController::gohomeButtonAction);
    action("handlePaintLine:", &ZYRGSController::handlePaintLine);
    action("clearDrawLine:", &ZYRGSController::clearDrawLine);
    action("addPointsFunctionAction:", &ZYRGSController::addPointsFunctionAction);
    action("functionAction:", &ZYRGSController::functionAction);
    action("locateDetails:", &ZYRGSController::locateDetails);
    action("backButtonAction:", &ZYRGSController::backButtonAction);
}

std::shared_ptr<ZYRGSCompassButton> ZYRGSController::widgetCompassButton() const {
    auto view = widgetCompassView();
    return view ? std::dynamic_pointer_cast<ZYRGSCompassButton>(view->compassButton()) : nullptr;
}

// ---------------------------------------------------------------- set-up

void ZYRGSController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    ZYRMCLogic::sharedInstance();
    lastAircraftCoordinate_ = geo::kInvalidCoordinate;
    installMapBlocks();
    connectPanelButtons();
    setupDefaults();
    startTelemetryListeners();
    setMarkAirline(fnd::UserDefaults::standard().boolForKey(kZYRGSControlsAirLineSettingKeyName));
    setupHomePointPanel();
    // The buttons get their state icons from the component.
    flightCommands_ = ZYRGSFlightCommands::create();
    flightCommands_->setTakeOffButton(takeOffButton());
    flightCommands_->setGoHomeButton(goHomeButton());
    flightCommands_->setMapView(mapView_);
    flightCommands_->setHomePointExpandView(homePointExpandView_);
    layoutMap(view()->bounds().size);
    if (auto clearLine = clearLineButton()) {
        clearLine->setHidden(true);
        clearLine->setTitle(ui::localizedString("ClearLineButton_title"), ui::ControlStateNormal);
    }
    setupScaleView();
    hideGoHomeLine();
    showAircrafLastLocation();
}

// Every block holds the controller weakly: it does nothing once the controller is gone.
void ZYRGSController::installMapBlocks() {
    const std::weak_ptr<ZYRGSController> weak = std::static_pointer_cast<ZYRGSController>(self());
    if (auto map = mapView()) {
        map->setTapHandler([weak](ui::Point p, geo::Coordinate c) {
            if (auto me = weak.lock()) me->mapTapped(p, c);
        });
        map->setAnnotationsDidChangeHandler(
            [weak](const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations, std::uint32_t kind) {
                if (auto me = weak.lock()) me->annotationsDidChange(annotations, kind);
            });
        map->setPanAnnotationHandler([weak] {
            if (auto me = weak.lock()) me->annotationDragged();
        });
    }
    if (auto surface = handPaintedView()) {
        surface->setCompletionHanlder([weak](ZYRHandPaintedView& view, const std::vector<ui::Point>& points) {
            if (auto me = weak.lock()) me->drawingFinished(view, points);
        });
    }
}

void ZYRGSController::connectPanelButtons() {
    const auto me = std::static_pointer_cast<ZYRGSController>(self());
    const auto connect = [&](const std::shared_ptr<ui::Button>& button, void (ZYRGSController::*method)(ui::Control*)) {
        if (!button) return;
        const std::weak_ptr<ZYRGSController> weak = me;
        button->addTarget(
            me.get(), "gs", [weak, method](ui::Control& c, const ui::Event*) {
                if (auto self = weak.lock()) ((*self).*method)(&c);
            },
            ui::ControlEventTouchUpInside);
    };
    if (auto right = controlsViewRight()) {
        connect(right->mapTypeSelectionButton(), &ZYRGSController::showMapTypeSelection);
        connect(right->locationSelectionButton(), &ZYRGSController::showLocationSelection);
        connect(right->standardMapTypeButton(), &ZYRGSController::changeMapType);
        connect(right->satelliteMapTypeButton(), &ZYRGSController::changeMapType);
        connect(right->hybirdMapTypeButton(), &ZYRGSController::changeMapType);
        connect(right->homePositionButton(), &ZYRGSController::selectHomePostion);
        connect(right->aircraftPositionButton(), &ZYRGSController::selectAircraftPosition);
        connect(right->searchButton(), &ZYRGSController::search);
        connect(right->compassButton(), &ZYRGSController::showCompass);
    }
    if (auto bottom = controlsViewBottom()) {
        connect(bottom->threeDButton(), &ZYRGSController::threeDEdit);
        connect(bottom->allSelectButton(), &ZYRGSController::allSelect);
        connect(bottom->deleteButton(), &ZYRGSController::deleteWayPoints);
        if (auto list = bottom->collectionView()) {
            list->registerLayout(kZYRAnnotationCollectionViewCell, kGSCellIdentifier);
            list->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me));
            list->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(me));
        }
        bottom->setHidden(true);
    }
    if (auto compass = widgetCompassView()) connect(compass->compassButton(), &ZYRGSController::showCompass);
    connect(pitchButton(), &ZYRGSController::clickPithchButton);
    connect(earaserButton(), &ZYRGSController::clickEaraserButton);
}

void ZYRGSController::setupDefaults() {
    setupLocationManager();
    setupWaypoints();
    setupCompass();
}

void ZYRGSController::setupHomePointPanel() {
    const auto me = std::static_pointer_cast<ZYRGSController>(self());
    if (auto home = homePointExpandView()) {
        home->setControllerType(1);
        home->setDelegate(std::weak_ptr<ZYRHomePointExpandedViewDelegate>(me));
        if (auto trigger = home->triggerButton())
            trigger->setBackgroundImage(ui::Image::named("expanded_trigger_bg_gs"), ui::ControlStateNormal);
        if (auto background = home->expandedBackgroundImageView()) {
            auto image = ui::Image::named("expanded_home_point_expanded_bg");
            if (image) image = image->stretchable(static_cast<int>(kHomePointBackgroundLeftCap), 0);
            background->setImage(image);
        }
    }
    if (auto locate = locateExpand()) locate->setDelegate(std::weak_ptr<ZYRGSLocateExpandedViewDelegate>(me));
}

void ZYRGSController::setupScaleView() {
    auto map = mapView();
    if (!map) return;
    scaleView_ = LXMapScaleView::mapScaleForMapView(map->mapView(), view());
    placeScaleView(kScaleTabletPosition, kScaleTabletPadding);
    scaleView_->setStyle(0);
    const std::weak_ptr<LXMapScaleView> weakScale = scaleView_;
    // Called at once with the current unit: imperial switches the bar to feet.
    unitObservation_ = ZYRAppSettings::instance()->observeUnit([weakScale](unsigned unit) {
        if (auto scale = weakScale.lock()) scale->setMetric(unit != 0);
    });
}

void ZYRGSController::placeScaleView(int position, const ui::EdgeInsets& padding) {
    if (!scaleView_) return;
    scaleView_->setMaxWidth(kScaleMaxWidth);
    scaleView_->setPadding(padding);
    scaleView_->setPosition(position);
    scaleView_->update();
}

// ---------------------------------------------------------------- appearing

void ZYRGSController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    rebuildWaypointsFromEditor();
    firstShow_ = true;
    observeWhileShown();
    setupRefresh();
}

void ZYRGSController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    shownObservers_.clear();
}

void ZYRGSController::observeWhileShown() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    shownObservers_.clear();
    const auto observe = [&](const char* name, std::function<void(const fnd::Notification&)> block) {
        shownObservers_.push_back(center.addObserver(name, std::move(block), fnd::Delivery::MainQueue));
    };
    observe(kZYRGSControlsAirLineSettingChangeNotification, [this](const fnd::Notification&) {
        setMarkAirline(fnd::UserDefaults::standard().boolForKey(kZYRGSControlsAirLineSettingKeyName));
    });
    observe(kZYRGSControlsAirLineClearNotification, [this](const fnd::Notification&) { clearAircraftLine(); });
    observe(kZYRCustomFunctionNotificationNameClearLine, [this](const fnd::Notification&) { clearAircraftLine(); });
    observe(kZYRUpdateScaleViewNotificationName, [this](const fnd::Notification&) {
        if (scaleView_) scaleView_->update();
    });
    // The compass rotation comes back with the next heading.
    observe(kZYRDeviceWillRotateNotificationName, [this](const fnd::Notification&) {
        if (auto map = mapView()) map->layer()->setTransform(ui::Transform3D());
    });
    observe(kZYRDeviceConnectionNotification, [this](const fnd::Notification& n) {
        const auto* name = std::any_cast<std::string>(&n.object);
        if (!name || *name != ZYRMC::typeName()) return;
        auto mc = ZYRProductManager::deviceByName(ZYRMC::typeName());
        if (mc && mc->isConnected()) startReadData();
    });
    observe(kZYRFlightLimitUpdateNotificationName, [this](const fnd::Notification&) { updateLimitState(); });
}

// ---------------------------------------------------------------- the container's calls

void ZYRGSController::setOsdController(std::weak_ptr<ZYRGSOsdControllerInterface> osd) {
    record("setOsdController");
    osdController_ = std::move(osd);
}

void ZYRGSController::willSwitchToGS() {
    ZYR_ASSERT_MAIN_THREAD();
    record("willSwitchToGS");
    auto map = mapView();
    if (!map) return;
    map->setUpdateType(ZYRMapView::kUpdateTypeStay);
    map->updateCenter();
    map->resetMapGestureRecognizer();
    // Pinching still zooms the map while a path is drawn.
    if (auto surface = handPaintedView(); surface && !surface->isHidden()) map->addMapPinchGestureRecognizerToView(*surface);
}

void ZYRGSController::willSwitchToWidget() { record("willSwitchToWidget"); }

void ZYRGSController::updateMapViewFrameWithSuperViewSize(ui::Size size) {
    record("updateMapViewFrameWithSuperViewSize " + std::to_string(std::lround(size.width)) + "x" +
           std::to_string(std::lround(size.height)));
    layoutMap(size);
}

void ZYRGSController::updateMapFrame() { layoutMap(view()->bounds().size); }

// A square with the diagonal's side, centred: the map may turn under a
// compass heading without showing corners. The rotation is kept.
void ZYRGSController::layoutMap(ui::Size size) {
    const double d = std::sqrt(size.width * size.width + size.height * size.height);
    mapFrame_ = {size.width / 2 - d / 2, size.height / 2 - d / 2, d, d};
    const ui::Rect bounds{0, 0, d, d};
    const ui::Point centre{size.width / 2, size.height / 2};
    if (auto map = mapView()) {
        const ui::Transform3D turned = map->layer()->transform();
        map->layer()->setTransform(ui::Transform3D());
        map->setBounds(bounds);
        map->setCenter(centre);
        if (const auto& inner = map->mapView()) inner->setFrame(map->bounds());
        map->layer()->setTransform(turned);
    }
    if (auto surface = handPaintedView()) {
        const ui::Transform3D turned = surface->layer()->transform();
        surface->layer()->setTransform(ui::Transform3D());
        surface->setBounds(bounds);
        surface->setCenter(centre);
        surface->layer()->setTransform(turned);
    }
}

void ZYRGSController::addMapGestureToView(const std::shared_ptr<ui::View>& view) {
    record(view ? "addMapGestureToView" : "addMapGestureToView null");
    mapGestureView_ = view;
    auto map = mapView();
    if (!view || !map) return;
    map->addMapPanGestureRecognizerToView(*view);
    map->addMapPinchGestureRecognizerToView(*view);
}

std::vector<std::shared_ptr<ui::View>> ZYRGSController::widgetButtons() const {
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto v : {std::shared_ptr<ui::View>(pitchButton()), std::shared_ptr<ui::View>(widgetCompassView()),
                   std::shared_ptr<ui::View>(earaserButton())}) {
        if (v) out.push_back(std::move(v));
    }
    return out;
}

void ZYRGSController::switchToGroundStation() {
    ZYR_ASSERT_MAIN_THREAD();
    record("switchToGroundStation");
    groundStation_ = true;
    if (auto map = mapView()) map->setUpdateType(ZYRMapView::kUpdateTypeStay);
    for (const auto& b : widgetButtons()) b->setHidden(true);
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) placeScaleView(kScaleTabletPosition, kScaleTabletPadding);
    else placeScaleView(kScalePhonePosition, kScalePhonePadding);
    updateMapFrame();
}

void ZYRGSController::switchToWidget() {
    ZYR_ASSERT_MAIN_THREAD();
    record("switchToWidget");
    groundStation_ = false;
    setControlsHidden(true, false);
    setBottomControlsHidden(true, false, false);
    backToLocatingState();
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
    if (auto map = mapView()) map->setUpdateType(ZYRMapView::kUpdateTypeFollow);
    if (auto compass = widgetCompassView()) compass->setHidden(false);
    if (auto pitch = pitchButton()) {
        pitch->setHidden(false);
        pitch->setSelected(false);
    }
    overview_.cancel();
    if (auto eraser = earaserButton()) eraser->setHidden(false);
    widgetButtonHidden_ = false;
    placeScaleView(kScaleWidgetPosition, kScaleWidgetPadding);
    updateMapFrame();
}

void ZYRGSController::setWidgetButtonHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    record("setWidgetButtonHidden " + gsBoolArg(hidden) + " " + gsBoolArg(animated));
    widgetButtonHidden_ = hidden;
    for (const auto& b : widgetButtons()) {
        if (animated) ::setHidden(*b, hidden, ZYRPopTransitionFade);
        else ::setHidden(*b, hidden, 0.0, ZYRPopTransitionFade, nullptr);
    }
}

std::vector<ZYRGSController::PushedControl> ZYRGSController::pushedControls() const {
    std::vector<PushedControl> out;
    const auto add = [&](std::shared_ptr<ui::View> v, const char* subType) {
        if (v) out.push_back({std::move(v), subType});
    };
    add(controlsViewLeft(), kGSFromRight);
    add(controlsViewRight(), kGSFromLeft);
    add(controlsViewTop(), kGSFromTop);
    add(goHomeButton(), kGSFromRight);
    add(takeOffButton(), kGSFromRight);
    add(drawLineButton(), kGSFromRight);
    add(homePointExpandView(), kGSFromRight);
    add(locateExpand(), kGSFromRight);
    add(clearLineButton(), kGSFromLeft);
    add(gsClearDrawLineButton(), kGSFromLeft);
    return out;
}

void ZYRGSController::setControlsHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    record("setControlsHidden " + gsBoolArg(hidden) + " " + gsBoolArg(animated));
    controlsHidden_ = hidden;
    for (const auto& c : pushedControls()) pushHidden(*c.view, hidden, c.subType, animated);
    // The clear-line button shows only with a drawn path to clear.
    if (!hasDrawnPath()) {
        if (auto clearLine = clearLineButton()) clearLine->setHidden(true);
    }
}

void ZYRGSController::setBottomControlsHidden(bool hidden, bool animated, bool widgetInvolved) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto bottom = controlsViewBottom()) pushHidden(*bottom, hidden, kGSFromBottom, animated);
    if (!widgetInvolved) return;
    // The attitude view shows while the bar is away.
    if (auto osd = osdController()) osd->setAttitudeViewHiddenByGroundStation(!hidden, animated);
    if (bottomControlsShinkHandler_) bottomControlsShinkHandler_(hidden, kControlsTransitionSeconds);
}

void ZYRGSController::setBottomControlsShinkHandler(BottomControlsShinkHandler handler) {
    record("setBottomControlsShinkHandler");
    bottomControlsShinkHandler_ = std::move(handler);
}

void ZYRGSController::backButtonAction(ui::Control*) {
    ui::View* above = view().get();
    for (int i = 0; i < 3 && above; ++i) above = above->superview().get();
    if (above) above->layer()->addAnimation(transitionFadeWith(), "transition");
    if (auto presenting = presentingViewController()) presenting->dismiss(false);
}

// ---------------------------------------------------------------- content screen

ZYRGSContentController::ZYRGSContentController() { initWithDefaultNib(); }

ZYRGSContentController::~ZYRGSContentController() {
    if (gsController_) gsController_->removeFromParent();
}

void ZYRGSContentController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    gsController_ = std::make_shared<ZYRGSController>();
    addChild(gsController_);
    const auto& child = gsController_->view();
    child->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    child->setFrame(view()->bounds());
    view()->addSubview(child);
    gsController_->didMoveToParent(this);
}

void ZYRGSContentController::setControlsHidden(bool hidden, bool animated) {
    loadViewIfNeeded();
    gsController_->setControlsHidden(hidden, animated);
}
