#pragma once
// Keeps the project's transition items linked to the video sections: the
// lead-in here, every other item in the section before it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "av/Time.h"

class VETransitionItem;
class VEVideoManager;

class VETransitionManager {
public:
    using ItemPtr = std::shared_ptr<VETransitionItem>;
    using ItemList = std::vector<ItemPtr>;

    void arrangeObjects();
    // The lead-in and each section's item in list order; empty without a lead-in.
    ItemList transitions() const;
    ItemPtr itemForUUID(const std::string& uuid) const;
    // Copies of the items whose node ranges overlap `range`.
    ItemList displayItemsInTimeRange(const av::TimeRange& range) const;
    static ItemPtr transitionItemWithOpenNodeUUID(const std::string& uuid, const ItemList& items);
    void attachTransitionsToVideos(const ItemList& items);
    void changeTransitionStyle(std::int32_t style, const std::string& uuid);

    const ItemPtr& firstObject() const { return firstObject_; }
    void setFirstObject(ItemPtr item) { firstObject_ = std::move(item); }
    std::shared_ptr<VEVideoManager> videoMgr() const { return videoMgr_.lock(); }
    void setVideoMgr(const std::shared_ptr<VEVideoManager>& manager) { videoMgr_ = manager; }

private:
    ItemPtr firstObject_;
    std::weak_ptr<VEVideoManager> videoMgr_;
};
