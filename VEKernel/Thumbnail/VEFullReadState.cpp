/*
 * Cuts frames from the video held in fullProperty, one per step, and writes each as a numbered
 * JPEG. Its place is kept in the context's indexOfFull, so the work can pause between two steps
 * and go on later. While slots remain the state follows itself; afterwards the video leaves the
 * catalogue and the enumeration picks the next one. A slot that fails does not stop the others,
 * but it withholds the completion mark.
 */
#include "VEKernel/Thumbnail/VEFullReadState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/ImageGenerator.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "ui/Image.h"

VEFullReadState::VEFullReadState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEFullReadState", NextRule::Pass) {
    setNextState(context->stateOfSampleCompose());
}

void VEFullReadState::background(VEThumbnailContext& context) {
    // A mission completed the video and released it (or nothing was prepared).
    if (!context.fullProperty) {
        setNextState(context.stateOfFullEnumerate());
        return;
    }
    if (context.indexOfFull < context.countOfFull) {
        const long slot = context.indexOfFull;
        std::shared_ptr<ui::Image> frame;
        if (context.fullGenerator) {
            fnd::Error error;
            // The time is the slot number times the step: with 2.5 seconds a step, slot 3 is cut
            // at 7.5 seconds and goes to 3.jpeg.
            frame = context.fullGenerator->copyCGImageAtTime(
                av::Time::makeWithSeconds(double(slot) * context.fullStepSeconds, 600), nullptr, &error);
        }
        const std::string file = fnd::files::join(context.fullURL, fnd::format("%ld.jpeg", slot));
        // No picture, or one not written: the slot has no file and the video is not marked complete.
        if (!frame) {
            ZYRLog("thumbnail: no picture for slot %ld of %@", slot, context.fullProperty->URL);
            context.fullSlotMissing = true;
        } else if (!VEThumbnailContext::writeJPEG(file, frame->jpegData(VEThumbnailContext::kJPEGQuality))) {
            context.fullSlotMissing = true;
        }
        ++context.indexOfFull;
        setNextState(shared_from_this());
        return;
    }
    const VEALAssetParametersPtr record = context.fullProperty;
    if (context.fullSlotMissing) {
        ZYRLog("thumbnail: %@ has slots without a file, not marked complete", context.fullURL);
    } else {
        // The directory itself is the mark and VEJudgeState tests for it, so it must not appear
        // before the last slot has been dealt with.
        fnd::files::createDirectories(fnd::files::join(context.fullCompleteDirectory(), fnd::format("%@", record->UUID)));
        ZYRLog("complete FullURL=%@", context.fullURL);
    }
    // The local record keeps the parameters alive through this erase and the reset of fullProperty
    // below.
    context.allProperties.erase(record->URL);
    context.fullGenerator.reset();
    context.fullURL.clear();
    context.fullProperty.reset();
    context.fullSlotMissing = false;
    setNextState(context.stateOfFullEnumerate());
}
