/*
 * Ties the waypoint bar's buttons and list to the route model. Taps go one way, into the route as
 * marks, selection or removal, and the handlers redraw nothing themselves. Changes come back
 * through the observation set up in viewDidLoad, which picks whether the list, the distance text
 * or both are refreshed. The list keeps no copy of the waypoints: its count, numbers and marks are
 * read from the route when asked for. The panel is held weakly, so its users check it first.
 */
#include "map/groundstation/ZYRGSWaypointBarController.h"

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/editor3d/ZYRGLViewController.h"
#include "map/groundstation/ZYRGSActions.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "ui/Strings.h"

namespace {

// Registration and dequeuing must use the same identifier, so both take it from here.
constexpr const char* kGSCellIdentifier = "Cell";

// A null key sets the font alone, as for the distance label, whose text comes from
// calculateDistanceAndTime.
void showText(const std::shared_ptr<ui::Label>& label, const char* key) {
    if (!label) return;
    setFontByCustom(*label, ZYRCustomFontBook);
    if (key) label->setText(ui::localizedString(key));
}

}  // namespace

// The route must not be null, since viewDidLoad and the handlers use it unchecked.
ZYRGSWaypointBarController::ZYRGSWaypointBarController(std::shared_ptr<ZYRGSRouteModel> route)
    : route_(std::move(route)) {
    initWithDefaultNib();
}

void ZYRGSWaypointBarController::registerOutlets(ui::OutletRegistry& outlets) {
    // The name has to match the layout's outlet, or panel() stays null and viewDidLoad stops
    // before wiring anything.
    outlets.outlet("controlsViewBottom", panel_);
}

void ZYRGSWaypointBarController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    const auto me = std::static_pointer_cast<ZYRGSWaypointBarController>(self());
    auto bottom = panel();
    if (!bottom) return;
    const auto connect = [&](const std::shared_ptr<ui::Button>& button,
                             void (ZYRGSWaypointBarController::*method)(ui::Control*)) { ZYRGSConnect(button, me, method); };
    connect(bottom->threeDButton(), &ZYRGSWaypointBarController::threeDEdit);
    connect(bottom->allSelectButton(), &ZYRGSWaypointBarController::allSelect);
    connect(bottom->deleteButton(), &ZYRGSWaypointBarController::deleteWayPoints);
    if (auto list = bottom->collectionView()) {
        list->registerLayout(kZYRAnnotationCollectionViewCell, kGSCellIdentifier);
        // The list gets weak references, because a strong one from a view back to its controller
        // could keep both alive.
        list->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me));
        list->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(me));
    }
    // The bar starts hidden and nothing in this class shows it, so its owner has to.
    bottom->setHidden(true);
    showText(bottom->threeDLabel(), "3D");
    showText(bottom->editLabel(), "Edit");
    showText(bottom->distanceLabel(), nullptr);
    if (auto ok = bottom->OKButton(); ok && ok->titleLabel()) setFontByCustom(*ok->titleLabel(), ZYRCustomFontBook);
    // The callback holds a bare this, so the subscription must not outlive the controller; its
    // token is therefore kept as a member.
    routeObservation_ = route_->observe([this](ZYRGSRouteChange change) {
        switch (change) {
            case ZYRGSRouteChange::State:
                return;
            case ZYRGSRouteChange::Selected:
                // Marks change neither positions nor count, so the distance stands and only the
                // cells are redrawn.
                reloadWaypointList();
                return;
            case ZYRGSRouteChange::Moved:
            case ZYRGSRouteChange::Dragging:
                // Cells show a number and a mark, not a position, so a move leaves the list
                // correct and spares it a reload on each drag step.
                calculateDistanceAndTime();
                return;
            default:
                // Any other change may alter both the waypoints and the length, so both are
                // refreshed.
                calculateDistanceAndTime();
                reloadWaypointList();
        }
    });
    // Fills in the text for the route as it stands now, without waiting for a first change.
    calculateDistanceAndTime();
}

void ZYRGSWaypointBarController::reloadWaypointList() {
    if (auto bottom = panel())
        if (auto list = bottom->collectionView()) list->reloadData();
}

void ZYRGSWaypointBarController::calculateDistanceAndTime() {
    auto bottom = panel();
    if (auto label = bottom ? bottom->distanceLabel() : nullptr)
        label->setText(ZYRGSRouteModel::distanceText(route_->totalDistance()));
}

void ZYRGSWaypointBarController::allSelect(ui::Control*) {
    // The handler is optional, and calling an empty std::function would throw.
    if (willSelectAll_) willSelectAll_();
    route_->selectAll();
}

void ZYRGSWaypointBarController::deleteWayPoints(ui::Control*) { route_->removeSelected(); }

void ZYRGSWaypointBarController::threeDEdit(ui::Control*) {
    auto map = mapView_.lock();
    auto editor = std::make_shared<ZYRGLViewController>();
    // The map first: the waypoints are converted through it at once.
    editor->setMapView(map ? map->mapView() : nullptr);
    editor->setEditableWaypoints(route_->editableWaypointsList());
    present(editor, true, [] {});
}

int ZYRGSWaypointBarController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(route_->size());
}

std::shared_ptr<ui::CollectionViewCell> ZYRGSWaypointBarController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
    auto cell = view.dequeueReusableCell(kGSCellIdentifier, path);
    auto annotationCell = std::dynamic_pointer_cast<ZYRAnnotationCollectionViewCell>(cell);
    // A row can lie past the route's end if waypoints went before the list reloaded. Such a cell
    // is returned unfilled instead of reading outside the vector.
    if (!annotationCell || path.row < 0 || static_cast<std::size_t>(path.row) >= route_->size()) return cell;
    const auto position = static_cast<std::size_t>(path.row);
    // Cells are reused, so delegate, title and indicator are set on each pass; otherwise a cell
    // could show the mark of the waypoint it held before.
    annotationCell->setDelegate(
        std::weak_ptr<ZYRAnnotationCollectionViewCellDelegate>(std::static_pointer_cast<ZYRGSWaypointBarController>(self())));
    // The number is text only here, where it is drawn.
    if (auto button = annotationCell->annotationButton())
        button->setTitle(std::to_string(route_->waypoints()[position].index), ui::ControlStateNormal);
    annotationCell->setIndicatorType(ZYRGSRouteModel::cellIndicatorType(route_->mark(position)));
    return cell;
}

void ZYRGSWaypointBarController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                       const ui::IndexPath& path) {
    // Selection has no meaning of its own here and is undone at once; marking goes through
    // annotationCollectionViewCellDidClicked.
    view.deselectItemAtIndexPath(path, true);
}

void ZYRGSWaypointBarController::annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) {
    auto bottom = panel();
    auto list = bottom ? bottom->collectionView() : nullptr;
    if (!list) return;
    // The row is looked up at the time of the click, because a reused cell may stand for another
    // waypoint than before. No path means the list no longer places this cell, and the click is
    // dropped.
    const auto path = list->indexPathForCell(&cell);
    if (!path || path->row < 0) return;
    // The mark is taken from the indicator the cell has at this moment, so the cell must update it
    // before reporting the click.
    route_->setMark(static_cast<std::size_t>(path->row), cell.indicatorType());
}
