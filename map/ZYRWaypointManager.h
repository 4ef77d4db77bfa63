#pragma once
// The waypoint store, as far as the app shell relies on it: given no data
// context at launch, it fetches nothing and keeps nothing between launches.

#include <memory>
#include <vector>

#include "fnd/Singleton.h"

class ZYRWaypointManager {
public:
    static std::shared_ptr<ZYRWaypointManager> sharedManager();
    // The application's data context; null (as the shell leaves it): nothing is stored.
    void setManagedObjectContext(std::shared_ptr<void> context) { context_ = std::move(context); }
    const std::shared_ptr<void>& managedObjectContext() const { return context_; }
    // Without a context: nothing to load and nothing saved.
    void fetch() {}
    void save() {}

private:
    friend class fnd::SingletonRegistry;
    ZYRWaypointManager() = default;
    std::shared_ptr<void> context_;
};
