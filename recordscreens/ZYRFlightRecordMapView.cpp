/*
 * Draws a flight on the map: callers hand in places and lines, which become annotations and
 * overlays, and the map then asks back through Delegate for the view or renderer of each. Those
 * callbacks read state kept here and on the annotations and lines, so it must be set before an
 * object is added to the map. The aircraft marker, the home marker and the flown path are made on
 * the first usable point and updated in place afterwards. Camera changes come back the same way
 * and turn the aircraft icon and the compass. Calls that touch the map assert the main thread.
 */
#include "recordscreens/ZYRFlightRecordMapView.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "analytics/Analytics.h"
#include "fnd/ThreadCheck.h"
#include "geo/MapMath.h"
#include "geo/TileProvider.h"
#include "map/CrumbPath.h"
#include "map/CrumbPathRenderer.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRAircraftAnnotation.h"
#include "map/ZYRAircraftAnnotationView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRFlightRecordHomeAnnotationView.h"
#include "map/ZYRMapClasses.h"
#include "map/ZYRPolyline.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "recordscreens/ZYRFlightRecordAnnotations.h"
#include "recordscreens/ZYRFlightRecordMapControlView.h"
#include "ui/ClassRegistry.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kSelectMapTypeEvent = "UserCenter_FlightRecord_FlightRecordMapView_Button_SelectMapType";
constexpr const char* kStandardEvent = "UserCenter_FlightRecordDetailView_SelectMapType_Button_Standard";
constexpr const char* kSatelliteEvent = "UserCenter_FlightRecordDetailView_SelectMapType_Button_Satellite";
constexpr const char* kHybridEvent = "UserCenter_FlightRecordDetailView_SelectMapType_Button_Hybrid";
constexpr const char* kCompassLockEvent = "UserCenter_FlightRecordDetailView_Button_CompassLock";

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A marker's view, made anew on each request: not draggable, at its depth among the markers.
template <class View, class Annotation>
std::shared_ptr<View> makeMarkerView(const std::shared_ptr<Annotation>& a, const char* reuseIdentifier, double depth) {
    auto v = std::make_shared<View>(a, reuseIdentifier);
    v->setDraggable(false);
    v->setZPosition(depth);
    // The annotation is told of its newest view, because each request builds another one and the
    // previous link would be stale.
    a->setAnnotationView(v);
    return v;
}

}  // namespace

void ZYRRegisterRecordMapClasses() {
    // A plain flag without a lock, so calls must come from one thread. The view's constructor
    // calls this each time and relies on the early return.
    static bool done = false;
    if (done) return;
    done = true;
    ZYRRegisterMapClasses();  // the layout's ZYRCustomsMapView
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRFlightRecordMapView>("ZYRFlightRecordMapView");
    r.registerClass<ZYRFlightRecordMapControlView>("ZYRFlightRecordMapControlView");
    r.registerClass<ZYRFlightRecordPhotoView>("ZYRFlightRecordPhotoView");
}

// The map's delegate: forwards to the view, which owns it (the map holds it weakly).
class ZYRFlightRecordMapView::Delegate final : public geo::MapViewDelegate {
public:
    explicit Delegate(ZYRFlightRecordMapView& owner) : owner_(owner) {}
    std::shared_ptr<geo::MapAnnotationView> viewForAnnotation(geo::MapView& m,
                                                              const std::shared_ptr<geo::MapAnnotation>& a) override {
        return owner_.mapViewViewForAnnotation(m, a);
    }
    std::shared_ptr<geo::MapOverlayRenderer> rendererForOverlay(geo::MapView& m,
                                                                const std::shared_ptr<geo::MapOverlay>& o) override {
        return owner_.mapViewRendererForOverlay(m, o);
    }
    void regionWillChange(geo::MapView& m, bool animated) override { owner_.mapViewRegionWillChangeAnimated(m, animated); }
    void regionDidChange(geo::MapView& m, bool animated) override { owner_.mapViewRegionDidChangeAnimated(m, animated); }

private:
    // A bare reference, valid only while the view lives. The view's destructor therefore takes the
    // delegate off the map before anything else.
    ZYRFlightRecordMapView& owner_;
};

ZYRFlightRecordMapView::ZYRFlightRecordMapView() : delegate_(std::make_shared<Delegate>(*this)) {
    // Registered before a layout can be loaded into this view, because the layout names the map
    // and overlay classes as text.
    ZYRRegisterRecordMapClasses();
    // Stands in until the layout connects its map, so that a view whose layout
    // failed to load takes every call without drawing anything.
    mapView_ = std::make_shared<ZYRCustomsMapView>();
}

ZYRFlightRecordMapView::~ZYRFlightRecordMapView() {
    // The delegate goes first: removing the map could otherwise call back into a view that is
    // already being destroyed.
    mapView_->setDelegate({});
    mapView_->removeFromSuperview();
    mapView_.reset();
}

void ZYRFlightRecordMapView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("mapView", mapView_);
    r.outlet("mapControlView", mapControlView_);
    r.outlet("standard", standard_);
    r.outlet("satellite", satellite_);
    r.outlet("hybrid", hybrid_);
    r.action("mapTypeSelectAction:", [this](ui::Control&, const ui::Event*) { mapTypeSelectAction(); });
    r.action("mapTypeSelectStandardAction:", [this](ui::Control&, const ui::Event*) { mapTypeSelectStandardAction(); });
    r.action("mapTypeSelectSatelliteAction:",
             [this](ui::Control&, const ui::Event*) { mapTypeSelectSatelliteAction(); });
    r.action("mapTypeSelectHybridAction:", [this](ui::Control&, const ui::Event*) { mapTypeSelectHybridAction(); });
    r.action("compassSelectStandardAction:", [this](ui::Control&, const ui::Event*) { compassSelectStandardAction(); });
}

void ZYRFlightRecordMapView::viewDidInit() {
    if (!mapView_->tileProvider()) mapView_->setTileProvider(geo::defaultTileProvider());
    mapView_->setDelegate(delegate_);
}

void ZYRFlightRecordMapView::layoutSubviews() {
    ZYRView::layoutSubviews();
    // Takes the first subview to be the layout's content view, so nothing may be inserted below
    // it. Without a loaded layout no frame is touched.
    if (!loadedLayoutName().empty() && !subviews().empty()) subviews().front()->setFrame(bounds());
}

// ---- Region and defaults ----------------------------------------------------

void ZYRFlightRecordMapView::fitRegion(const RecordDetailRegion& region, bool animated) {
    const geo::CoordinateRegion r{{region.centerLatitude, region.centerLongitude},
                                  {region.latitudeSpan, region.longitudeSpan}};
    // Written so that NaN and infinity fail too. A span of 0 passes, as for a record that never
    // moved; -1 does not.
    const auto usable = [](double span) { return std::isfinite(span) && span >= 0; };
    if (!geo::isValid(r.center) || !usable(r.span.latitudeDelta) || !usable(r.span.longitudeDelta)) return;
    // regionThatFits adapts the region to the map view's shape first, so the area shown can be
    // larger than the one asked for.
    mapView_->setRegion(mapView_->regionThatFits(r), animated);
}

void ZYRFlightRecordMapView::setupDefaults(const RecordDetailRegion& region) {
    ZYR_ASSERT_MAIN_THREAD();
    mapView_->setDelegate(delegate_);
    mapView_->setRotateEnabled(false);
    // The flag and the menu's hidden state are reset together, because mapTypeSelectAction flips
    // the flag and derives the hidden state from it. If they disagreed, the next tap would seem to
    // do nothing.
    mapTypeIsSelected_ = false;
    if (auto control = mapControlView()) {
        if (auto menu = control->mapTypeSecondMenuView()) menu->setHidden(true);
        control->setHidden(false);
    }
    removeTraceLine();  // none left on the map that could no longer be removed
    // Without animation, so the screen opens on the record's area; showRegion makes the same move
    // animated.
    fitRegion(region, false);
    mapView_->setMapType(geo::MapType::Satellite);
    if (auto l = standard()) l->setText(ui::localizedString("flightRecord_standardMap"));
    if (auto l = satellite()) l->setText(ui::localizedString("flightRecord_satelliteMap"));
    if (auto l = hybrid()) l->setText(ui::localizedString("flightRecord_hybridMap"));
}

void ZYRFlightRecordMapView::showRegion(const RecordDetailRegion& region) {
    ZYR_ASSERT_MAIN_THREAD();
    fitRegion(region, true);
}

// ---- Markers ----------------------------------------------------------------

bool ZYRFlightRecordMapView::updateAircraftLocation(const geo::Coordinate& coordinate, float heading,
                                                    float gimbalYawOppositeDrone) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(coordinate);
    // A position that cannot be displayed changes nothing, not even the stored gimbal yaw, and the
    // caller learns of it by false.
    if (!point) return false;
    const auto cameraHeading = static_cast<float>(mapView_->camera().heading);
    // Stored before the marker is added below, because addAnnotation can make the map ask for the
    // view, and mapViewViewForAnnotation reads the yaw from here.
    gimbalYawOppositeDrone_ = gimbalYawOppositeDrone;
    if (aircraftAnnotation_) {
        aircraftAnnotation_->setHeading(heading);
        aircraftAnnotation_->setCoordinate(*point, true);
        // The map may have no view for the marker at this moment. Then only the annotation moves,
        // and the stored yaw serves the next view made.
        if (auto v = std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(
                mapView_->viewForAnnotation(aircraftAnnotation_.get()))) {
            if (auto aircraft = v->aircraftView()) {
                // The icon's angle is relative to the screen: with a heading of 90 and the camera
                // at 30 it turns to 60. The annotation keeps the full 90, so that turnForCamera
                // can subtract a later camera heading from it.
                aircraft->aircraftRotateWithAngle(heading - cameraHeading);
                aircraft->directionViewRotateWithAgainstAngle(gimbalYawOppositeDrone);
            }
        }
        return true;
    }
    aircraftAnnotation_ = ZYRAircraftAnnotation::annotationWithCoordinate(*point, heading - cameraHeading);
    mapView_->addAnnotation(aircraftAnnotation_);
    // Held weakly, since the map may drop the view and ask for another; mapViewViewForAnnotation
    // then stores the new one here.
    aircraftAnnotationView_ =
        std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(mapView_->viewForAnnotation(aircraftAnnotation_.get()));
    return true;
}

bool ZYRFlightRecordMapView::setupHomeLocation(const geo::Coordinate& coordinate) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(coordinate);
    if (!point) return false;
    if (homeAnnotation_) {
        // The player sets the home point on every tick: the same point again moves nothing.
        const geo::Coordinate old = homeAnnotation_->coordinate();
        // Compares converted points exactly. The same input converts to the same output, so an
        // unchanged home point is recognised without a tolerance. The result is true whether or
        // not the marker moved.
        if (old.latitude != point->latitude || old.longitude != point->longitude)
            homeAnnotation_->setCoordinate(*point, false);
        return true;
    }
    homeAnnotation_ = ZYRFlightRecordHomeAnnotation::annotationWithCoordinate(*point);
    mapView_->addAnnotation(homeAnnotation_);
    return true;
}

void ZYRFlightRecordMapView::setupPhotoLocation(const geo::Coordinate& coordinate) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(coordinate);
    if (!point) return;
    // Every call adds one more marker. The member remembers just the latest; earlier ones stay on
    // the map.
    flightRecordPhotoAnnotation_ = ZYRFlightRecordPhotoAnnotation::annotationWithCoordinate(*point);
    mapView_->addAnnotation(flightRecordPhotoAnnotation_);
}

// ---- Lines ------------------------------------------------------------------

void ZYRFlightRecordMapView::setupTraceLine(const geo::Coordinate* coordinates, std::size_t count,
                                            const ui::Color& color, float lineWidth, bool removable) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!coordinates || count == 0) return;
    std::vector<geo::Coordinate> shown(count);
    // Converts into a copy, as the caller's array is read-only and stays in WGS-84. The order and
    // number of points are kept.
    for (std::size_t i = 0; i < count; ++i) shown[i] = GISCoordinateConverter::gcjFromWGS84(coordinates[i]);
    auto line = ZYRPolyline::polylineWithCoordinates(shown.data(), shown.size());
    // Colour and width are set before addOverlay, because the renderer is built from the line when
    // the map asks for it.
    line->setStrokeColor(color);
    line->setLineWidth(lineWidth);
    mapView_->addOverlay(line);
    // Only lines remembered here can be taken off by removeTraceLine; the others stay when it
    // runs, also when setupDefaults calls it. The move comes last because addOverlay still needs
    // the pointer.
    if (removable) traceOverlays_.push_back(std::move(line));
}

void ZYRFlightRecordMapView::removeTraceLine() {
    ZYR_ASSERT_MAIN_THREAD();
    for (const auto& line : traceOverlays_) mapView_->removeOverlay(line);
    traceOverlays_.clear();
}

void ZYRFlightRecordMapView::addAircraftLineWithCoordinate(const geo::Coordinate& coordinate) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto point = GISCoordinateConverter::displayPoint(coordinate);
    if (!point) return;
    // Both degrees must be near 0 for the point to be dropped: 0.0000005 and 0.0000005 is skipped,
    // while 0 and 10 is a real place on the equator and is kept.
    if (std::fabs(point->latitude) < kNullIslandDegrees && std::fabs(point->longitude) < kNullIslandDegrees) return;
    // The first point only starts the path. There is no segment yet, so no redraw is asked for.
    if (!aircraftLine_) {
        aircraftLine_ = std::make_shared<CrumbPath>(*point);
        aircraftLine_->setStrokColor(ui::Color::yellow());
        aircraftLine_->setLineWidth(kAircraftLineWidth);
        mapView_->addOverlay(aircraftLine_);
        return;
    }
    // Gives the area touched by the new segment; a null rectangle means there is nothing to draw
    // again.
    const geo::MapRect grown = aircraftLine_->addCoordinate(*point);
    if (grown.isNull()) return;
    const geo::MapRect visible = mapView_->visibleMapRect();
    // The visible width is the divisor of the zoom scale below, so 0 and NaN both end here. A view
    // 400 wide showing 100000 map units gives a scale of 0.004. The point is already in the path
    // by now, so leaving early loses only this redraw.
    if (!(visible.size.width > 0)) return;
    // Only the new segment is drawn again, widened by a road's width at this zoom.
    const double road = geo::roadWidthAtZoomScale(mapView_->bounds().size.width / visible.size.width);
    if (auto renderer = mapView_->rendererForOverlay(aircraftLine_.get()))
        renderer->setNeedsDisplayInMapRect(geo::mapRectInset(grown, road, road));
}

void ZYRFlightRecordMapView::clearAircraftLine() {
    ZYR_ASSERT_MAIN_THREAD();
    if (aircraftLine_) mapView_->removeOverlay(aircraftLine_);
    // Dropping the path makes the next addAircraftLineWithCoordinate start a new one instead of
    // joining on to the old end.
    aircraftLine_.reset();
}

void ZYRFlightRecordMapView::setMapControlViewHidden(bool hidden) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto control = mapControlView()) control->setHidden(hidden);
}

// ---- The map's delegate -----------------------------------------------------

void ZYRFlightRecordMapView::turnForCamera() {
    const double cameraHeading = mapView_->camera().heading;
    if (aircraftAnnotation_) {
        if (auto v = std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(
                mapView_->viewForAnnotation(aircraftAnnotation_.get())))
            if (auto aircraft = v->aircraftView())
                aircraft->aircraftRotateWithAngle(static_cast<float>(aircraftAnnotation_->heading() - cameraHeading));
    }
    // The compass image turns against the camera so that it keeps pointing north: a camera heading
    // of 90 degrees turns it by minus a quarter turn. The transform takes radians.
    if (auto control = mapControlView())
        if (auto compass = control->mapCompassImageView())
            compass->setTransform(ui::AffineTransform::rotation(radians(-cameraHeading)));
}

// Turned both as a change begins and when it ends, since the camera heading can differ between the
// two.
void ZYRFlightRecordMapView::mapViewRegionWillChangeAnimated(geo::MapView&, bool) { turnForCamera(); }

void ZYRFlightRecordMapView::mapViewRegionDidChangeAnimated(geo::MapView&, bool) {
    turnForCamera();
    // Checked only after the region has settled, not in the callback that precedes the change.
    mapView_->checkAndResetZoomScale();
}

std::shared_ptr<geo::MapOverlayRenderer> ZYRFlightRecordMapView::mapViewRendererForOverlay(
    geo::MapView&, const std::shared_ptr<geo::MapOverlay>& o) {
    // A line without a colour of its own is drawn white. The constant is the fallback width, used
    // when the line's own is not above it. Overlays of other kinds get no renderer.
    if (auto line = std::dynamic_pointer_cast<ZYRPolyline>(o))
        return rendererForPolyline(line, line->strokeColor().value_or(ui::Color::white()), kDefaultTraceWidth);
    if (auto path = std::dynamic_pointer_cast<CrumbPath>(o)) return std::make_shared<CrumbPathRenderer>(path);
    return nullptr;
}

std::shared_ptr<geo::MapAnnotationView> ZYRFlightRecordMapView::mapViewViewForAnnotation(
    geo::MapView&, const std::shared_ptr<geo::MapAnnotation>& a) {
    // Chosen by the annotation's type, so a new kind of marker needs its own branch here or it
    // gets null. Aircraft and home share depth 100 and lie above the photos at 5.
    if (auto aircraft = std::dynamic_pointer_cast<ZYRAircraftAnnotation>(a)) {
        auto v = makeMarkerView<ZYRAircraftAnnotationView>(aircraft, kAircraftReuseIdentifier, kAircraftDepth);
        if (auto icon = v->aircraftView()) {
            icon->aircraftRotateWithAngle(aircraft->heading());
            // A new view knows nothing of earlier updates, so the last gimbal yaw is applied
            // again; otherwise the direction mark would wait for the next position.
            icon->directionViewRotateWithAgainstAngle(gimbalYawOppositeDrone_);
        }
        aircraftAnnotationView_ = v;
        return v;
    }
    if (auto home = std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotation>(a))
        return makeMarkerView<ZYRFlightRecordHomeAnnotationView>(home, kHomeReuseIdentifier, kHomeDepth);
    if (auto photo = std::dynamic_pointer_cast<ZYRFlightRecordPhotoAnnotation>(a))
        return makeMarkerView<ZYRFlightRecordPhotoAnnotationView>(photo, kPhotoReuseIdentifier, kPhotoDepth);
    return nullptr;
}

// ---- Actions ----------------------------------------------------------------

void ZYRFlightRecordMapView::mapTypeSelectAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(kSelectMapTypeEvent);
    // The menu is hidden exactly when the flag is false: the first tap after setupDefaults sets it
    // to true and shows the menu, the second hides it again.
    mapTypeIsSelected_ = !mapTypeIsSelected_;
    if (auto control = mapControlView())
        if (auto menu = control->mapTypeSecondMenuView()) menu->setHidden(!mapTypeIsSelected_);
}

void ZYRFlightRecordMapView::selectMapType(geo::MapType type, const char* event) {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(event);
    // Changes only the map type. The menu flag is left alone, so the menu stays open after a
    // choice until its button is tapped again.
    mapView_->setMapType(type);
}

void ZYRFlightRecordMapView::mapTypeSelectStandardAction() { selectMapType(geo::MapType::Standard, kStandardEvent); }
void ZYRFlightRecordMapView::mapTypeSelectSatelliteAction() { selectMapType(geo::MapType::Satellite, kSatelliteEvent); }
void ZYRFlightRecordMapView::mapTypeSelectHybridAction() { selectMapType(geo::MapType::Hybrid, kHybridEvent); }

void ZYRFlightRecordMapView::compassSelectStandardAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(kCompassLockEvent);
    // Works on a copy of the current camera and changes only the heading, so the map turns north
    // up while its other camera settings are kept.
    geo::MapCamera camera = mapView_->camera();
    camera.heading = 0;
    mapView_->setCamera(camera, true);
}
