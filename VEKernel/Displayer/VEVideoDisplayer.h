#pragma once
// The displayer of video sections (the main track and picture-in-picture):
// the base window comparison, plus the timeline thumbnails of every section
// in the window. It works out which thumbnail slots came into view or went
// out of it, takes their pictures from the thumbnail context's cache and
// tells the thumbnail messenger, keeping the context's book of display keys.
//
// Slot i of a section covers source time from i × step, step = `thumbW` /
// the context's `requireScale` seconds; its key is "i". Section events go
// through the base's main-thread rule; thumbnail calls are made on the
// caller's thread. No lock: one thread at a time.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VEKernel/Displayer/VEDisplayer.h"
#include "VEKernel/Displayer/VESlideAttributes.h"
#include "VEKernel/Thumbnail/VEThumbnailParameters.h"
#include "av/Time.h"

class VEThumbnailContext;
class VEThumbnailMessenger;
class VEVideoSegment;

class VEVideoDisplayer : public VEDisplayer {
public:
    VEVideoDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager,
                     const std::shared_ptr<VEVideoMessenger>& messenger);
    ~VEVideoDisplayer() override;

    // `original` as the split left it, `newSegment` the part behind the cut:
    // the shortened copy and the new section's clipped copy are announced as
    // a split, then the new section's thumbnails as a left slide from its
    // in-point. Nothing when `original` is not shown.
    void didSplitSegment(const SegmentPtr& original, const SegmentPtr& newSegment);
    void splitObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& originSegment,
                                 const SegmentPtr& newSegment);

    // The first matching row of the move table; none for no change and for
    // a range that shrank or grew at both ends.
    static std::optional<VESlideAttributes> orientationFromTimeRange(const av::TimeRange& from,
                                                                     const av::TimeRange& to);

    // The slots of `current` (the section's visible source range) that came
    // into view, announced as a slide to the left or to the right.
    void displayImageWhenLeftSmoothForSegment(const SegmentPtr& segment, const av::TimeRange& current);
    void displayImageWhenRightSmoothForSegment(const SegmentPtr& segment, const av::TimeRange& current);

    const std::map<std::string, av::TimeRange>& latestTR() const { return latestTR_; }
    const std::map<std::string, long>& indexesOfStart() const { return indexesOfStart_; }
    const std::map<std::string, long>& indexesOfEnd() const { return indexesOfEnd_; }
    // Made with the displayer and kept empty: the pictures are the context's.
    const std::map<std::string, VEThumbnailCacheEntry>& cacheThumbnails() const { return cacheThumbnails_; }

    std::shared_ptr<VEThumbnailContext> context() const { return context_.lock(); }
    void setContext(const std::shared_ptr<VEThumbnailContext>& v) { context_ = v; }
    std::shared_ptr<VEThumbnailMessenger> thumbnailMessenger() const { return thumbnailMessenger_.lock(); }
    void setThumbnailMessenger(const std::shared_ptr<VEThumbnailMessenger>& v) { thumbnailMessenger_ = v; }

protected:
    void updateContextInDetailForSegment(const SegmentPtr& segment) override;
    void refreshContextInDetailForSegment(const SegmentPtr& segment) override;
    void removeContextInDetailForSegment(const SegmentPtr& segment) override;
    // The new section of a split: its range noted, a left slide from its in-point.
    void splitContextInDetailForSegment(const SegmentPtr& segment);

private:
    enum class Slide { Left, Right };
    void publishSlots(const SegmentPtr& segment, const av::TimeRange& current, Slide slide);
    // The move from `from` to `current` published as its slide, a right
    // slide after its layout notice, a left one after its notice only when
    // `layoutBeforeLeftSlide`; false when the move is no slide.
    bool publishMove(const SegmentPtr& segment, const av::TimeRange& from, const av::TimeRange& current,
                     bool layoutBeforeLeftSlide);

    std::map<std::string, av::TimeRange> latestTR_;
    std::map<std::string, long> indexesOfStart_;
    std::map<std::string, long> indexesOfEnd_;
    std::map<std::string, VEThumbnailCacheEntry> cacheThumbnails_;
    std::weak_ptr<VEThumbnailContext> context_;
    std::weak_ptr<VEThumbnailMessenger> thumbnailMessenger_;
};
