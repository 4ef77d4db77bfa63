// The waypoint part of the map widget: the route's annotations and the
// segments joining them as the route model's list has them, a marker's drag
// with its temporary segments, and the hand-drawn lines.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "fnd/ThreadCheck.h"
#include "geo/MapMath.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/ZYRPolyline.h"
#include "map/ZYRWaypoint.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "ui/Image.h"

namespace {

// The coordinate under a point of the map view; invalid beyond the world's
// top or bottom edge (longitudes wrap, latitudes there would only be clamped).
geo::Coordinate coordinateOnMap(const geo::MapView& map, ui::Point p) {
    // Map point (0, 0) is the world's top left corner, so its latitude is the largest the map can
    // show, and the bottom edge is its negative. The 1e-9 lets a point lying exactly on the edge
    // pass despite rounding.
    static const double edge = geo::coordinateForMapPoint({0, 0}).latitude + 1e-9;
    const geo::Coordinate c = map.convertPointToCoordinate(p, &map);
    if (!geo::isValid(c) || std::fabs(c.latitude) > edge) return geo::kInvalidCoordinate;
    return c;
}

std::vector<std::shared_ptr<geo::MapAnnotation>> asMapAnnotations(
    const std::vector<std::shared_ptr<ZYRAnnotation>>& list) {
    // A vector of derived pointers does not convert to a vector of base pointers, so the list is
    // copied; the annotations themselves are shared.
    return {list.begin(), list.end()};
}

bool sameCoordinate(const geo::Coordinate& a, const geo::Coordinate& b) {
    // Exact comparison, without tolerance: the smallest move counts as a move.
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

}  // namespace

// ---- The route ---------------------------------------------------------------

void ZYRMapView::showRoute(const std::vector<ZYRWaypoint>& route) {
    ZYR_ASSERT_MAIN_THREAD();
    // True when the ids shown are the start of the new route. Shown 7, 8 against 7, 8, 9 only
    // appends; against 7, 9 or 8, 7 it goes to the full rebuild below. An empty map always passes,
    // so a first route is appended whole.
    bool sameOrder = route.size() >= waypoints_.size();
    for (std::size_t i = 0; sameOrder && i < waypoints_.size(); ++i) sameOrder = route[i].id == waypointIds_[i];
    if (sameOrder) {
        // The waypoints shown stay in place: a moved one takes its new segments, new ones join at the end.
        bool firstMoved = false;
        for (std::size_t i = 0; i < waypoints_.size(); ++i) {
            // A drag has already written its coordinate to the annotation, so a route that comes
            // back with the same one leaves the marker and its segments alone.
            if (sameCoordinate(waypoints_[i]->coordinate(), route[i].coordinate)) continue;
            waypoints_[i]->setCoordinate(route[i].coordinate);
            // Both touching segments read their ends from waypoints_, so the new coordinate has to
            // be set first. If waypoint i + 1 moved too, segment i is made again on its turn.
            if (i > 0) remakeSegment(i - 1);
            if (i < segments_.size()) remakeSegment(i);
            firstMoved = firstMoved || i == 0;
            showDistanceOf(i);
        }
        // Every marker measures from waypoint 1.
        if (firstMoved)
            for (std::size_t i = 1; i < waypoints_.size(); ++i) showDistanceOf(i);
        for (std::size_t i = waypoints_.size(); i < route.size(); ++i) {
            auto waypoint = ZYRAnnotation::annotationWithCoordinate(route[i].coordinate);
            waypoint->setIndex(route[i].index);
            // The list takes the waypoint before the map does, because viewForWaypoint measures
            // from waypoints_.front().
            waypoints_.push_back(waypoint);
            waypointIds_.push_back(route[i].id);
            mapView_->addAnnotation(waypoint);
            // The first waypoint has nothing to join to; each later one adds one segment, which
            // keeps segments_ one shorter than waypoints_.
            if (waypoints_.size() > 1) {
                auto segment = makeSegment(waypoints_[waypoints_.size() - 2]->coordinate(), route[i].coordinate);
                mapView_->addOverlay(segment);
                segments_.push_back(segment);
            }
        }
        return;
    }

    // Touches stay off while markers, numbers and segments disagree. No return may be added before
    // the call that turns them on again.
    mapView_->setUserInteractionEnabled(false);
    mapView_->removeAnnotations(asMapAnnotations(waypoints_));
    std::unordered_map<std::uint64_t, std::shared_ptr<ZYRAnnotation>> shown;
    for (std::size_t i = 0; i < waypoints_.size(); ++i) shown.emplace(waypointIds_[i], waypoints_[i]);
    std::vector<std::shared_ptr<ZYRAnnotation>> annotations;
    std::vector<std::uint64_t> ids;
    for (const auto& w : route) {
        std::shared_ptr<ZYRAnnotation> waypoint;
        // An annotation found by its id is kept and leaves the table, so an id occurring twice in
        // the route gets a new annotation the second time. With 7, 8, 9 shown and 7, 9 coming in,
        // 9 keeps its annotation as number 2, and 8 stays in the table as removed.
        if (auto it = shown.find(w.id); it != shown.end()) {
            waypoint = std::move(it->second);
            shown.erase(it);
            if (!sameCoordinate(waypoint->coordinate(), w.coordinate)) waypoint->setCoordinate(w.coordinate);
        } else {
            waypoint = ZYRAnnotation::annotationWithCoordinate(w.coordinate);
        }
        // Numbered before they go back on the map, so each view (and its drag) gets the new number.
        waypoint->setIndex(w.index);
        annotations.push_back(std::move(waypoint));
        ids.push_back(w.id);
    }
    // A removed marker's view may wait for reuse holding its waypoint: its twin leaves now.
    for (const auto& [id, gone] : shown)
        if (gone->backGroundAnnotation()) mapView_->removeAnnotation(gone->backGroundAnnotation());
    waypoints_ = std::move(annotations);
    waypointIds_ = std::move(ids);
    mapView_->addAnnotations(asMapAnnotations(waypoints_));
    // Needs the new waypoints_, since the segments are made from neighbours in that list.
    rebuildSegments();
    mapView_->setUserInteractionEnabled(true);
}

std::shared_ptr<ZYRPolyline> ZYRMapView::makeSegment(const geo::Coordinate& a, const geo::Coordinate& b) const {
    const geo::Coordinate ends[2] = {a, b};
    // The new segment has no colour and zero width, so its renderer takes the defaults until they
    // are set.
    return ZYRPolyline::polylineWithCoordinates(ends, 2);
}

// Segment i joins waypoints i and i + 1. Colours and widths set on the old segments are lost here,
// unlike in remakeSegment.
void ZYRMapView::rebuildSegments() {
    mapView_->removeOverlays({segments_.begin(), segments_.end()});
    segments_.clear();
    // Written as i + 1 < size because size - 1 would wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < waypoints_.size(); ++i) {
        auto segment = makeSegment(waypoints_[i]->coordinate(), waypoints_[i + 1]->coordinate());
        mapView_->addOverlay(segment);
        segments_.push_back(segment);
    }
}

// Waypoint 1 is the origin of the distances and has none itself. A marker without a view is
// skipped without loss: viewForWaypoint sets the distance when it makes one.
void ZYRMapView::showDistanceOf(std::size_t i) {
    if (i == 0 || i >= waypoints_.size()) return;
    if (auto view = std::dynamic_pointer_cast<ZYRAnnotationView>(mapView_->viewForAnnotation(waypoints_[i].get())))
        view->updateDistanceWithCoordinate(waypoints_.front()->coordinate());
}

// Replaces one segment at the waypoints' present coordinates. The caller must pass an i below
// segments_.size(); it is not checked here.
void ZYRMapView::remakeSegment(std::size_t i) {
    const auto old = segments_[i];
    mapView_->removeOverlay(old);  // in case a drag had not begun
    auto segment = makeSegment(waypoints_[i]->coordinate(), waypoints_[i + 1]->coordinate());
    // Set before addOverlay, because a renderer takes colour and width from the line when it is
    // made.
    segment->setStrokeColor(old->strokeColor());
    segment->setLineWidth(old->lineWidth());
    mapView_->addOverlay(segment);
    segments_[i] = segment;
}

// ---- Colours ----------------------------------------------------------------

void ZYRMapView::setLineColor(ui::Color color, long index) {
    // The index counts from 1, as the waypoints do: with three segments 1 to 3 are taken, and
    // anything else is ignored.
    if (index < 1 || static_cast<std::size_t>(index) > segments_.size()) return;
    const auto& segment = segments_[index - 1];
    // The segment keeps the colour for renderers made later and for remakeSegment; a renderer that
    // already exists has to be told separately.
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
        // A point off the map is dropped, and its neighbours are then joined directly.
        if (geo::isValid(c)) line.push_back(c);
    }
    // Checked again after the dropping: three points with two off the map leave one, which is no
    // line.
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
        // A reused view still carries its last waypoint's state, so what depends on the waypoint
        // is set again below for both branches.
        view->setAnnotation(waypoint);
    } else {
        view = std::make_shared<ZYRAnnotationView>(waypoint, kWaypointReuseIdentifier, size,
                                                   ui::Point{0, kWaypointCenterOffsetY});
        view->setAnnotation(waypoint);
        // The map's own dragging is off; the pan handler below moves the marker.
        view->setDraggable(false);
        view->setBounds({{0, 0}, size});
    }
    view->imageView()->setImage(image);

    // The pan handler copies this number, so a renumbered waypoint needs to pass through here
    // again before its drag uses the new one. An unset index gives 0, which panWaypoint turns
    // away.
    const std::uint32_t n = waypoint->index().value_or(0);
    // The empty check also guards the front() call in the other branch.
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

// Began takes the touching segments off the map, Changed draws temporary lines to the neighbours
// on the overlay view, and any ending puts new segments back.
void ZYRMapView::panWaypoint(const std::shared_ptr<ZYRAnnotation>& waypoint, ZYRAnnotationView& view, std::uint32_t n,
                             ui::GestureState state, ui::Point finger) {
    ZYR_ASSERT_MAIN_THREAD();
    // Screen y grows downwards, so subtracting puts the marker above the finger: y 300 with a lift
    // of 40 gives 260.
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
            // Only the map lets go of the segments; segments_ keeps them, so that remakeSegment
            // can copy their colour and width.
            if (hasBefore) mapView_->removeOverlay(segments_[n - 2]);
            if (hasAfter) mapView_->removeOverlay(segments_[n - 1]);
            break;
        case ui::GestureState::Changed: {
            // The others measure from waypoint 1: they follow its drag.
            if (n != 1) view.updateDistanceWithCoordinate(waypoints_.front()->coordinate());
            else
                for (std::size_t i = 1; i < count; ++i) showDistanceOf(i);
            draggableOverlayView_->setHidden(false);
            // Slots 0, 1 and 2 are the previous waypoint, the dragged one and the next. At either
            // end of the route the unused slot must be cleared, or the line would run to a
            // neighbour left from an earlier drag.
            if (n > 1)
                draggableOverlayView_->setPoint(0, pointOf(n - 1));
            else
                draggableOverlayView_->clearPoint(0);
            // This point is in the map view's coordinates while the neighbours are converted to
            // the overlay's, so the two views must share their origin.
            draggableOverlayView_->setPoint(1, lifted);
            if (n < count)
                draggableOverlayView_->setPoint(2, pointOf(n + 1));
            else
                draggableOverlayView_->clearPoint(2);
            draggableOverlayView_->setNeedsDisplay();
            // The handler counts waypoints from 0; false means the drag is still going on.
            if (waypointDragHandler_) waypointDragHandler_(n - 1, waypoint->coordinate(), false);
            break;
        }
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
        // A cancelled or failed drag ends like a finished one: the waypoint stays where it was
        // last moved, and its old coordinate is not restored.
        case ui::GestureState::Failed: {
            view.setDistanceIndicatorHidden(n == 1);
            view.setTopDistanceIndicatorHidden(true);
            mapView_->setScrollEnabled(true);
            // New objects in the old ones' places, with their colours and widths.
            if (hasBefore) remakeSegment(n - 2);
            if (hasAfter) remakeSegment(n - 1);
            draggableOverlayView_->setHidden(true);
            view.animateDrop();
            // Called last, when the new segments are already in place for whatever the handler
            // does with the route.
            if (waypointDragHandler_) waypointDragHandler_(n - 1, waypoint->coordinate(), true);
            break;
        }
        default:
            break;
    }
}
