#pragma once
// The map of the flight screen: one controller in two presentations, the
// small widget (the map follows the aircraft, three widget buttons) and the
// full-screen ground station (side, top and bottom controls, flight
// commands, waypoints, drawn paths). The flight screen's container owns it
// through ZYRGSContentController and switches it between the two; the
// controller owns no timer: telemetry pushes, parameter refreshes, the
// phone's location and the pilot's touches drive it, all on the main queue.
//
// The code is split by concern: set-up, presentations and layout here
// (ZYRGSController.cpp), telemetry (groundstation/ZYRGSControllerTelemetry.cpp,
// rules in ZYRGSTelemetryModel), compass, map type and zoom
// (groundstation/ZYRGSControllerCompass.cpp, rules in ZYRGSCompassModel),
// waypoints and drawn paths (groundstation/ZYRGSControllerWaypoints.cpp) and
// the flight commands (groundstation/ZYRGSControllerCommands.cpp, handed on
// to the flight-command component). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "geo/LocationManager.h"
#include "geo/MapMath.h"
#include "map/ZYRHomePointExpandedView.h"
#include "map/ZYRWaypoint.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRAnnotationCollectionViewCell.h"
#include "map/groundstation/ZYRGSCompassModel.h"
#include "map/groundstation/ZYRGSLocateExpandedView.h"
#include "map/groundstation/ZYRGSFlightCommands.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/groundstation/ZYRGSSettingKeys.h"
#include "map/groundstation/ZYRGSTelemetryModel.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/Geometry.h"

class LXMapScaleView;
class ZYRAnnotation;
class ZYRGSCompassButton;
class ZYRGSControlsViewBottom;
class ZYRGSControlsViewLeft;
class ZYRGSControlsViewRight;
class ZYRGSWidgetCompassView;
class ZYRHandPaintedView;
class ZYRMapView;
class ZYRPackBase;
class ZYRParamValue;
class ZYRRCPushGPSInfoPack;

// What the map asks of the on-screen display hub: its attitude view hides
// while the bottom waypoint bar shows.
class ZYRGSOsdControllerInterface {
public:
    virtual ~ZYRGSOsdControllerInterface() = default;
    virtual void setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) = 0;
};

class ZYRGSController : public ZYRViewController,
                        public ui::CollectionViewDataSource,
                        public ui::CollectionViewDelegate,
                        public ZYRAnnotationCollectionViewCellDelegate,
                        public ZYRGSLocateExpandedViewDelegate,
                        public ZYRHomePointExpandedViewDelegate,
                        public ZYRAlertViewDelegate {
public:
    // (hidden, duration): the bottom controls hid or showed with the widget involved.
    using BottomControlsShinkHandler = std::function<void(bool hidden, double duration)>;

    // Tap modes (`addPointsType`): what a tap on the map does.
    enum AddPointsType : std::uint32_t {
        kAddPointsLocating = 0,   // nothing
        kAddPointsTap = 1,        // adds a waypoint
        kAddPointsPaint = 2,      // nothing: the drawing surface takes the finger
        kAddPointsAirDrop = 3,    // recorded only
        kAddPointsTemplate = 4,   // recorded only
        kAddPointsSearch = 5,     // zooms there, then back to locating
    };

    // Scale-bar places and paddings per presentation.
    static constexpr float kScaleMaxWidth = 100.0f;
    static constexpr int kScaleWidgetPosition = 3, kScaleTabletPosition = 0, kScalePhonePosition = 2;
    static constexpr ui::EdgeInsets kScaleWidgetPadding{10, 50, -5, 10};
    static constexpr ui::EdgeInsets kScaleTabletPadding{70, 10, 10, 10};
    static constexpr ui::EdgeInsets kScalePhonePadding{140, 10, 10, 10};
    static constexpr double kControlsTransitionSeconds = 0.3;
    // The home point panel's expanded background keeps its left 51 points.
    static constexpr double kHomePointBackgroundLeftCap = 51;

    ZYRGSController();
    ~ZYRGSController() override;
    std::string className() const override { return "ZYRGSController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- The container's calls (main thread)
    void setOsdController(std::weak_ptr<ZYRGSOsdControllerInterface> osd);
    std::shared_ptr<ZYRGSOsdControllerInterface> osdController() const { return osdController_.lock(); }
    // Where the flight screen places its error tips while the ground station is full screen.
    std::shared_ptr<ZYRView> errorTipsPlaceView() const { return errorTipsPlaceView_.lock(); }
    void willSwitchToGS();
    void willSwitchToWidget();
    // Re-lays out the square map for `size`, keeping the compass rotation.
    void updateMapViewFrameWithSuperViewSize(ui::Size size);
    void updateMapFrame();
    // Hands the map's pan and pinch recognisers to `view` (the widget's window).
    void addMapGestureToView(const std::shared_ptr<ui::View>& view);
    void switchToGroundStation();
    void switchToWidget();
    // Animated.
    void setWidgetButtonHidden(bool hidden) { setWidgetButtonHidden(hidden, true); }
    void setWidgetButtonHidden(bool hidden, bool animated);
    void setControlsHidden(bool hidden, bool animated);
    // The bottom waypoint bar; `widgetInvolved` also turns the attitude view
    // the other way and calls the shrink handler with (hidden, 0.3).
    void setBottomControlsHidden(bool hidden, bool animated, bool widgetInvolved);
    void setBottomControlsShinkHandler(BottomControlsShinkHandler handler);
    const BottomControlsShinkHandler& bottomControlsShinkHandler() const { return bottomControlsShinkHandler_; }
    void backButtonAction(ui::Control* sender);

    // ---- Telemetry and positions
    void onOsdDataUpdates(const ZYROsdStruct& osd);
    void onUpdateGimbalAtti(const GimbalData& gimbal);
    void onUpdateRCGPSInfo(const ZYRRCPushGPSInfoPack& pack);
    void onUpdateHomePointInfo(const OsdHomeData& home);
    // The RC fix as a location (null: none); what onUpdateRCGPSInfo does with it.
    void takeRCLocation(std::optional<geo::Location> location);
    void setupRefresh();
    void startReadData();
    void setMarkAirline(bool mark);
    bool markAirline() const { return markAirline_; }
    void addAircraftLineWithCoordinate(const geo::Coordinate& wgs);
    void clearAircraftLine();
    void clickEaraserButton(ui::Control* sender);
    void showGoHomeLine();
    void hideGoHomeLine();
    void showAircrafLastLocation();
    void updateUserLocation(const std::optional<geo::Location>& location);
    void updateLimitCircle(float radius);
    void updateLimitState();
    // The location manager's callbacks.
    void locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations);
    void locationManagerDidUpdateHeading(const geo::Heading& heading);
    void locationManagerDidFailWithError(const fnd::Error& error);
    bool locationManagerShouldDisplayHeadingCalibration() const { return false; }
    void locationManagerDidChangeAuthorizationStatus(int) {}

    // ---- Compass, map type and zoom
    void showCompass(ui::Control* sender);
    void setCompassType(unsigned type);
    unsigned compassType() const { return compassType_; }
    void updateCompassState();
    void changeMapRotateToHeading(float degrees);
    void showMapTypeSelection(ui::Control* sender);
    void changeMapType(ui::Control* sender);
    void showLocationSelection(ui::Control* sender);
    void selectHomePostion(ui::Control* sender);
    void selectAircraftPosition(ui::Control* sender);
    void clickPithchButton(ui::Control* sender);
    void zoomForOverview();
    void zoomToPreMapRegion();
    // Whether the phone has a heading sensor: a location service is there,
    // unless set otherwise (a phone without the sensor).
    bool headingAvailable() const;
    void setHeadingAvailable(std::optional<bool> available) { headingAvailable_ = available; }

    // ---- Flight commands (handed on to the flight-command component)
    void takeoffButtonAction(ui::Control* sender);
    void gohomeButtonAction(ui::Control* sender);
    void updateTakeoffControlStateWithFlying(bool flying, int mode);
    void updateGohomeStatues(bool goingHome);
    void homePointExpandedViewTriggerAction(ZYRHomePointExpandedView& view, unsigned action) override;
    void homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView& view, bool tracking) override;
    void gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView& view, unsigned action) override;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) override;

    // ---- Waypoints and drawn paths
    void functionAction(ui::Control* sender);
    void locate();
    void locateDetails(ui::Control* sender);
    void addPoints();
    void backToLocatingState();
    void addPointsFunctionAction(ui::Control* sender);
    void search(ui::Control* sender);
    void allSelect(ui::Control* sender);
    void deleteWayPoints(ui::Control* sender);
    void threeDEdit(ui::Control* sender);
    void handlePaintLine(ui::Control* sender);
    void clearDrawLine(ui::Control* sender);
    void addPointsFromCache();
    void clear();
    void calculateDistanceAndTime();
    // The map widget's and the drawing surface's blocks.
    void mapTapped(ui::Point point, const geo::Coordinate& coordinate);
    void annotationsDidChange(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations, std::uint32_t kind);
    void annotationDragged();
    void drawingFinished(ZYRHandPaintedView& surface, const std::vector<ui::Point>& points);
    // The proxy through which `waypoints` changes (the store observes it).
    ZYRObservedWaypoints& observedWaypoints() { return route_.observedWaypoints(); }
    const std::vector<ZYRWaypoint>& waypoints() const { return route_.waypoints(); }
    std::vector<ZYREditableWaypoint>& editableWaypoints() { return route_.editableWaypoints(); }
    std::uint32_t addPointsType() const { return route_.addPointsType(); }
    void setAddPointsType(std::uint32_t type) { route_.setAddPointsType(type); }
    const ZYRGSRouteModel& routeModel() const { return route_; }
    // Null before the view loads.
    const std::shared_ptr<ZYRGSFlightCommands>& flightCommands() const { return flightCommands_; }
    std::shared_ptr<ui::Button> lastSelectedAddPointsButton() const { return lastSelectedAddPointsButton_.lock(); }
    // Moves the add-points highlight to `button`.
    void selectAddPointsButton(const std::shared_ptr<ui::Button>& button);
    // The bottom bar's list.
    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return 1; }
    int collectionViewNumberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                                const ui::IndexPath& path) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) override;
    void annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) override;

    // ---- Outlets and state
    std::shared_ptr<ZYRMapView> mapView() const { return mapView_.lock(); }
    std::shared_ptr<ZYRHandPaintedView> handPaintedView() const { return handPaintedView_.lock(); }
    std::shared_ptr<ZYRGSControlsViewLeft> controlsViewLeft() const { return controlsViewLeft_.lock(); }
    std::shared_ptr<ZYRGSControlsViewRight> controlsViewRight() const { return controlsViewRight_.lock(); }
    std::shared_ptr<ui::View> controlsViewTop() const { return controlsViewTop_.lock(); }
    std::shared_ptr<ZYRGSControlsViewBottom> controlsViewBottom() const { return controlsViewBottom_.lock(); }
    std::shared_ptr<ZYRStateButton> takeOffButton() const { return takeOffButton_.lock(); }
    std::shared_ptr<ZYRStateButton> goHomeButton() const { return goHomeButton_.lock(); }
    std::shared_ptr<ZYRButton> drawLineButton() const { return drawLineButton_.lock(); }
    std::shared_ptr<ZYRButton> clearLineButton() const { return clearLineButton_.lock(); }
    std::shared_ptr<ZYRButton> gsClearDrawLineButton() const { return gsClearDrawLineButton_.lock(); }
    std::shared_ptr<ZYRHomePointExpandedView> homePointExpandView() const { return homePointExpandView_.lock(); }
    std::shared_ptr<ZYRGSLocateExpandedView> locateExpand() const { return locateExpand_.lock(); }
    std::shared_ptr<ZYRGSWidgetCompassView> widgetCompassView() const { return widgetCompassView_.lock(); }
    std::shared_ptr<ZYRGSCompassButton> widgetCompassButton() const;
    std::shared_ptr<ZYRButton> pitchButton() const { return pitchButton_.lock(); }
    std::shared_ptr<ZYRButton> earaserButton() const { return earaserButton_.lock(); }
    const std::shared_ptr<LXMapScaleView>& scaleView() const { return scaleView_; }
    geo::LocationManager* locationManager() const { return locationManager_.get(); }
    const std::optional<geo::Location>& mobileLocation() const { return pilot_.mobileLocation(); }
    const std::optional<geo::Location>& rcLocation() const { return pilot_.rcLocation(); }
    bool firstShow() const { return firstShow_; }
    const FlightLimitState& limitStateStruct() const { return limitStateStruct_; }
    geo::Coordinate lastAircraftCoordinate() const { return lastAircraftCoordinate_; }
    const std::optional<geo::CoordinateRegion>& preMapRegion() const { return overview_.preMapRegion(); }

    // ---- What the tests read
    // The container's calls, one entry each, in order: the call's name, with
    // its arguments after a space.
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    bool isGroundStation() const { return groundStation_; }
    bool controlsHidden() const { return controlsHidden_; }
    bool widgetButtonHidden() const { return widgetButtonHidden_; }
    // The square map: its side is the diagonal of the size it was laid out for.
    ui::Rect mapFrame() const { return mapFrame_; }
    std::shared_ptr<ui::View> mapGestureView() const { return mapGestureView_.lock(); }

private:
    void record(std::string call) { calls_.push_back(std::move(call)); }
    void installMapBlocks();
    void connectPanelButtons();
    void setupDefaults();
    void setupLocationManager();
    void setupWaypoints();
    void setupCompass();
    void startTelemetryListeners();
    void setupHomePointPanel();
    void setupScaleView();
    void observeWhileShown();
    void layoutMap(ui::Size size);
    void placeScaleView(int position, const ui::EdgeInsets& padding);
    // The side controls that `setControlsHidden` moves, with their push directions.
    struct PushedControl {
        std::shared_ptr<ui::View> view;
        const char* subType;
    };
    std::vector<PushedControl> pushedControls() const;
    // The overview, compass and erase buttons of the widget presentation.
    std::vector<std::shared_ptr<ui::View>> widgetButtons() const;
    void applyCompassRotation(const ui::Transform3D& map, const ui::Transform3D& annotations);
    void hidePopUp(const std::shared_ptr<ui::View>& popUp);
    void togglePopUp(const std::shared_ptr<ui::View>& popUp);
    bool hasDrawnPath() const;
    // Shows the left panel's menus, the drawing surface and the highlight as the route model has them.
    void applyRouteState();
    ZYRGSRouteModel::Button addPointsButtonFor(const ui::Control* sender) const;
    std::shared_ptr<ui::Button> highlightButtonFor(ZYRGSRouteModel::Button button) const;
    // The bottom bar's list and distance after a change of the waypoints.
    void reloadWaypointList();
    // The map's waypoints again from the 3D editor's list, with its heights (on appearing).
    void rebuildWaypointsFromEditor();
    void applyPilotStep(const ZYRGSTelemetry::PilotSource::Step& step);

    // Outlets.
    std::weak_ptr<ZYRMapView> mapView_;
    std::weak_ptr<ZYRHandPaintedView> handPaintedView_;
    std::weak_ptr<ZYRGSControlsViewLeft> controlsViewLeft_;
    std::weak_ptr<ZYRGSControlsViewRight> controlsViewRight_;
    std::weak_ptr<ui::View> controlsViewTop_;
    std::weak_ptr<ZYRGSControlsViewBottom> controlsViewBottom_;
    std::weak_ptr<ZYRStateButton> takeOffButton_, goHomeButton_;
    std::weak_ptr<ZYRButton> drawLineButton_, clearLineButton_, gsClearDrawLineButton_;
    std::weak_ptr<ZYRHomePointExpandedView> homePointExpandView_;
    std::weak_ptr<ZYRGSLocateExpandedView> locateExpand_;
    std::weak_ptr<ZYRGSWidgetCompassView> widgetCompassView_;
    std::weak_ptr<ZYRButton> pitchButton_, earaserButton_;
    std::weak_ptr<ZYRView> errorTipsPlaceView_;
    std::weak_ptr<ui::Button> lastSelectedAddPointsButton_;

    // Given by the container.
    std::weak_ptr<ZYRGSOsdControllerInterface> osdController_;
    BottomControlsShinkHandler bottomControlsShinkHandler_;
    std::weak_ptr<ui::View> mapGestureView_;

    std::shared_ptr<LXMapScaleView> scaleView_;
    std::unique_ptr<geo::LocationManager> locationManager_;
    ZYRGSTelemetry::PilotSource pilot_;
    std::optional<bool> headingAvailable_;
    bool firstShow_ = true;
    bool markAirline_ = false;
    FlightLimitState limitStateStruct_{};
    geo::Coordinate lastAircraftCoordinate_ = geo::kInvalidCoordinate;
    unsigned compassType_ = kZYRGSCompassHeadingUp;
    ZYRGSOverview overview_;
    // The route lists, the tap mode and the left panel's state; the store mirrors the list.
    ZYRGSRouteModel route_;
    std::shared_ptr<ZYRGSFlightCommands> flightCommands_;

    // Tokens: from set-up until the controller goes, and while shown.
    std::vector<fnd::Observation> listeners_;
    std::vector<fnd::Observation> shownObservers_;
    std::vector<fnd::Observation> refreshes_;
    fnd::Observation storeObservation_, clearObservation_, unitObservation_;

    // Presentation, for the container's tests.
    std::vector<std::string> calls_;
    bool groundStation_ = false;
    bool controlsHidden_ = false;
    bool widgetButtonHidden_ = false;
    ui::Rect mapFrame_;
};

// The ground-station content of the flight screen: embeds one ZYRGSController.
class ZYRGSContentController : public ZYRViewController {
public:
    ZYRGSContentController();
    ~ZYRGSContentController() override;
    std::string className() const override { return "ZYRGSContentController"; }
    void viewDidLoad() override;

    const std::shared_ptr<ZYRGSController>& gsController() const { return gsController_; }
    void setControlsHidden(bool hidden, bool animated);

private:
    std::shared_ptr<ZYRGSController> gsController_;
};
