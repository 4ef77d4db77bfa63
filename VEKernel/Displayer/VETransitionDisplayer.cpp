/*
 * Keeps a map of the transition items on show and brings it in line with what the manager reports
 * for a window. A pass first drops items that left, then announces the visible ones as created or
 * updated. Unlike the segment displayer, it has no test for unchanged items, so an item that stays
 * visible is announced as updated on each pass. refresh() and addSegments() work on the same map
 * without a window, and their records stay until the next displayWithTimeRange() clears them.
 */
#include "VEKernel/Displayer/VETransitionDisplayer.h"

#include <set>

#include "VEKernel/Displayer/VEOnMainThread.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Messenger/VETransitionMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

VETransitionDisplayer::VETransitionDisplayer(std::shared_ptr<VETransitionManager> manager,
                                             std::shared_ptr<VETransitionMessenger> messenger)
    : manager_(std::move(manager)), messenger_(std::move(messenger)) {}

void VETransitionDisplayer::displayWithTimeRange(const av::TimeRange& range) {
    displayWithManager(manager_, messenger_, range);
    createObjects_.clear();
    updateObjects_.clear();
    removeObjects_.clear();
}

void VETransitionDisplayer::displayWithManager(const std::shared_ptr<VETransitionManager>& manager,
                                               const std::shared_ptr<VETransitionMessenger>& messenger,
                                               const av::TimeRange& range) {
    if (manager && messenger) refreshTimeRange(range, manager, messenger);
}

void VETransitionDisplayer::refreshTimeRange(const av::TimeRange& range,
                                             const std::shared_ptr<VETransitionManager>& manager,
                                             const std::shared_ptr<VETransitionMessenger>& messenger) {
    if (!manager) return;
    // With A and B on show and B and C visible, A is removed, B updated and C created.
    const auto visible = manager->displayItemsInTimeRange(range);
    std::set<std::string> visibleUUIDs;
    for (const auto& item : visible) visibleUUIDs.insert(item->uuid());
    for (auto it = displayObjects_.begin(); it != displayObjects_.end();) {
        // An item stays only if it is in the window and the manager still finds it by UUID.
        if (visibleUUIDs.count(it->first) && manager->itemForUUID(it->first)) {
            ++it;
            continue;
        }
        // Holds the item past the erase, which may release the map's pointer to it. The entry is
        // already gone when the removal is announced.
        const ItemPtr gone = it->second;
        it = displayObjects_.erase(it);
        removeObjectForMessenger(messenger, gone);
    }
    for (const auto& item : visible) {
        // Tested before the map is written below; the other way round, a new item would count as
        // already shown.
        if (displayObjects_.count(item->uuid())) updateObjectForMessenger(messenger, item);
        else loadObjectForMessenger(messenger, item);
        // Stored for shown items too, so the map holds the object the manager returned last.
        displayObjects_[item->uuid()] = item;
    }
}

void VETransitionDisplayer::refresh() {
    for (auto it = displayObjects_.begin(); it != displayObjects_.end();) {
        const ItemPtr item = it->second;
        // Without a manager no item counts as known, so all shown items are announced as removed
        // and the map ends up empty.
        if (manager_ && manager_->itemForUUID(it->first)) {
            updateObjectForMessenger(messenger_, item);
            ZYRLog("transition update refresh UUID:%@", item->uuid());
            ++it;
        } else {
            removeObjectForMessenger(messenger_, item);
            // The local `item` keeps the object alive for the log line after its entry is erased.
            it = displayObjects_.erase(it);
            ZYRLog("transition remove refresh UUID:%@", item->uuid());
        }
    }
}

void VETransitionDisplayer::addSegments(const std::vector<ItemPtr>& items) {
    for (const auto& item : items) {
        if (!item) continue;
        // Shown without asking for a window; the next window pass removes the item if the manager
        // does not report it as visible.
        displayObjects_[item->uuid()] = item;
        createObjectForMessenger(messenger_, item);
    }
}

namespace {

void announceItem(const std::shared_ptr<VETransitionMessenger>& messenger,
                  void (VETransitionMessenger::*call)(const VETransitionDisplayer::ItemPtr&),
                  const VETransitionDisplayer::ItemPtr& item) {
    if (!messenger) return;
    // The captured pointers keep messenger and item alive until a queued call has run.
    VEOnMainThread([messenger, call, item] { ((*messenger).*call)(item); });
}

}  // namespace

void VETransitionDisplayer::createObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger,
                                                     const ItemPtr& item) {
    createObjects_[item->uuid()] = item;
    announceItem(messenger, &VETransitionMessenger::didCreateWithObject, item);
}

void VETransitionDisplayer::loadObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger,
                                                   const ItemPtr& item) {
    // Shares the created record with createObjectForMessenger(), so the record does not tell a
    // newly visible item from an added one.
    createObjects_[item->uuid()] = item;
    announceItem(messenger, &VETransitionMessenger::didCreateWithObject, item);
}

void VETransitionDisplayer::updateObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger,
                                                     const ItemPtr& item) {
    updateObjects_[item->uuid()] = item;
    announceItem(messenger, &VETransitionMessenger::didUpdateWithObject, item);
}

void VETransitionDisplayer::removeObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger,
                                                     const ItemPtr& item) {
    removeObjects_[item->uuid()] = item;
    announceItem(messenger, &VETransitionMessenger::didRemoveWithObject, item);
}
