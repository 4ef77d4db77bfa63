#pragma once
// The ground station's route without its views: the waypoint list and its
// edits (add, move, remove, reorder, the marks of the bottom bar, the 3D
// editor's heights), the distance text, and the tap modes with what the left
// panel's menus, the draw-path button and a tap on the map do in each. The
// map is told the route, the bar lists it, and the waypoint store is handed
// every changed route, which it saves at the end of the turn, writing only
// the rows that differ. Observers hear each change once, after the list is
// whole again (numbers 1 … n). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fnd/Observation.h"
#include "geo/Location.h"
#include "map/ZYRWaypoint.h"
#include "map/ZYRWaypointManager.h"

// What a tap on the map does (addPointsType).
enum ZYRGSAddPointsType : std::uint32_t {
    kZYRGSAddPointsLocating = 0,  // nothing
    kZYRGSAddPointsTap = 1,       // adds a waypoint there
    kZYRGSAddPointsPaint = 2,     // nothing: the drawing surface takes the finger
    kZYRGSAddPointsAirDrop = 3,   // nothing (the mode is only recorded)
    kZYRGSAddPointsTemplate = 4,  // nothing (likewise)
    kZYRGSAddPointsSearch = 5,    // zooms there, then back to locating
};

// What an observer is told changed.
enum class ZYRGSRouteChange {
    Added,      // waypoints at the end
    Removed,    // waypoints gone (also a deletion that found none selected)
    Moved,      // one waypoint's place, after a drag
    Reordered,  // one waypoint to another position
    Replaced,   // the 3D editor's list taken back
    Selected,   // every mark set
    Dragging,   // a waypoint on its way (the route itself unchanged)
    State,      // the tap mode or the left panel's menus
};

class ZYRGSRouteModel {
public:
    enum class TapAction { None, AddWaypoint, ZoomAndLocate };
    // The highlighted button of the add-points menu (the draw-path button shares the highlight).
    enum class Button { None, Back, TapToAdd, PaintToAdd, AirDrop, Template, DrawPath, Other };
    using Observer = std::function<void(ZYRGSRouteChange)>;

    // Takes the store's route (valid coordinates, numbered 1 … n) and hands
    // the store each change; null: a route of its own only.
    explicit ZYRGSRouteModel(std::shared_ptr<ZYRWaypointManager> store = ZYRWaypointManager::sharedManager());
    [[nodiscard]] fnd::Observation observe(Observer observer) { return observers_.add(std::move(observer)); }

    // ---- The route: numbers from 1 in order, ids kept while a waypoint stays
    const std::vector<ZYRWaypoint>& waypoints() const { return waypoints_; }
    std::size_t size() const { return waypoints_.size(); }
    // Invalid coordinates are skipped; one change for the list.
    void addWaypoint(const geo::Coordinate& c) { addWaypoints({c}); }
    void addWaypoints(const std::vector<geo::Coordinate>& coordinates);
    // Positions from 0; outside the route nothing happens.
    void moveWaypoint(std::size_t position, const geo::Coordinate& c);
    // Positions outside the route are skipped, repeats count once; always one change.
    void removeWaypoints(const std::vector<std::size_t>& positions);
    // Nothing to remove, nothing told.
    void removeAllWaypoints();
    void reorderWaypoint(std::size_t from, std::size_t to);

    // ---- The bottom bar's marks: 0 normal, 1 selected (for deletion), 2 edited
    std::uint32_t mark(std::size_t position) const;
    // The cell shows its own mark already: nobody is told.
    void setMark(std::size_t position, std::uint32_t type);
    void selectAll();
    // The selected waypoints go (one change, also when none is selected).
    void removeSelected();
    // A list cell's mark for a waypoint's mark: selected and edited show, others none.
    static std::uint32_t cellIndicatorType(std::uint32_t indicatorType) {
        return indicatorType == 1 || indicatorType == 2 ? indicatorType : 0;
    }

    // ---- The 3D editor: it edits this list in place (heights, coordinates);
    // it follows the route after every change.
    std::vector<ZYREditableWaypoint>& editableWaypoints() { return *editableWaypoints_; }
    const std::shared_ptr<std::vector<ZYREditableWaypoint>>& editableWaypointsList() const { return editableWaypoints_; }
    // The editor's list becomes the route (its waypoints with a valid
    // coordinate, in order, with their heights); nothing is told when that
    // changes nothing.
    void applyEditableWaypoints();

    // ---- Distance: the straight lines from waypoint 1 to each later one, summed (not the path's length)
    double totalDistance() const;
    // While a waypoint is dragged: as if it stood at `c`.
    void previewMove(std::size_t position, const geo::Coordinate& c);
    static double totalDistance(const std::vector<geo::Coordinate>& route);
    // "Total Distance:<D>m\t\tEstimated time:N/A", localised.
    static std::string distanceText(double metres);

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
    void search();
    // A tap on the map at `c`: in tap mode the waypoint is added; a search tap
    // also returns to locating. Answers what else the tap does.
    TapAction tap(const geo::Coordinate& c);
    // The draw-path button: on shows the surface and draws; off hides it (the mode stays).
    void toggleDrawPath();
    // Leaving for the small widget.
    void switchToWidget() { addPointsType_ = kZYRGSAddPointsLocating; }

private:
    // Numbers 1 … n, the editor's copy, the store's copy, then the observers.
    void changed(ZYRGSRouteChange change);
    void copyToEditor();
    std::vector<geo::Coordinate> coordinates() const;

    std::shared_ptr<ZYRWaypointManager> store_;
    std::vector<ZYRWaypoint> waypoints_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, std::uint32_t> marks_;
    std::shared_ptr<std::vector<ZYREditableWaypoint>> editableWaypoints_ =
        std::make_shared<std::vector<ZYREditableWaypoint>>();
    // The dragged waypoint's place while it moves.
    std::size_t previewPosition_ = 0;
    std::optional<geo::Coordinate> preview_;
    fnd::ObserverList<ZYRGSRouteChange> observers_;

    std::uint32_t addPointsType_ = kZYRGSAddPointsLocating;
    Button highlighted_ = Button::None;
    bool leftMenuShown_ = true, addPointsMenuShown_ = false, bottomBarShown_ = false;
    bool drawingSurfaceShown_ = false, drawPathSelected_ = false;
};
