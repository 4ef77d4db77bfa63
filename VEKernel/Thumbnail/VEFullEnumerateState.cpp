/*
 * Picks the next library asset that still needs its full set of thumbnails. Each step looks at the
 * first entry of allProperties: one that is already complete or cannot be cut is erased and the
 * state runs again, while any other has its slots, generator and folder put into the context for
 * stateOfFullRead. An empty catalogue ends the machine.
 */
#include "VEKernel/Thumbnail/VEFullEnumerateState.h"

#include <cmath>
#include <limits>

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/ImageGenerator.h"
#include "fnd/Files.h"

VEFullEnumerateState::VEFullEnumerateState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEFullEnumerateState", NextRule::Pass) {
    // Only a starting value: background sets the next state on every path.
    setNextState(context->stateOfSampleCompose());
}

void VEFullEnumerateState::background(VEThumbnailContext& context) {
    if (context.allProperties.empty()) {
        setNextState(nullptr);
        ZYRLog("完整缩略图加载完毕, 总共持续%f秒", context.secondsSinceCostDate());
        return;
    }
    // The catalogue's own order: its first key.
    const auto first = context.allProperties.begin();
    const VEALAssetParametersPtr record = first->second;
    setNextState(shared_from_this());
    if (!record || fnd::files::isDirectory(fnd::files::join(context.fullCompleteDirectory(), record->UUID))) {
        context.allProperties.erase(first);
        return;
    }
    const std::string folder = fnd::files::join(context.fullDirectory(), record->UUID);
    fnd::files::createDirectories(folder);
    auto generator = context.generatorForProperty(*record);
    // Seconds covered by one thumbnail. A width of 60 at a scale of 20 gives 3 seconds, so a
    // 10-second video needs ceil(10 / 3) = 4 slots, the last covering the remaining second.
    const double step = record->originSize.width / double(context.requireScale());
    const double duration = generator && generator->asset() ? generator->asset()->duration().seconds() : 0;
    const double slots = std::ceil(duration / step);
    // The negated comparisons are also true for NaN, which a plain "step <= 0" would let through.
    // The upper limit keeps the conversion to int below in range.
    if (!generator || !(step > 0) || !std::isfinite(step) || !(slots >= 0) ||
        slots > double(std::numeric_limits<int>::max())) {
        // Nothing to cut it into: left unmarked for a later run, the pass goes on.
        ZYRLog("thumbnail: no full thumbnails for %@ (slot %@ s, %@ s long)", record->URL, step, duration);
        context.allProperties.erase(first);
        return;
    }
    context.indexOfFull = 0;
    context.countOfFull = int(slots);
    context.fullStepSeconds = step;
    context.fullGenerator = std::move(generator);
    context.fullProperty = record;
    context.fullURL = folder;
    context.fullSlotMissing = false;
    // The entry stays in allProperties, as only skipped assets are erased here.
    setNextState(context.stateOfFullRead());
}
