/*
 * Cuts a requested video into thumbnails, one frame per step. rowSlot copies the mission's
 * position under the lock, the frame is decoded without it, and keepInRow appends the result only
 * if the mission has not changed meanwhile. When no slot is left, the row is completed from files,
 * cached and queued in arrayOfCacheForStore for the file-writing state. The three static helpers
 * also serve VEAppendToCacheState.
 */
#include "VEKernel/Thumbnail/VECopyVideoThumbnailState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "av/ImageGenerator.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "ui/Image.h"

VECopyVideoThumbnailState::VECopyVideoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VECopyVideoThumbnailState", NextRule::Cache) {}

VECopyVideoThumbnailState::RowSlot VECopyVideoThumbnailState::rowSlot(VEThumbnailContext& context) {
    return context.withMission([](VEThumbnailMission& m) {
        // The generator is copied as a shared pointer, so it stays alive during decoding even if a
        // new mission replaces it.
        return RowSlot{m.indexOfCache < m.countOfCache, m.indexOfCache, m.countOfCache, m.cacheStepSeconds,
                       m.generation, m.cacheGenerator, m.cacheURL};
    });
}

void VECopyVideoThumbnailState::keepInRow(VEThumbnailContext& context, const RowSlot& slot,
                                          VEThumbnailParametersPtr params) {
    const bool kept = context.withMission([&](VEThumbnailMission& m) {
        // The index alone is not enough: if slot 3 of generation 7 is ready when generation 8 has
        // also reached slot 3, only the generation tells them apart.
        if (m.generation != slot.generation || m.indexOfCache != slot.index) return false;
        m.arrayOfCache.push_back(std::move(params));
        ++m.indexOfCache;
        return true;
    });
    // The index counts from 0 and the progress from 1: slot 0 of 10 is reported as 1 of 10.
    if (kept) context.showProgress(slot.index + 1, slot.count);
}

VEThumbnailParametersPtr VECopyVideoThumbnailState::thumbnailFromFile(const std::string& folder, int index) {
    auto params = std::make_shared<VEThumbnailParameters>();
    params->index = index;
    // An unreadable file still gives a record with its index, so the later slots keep their
    // positions.
    if (const auto data = fnd::files::readAll(fnd::files::join(folder, fnd::format("%ld.jpeg", long(index)))))
        params->originData.assign(data->bytes(), data->bytes() + data->size());
    return params;
}

void VECopyVideoThumbnailState::background(VEThumbnailContext& context) {
    const RowSlot slot = rowSlot(context);
    if (slot.more) {
        // Decoded and encoded outside the lock.
        auto params = std::make_shared<VEThumbnailParameters>();
        params->index = slot.index;
        // Without a generator or a frame the slot is kept with empty data; the index then moves on
        // instead of the same slot being tried again.
        if (slot.generator) {
            fnd::Error error;
            // Slot 3 with a step of 2.5 seconds asks for the frame at 7.5 seconds, which is
            // 4500/600.
            if (const auto frame = slot.generator->copyCGImageAtTime(
                    av::Time::makeWithSeconds(double(slot.index) * slot.stepSeconds, 600), nullptr, &error))
                params->originData = frame->jpegData(VEThumbnailContext::kJPEGQuality);
        }
        setNextState(shared_from_this());
        keepInRow(context, slot, std::move(params));
        return;
    }
    VEThumbnailStoreRow row;
    int firstIndex = 0;
    bool firstRow = false;
    context.withMission([&](VEThumbnailMission& m) {
        row.UUID = m.UUIDOfCache;
        row.folder = m.cacheURL;
        row.items = std::move(m.arrayOfCache);
        m.arrayOfCache.clear();
        // A run that began at slot 4 of 10 holds items 4 to 9, so files 0 to 3 are read below.
        // With no items, indexOfCache makes all slots before it come from files.
        firstIndex = row.items.empty() ? m.indexOfCache : row.items.front()->index;
        if (!row.UUID.empty() && m.countOfRemainingRequest > 0) --m.countOfRemainingRequest;
    });
    setNextState(context.stateOfWriteFile());
    if (row.UUID.empty()) return;  // a mission reset the fields: nothing was collected
    // The cache holds slot i at element i: the slots made before this row
    // (by the full pass or an unfinished run) come from their files.
    std::vector<VEThumbnailParametersPtr> cached;
    for (int i = 0; i < firstIndex; ++i) cached.push_back(thumbnailFromFile(row.folder, i));
    cached.insert(cached.end(), row.items.begin(), row.items.end());
    context.setCacheEntry(row.UUID, std::move(cached));
    // Must be tested before the push, after which the queue is never empty.
    firstRow = context.arrayOfCacheForStore.empty();
    context.arrayOfCacheForStore.push_back(std::move(row));
    // A row already being written keeps its place.
    if (firstRow) context.withMission([](VEThumbnailMission& m) { m.indexOfStore = 0; });
}
