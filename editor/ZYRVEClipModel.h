#pragma once
// One clip for the editor: a span of a video (start and end in seconds) and
// the thumbnails that show it.

#include <memory>
#include <vector>

#include "editor/ZYRVESingleThumbnail.h"

class ZYRVEClipModel {
public:
    using Thumbnails = std::vector<std::shared_ptr<ZYRVESingleThumbnail>>;

    double clipStartTime() const { return clipStartTime_; }
    void setClipStartTime(double seconds) { clipStartTime_ = seconds; }
    double clipEndTime() const { return clipEndTime_; }
    void setClipEndTime(double seconds) { clipEndTime_ = seconds; }
    // End minus start, never below 0.
    double duration() const { return clipEndTime_ > clipStartTime_ ? clipEndTime_ - clipStartTime_ : 0.0; }

    const Thumbnails& thumbnails() const { return thumbnails_; }
    void setThumbnails(Thumbnails thumbnails) { thumbnails_ = std::move(thumbnails); }

private:
    double clipStartTime_ = 0;
    double clipEndTime_ = 0;
    Thumbnails thumbnails_;
};
