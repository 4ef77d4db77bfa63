/*
 * Keeps the waypoint list and the panel's mode, and tells observers what changed. Edits to the
 * list end in changed(), which renumbers, refreshes the editor's copy, hands the list to the store
 * and notifies last, so an observer reads a finished route. Marks are kept apart, keyed by
 * waypoint id, and so survive moving and reordering. Mode changes alter a few flags and send State
 * without touching the list or the store.
 */
#include "map/groundstation/ZYRGSRouteModel.h"

#include <algorithm>
#include <set>
#include <utility>

#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "ui/Strings.h"

ZYRGSRouteModel::ZYRGSRouteModel(std::shared_ptr<ZYRWaypointManager> store) : store_(std::move(store)) {
    // Without a store the route starts empty and later changes go to the editor and the observers
    // alone.
    if (!store_) return;
    for (const auto& stored : store_->waypoints()) {
        if (!geo::isValid(stored.coordinate)) continue;
        ZYRWaypoint w = stored;
        // Stored ids are replaced by fresh ones from 1. With three stored waypoints and the second
        // invalid, the two kept get ids 1 and 2, and then numbers 1 and 2.
        w.id = nextId_++;
        waypoints_.push_back(w);
    }
    for (std::size_t i = 0; i < waypoints_.size(); ++i) waypoints_[i].index = static_cast<std::uint32_t>(i + 1);
    copyToEditor();
    // The store's list in the route's form (renumbered, invalid ones gone); its save writes what differs.
    store_->observeValueForKeyPath(waypoints_);
    store_->routeShown();
}

void ZYRGSRouteModel::copyToEditor() {
    // Refills the same vector, so holders of editableWaypointsList() see the new route. References
    // to its elements do not survive this.
    editableWaypoints_->clear();
    for (const auto& w : waypoints_) editableWaypoints_->push_back(ZYREditableWaypoint{w});
}

void ZYRGSRouteModel::changed(ZYRGSRouteChange change) {
    ZYR_ASSERT_MAIN_THREAD();
    // A change to the route ends the drag preview; otherwise totalDistance() would go on using the
    // dragged place.
    preview_.reset();
    for (std::size_t i = 0; i < waypoints_.size(); ++i) waypoints_[i].index = static_cast<std::uint32_t>(i + 1);
    copyToEditor();
    if (store_) store_->observeValueForKeyPath(waypoints_);
    observers_.notify(change);
}

void ZYRGSRouteModel::addWaypoints(const std::vector<geo::Coordinate>& coordinates) {
    for (const auto& c : coordinates) {
        if (!geo::isValid(c)) continue;
        ZYRWaypoint w;
        w.coordinate = c;
        w.id = nextId_++;
        waypoints_.push_back(w);
    }
    // Sent even if every coordinate was invalid and nothing was added.
    changed(ZYRGSRouteChange::Added);
}

void ZYRGSRouteModel::moveWaypoint(std::size_t position, const geo::Coordinate& c) {
    if (position >= waypoints_.size()) return;
    waypoints_[position].coordinate = c;
    changed(ZYRGSRouteChange::Moved);
}

void ZYRGSRouteModel::removeWaypoints(const std::vector<std::size_t>& positions) {
    // Positions refer to the list before the removal, hence the copy of the kept ones instead of
    // erasing one by one, which would shift the rest. In a route of four, {1, 1, 9} removes the
    // second waypoint and leaves three.
    const std::set<std::size_t> gone(positions.begin(), positions.end());
    std::vector<ZYRWaypoint> kept;
    kept.reserve(waypoints_.size());
    for (std::size_t i = 0; i < waypoints_.size(); ++i) {
        if (gone.count(i)) marks_.erase(waypoints_[i].id);
        else kept.push_back(waypoints_[i]);
    }
    waypoints_ = std::move(kept);
    changed(ZYRGSRouteChange::Removed);
}

void ZYRGSRouteModel::removeAllWaypoints() {
    if (waypoints_.empty()) return;
    waypoints_.clear();
    marks_.clear();
    changed(ZYRGSRouteChange::Removed);
}

void ZYRGSRouteModel::reorderWaypoint(std::size_t from, std::size_t to) {
    if (from >= waypoints_.size() || to >= waypoints_.size() || from == to) return;
    const ZYRWaypoint moving = waypoints_[from];
    // `to` counts in the final list. Moving 0 to 2 in A B C D gives B C D after the erase and B C
    // A D after the insert; the last position inserts at the end.
    waypoints_.erase(waypoints_.begin() + std::ptrdiff_t(from));
    waypoints_.insert(waypoints_.begin() + std::ptrdiff_t(to), moving);
    changed(ZYRGSRouteChange::Reordered);
}

// ---- Marks

std::uint32_t ZYRGSRouteModel::mark(std::size_t position) const {
    if (position >= waypoints_.size()) return 0;
    const auto it = marks_.find(waypoints_[position].id);
    return it == marks_.end() ? 0 : it->second;
}

// A mark set to 0 stays in the map as an entry, so code asking whether anything is marked must
// look at the value.
void ZYRGSRouteModel::setMark(std::size_t position, std::uint32_t type) {
    if (position < waypoints_.size()) marks_[waypoints_[position].id] = type;
}

void ZYRGSRouteModel::selectAll() {
    // Overwrites the edited mark (2) as well, so removeSelected() afterwards empties the route.
    for (const auto& w : waypoints_) marks_[w.id] = 1;
    observers_.notify(ZYRGSRouteChange::Selected);
}

void ZYRGSRouteModel::removeSelected() {
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < waypoints_.size(); ++i)
        if (mark(i) == 1) selected.push_back(i);
    removeWaypoints(selected);
}

// ---- The 3D editor

void ZYRGSRouteModel::applyEditableWaypoints() {
    // An id is kept if the route knows it and it has not appeared earlier in the edited list. With
    // route ids 1 and 2 and nextId_ at 3, edited ids 2, 2, 0 become 2, 3, 4.
    std::set<std::uint64_t> known, used;
    for (const auto& w : waypoints_) known.insert(w.id);
    std::vector<ZYRWaypoint> route;
    for (const auto& edited : *editableWaypoints_) {
        if (!geo::isValid(edited.coordinate)) continue;
        ZYRWaypoint w = edited;
        // A waypoint the editor kept is the same one; anything else is new.
        if (!known.count(w.id) || !used.insert(w.id).second) w.id = nextId_++;
        // changed() would number these too, but the comparison with the current route comes first.
        w.index = static_cast<std::uint32_t>(route.size() + 1);
        route.push_back(w);
    }
    // The list comes back unmarked, as it always has from the editor.
    const bool marked = std::any_of(marks_.begin(), marks_.end(), [](const auto& m) { return m.second != 0; });
    // The marks go on both paths, so whether there were any is read beforehand: losing marks is a
    // change to tell even when the waypoints are equal.
    marks_.clear();
    if (route == waypoints_ && !marked) {
        // Still needed with an unchanged route: the editor's list may hold invalid entries that
        // were skipped above.
        copyToEditor();
        return;
    }
    waypoints_ = std::move(route);
    changed(ZYRGSRouteChange::Replaced);
}

// ---- Distance

std::vector<geo::Coordinate> ZYRGSRouteModel::coordinates() const {
    std::vector<geo::Coordinate> out;
    out.reserve(waypoints_.size());
    for (const auto& w : waypoints_) out.push_back(w.coordinate);
    // The dragged place stands in for the stored one in this copy alone.
    if (preview_ && previewPosition_ < out.size()) out[previewPosition_] = *preview_;
    return out;
}

double ZYRGSRouteModel::totalDistance() const { return totalDistance(coordinates()); }

void ZYRGSRouteModel::previewMove(std::size_t position, const geo::Coordinate& c) {
    if (position >= waypoints_.size()) return;
    previewPosition_ = position;
    preview_ = c;
    observers_.notify(ZYRGSRouteChange::Dragging);
}

double ZYRGSRouteModel::totalDistance(const std::vector<geo::Coordinate>& route) {
    double sum = 0;
    for (std::size_t i = 1; i < route.size(); ++i) {
        // Measured from the first waypoint, not the previous one: points in a line at 0, 100 and
        // 300 m give 100 + 300 = 400. Fewer than two points give 0.
        const double d = geo::distance(route.front(), route[i]);
        if (d > 0) sum += d;  // an invalid end (-1) adds nothing
    }
    return sum;
}

std::string ZYRGSRouteModel::distanceText(double metres) {
    return fnd::format("%@:%.1lfm\t\t%@:%@", ui::localizedString("Total Distance"), metres,
                       ui::localizedString("Estimated time"), ui::localizedString("N/A"));
}

// ---- Tap modes and the left panel

void ZYRGSRouteModel::addPoints() {
    bottomBarShown_ = true;
    leftMenuShown_ = false;
    addPointsMenuShown_ = true;
    highlighted_ = Button::TapToAdd;
    addPointsType_ = kZYRGSAddPointsTap;
    observers_.notify(ZYRGSRouteChange::State);
}

void ZYRGSRouteModel::addPointsFunction(Button button) {
    // Hidden for every button, and PaintToAdd turns it on again below. Back, AirDrop and Template
    // leave the highlight where it was.
    drawingSurfaceShown_ = false;
    switch (button) {
        case Button::Back:
            bottomBarShown_ = false;
            addPointsMenuShown_ = false;
            leftMenuShown_ = true;
            addPointsType_ = kZYRGSAddPointsLocating;
            break;
        case Button::TapToAdd:
            highlighted_ = Button::TapToAdd;
            addPointsType_ = kZYRGSAddPointsTap;
            break;
        case Button::PaintToAdd:
            drawingSurfaceShown_ = true;
            highlighted_ = Button::PaintToAdd;
            addPointsType_ = kZYRGSAddPointsPaint;
            break;
        case Button::AirDrop:
            addPointsType_ = kZYRGSAddPointsAirDrop;
            break;
        case Button::Template:
            addPointsType_ = kZYRGSAddPointsTemplate;
            break;
        default:
            break;
    }
    observers_.notify(ZYRGSRouteChange::State);
}

void ZYRGSRouteModel::backToLocatingState() {
    addPointsMenuShown_ = false;
    leftMenuShown_ = true;
    addPointsType_ = kZYRGSAddPointsLocating;
    observers_.notify(ZYRGSRouteChange::State);
}

// No State is sent, as no menu or highlight changes.
void ZYRGSRouteModel::search() { addPointsType_ = kZYRGSAddPointsSearch; }

ZYRGSRouteModel::TapAction ZYRGSRouteModel::tap(const geo::Coordinate& c) {
    switch (addPointsType_) {
        case kZYRGSAddPointsTap:
            addWaypoint(c);
            return TapAction::AddWaypoint;
        case kZYRGSAddPointsSearch:
            // Search lasts for one tap: the type is locating again before the answer is returned,
            // so the next tap does nothing.
            backToLocatingState();
            return TapAction::ZoomAndLocate;
        default:
            return TapAction::None;
    }
}

void ZYRGSRouteModel::toggleDrawPath() {
    if (drawPathSelected_) {
        drawPathSelected_ = false;
        // The type stays at paint and the highlight at DrawPath, so a map tap adds nothing until
        // another mode is chosen.
        drawingSurfaceShown_ = false;
    } else {
        drawPathSelected_ = true;
        drawingSurfaceShown_ = true;
        highlighted_ = Button::DrawPath;
        addPointsType_ = kZYRGSAddPointsPaint;
    }
    observers_.notify(ZYRGSRouteChange::State);
}
