#pragma once
// One track's segments, sorted by start time, with the track's time
// arithmetic: insertion points, push-back, moves, removal, re-packing and
// clipping to a window. Records what it added and what it moved since the
// kernel last looked. No lock: the editing thread changes it; the range
// queries hand out copies.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilmSegment.h"
#include "av/Time.h"

class VEFilmSegmentManager {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;
    using SegmentList = std::vector<SegmentPtr>;

    virtual ~VEFilmSegmentManager() = default;

    const SegmentList& segments() const { return segments_; }
    // Callers may empty these two.
    SegmentList& addedObjects() { return addedObjects_; }
    std::map<std::string, SegmentPtr>& updatedObjects() { return updatedObjects_; }

    // The track's segments as the class the caller knows them to be.
    template <class T>
    std::vector<std::shared_ptr<T>> segmentsAs() const {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(segments_.size());
        for (const auto& s : segments_) out.push_back(std::static_pointer_cast<T>(s));
        return out;
    }

    SegmentPtr segmentForUUID(const std::string& uuid) const;
    void removeAllSegments();
    // Each segment's own cleanup; the list stays.
    void cleanup();
    // Ascending by start; equal starts keep their list order.
    static SegmentList sortSegments(const SegmentList& segments);
    void sortSegmentsAccordingToStartTime();
    void replaceSegmentWithSegment(const SegmentPtr& segment);

    // Where the last segment of the list ends: 0.0 s / the zero time when empty.
    double endTime() const;
    av::Time endTimeCM() const;

    // Where segments asked for at `t` are placed.
    virtual av::Time fetchingInsertTimeWithStartTime(const av::Time& t) const;
    // Appends as they are; answers the end of the last given segment (the
    // zero time while the list stays empty).
    av::Time addSegments(const SegmentList& segments);
    // Places the block from the insertion point on, pushes back what is in
    // the way; answers where the block ends.
    av::Time addSegments(const SegmentList& segments, const av::Time& t);
    av::Time addSegment(const SegmentPtr& segment, const av::Time& t);
    void adjustSegmentsWithTimeRange(const av::TimeRange& range);

    void adjustNextSegmentsWithIndex(std::size_t index, const av::Time& t);
    void didChangeForSegment(const SegmentPtr& segment);
    bool changeStartTimeForEntireTrack(const av::Time& t);
    void moveSegmentWithUUID(const std::string& uuid, const std::string& targetUUID);
    void moveSegmentToLastWithUUID(const std::string& uuid);
    void adaptAllSegments();

    // Takes the segment out and answers it; none for an unknown UUID.
    virtual SegmentPtr removeSegmentWithUUID(const std::string& uuid);

    // Copies of the segments overlapping `range`, in list order.
    SegmentList segmentsAtIntersection(const av::TimeRange& range) const;
    // Clips `segment` in place to `range`.
    static void splitSegment(VEFilmSegment& segment, const av::TimeRange& range);
    // The overlapping copies, the first clipped at both ends, the last at its end.
    SegmentList segmentsInRange(const av::TimeRange& range) const;

protected:
    // The list position of the first segment with that UUID; size() for none.
    std::size_t indexForUUID(const std::string& uuid) const;
    // One after the other from `t`, from list position `index` on.
    void repack(std::size_t index, const av::Time& t, bool record);

    SegmentList segments_;
    SegmentList addedObjects_;
    std::map<std::string, SegmentPtr> updatedObjects_;
};
