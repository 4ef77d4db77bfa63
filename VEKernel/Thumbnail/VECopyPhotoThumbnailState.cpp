/*
 * Takes the first frame of a photo's movie as its thumbnail, writes it as a JPEG named after the
 * asset's UUID and caches it as a single record. A movie that cannot be opened or decoded does not
 * stop the step: the record is cached without data and the request still counts as done. The photo
 * fields of the context are then cleared and control goes back to the judge.
 */
#include "VEKernel/Thumbnail/VECopyPhotoThumbnailState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "av/ImageGenerator.h"
#include "fnd/Files.h"
#include "ui/Image.h"

VECopyPhotoThumbnailState::VECopyPhotoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VECopyPhotoThumbnailState", NextRule::Cache) {}

void VECopyPhotoThumbnailState::background(VEThumbnailContext& context) {
    setNextState(context.stateOfJudge());
    const VEALAssetParametersPtr property = context.photoProperty;
    // Without the record there is no UUID to cache under; the remaining count stays as it is.
    if (!property) return;
    auto params = std::make_shared<VEThumbnailParameters>();
    params->index = 0;
    fnd::Error error;
    if (auto movie = av::Asset::open(context.photoURL, &error)) {
        av::AssetImageGenerator generator(std::move(movie));
        generator.setMaximumSize(av::Size{property->increaseSize.width, property->increaseSize.height});
        generator.setAppliesPreferredTrackTransform(true);
        if (const auto frame = generator.copyCGImageAtTime(av::Time::zero(), nullptr, &error))
            params->originData = frame->jpegData(VEThumbnailContext::kJPEGQuality);
    }
    if (params->originData.empty()) {
        // No movie (its export failed): the entry has no picture and the photo is converted again next time.
        ZYRLog("thumbnail: no picture from %@: %@", context.photoURL, error.description());
    } else {
        VEThumbnailContext::writeJPEG(fnd::files::join(context.photoDirectory(), property->UUID + ".jpeg"),
                                      params->originData);
    }
    // Gives params away, so the file has to be written before this.
    context.setCacheEntry(property->UUID, VEThumbnailParametersPtr(std::move(params)));
    context.photoURL.clear();
    context.photoProperty.reset();
    context.withMission([](VEThumbnailMission& m) {
        // The test keeps the count from falling below zero.
        if (m.countOfRemainingRequest > 0) --m.countOfRemainingRequest;
    });
    context.showProgress(1, 1);
    ZYRLog("完成图片的缓存处理");
}
