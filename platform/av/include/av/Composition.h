#pragma once
// A mutable composition as a timeline model: tracks of segments, each a
// source range of an asset track placed at a target range, or an empty
// range. Inserting pushes what lies at and after the point later (a segment
// cut by the point is split); scaling stretches the segments of a range.
// Nothing is decoded here. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "av/Time.h"
#include "fnd/Error.h"

namespace av {

inline constexpr std::int64_t kErrorInvalidSourceMedia = -11822;

struct CompositionTrackSegment {
    bool isEmpty = false;
    std::string sourcePath;        // the asset's file; empty for an empty segment
    std::int32_t sourceTrackID = 0;
    TimeRange source;              // in the source's time; for an empty segment equal to target
    TimeRange target;              // in the composition's time
};

class CompositionTrack {
public:
    CompositionTrack(std::int32_t trackID, MediaType type) : trackID_(trackID), mediaType_(type) {}

    std::int32_t trackID() const { return trackID_; }
    MediaType mediaType() const { return mediaType_; }
    const AffineTransform& preferredTransform() const { return preferredTransform_; }
    void setPreferredTransform(const AffineTransform& t) { preferredTransform_ = t; }
    const std::vector<CompositionTrackSegment>& segments() const { return segments_; }
    // From zero to the last segment's end.
    TimeRange timeRange() const;

    // The range of `source` (it must lie inside the source track, else an
    // error and no change) placed at `at`; an `at` past the end leaves the gap empty.
    bool insertTimeRange(const TimeRange& range, const AssetTrack& source, const Time& at, fnd::Error* error = nullptr);
    // An empty range at `range.start`, pushing what follows.
    void insertEmptyTimeRange(const TimeRange& range);
    // The segments within `range` stretched or squeezed to `duration`; what follows moves with it.
    void scaleTimeRange(const TimeRange& range, const Time& duration);

private:
    // Splits the segment that `t` falls strictly inside; answers the index of the first segment at or after `t`.
    std::size_t splitAt(const Time& t);
    void shiftFrom(std::size_t index, const Time& by);
    void fillGapTo(const Time& at);

    std::int32_t trackID_;
    MediaType mediaType_;
    AffineTransform preferredTransform_;
    std::vector<CompositionTrackSegment> segments_;
};

class MutableComposition {
public:
    // `preferredTrackID` 0: the composition chooses (one past the highest).
    std::shared_ptr<CompositionTrack> addMutableTrack(MediaType type, std::int32_t preferredTrackID = 0);
    void removeTrack(const std::shared_ptr<CompositionTrack>& track);
    const std::vector<std::shared_ptr<CompositionTrack>>& tracks() const { return tracks_; }
    std::vector<std::shared_ptr<CompositionTrack>> tracksWithMediaType(MediaType type) const;
    std::shared_ptr<CompositionTrack> trackWithTrackID(std::int32_t id) const;
    // The longest track's end.
    Time duration() const;
    const Size& naturalSize() const { return naturalSize_; }
    void setNaturalSize(Size size) { naturalSize_ = size; }
    // A deep copy: tracks of its own with the same IDs, segments and transforms
    // (a reader or an export holds one while the original is edited).
    std::shared_ptr<MutableComposition> copy() const {
        auto c = std::make_shared<MutableComposition>();
        c->naturalSize_ = naturalSize_;
        for (const auto& t : tracks_) c->tracks_.push_back(std::make_shared<CompositionTrack>(*t));
        return c;
    }

private:
    std::vector<std::shared_ptr<CompositionTrack>> tracks_;
    Size naturalSize_;
};

}  // namespace av
