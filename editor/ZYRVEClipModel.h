#pragma once
// One clip for the editor: a span of a source (start and end in the
// source's own seconds) and the thumbnails that show it. A template's music
// clip holds its cover here.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "editor/ZYRVEInResource.h"

class ZYRVESingleThumbnail;

class ZYRVEClipModel {
public:
    using Thumbnails = std::vector<std::shared_ptr<ZYRVESingleThumbnail>>;

    ZYRVEClipModel() = default;
    // Copies go through copy(): a copy is a new clip of the same span, not
    // the same record twice.
    ZYRVEClipModel(const ZYRVEClipModel&) = delete;
    ZYRVEClipModel& operator=(const ZYRVEClipModel&) = delete;

    const std::shared_ptr<ZYRVEInResource>& sourceObject() const { return sourceObject_; }
    void setSourceObject(std::shared_ptr<ZYRVEInResource> source) { sourceObject_ = std::move(source); }
    // The quick-clip screen numbers its clips; 0 elsewhere.
    std::int32_t timelineID() const { return timelineID_; }
    void setTimelineID(std::int32_t timelineID) { timelineID_ = timelineID; }
    const Thumbnails& thumbnails() const { return thumbnails_; }
    void setThumbnails(Thumbnails thumbnails) { thumbnails_ = std::move(thumbnails); }

    double clipStartTime() const { return clipStartTime_; }
    void setClipStartTime(double seconds) { clipStartTime_ = seconds; }
    double clipEndTime() const { return clipEndTime_; }
    void setClipEndTime(double seconds) { clipEndTime_ = seconds; }
    // End minus start, never below 0.
    double clipDuration() const;
    // The clip strip's name for it.
    double duration() const { return clipDuration(); }

    // The same source (shared) and span; timelineID 0 and no thumbnails.
    std::shared_ptr<ZYRVEClipModel> copy() const;

private:
    std::shared_ptr<ZYRVEInResource> sourceObject_;
    std::int32_t timelineID_ = 0;
    Thumbnails thumbnails_;
    double clipStartTime_ = 0;
    double clipEndTime_ = 0;
};
