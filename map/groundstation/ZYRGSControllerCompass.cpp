// The ground station's compass (north up or turned with the phone's
// heading), the map-type and jump pop-ups and the widget's overview. The
// rules are ZYRGSCompassModel's.

#include "ZYRWidget/ZYRPopAnimation.h"
#include "analytics/Analytics.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/ZYRMapViewCategory.h"
#include "map/groundstation/ZYRGSCompassButton.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRHandPaintedView.h"

// Turns the map widget and the views that rotate with it, upright or by the phone's heading, and
// serves the map-type, location and overview buttons. A mode change goes through setCompassType,
// which stores the mode, keeps it in compassType_ and shows it on both compass buttons before
// updateCompassState applies it. Heading turns come in through changeMapRotateToHeading; both
// routes end in applyCompassRotation. The overview button asks overview_ for a step and applies it
// to the map. Views are fetched at the time of use and a missing one is skipped.
void ZYRGSController::setupCompass() {
    if (auto right = controlsViewRight()) {
        if (auto button = right->compassButton()) button->setSelected(false);
    }
    setCompassType(ZYRGSStoredCompassType(fnd::UserDefaults::standard()));
}

bool ZYRGSController::headingAvailable() const {
    // A value held in headingAvailable_ wins, even when it is false; without one the answer
    // follows whether location services are enabled at the moment of the call.
    if (headingAvailable_) return *headingAvailable_;
    return geo::LocationManager::locationServicesEnabled();
}

void ZYRGSController::showCompass(ui::Control*) {
    analytics::logEvent("GroundStation_RightControlView_Button_CompassLock");
    if (auto right = controlsViewRight()) {
        if (auto popUp = right->mapTypeSelectionView()) popUp->setHidden(true);
    }
    // The next mode is worked out from compassType_, not from the defaults, so setupCompass has to
    // have run for the first press to start from the stored mode.
    setCompassType(ZYRGSToggledCompassType(compassType_));
}

void ZYRGSController::setCompassType(unsigned type) {
    ZYRGSStoreCompassType(fnd::UserDefaults::standard(), type);
    // Set before updateCompassState, which reads the field rather than the argument. Heading
    // callbacks compare the same field to decide whether the map may turn.
    compassType_ = type;
    if (auto right = controlsViewRight()) {
        if (auto button = std::dynamic_pointer_cast<ZYRGSCompassButton>(right->compassButton()))
            button->setCompassType(type);
    }
    if (auto button = widgetCompassButton()) button->setCompassType(type);
    updateCompassState();
}

void ZYRGSController::updateCompassState() {
    const ZYRGSCompassApply apply = ZYRGSCompassApplyForType(compassType_, headingAvailable());
    // Two default transforms undo the last heading turn. Without this, a map left at 90 degrees
    // would stay turned in north up, since later headings no longer reach the rotation.
    if (apply.resetRotation) applyCompassRotation(ui::Transform3D(), ui::Transform3D());
    auto map = mapView();
    // The test is for presence, not for the value: a held false still switches the widget, while
    // an empty optional leaves its switch alone.
    if (apply.inCompassMode && map) map->setInCompassMode(*apply.inCompassMode);
    // Heading updates run from set-up on; mode 1 only needs the widget's switch.
}

void ZYRGSController::changeMapRotateToHeading(float degrees) {
    const ZYRGSCompassRotation r = ZYRGSCompassRotationForHeading(degrees);
    applyCompassRotation(r.map, r.annotations);
}

// The map, the drawing surface and both compass needles turn one way, the annotations back.
void ZYRGSController::applyCompassRotation(const ui::Transform3D& map, const ui::Transform3D& annotations) {
    auto widget = mapView();
    if (widget) {
        widget->layer()->setTransform(map);
        // The counter-turn is handed over here, but the annotations are updated at the end, once
        // the map, surface and buttons have their new transform.
        widget->setTransformForHeading(annotations);
    }
    if (auto surface = handPaintedView()) surface->layer()->setTransform(map);
    if (auto right = controlsViewRight()) {
        if (auto button = right->compassButton()) button->layer()->setTransform(map);
    }
    if (auto button = widgetCompassButton()) button->layer()->setTransform(map);
    if (widget) widget->updateMapAnnotationTransform();
}

// ---------------------------------------------------------------- pop-ups

void ZYRGSController::hidePopUp(const std::shared_ptr<ui::View>& popUp) {
    if (popUp) popUp->setHidden(true);
}

void ZYRGSController::togglePopUp(const std::shared_ptr<ui::View>& popUp) {
    // The leading :: picks the free function that fades the view, where hidePopUp sets the flag
    // directly with no animation.
    if (popUp) ::setHidden(*popUp, !popUp->isHidden(), ZYRPopTransitionFade);
}

void ZYRGSController::showMapTypeSelection(ui::Control*) {
    analytics::logEvent("GroundStation_RightControlView_Button_ShowMapType");
    if (auto right = controlsViewRight()) togglePopUp(right->mapTypeSelectionView());
}

void ZYRGSController::changeMapType(ui::Control* sender) {
    auto right = controlsViewRight();
    // Hybrid is the fallback: a sender that matches neither the standard nor the satellite button,
    // or a missing right panel, ends up here.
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
    if (auto map = mapView()) {
        if (const auto& inner = map->mapView()) inner->setMapType(type);
    }
    if (right) hidePopUp(right->mapTypeSelectionView());
}

void ZYRGSController::showLocationSelection(ui::Control*) {
    if (auto right = controlsViewRight()) togglePopUp(right->locationSelectionView());
}

void ZYRGSController::selectHomePostion(ui::Control*) {
    if (auto map = mapView()) map->zoomToHomePoint();
}

void ZYRGSController::selectAircraftPosition(ui::Control*) {
    if (auto map = mapView()) map->zoomToAircraft();
}

// ---------------------------------------------------------------- overview

void ZYRGSController::clickPithchButton(ui::Control*) {
    auto map = mapView();
    if (!map || !map->mapView()) return;
    // The region is read before zoomForOverview moves the map; read later, it would be the
    // overview itself and there would be nothing to return to.
    const ZYRGSOverview::Step step = overview_.toggle(map->mapView()->region());
    if (auto pitch = pitchButton()) pitch->setSelected(step.on);
    if (step.on) {
        // Following is switched off before the zoom, so that a position update does not pull the
        // map back to the aircraft. The other branch goes the opposite way: return first, then
        // follow.
        map->setUpdateType(static_cast<std::uint32_t>(step.mapUpdateType));
        zoomForOverview();
    } else {
        zoomToPreMapRegion();
        map->setUpdateType(static_cast<std::uint32_t>(step.mapUpdateType));
    }
}

void ZYRGSController::zoomForOverview() {
    auto map = mapView();
    if (!map || !map->mapView()) return;
    // The side is the map widget's own width, while the size is that of the controller's view,
    // which shows just a part of the widget.
    const ui::EdgeInsets insets = ZYRGSOverviewInsets(map->bounds().size.width, view()->bounds().size);
    zoomToFitAnnotationsAnimated(*map->mapView(), true, insets);
}

void ZYRGSController::zoomToPreMapRegion() {
    auto map = mapView();
    // Without a kept region there is nowhere to go back to, and the map stays as it is.
    if (!map || !map->mapView() || !overview_.preMapRegion()) return;
    setRegion(*map->mapView(), *overview_.preMapRegion(), true, nullptr);
}
