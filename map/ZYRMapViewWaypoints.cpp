// The waypoint part of the map widget: adding, removing and renumbering
// waypoints, the segments joining them, a marker's drag with its temporary
// segments, and the hand-drawn lines.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "geo/MapMath.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/ZYRPolyline.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "ui/Image.h"

namespace {

std::string waypointNumber(std::size_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(n));
    return text;
}

// The coordinate under a point of the map view; invalid beyond the world's
// top or bottom edge (longitudes wrap, latitudes there would only be clamped).
geo::Coordinate coordinateOnMap(const geo::MapView& map, ui::Point p) {
    static const double edge = geo::coordinateForMapPoint({0, 0}).latitude + 1e-9;
    const geo::Coordinate c = map.convertPointToCoordinate(p, &map);
    if (!geo::isValid(c) || std::fabs(c.latitude) > edge) return geo::kInvalidCoordinate;
    return c;
}

std::vector<std::shared_ptr<geo::MapAnnotation>> asMapAnnotations(
    const std::vector<std::shared_ptr<ZYRAnnotation>>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

// ---- Adding -----------------------------------------------------------------

void ZYRMapView::addAnnotationWithCoordinatesValue(const std::vector<geo::Coordinate>& coordinates,
                                                   bool showAnnotation) {
    ZYR_ASSERT_MAIN_THREAD();
    for (const auto& c : coordinates) {
        if (!geo::isValid(c)) continue;
        auto waypoint = ZYRAnnotation::annotationWithCoordinate(c);
        waypoints_.push_back(waypoint);
        waypoint->setIndex(waypointNumber(waypoints_.size()));
        if (showAnnotation) mapView_->addAnnotation(waypoint);
        if (waypoints_.size() > 1) {
            auto segment = makeSegment(waypoints_[waypoints_.size() - 2]->coordinate(), c);
            mapView_->addOverlay(segment);
            segments_.push_back(segment);
        }
    }
    if (annotationsDidChangeHandler_) annotationsDidChangeHandler_(waypoints_, kWaypointsAdded);
}

void ZYRMapView::addAnnotationWithCoordinate(const geo::Coordinate& c) { addAnnotationWithCoordinatesValue({c}); }

void ZYRMapView::addAnnotationWithLocation(const geo::Location& location) {
    addAnnotationWithCoordinate(location.coordinate);
}

void ZYRMapView::addAnnotationWithPoint(ui::Point p) {
    addAnnotationWithCoordinate(coordinateOnMap(*mapView_, p));
}

std::shared_ptr<ZYRPolyline> ZYRMapView::makeSegment(const geo::Coordinate& a, const geo::Coordinate& b) const {
    const geo::Coordinate ends[2] = {a, b};
    return ZYRPolyline::polylineWithCoordinates(ends, 2);
}

// ---- Removing ---------------------------------------------------------------

void ZYRMapView::removePointsAtIndexs(const std::vector<long>& positions) {
    ZYR_ASSERT_MAIN_THREAD();
    mapView_->setUserInteractionEnabled(false);
    std::set<std::shared_ptr<ZYRAnnotation>> gone;
    for (long p : positions)
        if (p >= 1 && static_cast<std::size_t>(p) <= waypoints_.size()) gone.insert(waypoints_[p - 1]);

    mapView_->removeAnnotations(asMapAnnotations(waypoints_));
    std::erase_if(waypoints_, [&](const auto& w) { return gone.count(w) != 0; });
    // A removed marker's view may wait for reuse holding its waypoint: its twin leaves now.
    for (const auto& w : gone)
        if (w->backGroundAnnotation()) mapView_->removeAnnotation(w->backGroundAnnotation());
    // Numbered before they go back on the map, so each view (and its drag) gets the new number.
    for (std::size_t i = 0; i < waypoints_.size(); ++i) waypoints_[i]->setIndex(waypointNumber(i + 1));
    mapView_->addAnnotations(asMapAnnotations(waypoints_));
    rebuildSegments();

    mapView_->setUserInteractionEnabled(true);
    // Reported once the numbers and segments are whole again: the mirror and the store see 1 … n.
    if (annotationsDidChangeHandler_) annotationsDidChangeHandler_(waypoints_, kWaypointsRemoved);
}

void ZYRMapView::removePointsAtIndexs(const std::vector<std::string>& positions) {
    std::vector<long> numbers;
    numbers.reserve(positions.size());
    for (const auto& p : positions) numbers.push_back(static_cast<long>(fnd::longLongValue(p)));
    removePointsAtIndexs(numbers);
}

void ZYRMapView::removePointAtIndex(long position) { removePointsAtIndexs(std::vector<long>{position}); }

void ZYRMapView::removeAllPoints() {
    std::vector<std::string> numbers;
    for (const auto& w : waypoints_)
        if (w->index()) numbers.push_back(*w->index());
    if (!numbers.empty()) removePointsAtIndexs(numbers);
}

void ZYRMapView::deleteSelectedAnnotations() {
    std::vector<long> selected;
    for (std::size_t i = 0; i < waypoints_.size(); ++i)
        if (waypoints_[i]->indicatorType() == 1) selected.push_back(static_cast<long>(i + 1));
    removePointsAtIndexs(selected);
}

void ZYRMapView::selectAllAnnotations() {
    for (const auto& w : waypoints_) w->setIndicatorType(1);
}

void ZYRMapView::rebuildSegments() {
    mapView_->removeOverlays({segments_.begin(), segments_.end()});
    segments_.clear();
    for (std::size_t i = 0; i + 1 < waypoints_.size(); ++i) {
        auto segment = makeSegment(waypoints_[i]->coordinate(), waypoints_[i + 1]->coordinate());
        mapView_->addOverlay(segment);
        segments_.push_back(segment);
    }
}

// ---- Colours ----------------------------------------------------------------

void ZYRMapView::setLineColor(ui::Color color, long index) {
    if (index < 1 || static_cast<std::size_t>(index) > segments_.size()) return;
    const auto& segment = segments_[index - 1];
    segment->setStrokeColor(color);
    if (auto r = std::dynamic_pointer_cast<geo::MapOverlayPathRenderer>(mapView_->rendererForOverlay(segment.get())))
        r->setStrokeColor(color);
}

void ZYRMapView::setAllLinesColor(ui::Color color) {
    for (std::size_t i = 1; i <= segments_.size(); ++i) setLineColor(color, static_cast<long>(i));
}

// ---- Hand-drawn lines -------------------------------------------------------

void ZYRMapView::addDrawLineWithPoints(const std::vector<ui::Point>& points) {
    ZYR_ASSERT_MAIN_THREAD();
    if (points.size() < 2) return;
    std::vector<geo::Coordinate> line;
    line.reserve(points.size());
    for (const auto& p : points) {
        const geo::Coordinate c = coordinateOnMap(*mapView_, p);
        if (geo::isValid(c)) line.push_back(c);
    }
    if (line.size() < 2) return;
    auto drawn = ZYRPolyline::polylineWithCoordinates(line.data(), line.size());
    drawn->setLineWidth(kDrawLineWidth);
    drawLines_.push_back(drawn);
    mapView_->addOverlay(drawn);
}

void ZYRMapView::clearDrawLines() {
    mapView_->removeOverlays({drawLines_.begin(), drawLines_.end()});
    drawLines_.clear();
}

// ---- Markers and their drag -------------------------------------------------

std::shared_ptr<geo::MapAnnotationView> ZYRMapView::viewForWaypoint(const std::shared_ptr<ZYRAnnotation>& waypoint) {
    auto image = ui::Image::named(kZYRAnnotationPinImage);
    const ui::Size size = image ? image->size() : ui::Size{};
    auto view = std::dynamic_pointer_cast<ZYRAnnotationView>(mapView_->dequeueReusableAnnotationView(kWaypointReuseIdentifier));
    if (view) {
        view->setAnnotation(waypoint);
    } else {
        view = std::make_shared<ZYRAnnotationView>(waypoint, kWaypointReuseIdentifier, size,
                                                   ui::Point{0, kWaypointCenterOffsetY});
        view->setAnnotation(waypoint);
        view->setDraggable(false);
        view->setBounds({{0, 0}, size});
    }
    view->imageView()->setImage(image);

    const std::uint32_t n = static_cast<std::uint32_t>(fnd::longLongValue(waypoint->index().value_or("0")));
    if (n == 1 || waypoints_.empty()) {
        view->setDistanceIndicatorHidden(true);
    } else {
        view->setDistanceIndicatorHidden(false);
        view->updateDistanceWithCoordinate(waypoints_.front()->coordinate());
    }
    auto self = std::static_pointer_cast<ZYRMapView>(ui::View::self());
    view->setMapWidget(self);
    waypoint->setAnnotationView(view);

    // The block holds the waypoint; the widget and the view only weakly (the view owns the block).
    std::weak_ptr<ZYRMapView> weakWidget = self;
    std::weak_ptr<ZYRAnnotationView> weakView = view;
    view->setPanHandler([weakWidget, weakView, waypoint, n](ui::GestureState state, ui::Point finger) {
        auto widget = weakWidget.lock();
        auto v = weakView.lock();
        if (widget && v) widget->panWaypoint(waypoint, *v, n, state, finger);
    });
    // No long-press handler: clearing the whole route on a press would need a confirmation.
    return view;
}

void ZYRMapView::panWaypoint(const std::shared_ptr<ZYRAnnotation>& waypoint, ZYRAnnotationView& view, std::uint32_t n,
                             ui::GestureState state, ui::Point finger) {
    ZYR_ASSERT_MAIN_THREAD();
    const ui::Point lifted{finger.x, finger.y - kWaypointDragLift};
    waypoint->setCoordinate(mapView_->convertPointToCoordinate(lifted, mapView_.get()));
    const std::uint32_t count = pointCount();
    if (n < 1 || n > count) return;  // a marker left over from a list that has changed since
    // The touching segments, 0-based: before (n - 2) and after (n - 1) the waypoint.
    const bool hasBefore = n > 1 && n - 2 < segments_.size();
    const bool hasAfter = n < count && n - 1 < segments_.size();
    auto pointOf = [&](std::uint32_t k) {
        return mapView_->convertCoordinateToPoint(waypoints_[k - 1]->coordinate(), draggableOverlayView_.get());
    };

    switch (state) {
        case ui::GestureState::Began:
            view.setDistanceIndicatorHidden(true);
            view.setTopDistanceIndicatorHidden(n == 1);
            mapView_->setScrollEnabled(false);
            if (hasBefore) mapView_->removeOverlay(segments_[n - 2]);
            if (hasAfter) mapView_->removeOverlay(segments_[n - 1]);
            break;
        case ui::GestureState::Changed: {
            if (n != 1) view.updateDistanceWithCoordinate(waypoints_.front()->coordinate());
            draggableOverlayView_->setHidden(false);
            if (n > 1)
                draggableOverlayView_->setPoint(0, pointOf(n - 1));
            else
                draggableOverlayView_->clearPoint(0);
            draggableOverlayView_->setPoint(1, lifted);
            if (n < count)
                draggableOverlayView_->setPoint(2, pointOf(n + 1));
            else
                draggableOverlayView_->clearPoint(2);
            draggableOverlayView_->setNeedsDisplay();
            if (panAnnotationHandler_) panAnnotationHandler_();
            break;
        }
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
        case ui::GestureState::Failed: {
            view.setDistanceIndicatorHidden(n == 1);
            view.setTopDistanceIndicatorHidden(true);
            mapView_->setScrollEnabled(true);
            const geo::Coordinate moved = waypoint->coordinate();
            // New objects in the old ones' places, with their colours and widths.
            auto replace = [&](std::size_t i, bool movedIsFirst) {
                const auto& old = segments_[i];
                mapView_->removeOverlay(old);  // in case the drag had not begun
                const auto ends = old->coordinates();
                const geo::Coordinate a = movedIsFirst ? moved : ends.front();
                const geo::Coordinate b = movedIsFirst ? ends.back() : moved;
                auto segment = makeSegment(a, b);
                segment->setStrokeColor(old->strokeColor());
                segment->setLineWidth(old->lineWidth());
                mapView_->addOverlay(segment);
                segments_[i] = segment;
            };
            if (hasBefore) replace(n - 2, false);
            if (hasAfter) replace(n - 1, true);
            draggableOverlayView_->setHidden(true);
            view.animateDrop();
            if (annotationsDidChangeHandler_) annotationsDidChangeHandler_(waypoints_, kWaypointDragged);
            break;
        }
        default:
            break;
    }
}
