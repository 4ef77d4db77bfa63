#include "map/groundstation/ZYRGSRouteModel.h"

#include <utility>

#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "map/ZYRAnnotation.h"
#include "ui/Strings.h"

namespace {

// The coordinates the map will keep (it skips invalid ones), and their heights by position.
template <class Waypoint>
std::vector<geo::Coordinate> routeCoordinates(const std::vector<Waypoint>& route, std::vector<float>& heights) {
    std::vector<geo::Coordinate> out;
    heights.clear();
    for (const auto& w : route) {
        if (!geo::isValid(w.coordinate)) continue;
        out.push_back(w.coordinate);
        heights.push_back(w.height);
    }
    return out;
}

}  // namespace

ZYRGSRouteModel::ZYRGSRouteModel(std::shared_ptr<ZYRWaypointManager> store) : store_(std::move(store)) {
    if (store_) mirror_ = store_->observe(waypoints_);
}

bool ZYRGSRouteModel::waypointsDidChange(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations,
                                         std::uint32_t kind) {
    ZYR_ASSERT_MAIN_THREAD();
    // The first addition after a restore or rebuild ends it (the removal before a rebuild does not).
    std::vector<float> heights;
    if (pending_ && kind == 0) {
        pending_ = false;
        heights = std::exchange(pendingHeights_, {});
    }
    const bool byPosition = !heights.empty() && heights.size() == annotations.size();
    std::vector<ZYRWaypoint> rebuilt;
    std::vector<ZYREditableWaypoint> editable;
    std::vector<std::weak_ptr<ZYRAnnotation>> shown;
    rebuilt.reserve(annotations.size());
    editable.reserve(annotations.size());
    for (std::size_t i = 0; i < annotations.size(); ++i) {
        const auto& a = annotations[i];
        ZYREditableWaypoint w;
        w.coordinate = a->coordinate();
        w.index = static_cast<std::uint32_t>(fnd::longLongValue(a->index().value_or("")));
        if (byPosition) {
            w.height = heights[i];
        } else {
            for (std::size_t j = 0; j < shown_.size() && j < editableWaypoints_->size(); ++j)
                if (shown_[j].lock() == a) {
                    w.height = (*editableWaypoints_)[j].height;
                    break;
                }
        }
        rebuilt.push_back(w);
        editable.push_back(w);
        shown.push_back(a);
    }
    *editableWaypoints_ = std::move(editable);
    shown_ = std::move(shown);
    // One change through the observed list: the store copies the whole route once.
    waypoints_.setValues(std::move(rebuilt));
    return kind != 2;
}

std::vector<geo::Coordinate> ZYRGSRouteModel::restoreCoordinates() {
    pending_ = true;
    return store_ ? routeCoordinates(store_->waypoints(), pendingHeights_) : std::vector<geo::Coordinate>{};
}

std::vector<geo::Coordinate> ZYRGSRouteModel::rebuildCoordinates() {
    pending_ = true;
    return routeCoordinates(*editableWaypoints_, pendingHeights_);
}

double ZYRGSRouteModel::totalDistance(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations) {
    double sum = 0;
    for (std::size_t i = 1; i < annotations.size(); ++i) {
        const double d = geo::distance(annotations.front()->coordinate(), annotations[i]->coordinate());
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
}

void ZYRGSRouteModel::addPointsFunction(Button button) {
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
}

void ZYRGSRouteModel::backToLocatingState() {
    addPointsMenuShown_ = false;
    leftMenuShown_ = true;
    addPointsType_ = kZYRGSAddPointsLocating;
}

ZYRGSRouteModel::TapAction ZYRGSRouteModel::tap() {
    switch (addPointsType_) {
        case kZYRGSAddPointsTap:
            return TapAction::AddWaypoint;
        case kZYRGSAddPointsSearch:
            backToLocatingState();
            return TapAction::ZoomAndLocate;
        default:
            return TapAction::None;
    }
}

void ZYRGSRouteModel::toggleDrawPath() {
    if (drawPathSelected_) {
        drawPathSelected_ = false;
        drawingSurfaceShown_ = false;
        return;
    }
    drawPathSelected_ = true;
    drawingSurfaceShown_ = true;
    highlighted_ = Button::DrawPath;
    addPointsType_ = kZYRGSAddPointsPaint;
}
