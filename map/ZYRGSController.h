#pragma once
// The map of the flight screen: one controller in two presentations, the
// small widget (the map follows the aircraft, three widget buttons) and the
// full-screen ground station (side, top and bottom controls, flight
// commands, waypoints, drawn paths). The flight screen's container owns it
// through ZYRGSContentController and switches it between the two.
//
// The controller is a hub: it lays out its layout's views and the square
// map, places its children's panels in its layout's place views, shows and
// hides the controls for the presentations and routes between the children.
// Each child decides its part: the left bar (ZYRGSLeftBarController), the
// right panel with the compass, the map types and the overview
// (ZYRGSCompassController), the waypoint bar (ZYRGSWaypointBarController),
// the route on the map and the drawn paths (ZYRGSRouteEditing), the
// telemetry on the map (ZYRGSTelemetryController) and the flight commands
// (ZYRGSFlightCommands); the route is the route model's (ZYRGSRouteModel),
// which the children share. No timer of its own: telemetry, parameter
// refreshes, the phone's location and the pilot's touches drive it, all on
// the main queue. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "map/ZYRHomePointExpandedView.h"
#include "map/groundstation/ZYRGSLocateExpandedView.h"
#include "map/groundstation/ZYRGSSettingKeys.h"
#include "ui/Geometry.h"

class LXMapScaleView;
class ZYRGSCompassController;
class ZYRGSFlightCommands;
class ZYRGSLeftBarController;
class ZYRGSRouteEditing;
class ZYRGSRouteModel;
class ZYRGSTelemetryController;
class ZYRGSWaypointBarController;
class ZYRGSWidgetCompassView;
class ZYRHandPaintedView;
class ZYRMapView;

// What the map asks of the on-screen display hub: its attitude view hides
// while the bottom waypoint bar shows.
class ZYRGSOsdControllerInterface {
public:
    virtual ~ZYRGSOsdControllerInterface() = default;
    virtual void setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) = 0;
};

// The views of the station's own layout; the three panels come from their
// controllers' layouts into the place views.
struct ZYRGSStationViews {
    std::weak_ptr<ZYRMapView> mapView;
    std::weak_ptr<ZYRHandPaintedView> handPaintedView;
    std::weak_ptr<ui::View> controlsViewTop;
    std::weak_ptr<ZYRView> errorTipsPlaceView;
    std::weak_ptr<ZYRStateButton> takeOffButton, goHomeButton;
    std::weak_ptr<ZYRButton> drawLineButton, clearLineButton, gsClearDrawLineButton;
    std::weak_ptr<ZYRHomePointExpandedView> homePointExpandView;
    std::weak_ptr<ZYRGSLocateExpandedView> locateExpand;
    std::weak_ptr<ZYRGSWidgetCompassView> widgetCompassView;
    std::weak_ptr<ZYRButton> pitchButton, earaserButton;
    std::weak_ptr<ui::View> leftBarPlace, compassPlace, waypointBarPlace;
};

// The station's children (null before the view loads, but the route), and the scale bar.
struct ZYRGSStationParts {
    std::shared_ptr<ZYRGSRouteModel> route;
    std::shared_ptr<ZYRGSLeftBarController> leftBar;
    std::shared_ptr<ZYRGSCompassController> compass;
    std::shared_ptr<ZYRGSWaypointBarController> waypointBar;
    std::shared_ptr<ZYRGSRouteEditing> editing;
    std::shared_ptr<ZYRGSTelemetryController> telemetry;
    std::shared_ptr<ZYRGSFlightCommands> flightCommands;
    std::shared_ptr<LXMapScaleView> scaleView;
};

class ZYRGSController : public ZYRViewController {
public:
    // (hidden, duration): the bottom controls hid or showed with the widget involved.
    using BottomControlsShinkHandler = std::function<void(bool hidden, double duration)>;

    // Scale-bar places and paddings per presentation.
    static constexpr float kScaleMaxWidth = 100.0f;
    static constexpr int kScaleWidgetPosition = 3, kScaleTabletPosition = 0, kScalePhonePosition = 2;
    static constexpr ui::EdgeInsets kScaleWidgetPadding{10, 50, -5, 10};
    static constexpr ui::EdgeInsets kScaleTabletPadding{70, 10, 10, 10};
    static constexpr ui::EdgeInsets kScalePhonePadding{140, 10, 10, 10};
    static constexpr double kControlsTransitionSeconds = 0.3;

    // The route model is made here, so the store follows its route from the start.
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
    std::shared_ptr<ZYRView> errorTipsPlaceView() const { return views_.errorTipsPlaceView.lock(); }
    void willSwitchToGS();
    void willSwitchToWidget();
    // Re-lays out the square map for `size`, keeping the compass rotation.
    void updateMapViewFrameWithSuperViewSize(ui::Size size);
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
    // The compass mode (the simulator's entry sets heading up).
    void setCompassType(unsigned type);

    // ---- The parts
    std::shared_ptr<ZYRMapView> mapView() const { return views_.mapView.lock(); }
    const ZYRGSStationViews& views() const { return views_; }
    const ZYRGSStationParts& parts() const { return parts_; }

    // ---- What the tests read
    // The container's calls, one entry each, in order: the call's name, with
    // its arguments after a space.
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    bool isGroundStation() const { return groundStation_; }
    // The square map: its side is the diagonal of the size it was laid out for.
    ui::Rect mapFrame() const { return mapFrame_; }
    std::shared_ptr<ui::View> mapGestureView() const { return mapGestureView_.lock(); }

private:
    void record(std::string call) { calls_.push_back(std::move(call)); }
    // Makes the children, hands them their views and wires them to each other.
    void makeChildren();
    // The child's panel takes the place view's frame, resizing and position in the layout.
    void placeChild(const std::shared_ptr<ZYRViewController>& child, const std::weak_ptr<ui::View>& place);
    void observeWhileShown();
    void layoutMap(ui::Size size);
    void placeScaleView(int position, const ui::EdgeInsets& padding);

    ZYRGSStationViews views_;
    ZYRGSStationParts parts_;

    // Given by the container.
    std::weak_ptr<ZYRGSOsdControllerInterface> osdController_;
    BottomControlsShinkHandler bottomControlsShinkHandler_;
    std::weak_ptr<ui::View> mapGestureView_;

    // Tokens: from set-up until the controller goes, and while shown.
    fnd::Observation unitObservation_;
    std::vector<fnd::Observation> shownObservers_;

    // Presentation, for the container's tests.
    std::vector<std::string> calls_;
    bool groundStation_ = false;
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
