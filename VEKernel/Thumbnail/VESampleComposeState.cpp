/*
 * Builds the strip that VESampleEnumerateState prepared, in the canvas and counters kept in the
 * context. Each step cuts one frame, draws it and moves on, so a mission can interrupt between
 * frames and the strip continues afterwards. When the frames are done, the image is written,
 * offered to the observer if an index path waits for this UUID, and the fields are cleared for the
 * next video.
 */
#include "VEKernel/Thumbnail/VESampleComposeState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

VESampleComposeState::VESampleComposeState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VESampleComposeState", NextRule::Pass) {}

void VESampleComposeState::background(VEThumbnailContext& context) {
    if (context.sampleThumbIndex < context.sampleThumbCount && context.sampleProperty) {
        const VEALAssetParameters& property = *context.sampleProperty;
        std::shared_ptr<ui::Image> frame;
        if (context.sampleGenerator) {
            fnd::Error error;
            frame = context.sampleGenerator->copyCGImageAtTime(
                av::Time::makeWithSeconds(double(context.sampleThumbIndex) * context.sampleStepSeconds, 1000), nullptr,
                &error);
        }
        // A frame that cannot be cut leaves its place empty.
        if (frame && context.cgContext)
            context.cgContext->canvas().drawImage(
                *frame, ui::Rect{context.sampleOffset, 0, property.increaseSize.width, property.increaseSize.height});
        // Neighbouring frames overlap by one pixel: at a width of 100 they start at 0, 99 and 198.
        // The offset moves on even when the frame failed, so later frames keep their places.
        context.sampleOffset += property.increaseSize.width - 1;
        ++context.sampleThumbIndex;
        setNextState(context.stateOfSampleCompose());
        return;
    }
    // Copied now because sampleProperty is reset below while the UUID is still needed on the main
    // queue.
    const std::string UUID = context.sampleProperty ? context.sampleProperty->UUID : std::string();
    const auto image = context.cgContext ? context.cgContext->takeImage() : nullptr;
    // Not written: logged by the write; the strip is made again when its video comes round.
    if (image) VEThumbnailContext::writeJPEG(context.sampleURL, image->jpegData(VEThumbnailContext::kJPEGQuality));
    if (const auto indexPath = context.takeIndexPathForUUID(UUID)) {
        if (const auto observer = context.delegateOfSample()) {
            // The block captures its own values, since it may run after this step has cleared the
            // context. The image may be null here.
            dispatch::asyncMain([observer, image, path = *indexPath, UUID] {
                if (observer->respondsToCall(VEThumbnailExportingCall::displaySampleThumbnail))
                    observer->displaySampleThumbnail(image, path, UUID);
            });
        }
    }
    ZYRLog("complete sampleURL=%@", context.sampleURL);
    context.cgContext.reset();
    context.sampleGenerator.reset();
    context.sampleProperty.reset();
    context.sampleURL.clear();
    context.sampleOffset = 0;
    context.sampleStepSeconds = 0;
    context.sampleThumbCount = 0;
    context.sampleThumbIndex = 0;
    setNextState(context.stateOfSampleEnumerate());
}
