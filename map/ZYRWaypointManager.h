#pragma once
// The waypoint store: the current route in memory, as the ground station's
// route model last handed it, so that a ground station built again finds the
// route of the previous one, and on the data context the app shell hands it
// at start-up ("Documents/ZYRWaypoints.sqlite"), so that the route survives a
// restart. A save writes only the rows that differ from the route: one row
// for an added waypoint, not the whole route; rows it cannot read it never
// touches. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "fnd/Singleton.h"
#include "map/ZYRWaypoint.h"
#include "persistence/ZYRManagedObjectContext.h"

class ZYRAlertView;

inline constexpr const char* ZYRWaypointManagerClearNotificationName = "ZYRWaypointManagerClearNotificationName";

class ZYRWaypointManager : public std::enable_shared_from_this<ZYRWaypointManager> {
public:
    static constexpr const char* kStoreFileName = "ZYRWaypoints.sqlite";

    static std::shared_ptr<ZYRWaypointManager> sharedManager();
    // The context on the store file with the waypoint entity (the error, if
    // any, in its `lastError()`).
    static std::shared_ptr<ZYRManagedObjectContext> openContext(const std::string& path);

    // Takes the context and loads the stored route from it, once. Null: nothing
    // is loaded or stored.
    void setManagedObjectContext(std::shared_ptr<ZYRManagedObjectContext> context);
    const std::shared_ptr<ZYRManagedObjectContext>& managedObjectContext() const { return context_; }

    const std::vector<ZYRWaypoint>& waypoints() const { return waypoints_; }
    void setWaypoints(std::vector<ZYRWaypoint> waypoints) { waypoints_ = std::move(waypoints); }

    // Loads the stored route, in the indexes' numeric order ("10" after "2").
    // Without a context the list stays; an unreadable store gives an empty one.
    // A row whose coordinate cannot be read or is out of range is left out of
    // the route and never written (it stays in the file as it is), with one
    // log line naming it.
    void fetch();
    // The rows the last load left out.
    std::size_t unreadableRows() const { return unreadableRows_; }
    // A ground station shows the route: the first time rows were left out,
    // the pilot is told once (a tip).
    void routeShown();
    // Makes the stored route `waypoints`, in one transaction: the row of each
    // position takes that waypoint's texts where they differ, rows beyond the
    // route go, missing ones are added. NO without a context or when the store
    // refuses (the list is kept either way; the next save compares with the
    // file again). The first refusal of a launch that reaches a screen shows
    // the pilot an alert with the reason.
    bool save();
    // The alert of a refused save while it exists.
    std::shared_ptr<ZYRAlertView> saveFailureAlert() const { return saveFailureAlert_.lock(); }
    // Asks whoever shows the route to remove its points; changes nothing itself.
    void clear();

    // The route model's change: takes a copy of the route and saves it at the
    // end of this main-loop turn (one save for any number of changes in a turn).
    void observeValueForKeyPath(const std::vector<ZYRWaypoint>& waypoints);

private:
    friend class fnd::SingletonRegistry;
    ZYRWaypointManager() = default;
    // The stored rows in route order; false (reported) when they cannot be read.
    bool fetchRows(std::vector<ZYRWaypoint>* route = nullptr);
    void report(const std::string& what);
    void saveFailed();

    std::shared_ptr<ZYRManagedObjectContext> context_;
    std::vector<ZYRWaypoint> waypoints_;
    // The stored rows by position, as the file holds them while `rowsKnown_`.
    std::vector<std::shared_ptr<ZYRWaypointEntity>> rows_;
    bool rowsKnown_ = false;
    bool savePending_ = false;
    std::string lastReported_;
    std::size_t unreadableRows_ = 0;
    bool unreadableShown_ = false;
    // Once per launch: the pilot has seen that the route is not being saved.
    bool saveFailureShown_ = false;
    std::weak_ptr<ZYRAlertView> saveFailureAlert_;
};
