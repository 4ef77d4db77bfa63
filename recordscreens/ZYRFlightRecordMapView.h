#pragma once
// The replay screen's map: a ZYRCustomsMapView with the small control
// overlay, drawing the whole track and other trace lines, the path flown so
// far, the aircraft with its heading and gimbal direction, the home point and
// the photo places. Coordinates come in WGS-84 and are converted for display
// (GISCoordinateConverter::gcjFromWGS84); what is invalid after conversion is
// never drawn. Laid out by "ZYRFlightRecordMapView" (the map, the overlay, the
// three map-type labels), whose buttons call the actions below. The view is
// the map's delegate through an object it owns. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "geo/MapView.h"
#include "recordscreens/ZYRFlightRecordReplayMap.h"
#include "ui/Label.h"

class CrumbPath;
class ZYRAircraftAnnotation;
class ZYRAircraftAnnotationView;
class ZYRCustomsMapView;
class ZYRFlightRecordHomeAnnotation;
class ZYRFlightRecordMapControlView;
class ZYRFlightRecordPhotoAnnotation;
class ZYRPolyline;

// Registers the map view, its control overlay and the photo marker's content
// with ui::ClassRegistry (and the map classes they stand on), so a layout can
// name "ZYRFlightRecordMapView". Idempotent.
void ZYRRegisterRecordMapClasses();

class ZYRFlightRecordMapView : public ZYRView, public ZYRFlightRecordReplayMap {
public:
    static constexpr const char* kAircraftReuseIdentifier = "ZYRAircraftAnnotationView";
    static constexpr const char* kHomeReuseIdentifier = "ZYRFlightRecordHomeAnnotationView";
    static constexpr const char* kPhotoReuseIdentifier = "ZYRFlightRecordPhotoAnnotationView";
    static constexpr double kAircraftDepth = 100, kHomeDepth = 100, kPhotoDepth = 5;
    static constexpr float kAircraftLineWidth = 8;
    // A trace line whose width is not above this magnitude is drawn this wide.
    static constexpr double kDefaultTraceWidth = 4;
    // A path point with both degrees within this of 0 is a position never really had.
    static constexpr double kNullIslandDegrees = 0.000001;

    ZYRFlightRecordMapView();
    ~ZYRFlightRecordMapView() override;
    std::string className() const override { return "ZYRFlightRecordMapView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;
    // The layout's content view fills the view, whatever size the enclosing layout gave it.
    void layoutSubviews() override;

    // ---- ZYRFlightRecordReplayMap
    // Delegate, no rotation, menu closed, overlay shown, no trace lines
    // remembered, the region that fits (not converted), satellite, the labels' texts.
    void setupDefaults(const RecordDetailRegion& region) override;
    void setupTraceLine(const geo::Coordinate* coordinates, std::size_t count, const ui::Color& color, float lineWidth,
                        bool removable) override;
    void removeTraceLine() override;
    void setupPhotoLocation(const geo::Coordinate& coordinate) override;
    bool setupHomeLocation(const geo::Coordinate& coordinate) override;
    bool updateAircraftLocation(const geo::Coordinate& coordinate, float heading,
                                float gimbalYawOppositeDrone) override;
    void addAircraftLineWithCoordinate(const geo::Coordinate& coordinate) override;
    void clearAircraftLine() override;
    void setMapControlViewHidden(bool hidden) override;
    // A region with an invalid centre or a span that is negative or not finite
    // (a record without positions) leaves the map where it is.
    void showRegion(const RecordDetailRegion& region) override;

    // ---- As the map's delegate
    void mapViewRegionWillChangeAnimated(geo::MapView& map, bool animated);
    void mapViewRegionDidChangeAnimated(geo::MapView& map, bool animated);
    std::shared_ptr<geo::MapOverlayRenderer> mapViewRendererForOverlay(geo::MapView& map,
                                                                      const std::shared_ptr<geo::MapOverlay>& o);
    std::shared_ptr<geo::MapAnnotationView> mapViewViewForAnnotation(geo::MapView& map,
                                                                    const std::shared_ptr<geo::MapAnnotation>& a);

    // ---- Actions of the layout (each logs its usage event first)
    void mapTypeSelectAction();
    void mapTypeSelectStandardAction();
    void mapTypeSelectSatelliteAction();
    void mapTypeSelectHybridAction();
    void compassSelectStandardAction();

    // ---- Properties
    const std::shared_ptr<ZYRCustomsMapView>& mapView() const { return mapView_; }
    std::shared_ptr<ZYRFlightRecordMapControlView> mapControlView() const { return mapControlView_.lock(); }
    std::shared_ptr<ui::Label> standard() const { return standard_.lock(); }
    std::shared_ptr<ui::Label> satellite() const { return satellite_.lock(); }
    std::shared_ptr<ui::Label> hybrid() const { return hybrid_.lock(); }
    const std::vector<std::shared_ptr<ZYRPolyline>>& traceOverlays() const { return traceOverlays_; }
    const std::shared_ptr<CrumbPath>& aircraftLine() const { return aircraftLine_; }
    const std::shared_ptr<ZYRAircraftAnnotation>& aircraftAnnotation() const { return aircraftAnnotation_; }
    std::shared_ptr<ZYRAircraftAnnotationView> aircraftAnnotationView() const { return aircraftAnnotationView_.lock(); }
    const std::shared_ptr<ZYRFlightRecordHomeAnnotation>& homeAnnotation() const { return homeAnnotation_; }
    const std::shared_ptr<ZYRFlightRecordPhotoAnnotation>& flightRecordPhotoAnnotation() const {
        return flightRecordPhotoAnnotation_;
    }
    bool mapTypeIsSelected() const { return mapTypeIsSelected_; }

private:
    class Delegate;
    // The aircraft icon turned to its heading against the camera's, the compass against the camera.
    void turnForCamera();
    void fitRegion(const RecordDetailRegion& region, bool animated);
    void selectMapType(geo::MapType type, const char* event);

    std::shared_ptr<Delegate> delegate_;
    std::shared_ptr<ZYRCustomsMapView> mapView_;
    std::weak_ptr<ZYRFlightRecordMapControlView> mapControlView_;
    std::weak_ptr<ui::Label> standard_, satellite_, hybrid_;
    std::vector<std::shared_ptr<ZYRPolyline>> traceOverlays_;
    std::shared_ptr<CrumbPath> aircraftLine_;
    std::shared_ptr<ZYRAircraftAnnotation> aircraftAnnotation_;
    std::weak_ptr<ZYRAircraftAnnotationView> aircraftAnnotationView_;
    // The last gimbal yaw given, for a view the map makes anew.
    float gimbalYawOppositeDrone_ = 0;
    std::shared_ptr<ZYRFlightRecordHomeAnnotation> homeAnnotation_;
    std::shared_ptr<ZYRFlightRecordPhotoAnnotation> flightRecordPhotoAnnotation_;
    bool mapTypeIsSelected_ = false;
};
