/*
 * Measures a clip's span, counting start 5 and end 3 as 0 long, and makes copies sharing the
 * source object.
 */
#include "editor/ZYRVEClipModel.h"

double ZYRVEClipModel::clipDuration() const {
    const double d = clipEndTime_ - clipStartTime_;
    return d > 0 ? d : 0.0;
}

std::shared_ptr<ZYRVEClipModel> ZYRVEClipModel::copy() const {
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->sourceObject_ = sourceObject_;
    clip->clipStartTime_ = clipStartTime_;
    clip->clipEndTime_ = clipEndTime_;
    return clip;
}
