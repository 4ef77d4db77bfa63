#pragma once
// The map of the flight screen, least: one controller in two presentations,
// the small widget (the map follows the aircraft, three widget buttons) and
// the full-screen ground station (control bars shown). Until the map
// subsystem it shows a plain view with a notice, keeps the presentation the
// flight screen's container gives it and records every call it gets, so
// that the container's tests can check them. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "ui/Button.h"
#include "ui/Geometry.h"

inline constexpr const char* kZYRGSControlsAirLineSettingKeyName = "ZYRGSControlsAirLineSettingKeyName";

// What the map asks of the on-screen display hub: its attitude view hides
// while the bottom waypoint bar shows.
class ZYRGSOsdControllerInterface {
public:
    virtual ~ZYRGSOsdControllerInterface() = default;
    virtual void setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) = 0;
};

class ZYRGSController : public ZYRViewController {
public:
    // (hidden, duration): the bottom controls hid or showed with the widget involved.
    using BottomControlsShinkHandler = std::function<void(bool hidden, double duration)>;

    ZYRGSController();
    ~ZYRGSController() override;
    std::string className() const override { return "ZYRGSController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    void setOsdController(std::weak_ptr<ZYRGSOsdControllerInterface> osd);
    std::shared_ptr<ZYRGSOsdControllerInterface> osdController() const { return osdController_.lock(); }
    // Where the flight screen places its error tips while the ground station is full screen.
    std::shared_ptr<ZYRView> errorTipsPlaceView() const { return errorTipsPlaceView_.lock(); }

    void willSwitchToGS();
    void willSwitchToWidget();
    void updateMapViewFrameWithSuperViewSize(ui::Size size);
    void addMapGestureToView(const std::shared_ptr<ui::View>& view);
    void switchToGroundStation();
    void switchToWidget();
    // Animated.
    void setWidgetButtonHidden(bool hidden) { setWidgetButtonHidden(hidden, true); }
    void setWidgetButtonHidden(bool hidden, bool animated);
    void setControlsHidden(bool hidden, bool animated);
    void setBottomControlsShinkHandler(BottomControlsShinkHandler handler);
    const BottomControlsShinkHandler& bottomControlsShinkHandler() const { return bottomControlsShinkHandler_; }

    // ---- What the tests read
    // One entry per call, in order: the call's name, with its arguments after a space.
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    bool isGroundStation() const { return groundStation_; }
    bool controlsHidden() const { return controlsHidden_; }
    bool widgetButtonHidden() const { return widgetButtonHidden_; }
    // The square map: its side is the diagonal of the size it was laid out for.
    ui::Rect mapFrame() const { return mapFrame_; }
    std::shared_ptr<ui::View> mapGestureView() const { return mapGestureView_.lock(); }
    std::shared_ptr<ui::View> mapView() const { return mapView_.lock(); }

private:
    void record(std::string call) { calls_.push_back(std::move(call)); }
    void layoutMap(ui::Size size);
    // The overview, compass and erase buttons of the widget presentation.
    std::vector<std::shared_ptr<ui::View>> widgetButtons() const;

    std::weak_ptr<ZYRGSOsdControllerInterface> osdController_;
    std::weak_ptr<ZYRView> errorTipsPlaceView_;
    std::weak_ptr<ui::View> mapView_;
    std::weak_ptr<ui::View> controlsViewLeft_;
    std::weak_ptr<ui::View> controlsViewRight_;
    std::weak_ptr<ui::View> controlsViewTop_;
    std::weak_ptr<ui::View> widgetCompassView_;
    std::weak_ptr<ui::Button> pitchButton_;
    std::weak_ptr<ui::Button> earaserButton_;
    std::weak_ptr<ui::View> mapGestureView_;
    BottomControlsShinkHandler bottomControlsShinkHandler_;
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
