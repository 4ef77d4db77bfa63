/*
 * Rebuilds a video's cache entry from its thumbnail files, one file per step. While slots are left
 * the state names itself as the next one; after the last it takes the row out of the mission,
 * caches it and returns to the judge. The slot handling is shared with VECopyVideoThumbnailState.
 */
#include "VEKernel/Thumbnail/VEAppendToCacheState.h"

#include "VEKernel/Thumbnail/VECopyVideoThumbnailState.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

VEAppendToCacheState::VEAppendToCacheState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEAppendToCacheState", NextRule::Cache) {}

void VEAppendToCacheState::background(VEThumbnailContext& context) {
    const auto slot = VECopyVideoThumbnailState::rowSlot(context);
    if (slot.more) {
        setNextState(shared_from_this());
        VECopyVideoThumbnailState::keepInRow(context, slot,
                                             VECopyVideoThumbnailState::thumbnailFromFile(slot.folder, slot.index));
        return;
    }
    std::string UUID;
    std::vector<VEThumbnailParametersPtr> row;
    context.withMission([&](VEThumbnailMission& m) {
        // UUID and row are taken under one lock, so they belong to the same mission.
        UUID = std::move(m.UUIDOfCache);
        m.UUIDOfCache.clear();
        row = std::move(m.arrayOfCache);
        m.arrayOfCache.clear();
        if (!UUID.empty() && m.countOfRemainingRequest > 0) --m.countOfRemainingRequest;
    });
    setNextState(context.stateOfJudge());
    if (UUID.empty()) return;  // a mission reset the fields: nothing was loaded
    // Counted before the move below empties the row.
    const unsigned long count = row.size();
    context.setCacheEntry(UUID, std::move(row));
    ZYRLog("完成所有内容加载..%lu", count);
}
