// The ground station's waypoints and drawn paths: the tap modes, the left
// panel's menus, the bottom bar's list, the route lists that the waypoint
// store mirrors, and the drawing surface.

#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRHandPaintedView.h"

void ZYRGSController::setupWaypoints() {
    if (auto surface = handPaintedView()) surface->setHidden(true);
    // The store mirrors every change of the list and asks to clear the map.
    storeObservation_ = ZYRWaypointManager::sharedManager()->observe(waypoints_);
    clearObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRWaypointManagerClearNotificationName, [this](const fnd::Notification&) { clear(); },
        fnd::Delivery::MainQueue);
    addPointsFromCache();
    calculateDistanceAndTime();
}

bool ZYRGSController::hasDrawnPath() const {
    auto map = mapView();
    return map && !map->drawLines().empty();
}

void ZYRGSController::backToLocatingState() {
    if (auto left = controlsViewLeft()) {
        if (auto menu = left->addPointsMenuView()) menu->setHidden(true);
        if (auto menu = left->leftMenuView()) menu->setHidden(false);
    }
    addPointsType_ = kAddPointsLocating;
}

void ZYRGSController::clear() {
    if (auto map = mapView()) map->removeAllPoints();
}

void ZYRGSController::selectAddPointsButton(const std::shared_ptr<ui::Button>& button) {
    (void)button;
}

void ZYRGSController::functionAction(ui::Control* sender) { (void)sender; }
void ZYRGSController::locate() {}
void ZYRGSController::locateDetails(ui::Control* sender) { (void)sender; }
void ZYRGSController::addPoints() {}
void ZYRGSController::addPointsFunctionAction(ui::Control* sender) { (void)sender; }
void ZYRGSController::search(ui::Control* sender) { (void)sender; }
void ZYRGSController::allSelect(ui::Control* sender) { (void)sender; }
void ZYRGSController::deleteWayPoints(ui::Control* sender) { (void)sender; }
void ZYRGSController::threeDEdit(ui::Control* sender) { (void)sender; }
void ZYRGSController::handlePaintLine(ui::Control* sender) { (void)sender; }
void ZYRGSController::clearDrawLine(ui::Control* sender) { (void)sender; }
void ZYRGSController::addPointsFromCache() {}
void ZYRGSController::calculateDistanceAndTime() {}

void ZYRGSController::mapTapped(ui::Point point, const geo::Coordinate& coordinate) {
    (void)point;
    (void)coordinate;
}

void ZYRGSController::annotationsDidChange(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations,
                                           std::uint32_t kind) {
    (void)annotations;
    (void)kind;
}

void ZYRGSController::annotationDragged() {}

void ZYRGSController::drawingFinished(ZYRHandPaintedView& surface, const std::vector<ui::Point>& points) {
    (void)surface;
    (void)points;
}

int ZYRGSController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    auto map = mapView();
    return map ? static_cast<int>(map->allAnnotations().size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ZYRGSController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
    return view.dequeueReusableCell("Cell", path);
}

void ZYRGSController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) {
    (void)view;
    (void)path;
}

void ZYRGSController::annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) { (void)cell; }
