#include "map/ZYRWaypointManager.h"

#include <algorithm>
#include <utility>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"

void ZYRObservedWaypoints::removeAllObjects() {
    values_.clear();
    changed();
}

void ZYRObservedWaypoints::addObject(const ZYRWaypoint& waypoint) {
    values_.push_back(waypoint);
    changed();
}

void ZYRObservedWaypoints::insertObject(const ZYRWaypoint& waypoint, std::size_t at) {
    values_.insert(values_.begin() + std::ptrdiff_t(std::min(at, values_.size())), waypoint);
    changed();
}

void ZYRObservedWaypoints::removeObjectAtIndex(std::size_t at) {
    if (at >= values_.size()) return;
    values_.erase(values_.begin() + std::ptrdiff_t(at));
    changed();
}

void ZYRObservedWaypoints::replaceObjectAtIndex(std::size_t at, const ZYRWaypoint& waypoint) {
    if (at >= values_.size()) return;
    values_[at] = waypoint;
    changed();
}

void ZYRObservedWaypoints::setValues(std::vector<ZYRWaypoint> values) {
    values_ = std::move(values);
    changed();
}

std::shared_ptr<ZYRWaypointManager> ZYRWaypointManager::sharedManager() { return fnd::singleton<ZYRWaypointManager>(); }

std::shared_ptr<ZYRManagedObjectContext> ZYRWaypointManager::openContext(const std::string& path) {
    return ZYRManagedObjectContext::open(path, {ZYRWaypointEntity::entityDescription()});
}

void ZYRWaypointManager::setManagedObjectContext(std::shared_ptr<ZYRManagedObjectContext> context) {
    context_ = std::move(context);
    if (context_ && !context_->isUsable()) report(context_->lastError());
    fetch();
}

void ZYRWaypointManager::report(const std::string& what) {
    // One line per distinct failure: a store that keeps refusing does not fill the log.
    if (what.empty() || what == lastReported_) return;
    lastReported_ = what;
    ZYRLog("Waypoint store: %@", what);
}

void ZYRWaypointManager::fetch() {
    if (!context_) return;
    auto entities = context_->fetch<ZYRWaypointEntity>({}, {{"index", true, true}});
    if (entities.empty() && !context_->lastError().empty()) report(context_->lastError());
    makeWaypoints(entities);
}

void ZYRWaypointManager::makeWaypoints(const std::vector<std::shared_ptr<ZYRWaypointEntity>>& entities) {
    std::vector<ZYRWaypoint> waypoints;
    waypoints.reserve(entities.size());
    for (const auto& entity : entities) waypoints.push_back(ZYRWaypoint::waypointWithWaypointEntity(*entity));
    waypoints_ = std::move(waypoints);
}

bool ZYRWaypointManager::save() {
    if (!context_) return false;
    if (!context_->isUsable()) {
        report(context_->lastError());
        return false;
    }
    // The whole stored route goes and the list takes its place, in one save:
    // entries beyond the list's end do not outlive it.
    auto stored = context_->fetch<ZYRWaypointEntity>();
    if (!context_->lastError().empty()) {
        // Without knowing what is stored, inserting would only add to it.
        report(context_->lastError());
        return false;
    }
    for (const auto& old : stored) context_->deleteObject(old);
    for (const auto& waypoint : waypoints_) {
        auto entity = context_->insertNewObject<ZYRWaypointEntity>();
        if (entity) waypoint.writeTo(*entity);
    }
    if (context_->save()) return true;
    report(context_->lastError());
    context_->rollback();
    return false;
}

void ZYRWaypointManager::clear() {
    fnd::NotificationCenter::defaultCenter().post(ZYRWaypointManagerClearNotificationName,
                                                  shared_from_this(), {}, this);
}

void ZYRWaypointManager::observeValueForKeyPath(const std::vector<ZYRWaypoint>& waypoints) {
    waypoints_ = waypoints;
    if (!context_ || savePending_) return;
    savePending_ = true;
    dispatch::asyncMain([weak = weak_from_this()] {
        auto me = weak.lock();
        if (!me) return;
        me->savePending_ = false;
        me->save();
    });
}

fnd::Observation ZYRWaypointManager::observe(ZYRObservedWaypoints& list) {
    return list.addObserver([weak = weak_from_this()](const std::vector<ZYRWaypoint>& waypoints) {
        if (auto me = weak.lock()) me->observeValueForKeyPath(waypoints);
    });
}
