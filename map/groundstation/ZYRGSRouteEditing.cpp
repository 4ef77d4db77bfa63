/*
 * Joins the route model to the map, the drawing surface and two buttons. Taps, finished drags and
 * button presses go into the model, and what the views show comes back through its observer, which
 * redraws the route or sets the surface and the draw-path button. Drawn lines are the exception:
 * they pass from the surface to the map and never enter the model. setViews() has to come before
 * start(), which attaches its handlers to the views it finds at that moment.
 */
#include "map/groundstation/ZYRGSRouteEditing.h"

#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "map/ZYRMapView.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "ui/Strings.h"

// Uses new because the constructor is private, out of reach of std::make_shared. A shared owner is
// required: start() takes weak_from_this().
std::shared_ptr<ZYRGSRouteEditing> ZYRGSRouteEditing::create(std::shared_ptr<ZYRGSRouteModel> route) {
    return std::shared_ptr<ZYRGSRouteEditing>(new ZYRGSRouteEditing(std::move(route)));
}

void ZYRGSRouteEditing::setViews(std::weak_ptr<ZYRMapView> map, std::weak_ptr<ZYRHandPaintedView> surface,
                                 std::weak_ptr<ZYRButton> drawLineButton, std::weak_ptr<ZYRButton> clearLineButton) {
    mapView_ = std::move(map);
    handPaintedView_ = std::move(surface);
    drawLineButton_ = std::move(drawLineButton);
    clearLineButton_ = std::move(clearLineButton);
}

void ZYRGSRouteEditing::start() {
    // Every block holds this weakly: it does nothing once the station is gone.
    const std::weak_ptr<ZYRGSRouteEditing> weak = weak_from_this();
    auto map = mapView_.lock();
    if (map) {
        map->setTapHandler([weak](ui::Point p, geo::Coordinate c) {
            if (auto me = weak.lock()) me->mapTapped(p, c);
        });
        map->setWaypointDragHandler([weak](std::size_t position, const geo::Coordinate& c, bool ended) {
            if (auto me = weak.lock()) me->waypointDragged(position, c, ended);
        });
    }
    if (auto surface = handPaintedView_.lock()) {
        surface->setHidden(true);
        surface->setCompletionHanlder([weak](ZYRHandPaintedView& view, const std::vector<ui::Point>& points) {
            if (auto me = weak.lock()) me->drawingFinished(view, points);
        });
    }
    if (auto clearLine = clearLineButton_.lock()) {
        clearLine->setHidden(true);
        clearLine->setTitle(ui::localizedString("ClearLineButton_title"), ui::ControlStateNormal);
    }
    // State changes touch the surface and the button, not the markers. Dragging and Selected
    // redraw nothing: the first leaves waypoints() as it was, so a redraw would show the old place
    // under the finger, and the second alters marks alone.
    routeObservation_ = route_->observe([this](ZYRGSRouteChange change) {
        if (change == ZYRGSRouteChange::State) {
            renderState();
        } else if (change != ZYRGSRouteChange::Dragging && change != ZYRGSRouteChange::Selected) {
            if (auto m = mapView_.lock()) m->showRoute(route_->waypoints());
        }
    });
    // Delivered on the main queue because the removal ends in the model's changed(), which asserts
    // the main thread.
    clearObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRWaypointManagerClearNotificationName, [this](const fnd::Notification&) { route_->removeAllWaypoints(); },
        fnd::Delivery::MainQueue);
    // The route the store kept.
    if (map && route_->size() > 0) map->showRoute(route_->waypoints());
}

// When the editor altered something the model tells Replaced, and the observer set in start()
// redraws the map.
void ZYRGSRouteEditing::viewWillAppear() { route_->applyEditableWaypoints(); }

void ZYRGSRouteEditing::renderState() {
    if (auto surface = handPaintedView_.lock()) surface->setHidden(!route_->drawingSurfaceShown());
    if (auto draw = drawLineButton_.lock()) draw->setSelected(route_->drawPathSelected());
}

void ZYRGSRouteEditing::mapTapped(ui::Point, const geo::Coordinate& coordinate) {
    auto map = mapView_.lock();
    if (!map) return;
    // An added waypoint is not drawn here; it reaches the map through the model's Added change.
    // For a search tap the model is back in locating by the time the map zooms.
    if (route_->tap(coordinate) == ZYRGSRouteModel::TapAction::ZoomAndLocate) map->zoomInLocation(coordinate);
}

void ZYRGSRouteEditing::waypointDragged(std::size_t position, const geo::Coordinate& coordinate, bool ended) {
    if (ended) route_->moveWaypoint(position, coordinate);
    else route_->previewMove(position, coordinate);
}

// ---------------------------------------------------------------- drawn paths

bool ZYRGSRouteEditing::hasDrawnPath() const {
    auto map = mapView_.lock();
    return map && !map->drawLines().empty();
}

void ZYRGSRouteEditing::handlePaintLine(ui::Control*) {
    analytics::logEvent("GroundStation_LeftBarView_Button_drawLine");
    auto map = mapView_.lock();
    auto surface = handPaintedView_.lock();
    // Read before the toggle, which flips it; the branches below need the state the press found.
    const bool wasOn = route_->drawPathSelected();
    route_->toggleDrawPath();
    // The model is toggled even without views, so its mode and the button still follow the press.
    if (!map || !surface) return;
    if (wasOn) {
        surface->clear();
        map->resetMapPinchGestureRecognizer();
    } else {
        // Pinching on the surface still zooms the map.
        map->addMapPinchGestureRecognizerToView(*surface);
    }
}

void ZYRGSRouteEditing::drawingFinished(ZYRHandPaintedView& surface, const std::vector<ui::Point>& points) {
    surface.clear();
    // The surface reports view points, and the map takes them as a line of its own, so the surface
    // can be emptied for the next stroke.
    if (auto map = mapView_.lock()) map->addDrawLineWithPoints(points);
    if (auto clearLine = clearLineButton_.lock()) clearLine->setHidden(false);
}

void ZYRGSRouteEditing::clearDrawLine(ui::Control*) {
    if (auto clearLine = clearLineButton_.lock()) clearLine->setHidden(true);
    analytics::logEvent("GroundStation_Button_ClearDrawLine");
    if (auto map = mapView_.lock()) map->clearDrawLines();
}
