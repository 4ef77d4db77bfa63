#pragma once
// The ground station's route without its views: the two lists rebuilt from
// the map's waypoints after every change (the observed one the waypoint
// store mirrors, the editable one the 3D editor changes in place), the
// bottom bar's distance text, and the tap modes with what the left panel's
// menus, the draw-path button and a tap on the map do in each. The
// controller applies the state to its views and wires the map to it.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Observation.h"
#include "geo/Location.h"
#include "map/ZYRWaypoint.h"
#include "map/ZYRWaypointManager.h"

class ZYRAnnotation;

// What a tap on the map does (addPointsType).
enum ZYRGSAddPointsType : std::uint32_t {
    kZYRGSAddPointsLocating = 0,  // nothing
    kZYRGSAddPointsTap = 1,       // adds a waypoint there
    kZYRGSAddPointsPaint = 2,     // nothing: the drawing surface takes the finger
    kZYRGSAddPointsAirDrop = 3,   // nothing (the mode is only recorded)
    kZYRGSAddPointsTemplate = 4,  // nothing (likewise)
    kZYRGSAddPointsSearch = 5,    // zooms there, then back to locating
};

class ZYRGSRouteModel {
public:
    enum class TapAction { None, AddWaypoint, ZoomAndLocate };
    // The highlighted button of the add-points menu (the draw-path button shares the highlight).
    enum class Button { None, Back, TapToAdd, PaintToAdd, AirDrop, Template, DrawPath, Other };

    // Registers the store's mirror on the observed list; it ends with the model.
    explicit ZYRGSRouteModel(std::shared_ptr<ZYRWaypointManager> store = ZYRWaypointManager::sharedManager());

    // ---- The route lists
    ZYRObservedWaypoints& observedWaypoints() { return waypoints_; }
    const std::vector<ZYRWaypoint>& waypoints() const { return waypoints_.values(); }
    // The 3D editor edits this array in place; it holds it through the shared form.
    std::vector<ZYREditableWaypoint>& editableWaypoints() { return *editableWaypoints_; }
    const std::shared_ptr<std::vector<ZYREditableWaypoint>>& editableWaypointsList() const { return editableWaypoints_; }

    // The map's change report: both lists rebuilt from its waypoints, in
    // order, with their coordinates and numbers. A waypoint that was already
    // there keeps its edited height; after restoreCoordinates or
    // rebuildCoordinates the next report of as many added waypoints takes
    // their heights by position; others start at the default. Answers
    // whether the bottom bar's list reloads (not after a mere drag, kind 2).
    bool waypointsDidChange(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations, std::uint32_t kind);

    // The coordinates to put on the empty map, in one call, to restore the
    // store's route (addPointsFromCache); their heights follow.
    std::vector<geo::Coordinate> restoreCoordinates();
    // The coordinates to put on the map again after the 3D editor: take them
    // before the map's points are removed (which empties the lists), then
    // add them in one call; the editor's heights follow.
    std::vector<geo::Coordinate> rebuildCoordinates();

    // ---- Distance: the straight lines from waypoint 1 to each later one, summed (not the path's length)
    static double totalDistance(const std::vector<std::shared_ptr<ZYRAnnotation>>& annotations);
    // "Total Distance:<D>m\t\tEstimated time:N/A", localised.
    static std::string distanceText(double metres);
    // A list cell's mark for a waypoint's indicatorType: selected and edited show, others none.
    static std::uint32_t cellIndicatorType(std::uint32_t indicatorType) {
        return indicatorType == 1 || indicatorType == 2 ? indicatorType : 0;
    }

    // ---- Tap modes and the left panel
    std::uint32_t addPointsType() const { return addPointsType_; }
    void setAddPointsType(std::uint32_t type) { addPointsType_ = type; }
    Button highlighted() const { return highlighted_; }
    bool leftMenuShown() const { return leftMenuShown_; }
    bool addPointsMenuShown() const { return addPointsMenuShown_; }
    bool bottomBarShown() const { return bottomBarShown_; }
    bool drawingSurfaceShown() const { return drawingSurfaceShown_; }
    bool drawPathSelected() const { return drawPathSelected_; }

    // The left menu's add-points button: the bottom bar and the add-points menu, tap to add.
    void addPoints();
    // An add-points menu button (the drawing surface is hidden first, for any sender).
    void addPointsFunction(Button button);
    // The add-points menu gives way to the left menu; the bottom bar stays as it is.
    void backToLocatingState();
    // The right panel's search button: the next tap zooms there.
    void search() { addPointsType_ = kZYRGSAddPointsSearch; }
    // A tap on the map; a search tap also returns to locating.
    TapAction tap();
    // The draw-path button: on shows the surface and draws; off hides it (the mode stays).
    void toggleDrawPath();
    // Leaving for the small widget.
    void switchToWidget() { addPointsType_ = kZYRGSAddPointsLocating; }

private:
    std::shared_ptr<ZYRWaypointManager> store_;
    ZYRObservedWaypoints waypoints_;
    std::shared_ptr<std::vector<ZYREditableWaypoint>> editableWaypoints_ =
        std::make_shared<std::vector<ZYREditableWaypoint>>();
    fnd::Observation mirror_;
    // The waypoints behind the lists' entries, to keep their heights across changes.
    std::vector<std::weak_ptr<ZYRAnnotation>> shown_;
    std::vector<float> pendingHeights_;
    bool pending_ = false;

    std::uint32_t addPointsType_ = kZYRGSAddPointsLocating;
    Button highlighted_ = Button::None;
    bool leftMenuShown_ = true, addPointsMenuShown_ = false, bottomBarShown_ = false;
    bool drawingSurfaceShown_ = false, drawPathSelected_ = false;
};
