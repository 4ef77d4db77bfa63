#pragma once
// Tells the transition messenger which transition items lie in the display
// window: newly shown items as created, shown ones as updated, vanished or
// forgotten ones as removed. Announcements reach the messenger on the main
// thread, in the order made. No lock: one thread at a time.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "av/Time.h"

class VETransitionItem;
class VETransitionManager;
class VETransitionMessenger;

class VETransitionDisplayer {
public:
    using ItemPtr = std::shared_ptr<VETransitionItem>;
    using ItemMap = std::map<std::string, ItemPtr>;

    // Both held strongly.
    VETransitionDisplayer(std::shared_ptr<VETransitionManager> manager, std::shared_ptr<VETransitionMessenger> messenger);
    VETransitionDisplayer(const VETransitionDisplayer&) = delete;
    VETransitionDisplayer& operator=(const VETransitionDisplayer&) = delete;

    // The three announcement records are empty afterwards.
    void displayWithTimeRange(const av::TimeRange& range);
    // Nothing without both.
    void displayWithManager(const std::shared_ptr<VETransitionManager>& manager,
                            const std::shared_ptr<VETransitionMessenger>& messenger, const av::TimeRange& range);
    void refreshTimeRange(const av::TimeRange& range, const std::shared_ptr<VETransitionManager>& manager,
                          const std::shared_ptr<VETransitionMessenger>& messenger);
    // Shown items the manager still knows are announced as updated, the
    // others as removed.
    void refresh();
    void addSegments(const std::vector<ItemPtr>& items);

    void createObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger, const ItemPtr& item);
    // A newly shown item is announced as created.
    void loadObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger, const ItemPtr& item);
    void updateObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger, const ItemPtr& item);
    void removeObjectForMessenger(const std::shared_ptr<VETransitionMessenger>& messenger, const ItemPtr& item);

    const std::shared_ptr<VETransitionManager>& manager() const { return manager_; }
    const std::shared_ptr<VETransitionMessenger>& messenger() const { return messenger_; }
    const ItemMap& displayObjects() const { return displayObjects_; }
    const ItemMap& createObjects() const { return createObjects_; }
    const ItemMap& updateObjects() const { return updateObjects_; }
    const ItemMap& removeObjects() const { return removeObjects_; }

private:
    std::shared_ptr<VETransitionManager> manager_;
    std::shared_ptr<VETransitionMessenger> messenger_;
    ItemMap displayObjects_;
    ItemMap updateObjects_;
    ItemMap createObjects_;
    ItemMap removeObjects_;
};
