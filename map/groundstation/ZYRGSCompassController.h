#pragma once
// The ground station's right panel and compass: the compass modes (north up
// or turned with the phone's heading) on the panel's and the widget's
// compass buttons, the map, the drawing surface and the annotations; the
// map-type and jump pop-ups, the search button, and the widget's overview.
// Its layout is "ZYRGSCompassController" (the panel); the rules are
// ZYRGSCompassModel's. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRViewController.h"
#include "map/groundstation/ZYRGSCompassModel.h"

class ZYRGSCompassButton;
class ZYRGSControlsViewRight;
class ZYRGSRouteModel;
class ZYRGSWidgetCompassView;
class ZYRHandPaintedView;
class ZYRMapView;

class ZYRGSCompassController : public ZYRViewController {
public:
    explicit ZYRGSCompassController(std::shared_ptr<ZYRGSRouteModel> route);
    std::string className() const override { return "ZYRGSCompassController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Connects the panel's and the widget's buttons and applies the stored mode.
    void viewDidLoad() override;

    // What turns with the compass and where the overview fits (before the view loads).
    void setStationViews(std::weak_ptr<ZYRMapView> map, std::weak_ptr<ZYRHandPaintedView> surface,
                         std::weak_ptr<ui::View> station);
    void setWidgetControls(std::weak_ptr<ZYRGSWidgetCompassView> compass, std::weak_ptr<ZYRButton> pitch);
    std::shared_ptr<ZYRGSControlsViewRight> panel() const { return panel_.lock(); }
    std::shared_ptr<ZYRGSCompassButton> widgetCompassButton() const;

    // ---- Compass
    void showCompass(ui::Control* sender);
    void setCompassType(unsigned type);
    unsigned compassType() const { return compassType_; }
    void updateCompassState();
    void changeMapRotateToHeading(float degrees);
    // The phone's heading (turned for the screen): the map follows it while heading up.
    void headingDidChange(float degrees);
    // Whether the phone has a heading sensor: a location service is there,
    // unless set otherwise (a phone without the sensor).
    bool headingAvailable() const;
    void setHeadingAvailable(std::optional<bool> available) { headingAvailable_ = available; }

    // ---- Pop-ups and search
    void showMapTypeSelection(ui::Control* sender);
    void changeMapType(ui::Control* sender);
    void hideMapTypeSelection();
    void showLocationSelection(ui::Control* sender);
    void selectHomePostion(ui::Control* sender);
    void selectAircraftPosition(ui::Control* sender);
    void search(ui::Control* sender);

    // ---- The widget's overview
    void clickPithchButton(ui::Control* sender);
    void zoomForOverview();
    void zoomToPreMapRegion();
    const std::optional<geo::CoordinateRegion>& preMapRegion() const { return overview_.preMapRegion(); }
    // Back to the widget: its compass and overview buttons show, the overview off without going back.
    void showWidgetControls();

private:
    void applyCompassRotation(const ui::Transform3D& map, const ui::Transform3D& annotations);

    std::shared_ptr<ZYRGSRouteModel> route_;
    std::weak_ptr<ZYRGSControlsViewRight> panel_;
    std::weak_ptr<ZYRMapView> mapView_;
    std::weak_ptr<ZYRHandPaintedView> handPaintedView_;
    std::weak_ptr<ui::View> station_;
    std::weak_ptr<ZYRGSWidgetCompassView> widgetCompassView_;
    std::weak_ptr<ZYRButton> pitchButton_;
    std::optional<bool> headingAvailable_;
    unsigned compassType_ = kZYRGSCompassHeadingUp;
    ZYRGSOverview overview_;
};
