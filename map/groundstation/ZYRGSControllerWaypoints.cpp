// The ground station's waypoints and drawn paths: the tap modes, the left
// panel's menus, the bottom bar's list, the route lists that the waypoint
// store mirrors, and the drawing surface. The route model holds the lists
// and the state; this side applies it to the views and wires the map.

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/editor3d/ZYRGLViewController.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "ui/Strings.h"

namespace {

void showText(const std::shared_ptr<ui::Label>& label, const char* key) {
    // Gives the label the custom font and, when a key is passed, its localised text. A null key
    // sets the font alone: the distance label is prepared that way because
    // calculateDistanceAndTime writes its text.
    if (!label) return;
    setFontByCustom(*label, ZYRCustomFontBook);
    if (key) label->setText(ui::localizedString(key));
}

void hide(const std::shared_ptr<ui::View>& view, bool hidden) {
    // Lets callers pass a view that may not exist. The flag has the sense of setHidden, so false
    // shows the view; callers with a "shown" state have to negate it.
    if (view) view->setHidden(hidden);
}

}  // namespace

void ZYRGSController::setupWaypoints() {
    // The drawing surface starts out hidden, and applyRouteState shows it when the route model
    // asks for it.
    hide(handPaintedView(), true);
    if (auto bottom = controlsViewBottom()) {
        showText(bottom->threeDLabel(), "3D");
        showText(bottom->editLabel(), "Edit");
        showText(bottom->distanceLabel(), nullptr);
        if (auto ok = bottom->OKButton(); ok && ok->titleLabel()) setFontByCustom(*ok->titleLabel(), ZYRCustomFontBook);
    }
    // The route model's list is mirrored by the store from the controller's start.
    clearObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRWaypointManagerClearNotificationName, [this](const fnd::Notification&) { clear(); },
        fnd::Delivery::MainQueue);
    // The cached waypoints go onto the map before the distance is worked out, since the total is
    // taken from the map's annotations.
    addPointsFromCache();
    calculateDistanceAndTime();
}

bool ZYRGSController::hasDrawnPath() const {
    auto map = mapView();
    return map && !map->drawLines().empty();
}

// ---------------------------------------------------------------- the left panel's state

ZYRGSRouteModel::Button ZYRGSController::addPointsButtonFor(const ui::Control* sender) const {
    using B = ZYRGSRouteModel::Button;
    auto left = controlsViewLeft();
    if (!left || !sender) return B::Other;
    // Pairs each button of the menu with its kind. The route model thus works with kinds and never
    // sees a view.
    const std::pair<std::shared_ptr<ZYRButton>, B> buttons[] = {
        {left->addPointsBackButton(), B::Back},     {left->tapToAddButton(), B::TapToAdd},
        {left->paintToAddButton(), B::PaintToAdd},  {left->airDropButton(), B::AirDrop},
        {left->addTemplateButton(), B::Template},
    };
    for (const auto& [button, kind] : buttons)
        if (button && button.get() == sender) return kind;
    return B::Other;
}

std::shared_ptr<ui::Button> ZYRGSController::highlightButtonFor(ZYRGSRouteModel::Button button) const {
    using B = ZYRGSRouteModel::Button;
    auto left = controlsViewLeft();
    // The reverse of addPointsButtonFor for the kinds that stay highlighted. Null means that the
    // kind has no highlight or that its view is missing.
    switch (button) {
        case B::TapToAdd:
            return left ? left->tapToAddButton() : nullptr;
        case B::PaintToAdd:
            return left ? left->paintToAddButton() : nullptr;
        case B::DrawPath:
            return drawLineButton();
        default:
            return nullptr;
    }
}

void ZYRGSController::applyRouteState() {
    if (auto left = controlsViewLeft()) {
        // Pushes the route model's state into the views. It reads the model and changes nothing in
        // it, so it can be called after each step, always with the model changed first.
        hide(left->leftMenuView(), !route_.leftMenuShown());
        hide(left->addPointsMenuView(), !route_.addPointsMenuShown());
    }
    hide(handPaintedView(), !route_.drawingSurfaceShown());
    if (auto draw = drawLineButton()) draw->setSelected(route_.drawPathSelected());
    // With no button to highlight, the call is skipped and the last highlighted one keeps its
    // look.
    if (auto button = highlightButtonFor(route_.highlighted())) selectAddPointsButton(button);
}

void ZYRGSController::selectAddPointsButton(const std::shared_ptr<ui::Button>& button) {
    auto last = lastSelectedAddPointsButton();
    // applyRouteState comes through here after each change of state, often with the same button;
    // returning early leaves its images alone.
    if (last == button) return;
    // Highlighting works by exchanging the normal and highlighted backgrounds. Going from the tap
    // button to the paint button, the tap button's images are put back first, then the paint
    // button's are exchanged and it becomes the one to restore next time.
    if (last) reverseBackgroundImageFromState(*last, ui::ControlStateHighlighted, ui::ControlStateNormal);
    if (button) reverseBackgroundImageFromState(*button, ui::ControlStateNormal, ui::ControlStateHighlighted);
    lastSelectedAddPointsButton_ = button;
}

void ZYRGSController::functionAction(ui::Control* sender) {
    auto left = controlsViewLeft();
    if (!left) return;
    // The locate menu closes first whatever was pressed. The locate button then opens it again
    // through locate(), so pressing another button is what leaves it closed.
    hide(left->locateMenuView(), true);
    if (!sender) return;
    const auto is = [sender](const std::shared_ptr<ZYRButton>& b) { return b && b.get() == sender; };
    if (is(left->locateButton())) locate();
    else if (is(left->addPointsButton())) addPoints();
}

void ZYRGSController::locate() {
    if (auto left = controlsViewLeft()) hide(left->locateMenuView(), false);
}

void ZYRGSController::locateDetails(ui::Control*) {
    if (auto left = controlsViewLeft()) hide(left->locateMenuView(), true);
    if (auto map = mapView()) map->zoomToAircraft();
}

void ZYRGSController::addPoints() {
    // The model moves first; applyRouteState afterwards shows the menus that belong to its new
    // state.
    route_.addPoints();
    setBottomControlsHidden(false, true, true);
    applyRouteState();
}

void ZYRGSController::addPointsFunctionAction(ui::Control* sender) {
    const auto button = addPointsButtonFor(sender);
    // The model hears about each press, Other included, and decides what it means. The bottom bar
    // is touched for Back alone, which reverses the first flag that addPoints set.
    route_.addPointsFunction(button);
    if (button == ZYRGSRouteModel::Button::Back) setBottomControlsHidden(true, true, true);
    applyRouteState();
}

void ZYRGSController::backToLocatingState() {
    route_.backToLocatingState();
    applyRouteState();
}

void ZYRGSController::search(ui::Control*) {
    if (auto right = controlsViewRight()) hide(right->mapTypeSelectionView(), true);
    route_.search();
}

void ZYRGSController::mapTapped(ui::Point, const geo::Coordinate& coordinate) {
    auto map = mapView();
    // Returns before route_.tap() is asked, so a tap without a map does not reach the model.
    if (!map) return;
    switch (route_.tap()) {
        case ZYRGSRouteModel::TapAction::AddWaypoint:
            map->addAnnotationWithCoordinate(coordinate);
            break;
        case ZYRGSRouteModel::TapAction::ZoomAndLocate:
            map->zoomInLocation(coordinate);
            // The menus are brought in line with the model after the zoom. Adding a waypoint needs
            // no such step here.
            applyRouteState();
            break;
        case ZYRGSRouteModel::TapAction::None:
            break;
    }
}

// ---------------------------------------------------------------- the bottom bar

void ZYRGSController::allSelect(ui::Control*) {
    if (auto right = controlsViewRight()) hide(right->mapTypeSelectionView(), true);
    if (auto map = mapView()) map->selectAllAnnotations();
    // The cells take their marks from the waypoints when they are filled, so a selection made on
    // the map shows in the list only after a reload.
    reloadWaypointList();
}

void ZYRGSController::deleteWayPoints(ui::Control*) {
    // The change report rebuilds the lists and the bar.
    if (auto map = mapView()) map->deleteSelectedAnnotations();
}

void ZYRGSController::threeDEdit(ui::Control*) {
    auto map = mapView();
    auto editor = std::make_shared<ZYRGLViewController>();
    // The map first: the waypoints are converted through it at once.
    editor->setMapView(map ? map->mapView() : nullptr);
    // The editor receives the route model's list; rebuildWaypointsFromEditor later asks the same
    // model for the coordinates to put back on the map.
    editor->setEditableWaypoints(route_.editableWaypointsList());
    present(editor, true, [] {});
}

void ZYRGSController::reloadWaypointList() {
    if (auto bottom = controlsViewBottom())
        if (auto list = bottom->collectionView()) list->reloadData();
}

void ZYRGSController::calculateDistanceAndTime() {
    auto bottom = controlsViewBottom();
    auto label = bottom ? bottom->distanceLabel() : nullptr;
    if (!label) return;
    auto map = mapView();
    // The sum is taken afresh over the map's annotations instead of being adjusted step by step,
    // so moves, additions and removals need no separate handling. Without a map it is 0 metres.
    const double metres = map ? ZYRGSRouteModel::totalDistance(map->allAnnotations()) : 0.0;
    label->setText(ZYRGSRouteModel::distanceText(metres));
}

void ZYRGSController::annotationsDidChange(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations,
                                           std::uint32_t kind) {
    // The model takes the new list first and answers whether the bar has to reload. The distance
    // is renewed in either case, since a change that leaves the cells alone can still alter the
    // length.
    const bool reload = route_.waypointsDidChange(annotations, kind);
    calculateDistanceAndTime();
    if (reload) reloadWaypointList();
}

// Dragging moves a point without changing its number or mark, which is what the cells show, so the
// list is not reloaded.
void ZYRGSController::annotationDragged() { calculateDistanceAndTime(); }

int ZYRGSController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    auto map = mapView();
    // Rows are positions in the map's annotation list. The cell filler and the click handler index
    // the same list, so its order must be the same for all three.
    return map ? static_cast<int>(map->allAnnotations().size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ZYRGSController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
    auto cell = view.dequeueReusableCell("Cell", path);
    auto annotationCell = std::dynamic_pointer_cast<ZYRAnnotationCollectionViewCell>(cell);
    auto map = mapView();
    // A cell of another class, or a missing map, gives the plain cell back, because the collection
    // view needs one in return.
    if (!annotationCell || !map) return cell;
    const auto& waypoints = map->allAnnotations();
    // Guards against a row that is no longer in the list: with three waypoints, rows 0 to 2 are
    // filled and row 3 returns the cell as dequeued. The sign is tested before the cast, which
    // would turn -1 into a huge index.
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= waypoints.size()) return cell;
    const auto& waypoint = waypoints[static_cast<std::size_t>(path.row)];
    // Cells are reused, so delegate, title and mark are set again each time. The delegate is weak,
    // so a cell does not keep the controller alive.
    annotationCell->setDelegate(
        std::weak_ptr<ZYRAnnotationCollectionViewCellDelegate>(std::static_pointer_cast<ZYRGSController>(self())));
    if (auto button = annotationCell->annotationButton())
        button->setTitle(waypoint->index().value_or(""), ui::ControlStateNormal);
    annotationCell->setIndicatorType(ZYRGSRouteModel::cellIndicatorType(waypoint->indicatorType()));
    return cell;
}

void ZYRGSController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) {
    // A row does not stay selected; marking a waypoint goes through the cell's own click callback
    // instead.
    view.deselectItemAtIndexPath(path, true);
}

void ZYRGSController::annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) {
    auto bottom = controlsViewBottom();
    auto list = bottom ? bottom->collectionView() : nullptr;
    auto map = mapView();
    if (!list || !map) return;
    const auto path = list->indexPathForCell(&cell);
    const auto& waypoints = map->allAnnotations();
    // The row is looked up at the time of the click and checked against the current list, as the
    // cell may have no path or the waypoints may have changed since it was filled.
    if (!path || path->row < 0 || static_cast<std::size_t>(path->row) >= waypoints.size()) return;
    // The cell's new mark is written to the waypoint, which is where the next reload reads it
    // from.
    waypoints[static_cast<std::size_t>(path->row)]->setIndicatorType(cell.indicatorType());
}

// ---------------------------------------------------------------- the store

void ZYRGSController::addPointsFromCache() {
    auto map = mapView();
    if (!map) return;
    const auto coordinates = route_.restoreCoordinates();
    // An empty cache adds nothing.
    if (!coordinates.empty()) map->addAnnotationWithCoordinatesValue(coordinates);
}

void ZYRGSController::rebuildWaypointsFromEditor() {
    auto map = mapView();
    if (!map) return;
    // Taken before the removal empties the lists, so that the editor's heights follow by position.
    const auto coordinates = route_.rebuildCoordinates();
    map->removeAllPoints();
    // With no coordinates to put back, the map stays empty after the removal.
    if (!coordinates.empty()) map->addAnnotationWithCoordinatesValue(coordinates);
}

void ZYRGSController::clear() {
    // Reached from the waypoint store's clear notification, delivered on the main queue. It
    // empties the map's points and leaves drawn lines alone.
    if (auto map = mapView()) map->removeAllPoints();
}

// ---------------------------------------------------------------- drawn paths

void ZYRGSController::handlePaintLine(ui::Control*) {
    analytics::logEvent("GroundStation_LeftBarView_Button_drawLine");
    auto map = mapView();
    auto surface = handPaintedView();
    // Read before the toggle, as the steps below depend on the mode being left: once toggled, the
    // model reports the new one.
    const bool wasOn = route_.drawPathSelected();
    route_.toggleDrawPath();
    applyRouteState();
    if (!map || !surface) return;
    if (wasOn) {
        // Leaving the mode discards what is still on the surface and gives the pinch back to the
        // map. Finished paths are already on the map and stay there.
        surface->clear();
        map->resetMapPinchGestureRecognizer();
    } else {
        // Pinching on the surface still zooms the map.
        map->addMapPinchGestureRecognizerToView(*surface);
    }
}

void ZYRGSController::drawingFinished(ZYRHandPaintedView& surface, const std::vector<ui::Point>& points) {
    // The stroke is wiped from the surface because the map now draws the path from the same
    // points. The route state is not touched, so drawing stays on and another path can follow at
    // once.
    surface.clear();
    if (auto map = mapView()) map->addDrawLineWithPoints(points);
    // There is now a path to remove, so its button appears; clearDrawLine hides it again.
    hide(clearLineButton(), false);
}

void ZYRGSController::clearDrawLine(ui::Control*) {
    hide(clearLineButton(), true);
    analytics::logEvent("GroundStation_Button_ClearDrawLine");
    if (auto map = mapView()) map->clearDrawLines();
}
