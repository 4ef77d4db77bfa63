#pragma once
// The ground station's left bar: the function menu (locate, add points, the
// buttons that only close the locate menu), the locate menu and the
// add-points menu with its highlight, which the draw-path button shares.
// Its layout is "ZYRGSLeftBarController" (the panel); what the menus show is
// the route model's, which it observes. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "map/groundstation/ZYRGSRouteModel.h"

class ZYRGSControlsViewLeft;
class ZYRMapView;

class ZYRGSLeftBarController : public ZYRViewController {
public:
    // hidden: the waypoint bar is to go (the add-points menu's back) or to show (add points).
    using BottomBarHandler = std::function<void(bool hidden)>;

    explicit ZYRGSLeftBarController(std::shared_ptr<ZYRGSRouteModel> route);
    std::string className() const override { return "ZYRGSLeftBarController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    void setMapView(std::weak_ptr<ZYRMapView> map) { mapView_ = std::move(map); }
    // The draw-path button, for the highlight it shares with the add-points menu.
    void setDrawLineButton(std::weak_ptr<ZYRButton> button) { drawLineButton_ = std::move(button); }
    void setBottomBarHandler(BottomBarHandler handler) { bottomBarHandler_ = std::move(handler); }

    std::shared_ptr<ZYRGSControlsViewLeft> panel() const { return panel_.lock(); }
    std::shared_ptr<ui::Button> lastSelectedAddPointsButton() const { return lastSelectedAddPointsButton_.lock(); }

    // The layout's actions: the function menu, the locate menu, the add-points menu.
    void functionAction(ui::Control* sender);
    void locateDetails(ui::Control* sender);
    void addPointsFunctionAction(ui::Control* sender);

private:
    // The menus and the highlight as the route model has them.
    void render();
    // Moves the add-points highlight to `button` (the old one's backgrounds back, 1 -> 0; the new one's, 0 -> 1).
    void selectAddPointsButton(const std::shared_ptr<ui::Button>& button);
    ZYRGSRouteModel::Button addPointsButtonFor(const ui::Control* sender) const;

    std::shared_ptr<ZYRGSRouteModel> route_;
    std::weak_ptr<ZYRGSControlsViewLeft> panel_;
    std::weak_ptr<ZYRMapView> mapView_;
    std::weak_ptr<ZYRButton> drawLineButton_;
    std::weak_ptr<ui::Button> lastSelectedAddPointsButton_;
    BottomBarHandler bottomBarHandler_;
    fnd::Observation routeObservation_;
};
