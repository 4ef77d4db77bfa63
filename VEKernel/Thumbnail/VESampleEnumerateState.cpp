/*
 * Walks sortedProperties from indexOfProperties, looking at one video per step, and sets up the
 * canvas, generator and counters that VESampleComposeState draws with. The index starts where the
 * preparation stopped, and the compose state returns here after each strip. At the end of the list
 * the full pass takes over.
 */
#include "VEKernel/Thumbnail/VESampleEnumerateState.h"

#include <cmath>

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/ImageGenerator.h"
#include "fnd/Files.h"
#include "ui/Canvas.h"

VESampleEnumerateState::VESampleEnumerateState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VESampleEnumerateState", NextRule::Pass) {
    // A placeholder every step overwrites.
    setNextState(context->stateOfSampleCompose());
}

void VESampleEnumerateState::background(VEThumbnailContext& context) {
    // The sign is tested before the conversion to std::size_t, where a negative index would become
    // a huge one.
    const bool over = context.indexOfProperties >= context.countOfProperties ||
                      context.indexOfProperties < 0 ||
                      std::size_t(context.indexOfProperties) >= context.sortedProperties.size();
    if (over) {
        context.sortedProperties.clear();
        setNextState(context.stateOfFullEnumerate());
        ZYRLog("简易缩略图完成,持续%f秒", context.secondsSinceCostDate());
        return;
    }
    const VEALAssetParametersPtr record = context.sortedProperties[std::size_t(context.indexOfProperties)];
    // Advanced before the video is examined, so each early return below skips it and the next step
    // looks at the following one.
    ++context.indexOfProperties;
    setNextState(shared_from_this());
    if (!record) return;

    const std::string strip = fnd::files::join(context.sampleThumbnailDirectory(), record->UUID + ".jpeg");
    if (fnd::files::exists(strip)) return;

    const double width = record->originSize.width;
    const double pixelsWide = std::floor(double(context.requireTotalW()) * double(context.scaleFactor()));
    const double pixelsHigh = std::floor(record->increaseSize.height);
    // Written as negations so that NaN is refused as well; the width is the divisor for the frame
    // count below.
    if (!(width > 0) || !(pixelsWide >= 1) || !(pixelsHigh >= 1)) {
        ZYRLog("thumbnail: no strip for %@: thumbnail %@ x %@, strip %@ x %@ pixels", record->URL, width,
               record->originSize.height, pixelsWide, pixelsHigh);
        return;
    }
    auto generator = context.generatorForProperty(*record);
    if (!generator) return;  // logged; the strip is tried again on a later run
    // With a total width of 375 and thumbnails 100 wide, 3.75 rounds to 4 and one more is added,
    // giving 5 frames. A video of 20 seconds is then cut every 4 seconds, at 0, 4, 8, 12 and 16.
    const long n = std::lround(double(context.requireTotalW()) / width);
    const int frames = int(std::max(0L, n) + 1);
    const double duration = generator->asset() ? generator->asset()->duration().seconds() : 0;

    context.cgContext = std::make_unique<ui::ImageContext>(ui::Size{pixelsWide, pixelsHigh}, 1.0);
    context.sampleOffset = 0;
    context.sampleStepSeconds = duration / frames;
    context.sampleThumbCount = frames;
    context.sampleThumbIndex = 0;
    context.sampleGenerator = std::move(generator);
    context.sampleProperty = record;
    context.sampleURL = strip;
    setNextState(context.stateOfSampleCompose());
}
