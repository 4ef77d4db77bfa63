#pragma once
// The waypoint store: the current route in memory, mirroring the ground
// station's list so that a ground station built again finds the route of the
// previous one, and on the data context the app shell hands it at start-up
// ("Documents/ZYRWaypoints.sqlite"), so that the route survives a restart.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "persistence/ZYRManagedObjectContext.h"
#include "fnd/Observation.h"
#include "fnd/Singleton.h"
#include "map/ZYRWaypoint.h"

inline constexpr const char* ZYRWaypointManagerClearNotificationName = "ZYRWaypointManagerClearNotificationName";

// The ground station's observed "waypoints": every mutation hands each
// observer a copy of the whole list.
class ZYRObservedWaypoints {
public:
    using Observer = std::function<void(const std::vector<ZYRWaypoint>&)>;
    [[nodiscard]] fnd::Observation addObserver(Observer observer) { return observers_.add(std::move(observer)); }

    const std::vector<ZYRWaypoint>& values() const { return values_; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    void removeAllObjects();
    void addObject(const ZYRWaypoint& waypoint);
    void insertObject(const ZYRWaypoint& waypoint, std::size_t at);  // beyond the end: appended
    void removeObjectAtIndex(std::size_t at);                         // beyond the end: nothing
    void replaceObjectAtIndex(std::size_t at, const ZYRWaypoint& waypoint);
    void setValues(std::vector<ZYRWaypoint> values);

private:
    void changed() { observers_.notify(values_); }
    std::vector<ZYRWaypoint> values_;
    fnd::ObserverList<std::vector<ZYRWaypoint>> observers_;
};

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
    void fetch();
    // Replaces the stored route with `waypoints` in one transaction. NO without
    // a context or when the store refuses (the list is kept either way).
    bool save();
    // Asks whoever shows the route to remove its points; changes nothing itself.
    void clear();

    // The mirror: takes a copy of the observed list and saves it at the end
    // of this main-loop turn (one save for any number of changes in a turn).
    void observeValueForKeyPath(const std::vector<ZYRWaypoint>& waypoints);
    // Registers the mirror on a ground station's list.
    [[nodiscard]] fnd::Observation observe(ZYRObservedWaypoints& list);

private:
    friend class fnd::SingletonRegistry;
    ZYRWaypointManager() = default;
    void makeWaypoints(const std::vector<std::shared_ptr<ZYRWaypointEntity>>& entities);
    void report(const std::string& what);

    std::shared_ptr<ZYRManagedObjectContext> context_;
    std::vector<ZYRWaypoint> waypoints_;
    bool savePending_ = false;
    std::string lastReported_;
};
