#pragma once
// The map widget the ground station puts into the flight screen's small map
// window and into its full screen: one ZYRCustomsMapView with the aircraft
// (turning icon and gimbal wedge), the home point, the pilot, the flown track,
// the home-to-aircraft line, the distance-limit circle round the home and the
// fly-limit zones near the map centre and the one the aircraft reports; in the
// ground station also the waypoints, their segments and lines drawn by hand
// (ZYRMapViewWaypoints.cpp).
//
// Positions come in WGS-84 and are converted for display
// (GISCoordinateConverter::gcjFromWGS84) before use; a point that is not valid
// after conversion is ignored. Waypoints and drawn lines are display
// coordinates as the map gives them and are not converted. Everything runs on the main thread but the zone
// table's lookup, which runs on the widget's one-wide operation queue.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "dispatch/OperationQueue.h"
#include "geo/Location.h"
#include "geo/MapView.h"
#include "map/GSFlyLimitManager.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "ui/Color.h"
#include "ui/Gestures.h"

class CrumbPath;
class ZYRAircraftAnnotation;
class ZYRAnnotation;
class ZYRAnnotationView;
class ZYRCustomsMapView;
class ZYRFlyLimitCircle;
class ZYRHomeAnnotation;
class ZYRPolyline;
class ZYRUserAnnotation;
struct ZYRWaypoint;

// Posted (object none) at the end of every region change; the scale bar redraws on it.
inline constexpr const char* kZYRUpdateScaleViewNotificationName = "kZYRUpdateScaleViewNotificationName";

class ZYRMapView : public ZYRView {
public:
    // 0: the map stays where the user left it; 1: it re-centres on the aircraft at every update.
    enum UpdateType : std::uint32_t { kUpdateTypeStay = 0, kUpdateTypeFollow = 1 };
    // The aircraft annotation's status.
    enum AircraftStatus : std::uint32_t { kAircraftNone = 0, kAircraftWaitingForRegion = 1, kAircraftShown = 2 };

    using TapHandler = std::function<void(ui::Point, geo::Coordinate)>;
    // A marker's drag: the waypoint's position from 0 and where it is now,
    // at every movement, then once more with `ended` when the finger lifts.
    using WaypointDragHandler = std::function<void(std::size_t position, const geo::Coordinate&, bool ended)>;
    // The zone table's search (the default asks GSFlyLimitManager::instance()); runs on the zone queue.
    using ZoneSearch = std::function<std::optional<std::vector<ZYRFlightLimitZone>>(const geo::Coordinate&)>;

    static constexpr double kFirstAircraftRegionMeters = 500.0;
    static constexpr double kZoomInLocationMeters = 3000.0;
    static constexpr double kZoomToCoordinateLatitudeMeters = 2e-5, kZoomToCoordinateLongitudeMeters = 2e-6;
    static constexpr double kUserLocationSpanDegrees = 0.01;
    static constexpr float kTrackLineWidth = 8.0f, kTrackMinDistance = 3.0f;
    static constexpr float kHomeLineWidth = 4.0f;
    static constexpr double kHomeMoveDegrees = 1e-7;
    static constexpr float kLimitRadiusEpsilon = 0.001f;
    static constexpr double kLimitCentreDegrees = 1e-5;
    static constexpr float kZoneRefetchMeters = 1000.0f;
    static constexpr double kSameZoneDegrees = 1e-4;
    static constexpr double kNoZoneDegrees = 0.001;
    static constexpr double kPolylineWidth = 6.0;
    static constexpr double kBackgroundDepth = -10.0, kAircraftDepth = 100.0;
    // A dragged waypoint sits this far above the finger.
    static constexpr float kWaypointDragLift = 50.0f;
    static constexpr float kDrawLineWidth = 4.0f;
    static constexpr double kWaypointCenterOffsetY = -18.0;
    static constexpr const char* kWaypointReuseIdentifier = "AnnotationIdentifier";

    // A null provider: geo::defaultTileProvider().
    explicit ZYRMapView(const ui::Rect& frame = {}, std::shared_ptr<geo::TileProvider> tiles = nullptr);
    ~ZYRMapView() override;
    std::string className() const override { return "ZYRMapView"; }
    void layoutSubviews() override;

    // ---- Positions (WGS-84 in)
    void updateAircraftLocation(const geo::Coordinate& wgs, float heading);
    void addAircraftLineWithCoordinate(const geo::Coordinate& wgs);
    void clearAircraftLine();
    void updateAircraftGimbalDirection(float degrees);
    void updateHomeLocation(const geo::Coordinate& wgs);
    void UpdateUserLocation(const geo::Coordinate& wgs);
    void updateUserLocationHeading(float degrees);
    void setRCLocationValidate(bool valid);

    // ---- Limit circle and line
    void updateLimitCircle();
    void removeLimitCircle();
    void updateHomeToAircraftLine();

    // ---- View control (display coordinates)
    void zoomInLocation(const geo::Coordinate& c);
    void zoomToCoordinate(const geo::Coordinate& c);
    void zoomToAircraft();
    void zoomToHomePoint();
    void updateCenter();
    void updateMapAnnotationTransform();
    void updateAircraftTransform();
    void addMapPanGestureRecognizerToView(ui::View& view);
    void addMapPinchGestureRecognizerToView(ui::View& view);
    void resetMapPanGestureRecognizer();
    void resetMapPinchGestureRecognizer();
    void resetMapGestureRecognizer();

    // ---- Zones
    void updateShowFlightLimitZones();
    void updateLimitFlyZoneWithCoordinate(const geo::Coordinate& c);
    void addFlightLimitCircle(const geo::Coordinate& wgs, float innerRadius, float outerRadius);

    // ---- Waypoints: the route as its model has it (the map is told it and
    // keeps no list of its own), shown as numbered annotations in its order
    // joined by straight segments. Display coordinates as the map gives them
    // (never converted).

    // A waypoint that stays keeps its annotation and marker. Waypoints added
    // at the end join with their segments; one moved elsewhere gets new
    // segments on both sides (their colours and widths kept). When waypoints
    // went or changed places, the markers are put back with their new numbers
    // and every segment is made again.
    void showRoute(const std::vector<ZYRWaypoint>& route);
    // `index` is the 1-based segment number; numbers outside the segments are ignored.
    void setLineColor(ui::Color color, long index);
    void setAllLinesColor(ui::Color color);
    // A line through the points (map view coordinates) that convert to valid
    // coordinates, width 4; fewer than two of either adds nothing.
    void addDrawLineWithPoints(const std::vector<ui::Point>& points);
    void clearDrawLines();

    const std::vector<std::shared_ptr<ZYRAnnotation>>& allAnnotations() const { return waypoints_; }
    const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations() const { return waypoints_; }
    // Segment i joins waypoint i + 1 to waypoint i + 2 (numbers from 1).
    const std::vector<std::shared_ptr<ZYRPolyline>>& overlays() const { return segments_; }
    std::uint32_t pointCount() const { return static_cast<std::uint32_t>(waypoints_.size()); }
    const std::vector<std::shared_ptr<ZYRPolyline>>& drawLines() const { return drawLines_; }

    // ---- Properties
    const std::shared_ptr<ZYRCustomsMapView>& mapView() const { return mapView_; }
    std::uint32_t updateType() const { return updateType_; }
    void setUpdateType(std::uint32_t t) { updateType_ = t; }
    bool showHomeAicraftLine() const { return showHomeAicraftLine_; }
    void setShowHomeAicraftLine(bool s) { showHomeAicraftLine_ = s; }
    ui::Color homeLineColor() const { return homeLineColor_; }
    void setHomeLineColor(ui::Color c) { homeLineColor_ = c; }
    float limitRadius() const { return limitRadius_; }
    void setLimitRadius(float r) { limitRadius_ = r; }
    bool enabledLimitRadius() const { return enabledLimitRadius_; }
    void setEnabledLimitRadius(bool e) { enabledLimitRadius_ = e; }
    const std::shared_ptr<geo::MapCircle>& limitCircle() const { return limitCircle_; }
    const std::shared_ptr<CrumbPath>& aircraftLine() const { return aircraftLine_; }
    bool inCompassMode() const { return inCompassMode_; }
    void setInCompassMode(bool c) { inCompassMode_ = c; }
    ui::Transform3D transformForHeading() const { return transformForHeading_; }
    void setTransformForHeading(const ui::Transform3D& t) { transformForHeading_ = t; }
    bool inPanningState() const { return inPanningState_; }
    void setInPanningState(bool p) { inPanningState_ = p; }
    bool isRegionChanging() const { return isRegionChanging_; }
    bool isPinching() const { return isPinching_; }
    bool needUpdateAnootationSubViews() const { return needUpdateAnootationSubViews_; }
    bool shouldZoomWhenFetchingUserLocation() const { return shouldZoomWhenFetchingUserLocation_; }
    void setShouldZoomWhenFetchingUserLocation(bool s) { shouldZoomWhenFetchingUserLocation_ = s; }
    const std::optional<geo::Location>& mobileLocation() const { return mobileLocation_; }
    void setMobileLocation(std::optional<geo::Location> l) { mobileLocation_ = std::move(l); }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tap_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& doubleTapGestureRecognizer() const { return doubleTap_; }
    const std::shared_ptr<ui::PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }
    const std::vector<std::shared_ptr<ui::GestureRecognizer>>& mapViewPanGestureRecognizers() const {
        return mapPans_;
    }
    const std::vector<std::shared_ptr<ui::GestureRecognizer>>& mapViewPinchGestureRecognizers() const {
        return mapPinches_;
    }
    void setTapHandler(TapHandler h) { tapHandler_ = std::move(h); }
    void setWaypointDragHandler(WaypointDragHandler h) { waypointDragHandler_ = std::move(h); }
    // The waypoint drag overlay: pinned to the widget, not interactive, hidden while the region changes.
    const std::shared_ptr<ZYRDraggableOverlayView>& draggableOverlayView() const { return draggableOverlayView_; }

    const std::vector<std::shared_ptr<ZYRFlyLimitCircle>>& flightLimitZones() const { return flightLimitZones_; }
    const std::shared_ptr<ZYRFlyLimitCircle>& currentLimitCircle() const { return currentLimitCircle_; }
    dispatch::OperationQueue& updateFlightZoneQueue() { return *zoneQueue_; }
    geo::Coordinate preMapCenter() const { return preMapCenter_; }
    void setZoneSearch(ZoneSearch search) { zoneSearch_ = std::move(search); }

    // The position annotations (null before their first update) and the aircraft's status.
    const std::shared_ptr<ZYRAircraftAnnotation>& aircraftAnnotation() const { return aircraftAnnotation_; }
    const std::shared_ptr<ZYRHomeAnnotation>& homeAnnotation() const { return homeAnnotation_; }
    const std::shared_ptr<ZYRUserAnnotation>& userAnnotation() const { return userAnnotation_; }
    std::uint32_t aircraftStatus() const { return aircraftStatus_; }

    // ---- As the map's delegate (public for tests and the ground station)
    std::shared_ptr<geo::MapAnnotationView> viewForAnnotation(geo::MapView& map,
                                                              const std::shared_ptr<geo::MapAnnotation>& a);
    std::shared_ptr<geo::MapOverlayRenderer> rendererForOverlay(geo::MapView& map,
                                                                const std::shared_ptr<geo::MapOverlay>& o);
    void didAddAnnotationViews(geo::MapView& map, const std::vector<std::shared_ptr<geo::MapAnnotationView>>& views);
    void regionWillChange(geo::MapView& map, bool animated);
    void regionDidChange(geo::MapView& map, bool animated);
    void didUpdateUserLocation(geo::MapView& map, geo::MapUserLocation& location);
    void tapAction(ui::GestureRecognizer& g);
    void handlePinch(ui::GestureRecognizer& g);

private:
    class Delegate;
    void setupDefaults(std::shared_ptr<geo::TileProvider> tiles);
    // Fetched zones merged into the shown ones (main thread).
    void mergeFlightZones(const std::vector<ZYRFlightLimitZone>& zones);
    // Cancels the waiting search and queues one round `center`.
    void queueZoneSearch(const geo::Coordinate& center);
    void removeFlightZone(const std::shared_ptr<ZYRFlyLimitCircle>& circle);
    // The first annotation that exists, then the phone's last location, then the map's own.
    void zoomToFirstOf(std::initializer_list<const ZYRAnnotation*> order);
    // The marker of a waypoint, made or reused and configured for its current number.
    std::shared_ptr<geo::MapAnnotationView> viewForWaypoint(const std::shared_ptr<ZYRAnnotation>& waypoint);
    // A marker's drag: `n` is the waypoint's number when its view was configured.
    void panWaypoint(const std::shared_ptr<ZYRAnnotation>& waypoint, ZYRAnnotationView& view, std::uint32_t n,
                     ui::GestureState state, ui::Point finger);
    // A segment from a to b in the route colour.
    std::shared_ptr<ZYRPolyline> makeSegment(const geo::Coordinate& a, const geo::Coordinate& b) const;
    void rebuildSegments();
    // Segment i again as a new object between its waypoints, with its colour and width.
    void remakeSegment(std::size_t i);
    // The shown marker of waypoint i (0-based, not the first) reads its distance from waypoint 1 again.
    void showDistanceOf(std::size_t i);

    std::shared_ptr<Delegate> delegate_;
    std::shared_ptr<ZYRCustomsMapView> mapView_;
    std::uint32_t updateType_ = kUpdateTypeStay;
    bool showHomeAicraftLine_ = false;
    ui::Color homeLineColor_;
    float limitRadius_ = 0;
    bool enabledLimitRadius_ = false;
    std::shared_ptr<geo::MapCircle> limitCircle_;
    std::shared_ptr<CrumbPath> aircraftLine_;
    bool inCompassMode_ = false;
    ui::Transform3D transformForHeading_;
    bool inPanningState_ = false, isRegionChanging_ = false, isPinching_ = false;
    bool needUpdateAnootationSubViews_ = false, shouldZoomWhenFetchingUserLocation_ = true;
    std::optional<geo::Location> mobileLocation_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_, doubleTap_;
    std::shared_ptr<ui::PinchGestureRecognizer> pinch_;
    std::vector<std::shared_ptr<ui::GestureRecognizer>> mapPans_, mapPinches_;
    TapHandler tapHandler_;
    WaypointDragHandler waypointDragHandler_;
    std::shared_ptr<ZYRDraggableOverlayView> draggableOverlayView_;
    // The route's annotations in order, and the ids of the waypoints they show.
    std::vector<std::shared_ptr<ZYRAnnotation>> waypoints_;
    std::vector<std::uint64_t> waypointIds_;
    std::vector<std::shared_ptr<ZYRPolyline>> segments_;
    std::vector<std::shared_ptr<ZYRPolyline>> drawLines_;

    std::shared_ptr<ZYRAircraftAnnotation> aircraftAnnotation_;
    std::shared_ptr<ZYRHomeAnnotation> homeAnnotation_;
    std::shared_ptr<ZYRUserAnnotation> userAnnotation_;
    std::uint32_t aircraftStatus_ = kAircraftNone;

    std::vector<std::shared_ptr<ZYRFlyLimitCircle>> flightLimitZones_;
    std::shared_ptr<ZYRFlyLimitCircle> currentLimitCircle_;
    geo::Coordinate preMapCenter_{0, 0};
    ZoneSearch zoneSearch_;
    // Lets the queued searches find out whether the widget is still there.
    std::shared_ptr<ZYRMapView*> alive_;
    std::unique_ptr<dispatch::OperationQueue> zoneQueue_;
};
