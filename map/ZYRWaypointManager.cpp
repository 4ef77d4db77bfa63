#include "map/ZYRWaypointManager.h"

#include <utility>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"

std::shared_ptr<ZYRWaypointManager> ZYRWaypointManager::sharedManager() { return fnd::singleton<ZYRWaypointManager>(); }

std::shared_ptr<ZYRManagedObjectContext> ZYRWaypointManager::openContext(const std::string& path) {
    return ZYRManagedObjectContext::open(path, {ZYRWaypointEntity::entityDescription()});
}

void ZYRWaypointManager::setManagedObjectContext(std::shared_ptr<ZYRManagedObjectContext> context) {
    context_ = std::move(context);
    rows_.clear();
    rowsKnown_ = false;
    if (context_ && !context_->isUsable()) report(context_->lastError());
    fetch();
}

void ZYRWaypointManager::report(const std::string& what) {
    // One line per distinct failure: a store that keeps refusing does not fill the log.
    if (what.empty() || what == lastReported_) return;
    lastReported_ = what;
    ZYRLog("Waypoint store: %@", what);
}

bool ZYRWaypointManager::fetchRows() {
    rows_ = context_->fetch<ZYRWaypointEntity>({}, {{"index", true, true}});
    rowsKnown_ = context_->lastError().empty();
    if (!rowsKnown_) {
        rows_.clear();
        report(context_->lastError());
    }
    return rowsKnown_;
}

void ZYRWaypointManager::fetch() {
    if (!context_) return;
    fetchRows();
    std::vector<ZYRWaypoint> waypoints;
    waypoints.reserve(rows_.size());
    for (const auto& row : rows_) waypoints.push_back(ZYRWaypoint::waypointWithWaypointEntity(*row));
    waypoints_ = std::move(waypoints);
}

bool ZYRWaypointManager::save() {
    if (!context_) return false;
    if (!context_->isUsable()) {
        report(context_->lastError());
        return false;
    }
    // Without knowing what is stored, writing would only add to it.
    if (!rowsKnown_ && !fetchRows()) return false;
    // Row i holds waypoint i: a row whose texts are the same is not written.
    for (std::size_t i = 0; i < waypoints_.size(); ++i) {
        if (i == rows_.size()) {
            auto row = context_->insertNewObject<ZYRWaypointEntity>();
            if (!row) break;
            rows_.push_back(std::move(row));
        }
        waypoints_[i].writeTo(*rows_[i]);
    }
    for (std::size_t i = waypoints_.size(); i < rows_.size(); ++i) context_->deleteObject(rows_[i]);
    if (rows_.size() > waypoints_.size()) rows_.resize(waypoints_.size());
    if (context_->save()) return true;
    report(context_->lastError());
    context_->rollback();
    // The rows hold texts the file never took: the next save reads them again.
    rows_.clear();
    rowsKnown_ = false;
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
