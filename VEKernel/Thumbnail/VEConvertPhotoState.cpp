/*
 * Turns a library photo into a one-second QuickTime movie at context.photoURL. The picture is
 * loaded, turned upright and laid as a layer over a blank video track, then exported while the
 * step blocks until the export has ended. The next state is set before anything can fail, so every
 * return leads to the photo's thumbnail step, which notices a failure when it gets no frame from
 * the movie. photoAsset and photoURL must be set in the context beforehand.
 */
#include "VEKernel/Thumbnail/VEConvertPhotoState.h"

#include <condition_variable>
#include <mutex>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/AssetExportSession.h"
#include "av/Composition.h"
#include "av/VideoComposition.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"
#include "ui/Layer.h"

VEConvertPhotoState::VEConvertPhotoState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEConvertPhotoState", NextRule::Plain) {}

void VEConvertPhotoState::background(VEThumbnailContext& context) {
    setNextState(context.stateOfCopyPhotoThumbnail());
    const std::shared_ptr<photos::Asset> asset = context.photoAsset;
    const auto& library = context.library();
    // A missing asset or library gives a null picture, which in turn gives a null upright image,
    // so the one check below covers all these cases.
    const auto picture = asset && library ? library->fullResolutionImage(*asset) : nullptr;
    const auto upright = picture ? context.fixImageOrientation(*picture, asset->orientation) : nullptr;
    if (!upright || upright->isEmpty()) {
        // The thumbnail step finds no movie and caches an entry without a picture.
        ZYRLog("thumbnail: no picture for %@", asset ? asset->url : std::string("(no asset)"));
        return;
    }
    // The upright picture's pixels: a photo stored turned keeps its shape
    // instead of being stretched over the stored sides.
    const double w = upright->pixelWidth(), h = upright->pixelHeight();
    const ui::Rect frame{0, 0, w, h};
    auto parentLayer = ui::Layer::make();
    auto videoLayer = ui::Layer::make();
    parentLayer->setFrame(frame);
    videoLayer->setFrame(frame);
    parentLayer->addSublayer(videoLayer);
    auto imageLayer = ui::Layer::make();
    // At scale 1.0 one point equals one pixel, which matches the frame measured in pixels.
    imageLayer->setContents(upright->withScale(1.0));
    imageLayer->setOpacity(1.0);
    imageLayer->setFrame(frame);
    // Added after videoLayer and therefore drawn above it: the opaque picture covers the blank
    // video.
    parentLayer->addSublayer(imageLayer);

    auto composition = std::make_shared<av::MutableComposition>();
    const auto track = composition->addMutableTrack(av::MediaType::Video);
    const av::TimeRange range{av::Time::zero(), av::Time::make(1, 1)};
    // The animation tool draws into the frames of a video track, so the composition needs a track
    // that is filled for the whole range even though its own picture is never seen.
    VEHelper::insertBlankTimeRange(range, *track);
    composition->setNaturalSize(av::Size{w, h});
    auto instruction = std::make_shared<VEDefaultInstruction>();
    instruction->setTimeRange(range);
    // Ties the instruction to the blank track; its time range must cover the whole composition,
    // hence the same range for both.
    instruction->setRequiredTrack(track->trackID());
    auto videoComposition = std::make_shared<av::MutableVideoComposition>();
    videoComposition->setRenderSize(av::Size{w, h});
    videoComposition->setInstructions({instruction});
    // With 1/24 second per frame, the one-second range gives 24 frames.
    videoComposition->setFrameDuration(av::Time::make(1, 24));
    videoComposition->setRenderScale(1.0);
    videoComposition->setAnimationTool(
        av::VideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayer(
            videoLayer, parentLayer));

    const auto session = av::AssetExportSession::make(composition, av::AVAssetExportPresetMediumQuality);
    if (!session) return;
    session->setVideoComposition(videoComposition);
    session->setAudioMix(nullptr);
    session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
    session->setOutputURL(context.photoURL);
    session->setShouldOptimizeForNetworkUse(true);
    // The step waits for a final status; a failed or cancelled export leaves no file.
    struct Wait {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    const auto wait = std::make_shared<Wait>();  // shared: the completion may still notify as the step goes on
    session->exportAsynchronously([wait] {
        {
            std::lock_guard lock(wait->mutex);
            // Set under the mutex so that the waiting thread cannot test the flag, miss the
            // notification and then sleep on.
            wait->done = true;
        }
        wait->ended.notify_all();
    });
    {
        std::unique_lock lock(wait->mutex);
        // The predicate covers an export that ended before this wait began, as well as spurious
        // wake-ups.
        wait->ended.wait(lock, [&] { return wait->done; });
    }
    if (session->status() != av::AssetExportSessionStatus::Completed)
        ZYRLog("thumbnail: the movie of %@ was not made: %@", context.photoURL, session->error().description());
}
