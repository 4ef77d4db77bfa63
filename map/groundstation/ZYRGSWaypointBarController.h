#pragma once
// The ground station's waypoint bar: the route's numbers in a list whose
// cells mark waypoints for deletion, the distance text, and the 3D, select-
// all and delete buttons. Its layout is "ZYRGSWaypointBarController" (the
// bar); the list and the text follow the route model, which it observes (a
// drag moves only the text). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "map/groundstation/ZYRAnnotationCollectionViewCell.h"
#include "ui/CollectionView.h"

class ZYRGSControlsViewBottom;
class ZYRGSRouteModel;
class ZYRMapView;

class ZYRGSWaypointBarController : public ZYRViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate,
                                   public ZYRAnnotationCollectionViewCellDelegate {
public:
    explicit ZYRGSWaypointBarController(std::shared_ptr<ZYRGSRouteModel> route);
    std::string className() const override { return "ZYRGSWaypointBarController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    // The 3D editor converts the waypoints through the map.
    void setMapView(std::weak_ptr<ZYRMapView> map) { mapView_ = std::move(map); }
    // Before select all marks the waypoints (the map-type pop-up closes).
    void setWillSelectAllHandler(std::function<void()> handler) { willSelectAll_ = std::move(handler); }
    std::shared_ptr<ZYRGSControlsViewBottom> panel() const { return panel_.lock(); }

    void threeDEdit(ui::Control* sender);
    void allSelect(ui::Control* sender);
    void deleteWayPoints(ui::Control* sender);

    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return 1; }
    int collectionViewNumberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                                const ui::IndexPath& path) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) override;
    void annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) override;

private:
    void reloadWaypointList();
    void calculateDistanceAndTime();

    std::shared_ptr<ZYRGSRouteModel> route_;
    std::weak_ptr<ZYRGSControlsViewBottom> panel_;
    std::weak_ptr<ZYRMapView> mapView_;
    std::function<void()> willSelectAll_;
    fnd::Observation routeObservation_;
};
