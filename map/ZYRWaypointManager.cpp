#include "map/ZYRWaypointManager.h"

#include <utility>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "dispatch/Dispatch.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "ui/Strings.h"

namespace {

// Rows left out of a load named one line each, up to this many; one line counts the rest.
constexpr std::size_t kNamedUnreadableRows = 20;

}  // namespace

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

bool ZYRWaypointManager::fetchRows(std::vector<ZYRWaypoint>* route) {
    auto rows = context_->fetch<ZYRWaypointEntity>({}, {{"index", true, true}});
    rowsKnown_ = context_->lastError().empty();
    rows_.clear();
    if (!rowsKnown_) {
        report(context_->lastError());
        return false;
    }
    // A row left out is dropped here, so the context never writes it: it stays in the file as it is.
    std::size_t unreadable = 0;
    rows_.reserve(rows.size());
    for (auto& row : rows) {
        ZYRWaypoint w = ZYRWaypoint::waypointWithWaypointEntity(*row);
        if (geo::isValid(w.coordinate)) {
            if (route) route->push_back(w);
            rows_.push_back(std::move(row));
            continue;
        }
        if (route && ++unreadable <= kNamedUnreadableRows)
            ZYRLog("Waypoint store: %@: the row of index \"%@\" (latitude \"%@\", longitude \"%@\") cannot be read; "
                   "it stays in the file, out of the route",
                   context_->path(), row->index(), row->latitude(), row->longitude());
    }
    if (!route) return true;
    if (unreadable > kNamedUnreadableRows)
        ZYRLog("Waypoint store: %@: %@ more rows cannot be read; they stay in the file, out of the route",
               context_->path(), static_cast<std::uint64_t>(unreadable - kNamedUnreadableRows));
    unreadableRows_ = unreadable;
    return true;
}

void ZYRWaypointManager::fetch() {
    if (!context_) return;
    std::vector<ZYRWaypoint> waypoints;
    fetchRows(&waypoints);
    waypoints_ = std::move(waypoints);
}

void ZYRWaypointManager::routeShown() {
    if (unreadableRows_ == 0 || unreadableShown_) return;
    unreadableShown_ = true;
    ZYRTipsManager::showTipsWithTitle(std::string("tips"),
                                      fnd::format(ui::localizedString("waypoint_store_rows_unreadable"),
                                                  static_cast<std::uint64_t>(unreadableRows_)));
}

void ZYRWaypointManager::saveFailed() {
    report(context_->lastError());
    if (saveFailureShown_) return;
    // The reason without the file's path: what the pilot can act on.
    std::string reason = context_->lastError();
    if (reason.rfind(context_->path() + ": ", 0) == 0) reason.erase(0, context_->path().size() + 2);
    auto alert = ZYRInfoAlertView::initWithTitle(ui::localizedString("waypoint_store_save_failed_title"),
                                                 fnd::format(ui::localizedString("waypoint_store_save_failed"), reason),
                                                 std::weak_ptr<ZYRAlertViewDelegate>(), {ui::localizedString("ok")});
    if (!alert) return;
    alert->show();
    // Without a screen to show it on, the next failure tries again.
    if (ZYRAlertView::visibleAlertView() != alert) return;
    saveFailureShown_ = true;
    saveFailureAlert_ = alert;
}

bool ZYRWaypointManager::save() {
    if (!context_) return false;
    if (!context_->isUsable()) {
        // An empty route loses nothing: the pilot hears of it once there is something to keep.
        if (waypoints_.empty()) report(context_->lastError());
        else saveFailed();
        return false;
    }
    // Without knowing what is stored, writing would only add to it.
    if (!rowsKnown_ && !fetchRows()) {
        saveFailed();
        return false;
    }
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
    context_->rollback();
    saveFailed();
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
