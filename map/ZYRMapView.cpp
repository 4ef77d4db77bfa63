/*
 * Shows the aircraft, the home point, the user, the flown track, the distance limit and the no-fly
 * zones on a map, with a drag overlay above it. Positions come in as WGS84, are converted to
 * display coordinates and move annotations; the map then asks back through the delegate for their
 * views and renderers. Region changes and pinches hold some updates back, and regionDidChange
 * resumes them. Zones are searched on a background queue and merged on the main thread, where
 * everything else here runs.
 */
#include "map/ZYRMapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "geo/MapMath.h"
#include "map/CrumbPath.h"
#include "map/CrumbPathRenderer.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRAircraftAnnotation.h"
#include "map/ZYRAircraftAnnotationView.h"
#include "map/ZYRAnnotationLinkView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRFlightRecordHomeAnnotationView.h"
#include "map/ZYRFlyLimitCircle.h"
#include "map/ZYRFlyLimitCircleView.h"
#include "map/ZYRHomeAnnotation.h"
#include "map/ZYRMapViewCategory.h"
#include "map/ZYRPolyline.h"
#include "map/ZYRUserAnnotation.h"
#include "map/ZYRUserAnnotationView.h"

namespace {

constexpr ui::Color kMapHomeLineColor = ui::Color::rgb(255, 168, 0);
constexpr ui::Color kMapRouteColor = ui::Color::rgb(0, 211, 224);
constexpr ui::Color kMapLimitColor = ui::Color::rgb(71, 143, 13);
constexpr double kMapLimitLineWidth = 2.0, kMapLimitFillAlpha = 0.2;
constexpr const char* kBackgroundReuse = "ZYRBackgroundAnnotation";
constexpr const char* kAircraftReuse = "ZYRAircraftAnnotationView";
constexpr const char* kUserReuse = "ZYRUserAnnotationView";
constexpr const char* kHomeReuse = "ZYRHomeAnnotation";

// Both degrees below the limit: a point the aircraft or the map has not really got.
bool mapNearNullIsland(const geo::Coordinate& c, double limit) {
    // Callers choose the limit: a track point at 0.0000005, 0.0000005 is dropped under 1e-6, while
    // a zoom target at the same place passes 1e-15, which stops little more than exact zero.
    return std::fabs(static_cast<float>(c.latitude)) < limit && std::fabs(c.longitude) < limit;
}

// Compares WGS84 centres, never display ones, and each axis on its own, so the tolerance is a
// square in degrees.
bool sameZoneCentre(const geo::Coordinate& a, const geo::Coordinate& b) {
    return std::fabs(a.latitude - b.latitude) < ZYRMapView::kSameZoneDegrees &&
           std::fabs(a.longitude - b.longitude) < ZYRMapView::kSameZoneDegrees;
}

}  // namespace

// The map's delegate and the pinch's: forwards to the widget, which owns it.
class ZYRMapView::Delegate final : public geo::MapViewDelegate, public ui::GestureRecognizerDelegate {
public:
    // The bare reference holds only while the widget lives, so the widget's destructor takes this
    // delegate off the map before anything else there touches the map.
    explicit Delegate(ZYRMapView& owner) : owner_(owner) {}
    std::shared_ptr<geo::MapAnnotationView> viewForAnnotation(geo::MapView& m,
                                                              const std::shared_ptr<geo::MapAnnotation>& a) override {
        return owner_.viewForAnnotation(m, a);
    }
    std::shared_ptr<geo::MapOverlayRenderer> rendererForOverlay(geo::MapView& m,
                                                                const std::shared_ptr<geo::MapOverlay>& o) override {
        return owner_.rendererForOverlay(m, o);
    }
    void didAddAnnotationViews(geo::MapView& m, const std::vector<std::shared_ptr<geo::MapAnnotationView>>& v) override {
        owner_.didAddAnnotationViews(m, v);
    }
    void regionWillChange(geo::MapView& m, bool animated) override { owner_.regionWillChange(m, animated); }
    void regionDidChange(geo::MapView& m, bool animated) override { owner_.regionDidChange(m, animated); }
    void didUpdateUserLocation(geo::MapView& m, geo::MapUserLocation& l) override { owner_.didUpdateUserLocation(m, l); }
    void didFailToLocateUser(geo::MapView&, const fnd::Error&) override {}
    // Lets the widget's pinch run beside the map's own recognisers; with false, one of them could
    // block the other, and either the zoom or handlePinch would miss the gesture.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }

private:
    ZYRMapView& owner_;
};

ZYRMapView::ZYRMapView(const ui::Rect& frame, std::shared_ptr<geo::TileProvider> tiles) : ZYRView(frame) {
    setupDefaults(std::move(tiles));
}

ZYRMapView::~ZYRMapView() {
    alive_.reset();  // a search still queued finds the widget gone
    zoneQueue_.reset();
    if (mapView_) {
        // First, so that the removals below cannot call back into a widget that is being
        // destroyed.
        mapView_->setDelegate({});
        // What the widget put on the map leaves it, so nothing the map holds outlives the widget.
        for (ZYRAnnotation* a : {static_cast<ZYRAnnotation*>(aircraftAnnotation_.get()),
                                 static_cast<ZYRAnnotation*>(homeAnnotation_.get()),
                                 static_cast<ZYRAnnotation*>(userAnnotation_.get())})
            if (a) a->updateLinkView(nullptr);
        mapView_->removeAnnotations(mapView_->annotations());
        mapView_->removeOverlays(mapView_->overlays());
        mapView_->removeFromSuperview();
    }
}

void ZYRMapView::setupDefaults(std::shared_ptr<geo::TileProvider> tiles) {
    // Made before the map and the pinch, which are both given it below.
    delegate_ = std::make_shared<Delegate>(*this);
    if (!tiles) tiles = geo::defaultTileProvider();
    mapView_ = std::make_shared<ZYRCustomsMapView>(bounds(), std::move(tiles));
    // The map's own user dot serves until a home point or a user marker arrives;
    // updateHomeLocation and UpdateUserLocation switch it off.
    mapView_->setShowsUserLocation(true);
    mapView_->setDelegate(delegate_);
    mapView_->setMapType(geo::MapType::Hybrid);
    // Touches cannot turn or tilt the map. In compass mode the markers are turned through
    // transformForHeading_ instead.
    mapView_->setRotateEnabled(false);
    mapView_->setPitchEnabled(false);
    addSubview(mapView_);

    // A double tap (which the map turns into a zoom) never reaches the tap handler.
    doubleTap_ = std::make_shared<ui::TapGestureRecognizer>();
    doubleTap_->numberOfTapsRequired = 2;
    mapView_->addGestureRecognizer(doubleTap_);
    tap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) { tapAction(g); });
    tap_->numberOfTapsRequired = 1;
    mapView_->addGestureRecognizer(tap_);
    tap_->requireGestureRecognizerToFail(doubleTap_);

    draggableOverlayView_ = std::make_shared<ZYRDraggableOverlayView>(bounds());
    draggableOverlayView_->setUserInteractionEnabled(false);
    draggableOverlayView_->setHidden(false);
    addSubview(draggableOverlayView_);

    inPanningState_ = false;
    inCompassMode_ = false;
    transformForHeading_ = ui::Transform3D::identity();
    // Used up by the first location the map reports, see didUpdateUserLocation.
    shouldZoomWhenFetchingUserLocation_ = true;
    // Goes from none to waiting for the region at the first position, and to shown when that
    // region change ends. Later positions are taken only in the last state.
    aircraftStatus_ = kAircraftNone;
    homeLineColor_ = kMapHomeLineColor;

    pinch_ = std::make_shared<ui::PinchGestureRecognizer>([this](ui::GestureRecognizer& g) { handlePinch(g); });
    pinch_->setDelegate(delegate_);
    mapView_->addGestureRecognizer(pinch_);

    // Queued work holds this token weakly instead of the widget. It is a pointer to the widget, so
    // whoever locks it must use it on the main thread, where the widget goes away.
    alive_ = std::make_shared<ZYRMapView*>(this);
    zoneQueue_ = std::make_unique<dispatch::OperationQueue>("ZYRMapView.updateFlightZoneQueue");
    // Each queued search takes its own copy of this function, so replacing it affects later
    // searches only.
    zoneSearch_ = [](const geo::Coordinate& c) { return GSFlyLimitManager::instance()->fetchAllLimitAreaWithSearchCenter(c); };
}

void ZYRMapView::layoutSubviews() {
    ZYRView::layoutSubviews();
    // The map and the drag overlay fill the widget.
    mapView_->setFrame(bounds());
    draggableOverlayView_->setFrame(bounds());
}

// ---- Positions --------------------------------------------------------------

void ZYRMapView::updateAircraftLocation(const geo::Coordinate& wgs, float heading) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(wgs);
    // A position without a display point is ignored, and the marker stays at the last good one.
    if (!point) return;
    if (aircraftAnnotation_) {
        // Still while the first zoom runs, and while the user pans or zooms.
        if (aircraftStatus_ != kAircraftShown || isRegionChanging_) return;
        aircraftAnnotation_->setCoordinate(*point);
        aircraftAnnotation_->setHeading(heading);  // a view the map makes anew starts at this heading
        if (auto v = std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(aircraftAnnotation_->annotationView())) {
            // viewForAnnotation turns the whole view when it makes it, while updates turn the
            // aircraft inside it. Without this reset the two turns would add up.
            v->setTransform(ui::AffineTransform::identity());
            if (v->aircraftView()) v->aircraftView()->aircraftRotateWithAngle(heading);
        }
        if (updateType_ == kUpdateTypeFollow && !isRegionChanging_) mapView_->setCenterCoordinate(*point, true);
        return;
    }
    // Set before setRegion: regionDidChange moves only a waiting aircraft on to shown. If the map
    // reported the change first, the state would stay at waiting and later positions would be
    // dropped.
    aircraftStatus_ = kAircraftWaitingForRegion;
    aircraftAnnotation_ = ZYRAircraftAnnotation::annotationWithCoordinate(*point, heading);
    mapView_->addAnnotation(aircraftAnnotation_);
    const auto region = geo::regionWithDistance(*point, kFirstAircraftRegionMeters, kFirstAircraftRegionMeters);
    setRegion(*mapView_, mapView_->regionThatFits(region), true, nullptr);
}

void ZYRMapView::addAircraftLineWithCoordinate(const geo::Coordinate& wgs) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(wgs);
    if (!point || mapNearNullIsland(*point, 1e-6)) return;
    // Comes before the track is touched, so the home line also follows points that the track
    // filters out for being too close.
    updateHomeToAircraftLine();
    if (!aircraftLine_) {
        // The first point only starts the path and puts it on the map; there is no segment to
        // redraw yet.
        aircraftLine_ = std::make_shared<CrumbPath>(*point);
        aircraftLine_->setStrokColor(ui::Color::white());
        aircraftLine_->setLineWidth(kTrackLineWidth);
        mapView_->addOverlay(aircraftLine_);
        aircraftLine_->setMinDistanceFilter(kTrackMinDistance);
        return;
    }
    const geo::MapRect grown = aircraftLine_->addCoordinate(*point);
    // A null rectangle means that the point did not extend the track, so there is nothing to
    // redraw.
    if (grown.isNull()) return;
    const geo::MapRect visible = mapView_->visibleMapRect();
    // Guards the division below while the map has no visible width.
    if (!(visible.size.width > 0)) return;
    // Screen points per map point: a map 400 points wide that shows 800000 map points gives
    // 0.0005.
    const double zoomScale = mapView_->bounds().size.width / visible.size.width;
    const double road = geo::roadWidthAtZoomScale(zoomScale);
    if (auto r = mapView_->rendererForOverlay(aircraftLine_.get())) r->setNeedsDisplayInMapRect(geo::mapRectInset(grown, road, road));
}

void ZYRMapView::clearAircraftLine() {
    ZYR_ASSERT_MAIN_THREAD();
    // The overlay leaves the map, and with the path reset the next track point starts a new one.
    if (aircraftLine_) mapView_->removeOverlay(aircraftLine_);
    aircraftLine_.reset();
}

void ZYRMapView::updateAircraftGimbalDirection(float degrees) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!aircraftAnnotation_) return;
    // There is no view until the map asks for one. The angle is not stored, so a call that comes
    // earlier has no effect.
    if (auto v = std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(aircraftAnnotation_->annotationView()))
        if (v->aircraftView()) v->aircraftView()->directionViewRotateWithAgainstAngle(degrees);
}

void ZYRMapView::updateHomeLocation(const geo::Coordinate& wgs) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(wgs);
    if (!point) return;
    mapView_->setShowsUserLocation(false);
    if (homeAnnotation_) {
        const geo::Coordinate old = homeAnnotation_->coordinate();
        // Jitter within the tolerance on both axes neither moves the marker nor replays the drop
        // animation. The comparison is with the stored point, so a slow drift adds up until it
        // passes the limit.
        if (std::fabs(old.latitude - point->latitude) <= kHomeMoveDegrees &&
            std::fabs(old.longitude - point->longitude) <= kHomeMoveDegrees)
            return;
        homeAnnotation_->setCoordinate(*point);
        if (auto v = std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotationView>(homeAnnotation_->annotationView()))
            if (v->flightRecordHomeView()) v->flightRecordHomeView()->dropAnimate();
    } else {
        homeAnnotation_ = ZYRAnnotation::annotationWithCoordinate<ZYRHomeAnnotation>(*point);
        mapView_->addAnnotation(homeAnnotation_);
    }
    // The limit circle is centred on the home point, so it has to follow every accepted move.
    updateLimitCircle();
}

void ZYRMapView::UpdateUserLocation(const geo::Coordinate& wgs) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(wgs);
    if (!point) return;
    mapView_->setShowsUserLocation(false);
    if (!userAnnotation_) {
        // Starts at heading 0 until updateUserLocationHeading gives one.
        userAnnotation_ = ZYRUserAnnotation::annotationWithCoordinate(*point, 0);
        mapView_->addAnnotation(userAnnotation_);
    }
    userAnnotation_->setCoordinate(*point);
}

void ZYRMapView::updateUserLocationHeading(float degrees) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!userAnnotation_) return;
    userAnnotation_->setHeading(degrees);  // a view the map makes anew turns its arrow so
    if (auto v = std::dynamic_pointer_cast<ZYRUserAnnotationView>(userAnnotation_->annotationView()))
        if (v->userLocationView()) v->userLocationView()->directionViewRotateWithAngle(degrees);
}

void ZYRMapView::setRCLocationValidate(bool valid) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!userAnnotation_) return;
    if (auto v = std::dynamic_pointer_cast<ZYRUserAnnotationView>(userAnnotation_->annotationView()))
        if (v->userLocationView()) v->userLocationView()->setValidate(valid);
}

// ---- Limit circle and line --------------------------------------------------

void ZYRMapView::updateLimitCircle() {
    ZYR_ASSERT_MAIN_THREAD();
    if (limitRadius_ < kLimitRadiusEpsilon && limitCircle_) {
        removeLimitCircle();
        return;
    }
    // A circle needs both the switch and a home point; when either is absent, the call at the end
    // takes the circle down.
    if (enabledLimitRadius_ && homeAnnotation_) {
        const geo::Coordinate home = homeAnnotation_->coordinate();
        if (limitCircle_) {
            const geo::Coordinate c = limitCircle_->coordinate();
            // Keeps a circle whose radius and centre are unchanged, so repeated calls do not
            // remove and redraw the overlay.
            if (std::fabs(static_cast<float>(limitCircle_->radius()) - limitRadius_) < kLimitRadiusEpsilon &&
                std::fabs(c.latitude - home.latitude) < kLimitCentreDegrees &&
                std::fabs(c.longitude - home.longitude) < kLimitCentreDegrees)
                return;
            mapView_->removeOverlay(limitCircle_);
        }
        // Stored before it is added, because rendererForOverlay knows the limit circle by
        // comparing with this pointer.
        limitCircle_ = geo::MapCircle::make(home, limitRadius_);
        mapView_->addOverlay(limitCircle_);
        return;
    }
    removeLimitCircle();
}

void ZYRMapView::removeLimitCircle() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!limitCircle_) return;
    mapView_->removeOverlay(limitCircle_);
    limitCircle_.reset();
}

void ZYRMapView::updateHomeToAircraftLine() {
    ZYR_ASSERT_MAIN_THREAD();
    // The line is taken down when a pinch begins and must not come back with the next track point;
    // handlePinch or regionDidChange restores it.
    if (isPinching_) return;
    if (showHomeAicraftLine_ && homeAnnotation_ && aircraftAnnotation_) {
        std::shared_ptr<ZYRAnnotation> from = aircraftAnnotation_, to = homeAnnotation_;
        // The line hangs on one end, by preference the aircraft. When that has no view yet, the
        // home point carries it; when neither has one, everything stays as it is until a later
        // call.
        if (!aircraftAnnotation_->annotationView()) {
            if (!homeAnnotation_->annotationView()) return;
            std::swap(from, to);
        }
        // A new link view only when the line changed: its geometry is fixed when it is made, and
        // rebuilding an unchanged one redraws its whole bounding box at every track point.
        const auto& link = from->linkToOtherView();
        const auto& twin = from->backGroundAnnotation();
        // Reuse needs more than equal ends, colour and width: the link must still hang on the
        // twin's present view, because the map may have made a new view since, and the old link
        // would then not be on the screen.
        if (link && twin && twin->annotationView() && link->superviewPtr() == twin->annotationView().get() &&
            link->sameAs(from, to, homeLineColor_, kHomeLineWidth, mapView_)) {
            // The ends may have swapped roles since the last call; clearing the other one keeps a
            // second line from staying on the map.
            to->updateLinkView(nullptr);
            return;
        }
        from->updateLinkView(ZYRAnnotationLinkView::create(from, to, homeLineColor_, kHomeLineWidth,
                                                                            mapView_));
        to->updateLinkView(nullptr);
        return;
    }
    // The line is switched off or lacks an end. Either annotation may be carrying it, so both are
    // cleared.
    if (aircraftAnnotation_) aircraftAnnotation_->updateLinkView(nullptr);
    if (homeAnnotation_) homeAnnotation_->updateLinkView(nullptr);
}

// ---- View control -----------------------------------------------------------

void ZYRMapView::zoomInLocation(const geo::Coordinate& c) {
    ZYR_ASSERT_MAIN_THREAD();
    // The coordinate is used as a display coordinate; nothing is converted here.
    const auto region = geo::regionWithDistance(c, kZoomInLocationMeters, kZoomInLocationMeters);
    setRegion(*mapView_, mapView_->regionThatFits(region), true, nullptr);
}

void ZYRMapView::zoomToCoordinate(const geo::Coordinate& c) {
    ZYR_ASSERT_MAIN_THREAD();
    // Checked here so that the zoom methods can pass on whatever coordinate they hold; a missing
    // or invalid one leaves the map where it is.
    if (mapNearNullIsland(c, 1e-15) || !geo::isValid(c)) return;
    // The map widens so small a region to its closest zoom.
    mapView_->setRegion(geo::regionWithDistance(c, kZoomToCoordinateLatitudeMeters, kZoomToCoordinateLongitudeMeters),
                        true);
}

void ZYRMapView::zoomToFirstOf(std::initializer_list<const ZYRAnnotation*> order) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!mapView_->userLocation() && !aircraftAnnotation_ && !userAnnotation_ && !homeAnnotation_) return;
    for (const ZYRAnnotation* a : order) {
        // The first annotation that exists decides. If zoomToCoordinate rejects its coordinate,
        // the rest are not tried and the map does not move.
        if (a) {
            zoomToCoordinate(a->coordinate());
            return;
        }
    }
    if (mobileLocation_) {
        zoomToCoordinate(mobileLocation_->coordinate);
        return;
    }
    const auto& own = mapView_->userLocation();
    if (own && own->location())
        if (auto p = GISCoordinateConverter::displayPoint(own->location()->coordinate)) zoomToCoordinate(*p);
}

void ZYRMapView::zoomToAircraft() { zoomToFirstOf({aircraftAnnotation_.get(), userAnnotation_.get(), homeAnnotation_.get()}); }

// The order is the fallback: without a home point it goes to the user marker, then to the
// aircraft, and after these to the phone's location.
void ZYRMapView::zoomToHomePoint() { zoomToFirstOf({homeAnnotation_.get(), userAnnotation_.get(), aircraftAnnotation_.get()}); }

void ZYRMapView::updateCenter() {
    ZYR_ASSERT_MAIN_THREAD();
    // The annotation already holds a display coordinate, so it goes to the map unconverted.
    if (aircraftAnnotation_ && geo::isValid(aircraftAnnotation_->coordinate()))
        mapView_->setCenterCoordinate(aircraftAnnotation_->coordinate(), false);
}

void ZYRMapView::updateMapAnnotationTransform() {
    ZYR_ASSERT_MAIN_THREAD();
    // The home marker turns its inner view, the waypoints their whole view. didAddAnnotationViews
    // does the same for views added later, so the two have to stay in step.
    if (homeAnnotation_)
        if (auto v = std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotationView>(homeAnnotation_->annotationView()))
            if (v->flightRecordHomeView()) v->flightRecordHomeView()->layer()->setTransform(transformForHeading_);
    for (const auto& w : waypoints_)
        if (auto v = w->annotationView()) v->layer()->setTransform(transformForHeading_);
}

void ZYRMapView::updateAircraftTransform() {
    ZYR_ASSERT_MAIN_THREAD();
    // Kept apart from the other markers: neither updateMapAnnotationTransform nor
    // didAddAnnotationViews turns the aircraft.
    if (aircraftAnnotation_)
        if (auto v = aircraftAnnotation_->annotationView()) v->layer()->setTransform(transformForHeading_);
}

void ZYRMapView::addMapPanGestureRecognizerToView(ui::View& view) {
    ZYR_ASSERT_MAIN_THREAD();
    // Collected once and remembered, because the recognisers move to the other view and could not
    // be found on the tile view again, either for the next hand-over or for the reset.
    if (mapPans_.empty()) {
        for (const auto& g : mapView_->tileView()->gestureRecognizers())
            if (std::dynamic_pointer_cast<ui::PanGestureRecognizer>(g)) mapPans_.push_back(g);
    }
    for (const auto& g : mapPans_) view.addGestureRecognizer(g);
}

void ZYRMapView::addMapPinchGestureRecognizerToView(ui::View& view) {
    ZYR_ASSERT_MAIN_THREAD();
    // Takes every recogniser that is neither a pan nor a tap. The widget's own pinch and taps were
    // added to the map view, not to its tile view, so they stay where they are.
    if (mapPinches_.empty()) {
        for (const auto& g : mapView_->tileView()->gestureRecognizers())
            if (!std::dynamic_pointer_cast<ui::PanGestureRecognizer>(g) &&
                !std::dynamic_pointer_cast<ui::TapGestureRecognizer>(g))
                mapPinches_.push_back(g);
    }
    for (const auto& g : mapPinches_) view.addGestureRecognizer(g);
}

void ZYRMapView::resetMapPanGestureRecognizer() {
    ZYR_ASSERT_MAIN_THREAD();
    // Before the first hand-over the list is empty and this does nothing; the same holds for the
    // pinches below.
    for (const auto& g : mapPans_) mapView_->tileView()->addGestureRecognizer(g);
}

void ZYRMapView::resetMapPinchGestureRecognizer() {
    ZYR_ASSERT_MAIN_THREAD();
    for (const auto& g : mapPinches_) mapView_->tileView()->addGestureRecognizer(g);
}

void ZYRMapView::resetMapGestureRecognizer() {
    resetMapPanGestureRecognizer();
    resetMapPinchGestureRecognizer();
}

// ---- The map's delegate -----------------------------------------------------

std::shared_ptr<geo::MapAnnotationView> ZYRMapView::viewForAnnotation(geo::MapView&,
                                                                      const std::shared_ptr<geo::MapAnnotation>& a) {
    auto zyr = std::dynamic_pointer_cast<ZYRAnnotation>(a);
    if (zyr) {
        zyr->setMapView(mapView_);
        // A marker gets a background twin, which the home line hangs on. The twin comes through
        // this method too, and the test keeps it from getting a twin of its own.
        if (!zyr->isBackgroundAnnotation()) zyr->createBackgroundAnnotation();
    }
    if (!zyr) return nullptr;  // the map's own user location, or what is not ours
    if (zyr->isBackgroundAnnotation()) {
        auto v = std::make_shared<geo::MapAnnotationView>(zyr, kBackgroundReuse);
        v->setDraggable(false);
        v->setEnabled(false);
        // Puts the twin, and the line on it, at the background depth, away from the markers.
        v->setZPosition(kBackgroundDepth);
        // Each branch here stores the view in its annotation; the update methods reach it through
        // annotationView() and would otherwise find nothing to move or turn.
        zyr->setAnnotationView(v);
        return v;
    }
    if (auto aircraft = std::dynamic_pointer_cast<ZYRAircraftAnnotation>(zyr)) {
        auto v = std::make_shared<ZYRAircraftAnnotationView>(aircraft, kAircraftReuse);
        v->setDraggable(false);
        // Degrees to radians: a heading of 90 becomes about 1.571. The next position update
        // replaces this turn with one of the inner view.
        v->setTransform(ui::AffineTransform::rotation(aircraft->heading() * std::numbers::pi / 180.0));
        v->setZPosition(kAircraftDepth);
        if (v->aircraftView()) v->aircraftView()->layer()->setZPosition(kAircraftDepth);
        aircraft->setAnnotationView(v);
        return v;
    }
    if (auto user = std::dynamic_pointer_cast<ZYRUserAnnotation>(zyr)) {
        auto v = std::make_shared<ZYRUserAnnotationView>(user, kUserReuse);
        if (v->userLocationView()) v->userLocationView()->directionViewRotateWithAngle(user->heading());
        user->setAnnotationView(v);
        return v;
    }
    if (auto home = std::dynamic_pointer_cast<ZYRHomeAnnotation>(zyr)) {
        auto v = std::make_shared<ZYRFlightRecordHomeAnnotationView>(home, kHomeReuse);
        v->setDraggable(false);
        home->setAnnotationView(v);
        return v;
    }
    // Any other annotation of ours is taken as a waypoint.
    return viewForWaypoint(zyr);
}

std::shared_ptr<geo::MapOverlayRenderer> ZYRMapView::rendererForOverlay(geo::MapView& map,
                                                                        const std::shared_ptr<geo::MapOverlay>& o) {
    if (auto zone = std::dynamic_pointer_cast<ZYRFlyLimitCircle>(o)) return std::make_shared<ZYRFlyLimitCircleView>(zone);
    if (auto line = std::dynamic_pointer_cast<ZYRPolyline>(o)) {
        auto r = rendererForPolyline(line, kMapRouteColor, kPolylineWidth);
        // The renderer takes the map's content scale once it is handed over.
        r->setLineWidth(r->lineWidth() / map.contentScaleFactor());
        return r;
    }
    // The null test matters: with no limit circle, a null overlay would equal the null pointer and
    // get a circle renderer.
    if (o && o == limitCircle_) {
        auto r = std::make_shared<geo::MapCircleRenderer>(limitCircle_);
        r->setStrokeColor(kMapLimitColor);
        r->setLineWidth(kMapLimitLineWidth);
        r->setFillColor(kMapLimitColor.withAlpha(kMapLimitFillAlpha));
        return r;
    }
    if (auto track = std::dynamic_pointer_cast<CrumbPath>(o)) return std::make_shared<CrumbPathRenderer>(track);
    return nullptr;
}

void ZYRMapView::didAddAnnotationViews(geo::MapView&, const std::vector<std::shared_ptr<geo::MapAnnotationView>>& views) {
    const auto homeView =
        homeAnnotation_ ? std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotationView>(homeAnnotation_->annotationView())
                        : nullptr;
    if (inCompassMode_) {
        // Views that arrive in compass mode missed the last transform update, so they get the
        // present turn here.
        for (const auto& v : views) {
            // These two show a heading of their own and are left out of the common turn.
            if (std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(v) ||
                std::dynamic_pointer_cast<ZYRUserAnnotationView>(v))
                continue;
            auto a = std::dynamic_pointer_cast<ZYRAnnotation>(v->annotation());
            // The twin carries the home line, which has to keep its direction between two points
            // on the map; a turn would swing it off them.
            if (a && a->isBackgroundAnnotation()) continue;
            if (v == homeView && homeView->flightRecordHomeView())
                homeView->flightRecordHomeView()->layer()->setTransform(transformForHeading_);
            else
                v->layer()->setTransform(transformForHeading_);
        }
    }
    // A loop of its own, because the home marker's entrance plays in both modes, and after the
    // turn above has been set.
    for (const auto& v : views)
        if (v && v == homeView && homeView->flightRecordHomeView()) homeView->flightRecordHomeView()->newAddAnimation();
}

void ZYRMapView::regionWillChange(geo::MapView&, bool) {
    draggableOverlayView_->setHidden(true);
    // While this is set, updateAircraftLocation leaves the marker still.
    isRegionChanging_ = true;
}

void ZYRMapView::regionDidChange(geo::MapView&, bool) {
    // The end of the first zoom onto the aircraft; from here on position updates move the marker.
    if (aircraftStatus_ == kAircraftWaitingForRegion) aircraftStatus_ = kAircraftShown;
    mapView_->checkAndResetZoomScale();
    isRegionChanging_ = false;
    // Posted after the zoom scale has been checked, so that listeners read the settled scale.
    fnd::NotificationCenter::defaultCenter().post(kZYRUpdateScaleViewNotificationName);
    updateShowFlightLimitZones();
    // A pinch that ended while the region was still moving left its line for this moment.
    if (needUpdateAnootationSubViews_) {
        updateHomeToAircraftLine();
        needUpdateAnootationSubViews_ = false;
    }
}

void ZYRMapView::didUpdateUserLocation(geo::MapView&, geo::MapUserLocation& location) {
    if (!shouldZoomWhenFetchingUserLocation_ || !location.location()) return;
    // Only the first real location moves the map; later ones would pull it away from where the
    // user has panned.
    shouldZoomWhenFetchingUserLocation_ = false;
    mapView_->setRegion({location.location()->coordinate, {kUserLocationSpanDegrees, kUserLocationSpanDegrees}}, true);
}

void ZYRMapView::tapAction(ui::GestureRecognizer& g) {
    // The point and the conversion must use the same view, and the handler gets the point in that
    // view together with the map's display coordinate.
    const ui::Point p = g.locationInView(g.view());
    const geo::Coordinate c = mapView_->convertPointToCoordinate(p, g.view());
    if (tapHandler_) tapHandler_(p, c);
}

void ZYRMapView::handlePinch(ui::GestureRecognizer& g) {
    switch (g.state()) {
        case ui::GestureState::Began:
            isPinching_ = true;
            // Cancels a redraw still owed from an earlier pinch, which would otherwise run in the
            // middle of this one.
            needUpdateAnootationSubViews_ = false;
            if (aircraftAnnotation_) aircraftAnnotation_->updateLinkView(nullptr);
            break;
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
        case ui::GestureState::Failed:
            isPinching_ = false;
            // The redraw is marked as owed first. With the region at rest it is done at once and
            // the mark cleared; otherwise regionDidChange does it when the map settles.
            needUpdateAnootationSubViews_ = true;
            if (!isRegionChanging_) {
                updateHomeToAircraftLine();
                needUpdateAnootationSubViews_ = false;
            }
            break;
        default: break;
    }
}

// ---- Zones ------------------------------------------------------------------

void ZYRMapView::updateShowFlightLimitZones() {
    ZYR_ASSERT_MAIN_THREAD();
    const geo::Coordinate centre = mapView_->centerCoordinate();
    // Measured from the centre of the last search made here, not from the last region, so small
    // pans add up: three in a line of 0.4 times the limit each start a search at the third, at
    // 1.2. An invalid centre on either side skips the test.
    if (geo::isValid(centre) && geo::isValid(preMapCenter_) &&
        static_cast<float>(geo::distance(centre, preMapCenter_)) < kZoneRefetchMeters)
        return;
    queueZoneSearch(centre);
    preMapCenter_ = centre;
}

void ZYRMapView::queueZoneSearch(const geo::Coordinate& centre) {
    // Only the newest centre matters, so searches still waiting are dropped.
    zoneQueue_->cancelAllOperations();
    // The operation captures no this: it holds the weak token and its own copies of the search and
    // the centre, so the background thread never touches the widget.
    zoneQueue_->addOperation([widget = std::weak_ptr<ZYRMapView*>(alive_), search = zoneSearch_, centre] {
        if (widget.expired() || !geo::isValid(centre)) return;
        // No search function gives no result, and no result is merged as an empty list, which
        // clears the zones on show except the current one.
        auto zones = search ? search(centre) : std::nullopt;
        // The merge is posted, not waited for: a main thread that waits for this queue (the widget going
        // away) can never be waited for in turn. Merges still run in the order of the searches.
        dispatch::asyncMain([widget, zones = zones.value_or(std::vector<ZYRFlightLimitZone>{})] {
            // The lock holds the token, not the widget; this works because the merge runs on the
            // main thread.
            if (auto w = widget.lock()) (*w)->mergeFlightZones(zones);
        });
    });
}

void ZYRMapView::updateLimitFlyZoneWithCoordinate(const geo::Coordinate& c) {
    ZYR_ASSERT_MAIN_THREAD();
    // Searches whatever the distance and leaves preMapCenter_ alone, so the next region change is
    // still measured from the earlier centre.
    queueZoneSearch(c);
}

void ZYRMapView::removeFlightZone(const std::shared_ptr<ZYRFlyLimitCircle>& circle) {
    // The argument must not refer to an element of flightLimitZones_ itself, as the erase below
    // shifts the elements while still comparing with it.
    mapView_->removeOverlay(circle);
    std::erase(flightLimitZones_, circle);
}

void ZYRMapView::mergeFlightZones(const std::vector<ZYRFlightLimitZone>& zones) {
    ZYR_ASSERT_MAIN_THREAD();
    std::vector<bool> found(zones.size(), false);
    // A copy, because removeFlightZone erases from the member while this loop runs. With A and B
    // on show and B and C found, A goes, B keeps its overlay and C is added below.
    const auto shown = flightLimitZones_;
    for (const auto& circle : shown) {
        bool kept = false;
        for (std::size_t i = 0; i < zones.size(); ++i) {
            if (sameZoneCentre(zones[i].center, circle->realCoordinate())) {
                found[i] = true;
                kept = true;
                break;
            }
        }
        // The current circle comes from addFlightLimitCircle and stays even when the search does
        // not list it.
        if (!kept && circle != currentLimitCircle_) removeFlightZone(circle);
    }
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (found[i]) continue;
        // Drawn at the GCJ-02 position, while the WGS84 centre is kept as the real coordinate for
        // later matching; comparing the shifted one would never find the zone again.
        const geo::Coordinate display = GISCoordinateConverter::gcjFromWGS84(zones[i].center);
        const float radius = static_cast<float>(zones[i].radius);
        auto circle = ZYRFlyLimitCircle::circleWithCenterCoordinate(display, radius);
        circle->setInnerRadius(radius);
        circle->setOuterRadius(0);
        circle->setRealCoordinate(zones[i].center);
        flightLimitZones_.push_back(circle);
        mapView_->addOverlay(circle);
    }
}

void ZYRMapView::addFlightLimitCircle(const geo::Coordinate& wgs, float innerRadius, float outerRadius) {
    ZYR_ASSERT_MAIN_THREAD();
    // A centre near 0, 0 means that there is no current zone: its circle goes, and a new search
    // fills in what lies around the map's centre.
    if (mapNearNullIsland(wgs, kNoZoneDegrees)) {
        if (currentLimitCircle_) removeFlightZone(currentLimitCircle_);
        currentLimitCircle_.reset();
        queueZoneSearch(mapView_->centerCoordinate());
        return;
    }
    const geo::Coordinate display = GISCoordinateConverter::gcjFromWGS84(wgs);
    // The drawn circle has to hold both rings: radii of 100 and 500 give 500.
    const float radius = std::max(innerRadius, outerRadius);
    for (const auto& circle : flightLimitZones_) {
        if (!sameZoneCentre(circle->realCoordinate(), wgs)) continue;
        // The same zone with the same radii is already on the map, so repeated reports cost
        // nothing. The first circle at this centre decides; when its radii differ, everything is
        // rebuilt below.
        if (circle->innerRadius() == innerRadius && circle->outerRadius() == outerRadius) return;
        break;
    }
    // Clears the searched zones too; the search at the end brings back those near the map's
    // centre.
    for (const auto& circle : flightLimitZones_) mapView_->removeOverlay(circle);
    flightLimitZones_.clear();
    auto circle = ZYRFlyLimitCircle::circleWithCenterCoordinate(display, radius);
    circle->setIsClosed(true);
    circle->setInnerRadius(innerRadius);
    circle->setOuterRadius(outerRadius);
    circle->setRealCoordinate(wgs);
    // Remembered before the search is queued, so the merge that follows knows which circle to
    // keep.
    currentLimitCircle_ = circle;
    flightLimitZones_.push_back(circle);
    mapView_->addOverlay(circle);
    queueZoneSearch(mapView_->centerCoordinate());
}
