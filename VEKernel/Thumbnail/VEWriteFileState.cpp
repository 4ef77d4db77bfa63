/*
 * Writes the rows a mission collected to JPEG files, one file per step, so that the machine can
 * hand over between files. Each step takes the front row of `arrayOfCacheForStore` and the next
 * entry from the mission's `indexOfStore`. When a row is used up, a further step removes it, marks
 * the video complete if no write failed, and moves the full pass past it. With no rows left,
 * control goes to the judge.
 */
#include "VEKernel/Thumbnail/VEWriteFileState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Files.h"
#include "fnd/Format.h"

VEWriteFileState::VEWriteFileState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEWriteFileState", NextRule::Cache) {}

void VEWriteFileState::background(VEThumbnailContext& context) {
    if (context.arrayOfCacheForStore.empty()) {
        setNextState(context.stateOfJudge());
        return;
    }
    setNextState(shared_from_this());
    const VEThumbnailStoreRow& row = context.arrayOfCacheForStore.front();
    // The index is read and advanced in one locked call, since a new mission may reset it from
    // another thread. For a row of three items, steps one to three get 0, 1 and 2; the fourth gets
    // 3, writes nothing and falls through to the completion part.
    const std::size_t entry = context.withMission([&](VEThumbnailMission& m) {
        const std::size_t i = m.indexOfStore < 0 ? 0 : std::size_t(m.indexOfStore);
        if (i < row.items.size()) m.indexOfStore = int(i) + 1;
        return i;
    });
    if (entry < row.items.size()) {
        const VEThumbnailParameters& item = *row.items[entry];
        // The file is named by the item's own slot index, not by its position in the row.
        const std::string file = fnd::files::join(row.folder, fnd::format("%ld.jpeg", long(item.index)));
        if (!fnd::files::isDirectory(row.folder)) fnd::files::createDirectories(row.folder);
        // A frame that could not be cut, or a write that failed, is logged by the write.
        if (!VEThumbnailContext::writeJPEG(file, item.originData)) rowMissesFiles_ = true;
        ZYRLog("writeFileURL=%@", file);
        return;
    }
    // The row is moved out before the erase because `row` refers to the front element and is
    // dangling afterwards.
    const VEThumbnailStoreRow done = std::move(context.arrayOfCacheForStore.front());
    context.arrayOfCacheForStore.erase(context.arrayOfCacheForStore.begin());
    context.withMission([](VEThumbnailMission& m) { m.indexOfStore = 0; });
    ZYRLog("complete writeFileURL=%@", done.folder);
    const bool missing = rowMissesFiles_;
    // Cleared here so that a failure in this row does not count against the next one.
    rowMissesFiles_ = false;
    if (missing) {
        ZYRLog("thumbnail: %@ is not marked complete: a thumbnail file was not written", done.folder);
    } else {
        // The completion mark is a directory named by the UUID.
        const std::string complete = fnd::files::join(context.fullCompleteDirectory(), fnd::format("%@", done.UUID));
        if (!fnd::files::createDirectories(complete)) ZYRLog("thumbnail: cannot create %@", complete);
    }
    // The full pass was on this video: it moves past it.
    if (context.fullProperty && context.fullProperty->UUID == done.UUID) {
        // If the last written slot is 11, the full pass continues at 12; an empty row sets the
        // index to the end. Its generator, URL and record are dropped together so none of them
        // still refers to the finished video.
        context.indexOfFull = done.items.empty() ? context.countOfFull : done.items.back()->index + 1;
        context.fullGenerator.reset();
        context.fullURL.clear();
        context.fullProperty.reset();
    }
}
