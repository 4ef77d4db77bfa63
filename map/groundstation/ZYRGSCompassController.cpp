/*
 * Both compass buttons end in setCompassType(), which stores the mode, updates both buttons and
 * lets updateCompassState() set up the map. Headings then come in through headingDidChange() and
 * turn the views together in applyCompassRotation(). The overview button runs apart from this:
 * overview_ remembers the region to return to, and the map is zoomed out to its annotations or
 * back. The views are held weakly and locked at each use, so one that is gone is skipped.
 */
#include "map/groundstation/ZYRGSCompassController.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "analytics/Analytics.h"
#include "fnd/UserDefaults.h"
#include "geo/LocationManager.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/ZYRMapViewCategory.h"
#include "map/groundstation/ZYRGSActions.h"
#include "map/groundstation/ZYRGSCompassButton.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/groundstation/ZYRHandPaintedView.h"

namespace {

void hidePopUp(const std::shared_ptr<ui::View>& popUp) {
    if (popUp) popUp->setHidden(true);
}

// Unlike hidePopUp(), which hides at once, this fades the pop-up in or out, depending on whether
// it is hidden now.
void togglePopUp(const std::shared_ptr<ui::View>& popUp) {
    if (popUp) ::setHidden(*popUp, !popUp->isHidden(), ZYRPopTransitionFade);
}

}  // namespace

// The route must not be null, because search() calls it without a check.
ZYRGSCompassController::ZYRGSCompassController(std::shared_ptr<ZYRGSRouteModel> route) : route_(std::move(route)) {
    initWithDefaultNib();
}

void ZYRGSCompassController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("controlsViewRight", panel_);
}

// Needed before viewDidLoad(), which applies the stored mode at its end: a map given later would
// miss it until the mode is next set.
void ZYRGSCompassController::setStationViews(std::weak_ptr<ZYRMapView> map, std::weak_ptr<ZYRHandPaintedView> surface,
                                             std::weak_ptr<ui::View> station) {
    mapView_ = std::move(map);
    handPaintedView_ = std::move(surface);
    station_ = std::move(station);
}

// Also needed before viewDidLoad(), the one place where these buttons are connected.
void ZYRGSCompassController::setWidgetControls(std::weak_ptr<ZYRGSWidgetCompassView> compass,
                                               std::weak_ptr<ZYRButton> pitch) {
    widgetCompassView_ = std::move(compass);
    pitchButton_ = std::move(pitch);
}

// Null when the widget's compass view is gone or its button is of another class; callers then skip
// the widget's button.
std::shared_ptr<ZYRGSCompassButton> ZYRGSCompassController::widgetCompassButton() const {
    auto view = widgetCompassView_.lock();
    return view ? std::dynamic_pointer_cast<ZYRGSCompassButton>(view->compassButton()) : nullptr;
}

void ZYRGSCompassController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    const auto me = std::static_pointer_cast<ZYRGSCompassController>(self());
    // ZYRGSConnect ignores a null button and keeps only a weak reference to this controller, so
    // the buttons do not keep it alive.
    const auto connect = [&](const std::shared_ptr<ui::Button>& button,
                             void (ZYRGSCompassController::*method)(ui::Control*)) { ZYRGSConnect(button, me, method); };
    if (auto right = panel()) {
        connect(right->mapTypeSelectionButton(), &ZYRGSCompassController::showMapTypeSelection);
        connect(right->locationSelectionButton(), &ZYRGSCompassController::showLocationSelection);
        connect(right->standardMapTypeButton(), &ZYRGSCompassController::changeMapType);
        connect(right->satelliteMapTypeButton(), &ZYRGSCompassController::changeMapType);
        connect(right->hybirdMapTypeButton(), &ZYRGSCompassController::changeMapType);
        connect(right->homePositionButton(), &ZYRGSCompassController::selectHomePostion);
        connect(right->aircraftPositionButton(), &ZYRGSCompassController::selectAircraftPosition);
        connect(right->searchButton(), &ZYRGSCompassController::search);
        connect(right->compassButton(), &ZYRGSCompassController::showCompass);
        if (auto button = right->compassButton()) button->setSelected(false);
    }
    // The same handler as the panel's compass button, so a press on either one switches the mode
    // for both.
    if (auto compass = widgetCompassView_.lock()) connect(compass->compassButton(), &ZYRGSCompassController::showCompass);
    connect(pitchButton_.lock(), &ZYRGSCompassController::clickPithchButton);
    // Comes last, once the outlets and buttons are in place. It also writes the mode back, so an
    // unusable stored value is replaced by heading up.
    setCompassType(ZYRGSStoredCompassType(fnd::UserDefaults::standard()));
}

// ---------------------------------------------------------------- compass

bool ZYRGSCompassController::headingAvailable() const {
    // A value set by setHeadingAvailable() wins, even when it is false; location services are
    // asked only when none is set.
    if (headingAvailable_) return *headingAvailable_;
    return geo::LocationManager::locationServicesEnabled();
}

void ZYRGSCompassController::showCompass(ui::Control*) {
    analytics::logEvent("GroundStation_RightControlView_Button_CompassLock");
    hideMapTypeSelection();
    setCompassType(ZYRGSToggledCompassType(compassType_));
}

// Stores the mode, then brings both buttons and the map in line with it. compassType_ has to be
// set before updateCompassState(), which reads it.
void ZYRGSCompassController::setCompassType(unsigned type) {
    ZYRGSStoreCompassType(fnd::UserDefaults::standard(), type);
    compassType_ = type;
    if (auto right = panel()) {
        if (auto button = std::dynamic_pointer_cast<ZYRGSCompassButton>(right->compassButton()))
            button->setCompassType(type);
    }
    if (auto button = widgetCompassButton()) button->setCompassType(type);
    updateCompassState();
}

// North up puts the rotation back at once, with or without a heading sensor. Heading up does not
// turn anything here: the views keep their rotation until the next headingDidChange().
void ZYRGSCompassController::updateCompassState() {
    const ZYRGSCompassApply apply = ZYRGSCompassApplyForType(compassType_, headingAvailable());
    if (apply.resetRotation) applyCompassRotation(ui::Transform3D(), ui::Transform3D());
    auto map = mapView_.lock();
    // An empty inCompassMode means the map's switch is left as it is, which happens when no
    // heading is available.
    if (apply.inCompassMode && map) map->setInCompassMode(*apply.inCompassMode);
    // Heading updates run from set-up on; mode 1 only needs the widget's switch.
}

void ZYRGSCompassController::changeMapRotateToHeading(float degrees) {
    const ZYRGSCompassRotation r = ZYRGSCompassRotationForHeading(degrees);
    applyCompassRotation(r.map, r.annotations);
}

void ZYRGSCompassController::headingDidChange(float degrees) {
    // Headings that arrive while north is up are dropped; otherwise the next one would undo the
    // reset made by updateCompassState().
    if (compassType_ == kZYRGSCompassHeadingUp) changeMapRotateToHeading(degrees);
}

// The map, the drawing surface and both compass needles turn one way, the annotations back.
void ZYRGSCompassController::applyCompassRotation(const ui::Transform3D& map, const ui::Transform3D& annotations) {
    auto widget = mapView_.lock();
    if (widget) {
        widget->layer()->setTransform(map);
        widget->setTransformForHeading(annotations);
    }
    // Each view is checked on its own, so a missing surface, panel or widget does not stop the
    // others from turning.
    if (auto surface = handPaintedView_.lock()) surface->layer()->setTransform(map);
    if (auto right = panel()) {
        if (auto button = right->compassButton()) button->layer()->setTransform(map);
    }
    if (auto button = widgetCompassButton()) button->layer()->setTransform(map);
    // Called after setTransformForHeading(), so the new annotation transform is already handed
    // over.
    if (widget) widget->updateMapAnnotationTransform();
}

// ---------------------------------------------------------------- pop-ups

void ZYRGSCompassController::showMapTypeSelection(ui::Control*) {
    analytics::logEvent("GroundStation_RightControlView_Button_ShowMapType");
    if (auto right = panel()) togglePopUp(right->mapTypeSelectionView());
}

void ZYRGSCompassController::hideMapTypeSelection() {
    if (auto right = panel()) hidePopUp(right->mapTypeSelectionView());
}

// The button pressed picks the type by pointer comparison. Hybrid is the fallback: it covers the
// hybrid button, any other sender and a missing panel.
void ZYRGSCompassController::changeMapType(ui::Control* sender) {
    auto right = panel();
    geo::MapType type = geo::MapType::Hybrid;
    if (right && sender == right->standardMapTypeButton().get()) {
        type = geo::MapType::Standard;
        analytics::logEvent("GroundStation_RightControlView_ShowMapType_standardMap");
    } else if (right && sender == right->satelliteMapTypeButton().get()) {
        type = geo::MapType::Satellite;
        analytics::logEvent("GroundStation_RightControlView_ShowMapType_SatelliteMap");
    } else {
        analytics::logEvent("GroundStation_RightControlView_ShowMapType_HybridMap");
    }
    if (auto map = mapView_.lock()) {
        if (const auto& inner = map->mapView()) inner->setMapType(type);
    }
    hideMapTypeSelection();
}

void ZYRGSCompassController::showLocationSelection(ui::Control*) {
    if (auto right = panel()) togglePopUp(right->locationSelectionView());
}

void ZYRGSCompassController::selectHomePostion(ui::Control*) {
    if (auto map = mapView_.lock()) map->zoomToHomePoint();
}

void ZYRGSCompassController::selectAircraftPosition(ui::Control*) {
    if (auto map = mapView_.lock()) map->zoomToAircraft();
}

void ZYRGSCompassController::search(ui::Control*) {
    // The map-type pop-up is closed before the search starts.
    hideMapTypeSelection();
    route_->search();
}

// ---------------------------------------------------------------- overview

void ZYRGSCompassController::clickPithchButton(ui::Control*) {
    auto map = mapView_.lock();
    // Leaves before toggle(), so without a map the overview state does not flip and no region is
    // saved.
    if (!map || !map->mapView()) return;
    // The region is read before any zoom starts, so the one saved on switching on is what the user
    // was looking at.
    const ZYRGSOverview::Step step = overview_.toggle(map->mapView()->region());
    if (auto pitch = pitchButton_.lock()) pitch->setSelected(step.on);
    if (step.on) {
        // Update type 0 is set before the zoom to the annotations; on the way back, type 1 is set
        // only after the zoom to the saved region has been started.
        map->setUpdateType(static_cast<std::uint32_t>(step.mapUpdateType));
        zoomForOverview();
    } else {
        zoomToPreMapRegion();
        map->setUpdateType(static_cast<std::uint32_t>(step.mapUpdateType));
    }
}

void ZYRGSCompassController::zoomForOverview() {
    auto map = mapView_.lock();
    auto station = station_.lock();
    if (!map || !map->mapView() || !station) return;
    // The map's width is taken as the side of a square, and the insets shrink it to the station's
    // size, so the annotations are fitted into an area as large as the station rather than the
    // whole map.
    const ui::EdgeInsets insets = ZYRGSOverviewInsets(map->bounds().size.width, station->bounds().size);
    zoomToFitAnnotationsAnimated(*map->mapView(), true, insets);
}

void ZYRGSCompassController::zoomToPreMapRegion() {
    auto map = mapView_.lock();
    // No region is saved until the overview has been switched on once, and then there is nowhere
    // to go back to.
    if (!map || !map->mapView() || !overview_.preMapRegion()) return;
    setRegion(*map->mapView(), *overview_.preMapRegion(), true, nullptr);
}

void ZYRGSCompassController::showWidgetControls() {
    if (auto compass = widgetCompassView_.lock()) compass->setHidden(false);
    if (auto pitch = pitchButton_.lock()) {
        pitch->setHidden(false);
        // Deselected together with overview_.cancel(), so that the button and the overview state
        // agree and the next press switches the overview on.
        pitch->setSelected(false);
    }
    overview_.cancel();
}
