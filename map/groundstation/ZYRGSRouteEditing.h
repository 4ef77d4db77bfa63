#pragma once
// The ground station's route on its map: a tap does what the route model's
// tap mode says, the map shows the model's route after every change, a
// marker's drag moves the waypoint in the model when it ends; the drawing
// surface and the draw-path and clear-line buttons; the store's clear; the
// 3D editor's list taken back on appearing. Its views are the station
// layout's, handed over by the hub. Main thread only.

#include <memory>
#include <vector>

#include "ZYRWidget/ZYRButton.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "ui/Geometry.h"

class ZYRGSRouteModel;
class ZYRHandPaintedView;
class ZYRMapView;

class ZYRGSRouteEditing : public std::enable_shared_from_this<ZYRGSRouteEditing> {
public:
    static std::shared_ptr<ZYRGSRouteEditing> create(std::shared_ptr<ZYRGSRouteModel> route);

    void setViews(std::weak_ptr<ZYRMapView> map, std::weak_ptr<ZYRHandPaintedView> surface,
                  std::weak_ptr<ZYRButton> drawLineButton, std::weak_ptr<ZYRButton> clearLineButton);
    // Wires the map and the surface, observes the route and the store's clear, shows the route.
    void start();
    // The 3D editor's list becomes the route.
    void viewWillAppear();

    // The map's and the surface's blocks.
    void mapTapped(ui::Point point, const geo::Coordinate& coordinate);
    void waypointDragged(std::size_t position, const geo::Coordinate& coordinate, bool ended);
    void drawingFinished(ZYRHandPaintedView& surface, const std::vector<ui::Point>& points);
    // The layout's buttons.
    void handlePaintLine(ui::Control* sender);
    void clearDrawLine(ui::Control* sender);
    bool hasDrawnPath() const;

private:
    explicit ZYRGSRouteEditing(std::shared_ptr<ZYRGSRouteModel> route) : route_(std::move(route)) {}
    // The drawing surface and the draw-path button as the route model has them.
    void renderState();

    std::shared_ptr<ZYRGSRouteModel> route_;
    std::weak_ptr<ZYRMapView> mapView_;
    std::weak_ptr<ZYRHandPaintedView> handPaintedView_;
    std::weak_ptr<ZYRButton> drawLineButton_, clearLineButton_;
    fnd::Observation routeObservation_, clearObservation_;
};
