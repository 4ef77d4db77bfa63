/*
 * Keeps a track's segments in start order and works out their times when some are added, moved,
 * changed or clipped. Inserting a block pushes back what is in its way, while a move or a changed
 * length lays the followers end to end, closing gaps. The track's end and the re-packing go by
 * list order, so the list must be sorted before they are used. Edits change the shared segments in
 * place, whereas the range queries clip copies. Additions and recorded moves collect in two lists
 * that callers may empty.
 */
#include "VEKernel/Film/VEFilmSegmentManager.h"

#include <algorithm>

#include "VEKernel/Film/VEVideoSegment.h"

namespace {

// Strictly "starts earlier", so that a stable sort keeps equal starts in
// their list order.
bool startsEarlier(const VEFilmSegmentManager::SegmentPtr& a, const VEFilmSegmentManager::SegmentPtr& b) {
    return a->startTimeInTrack() < b->startTimeInTrack();
}

// Answers a reference to one of its arguments, so a result made from a temporary must be used
// within the same expression, as the callers below do.
const av::Time& earlier(const av::Time& a, const av::Time& b) { return b < a ? b : a; }

// An invalid or zero duration takes up no room, so it can overlap nothing.
bool positive(const av::Time& duration) { return duration.isValid() && duration.value > 0; }

// av::TimeRange::overlaps of the segment's range and `range` (whose end is
// given), without making the intersection: the walks test every segment.
bool overlaps(const VEFilmSegment& s, const av::TimeRange& range, const av::Time& rangeEnd) {
    if (!positive(s.durationTime()) || !s.startTimeInTrack().isValid() || !positive(range.duration) ||
        !range.start.isValid())
        return false;
    // Both tests are strict, so ranges that only touch do not overlap: for [0, 5) and [5, 8), 5 <
    // 5 fails.
    return s.startTimeInTrack() < rangeEnd && range.start < s.endTimeInTrack();
}

}  // namespace

VEFilmSegmentManager::SegmentPtr VEFilmSegmentManager::segmentForUUID(const std::string& uuid) const {
    for (const auto& s : segments_)
        if (s->uuid() == uuid) return s;
    return nullptr;
}

void VEFilmSegmentManager::removeAllSegments() {
    segments_.clear();
    addedObjects_.clear();
    updatedObjects_.clear();
}

void VEFilmSegmentManager::cleanup() {
    for (const auto& s : segments_) s->cleanup();
}

VEFilmSegmentManager::SegmentList VEFilmSegmentManager::sortSegments(const SegmentList& segments) {
    SegmentList sorted = segments;
    std::stable_sort(sorted.begin(), sorted.end(), startsEarlier);
    return sorted;
}

void VEFilmSegmentManager::sortSegmentsAccordingToStartTime() {
    std::stable_sort(segments_.begin(), segments_.end(), startsEarlier);
}

void VEFilmSegmentManager::replaceSegmentWithSegment(const SegmentPtr& segment) {
    if (!segment) return;
    // The replacement takes the old list position and is not sorted in; a different start time
    // calls for a sort afterwards.
    for (auto& s : segments_)
        if (s->uuid() == segment->uuid()) s = segment;
}

double VEFilmSegmentManager::endTime() const { return endTimeCM().seconds(); }

av::Time VEFilmSegmentManager::endTimeCM() const {
    // Relies on the sorted list: this is the end of the segment that starts last.
    return segments_.empty() ? av::Time::zero() : segments_.back()->endTimeInTrack();
}

// A time inside a segment moves to that segment's end, so nothing is cut in two: 3 s inside [0, 5)
// gives 5 s. A time in a gap stays as it is.
av::Time VEFilmSegmentManager::fetchingInsertTimeWithStartTime(const av::Time& t) const {
    for (const auto& s : segments_)
        if (s->trackRange().containsTime(t)) return s->endTimeInTrack();
    return t;
}

av::Time VEFilmSegmentManager::addSegments(const SegmentList& segments) {
    segments_.insert(segments_.end(), segments.begin(), segments.end());
    addedObjects_.insert(addedObjects_.end(), segments.begin(), segments.end());
    sortSegmentsAccordingToStartTime();
    // An empty argument answers the zero time even when the track already has segments.
    if (segments_.empty() || segments.empty()) return av::Time::zero();
    return segments.back()->endTimeInTrack();
}

// Lays the given segments end to end from the insertion point, overwriting their start times. The
// pointers must not be null. With an empty list nothing moves and the insertion point itself is
// answered.
av::Time VEFilmSegmentManager::addSegments(const SegmentList& segments, const av::Time& t) {
    const av::Time insertion = fetchingInsertTimeWithStartTime(t);
    av::Time cursor = insertion;
    for (const auto& s : segments) {
        s->setStartTimeInTrack(cursor);
        cursor = cursor.add(s->durationTime());
    }
    // Before the new ones join the list, so that only the old ones move.
    adjustSegmentsWithTimeRange({insertion, cursor.subtract(insertion)});
    segments_.insert(segments_.end(), segments.begin(), segments.end());
    addedObjects_.insert(addedObjects_.end(), segments.begin(), segments.end());
    sortSegmentsAccordingToStartTime();
    return cursor;
}

av::Time VEFilmSegmentManager::addSegment(const SegmentPtr& segment, const av::Time& t) {
    return addSegments(SegmentList{segment}, t);
}

// Goes through the list in start order with a range that grows by each segment it pushes back. For
// the range [4, 7) and segments [5, 8), [8, 10) and [20, 22), the first moves to 7 and the range
// ends at 10; the second then overlaps, moves to 10 and the end becomes 12; the third stays, so
// later gaps absorb the push.
void VEFilmSegmentManager::adjustSegmentsWithTimeRange(const av::TimeRange& range) {
    av::TimeRange r = range;
    av::Time end = r.end();
    for (const auto& s : segments_) {
        if (!overlaps(*s, r, end)) continue;
        s->setStartTimeInTrack(end);
        r.duration = r.duration.add(s->durationTime());
        end = r.end();
        updatedObjects_[s->uuid()] = s;
    }
}

void VEFilmSegmentManager::adjustNextSegmentsWithIndex(std::size_t index, const av::Time& t) { repack(index, t, true); }

// Durations stay and gaps close. An index at or past the end does nothing, so callers may pass the
// position after the last segment. With `record` off the moves do not enter updatedObjects_.
void VEFilmSegmentManager::repack(std::size_t index, const av::Time& t, bool record) {
    av::Time cursor = t;
    for (std::size_t i = index; i < segments_.size(); ++i) {
        const auto& s = segments_[i];
        s->setStartTimeInTrack(cursor);
        cursor = cursor.add(s->durationTime());
        if (record) updatedObjects_[s->uuid()] = s;
    }
}

// Records the change; for a video segment, or a class derived from it, the followers are also
// re-packed from its new end.
void VEFilmSegmentManager::didChangeForSegment(const SegmentPtr& segment) {
    if (!segment) return;
    updatedObjects_[segment->uuid()] = segment;
    if (!dynamic_cast<const VEVideoSegment*>(segment.get())) return;
    // Compares pointers, not UUIDs: a copy of a listed segment is recorded but moves no followers.
    const auto it = std::find(segments_.begin(), segments_.end(), segment);
    if (it == segments_.end()) return;
    adjustNextSegmentsWithIndex(std::size_t(it - segments_.begin()) + 1, segment->endTimeInTrack());
}

bool VEFilmSegmentManager::changeStartTimeForEntireTrack(const av::Time& t) {
    if (segments_.empty()) return false;
    // An invalid time counts as zero. Gaps between the segments close as well.
    repack(0, t.isValid() ? t : av::Time::zero(), false);
    return true;
}

std::size_t VEFilmSegmentManager::indexForUUID(const std::string& uuid) const {
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i]->uuid() == uuid) return i;
    return segments_.size();
}

// Puts the segment directly before the target. With A [0, 2), B [2, 5) and C [5, 9), moving A to C
// shifts C to 7 and sets A to 5; sorting gives B, A, C, and re-packing from 0 starts them at 0, 3
// and 5.
void VEFilmSegmentManager::moveSegmentWithUUID(const std::string& uuid, const std::string& targetUUID) {
    const std::size_t from = indexForUUID(uuid), to = indexForUUID(targetUUID);
    if (from == segments_.size() || to == segments_.size()) return;
    const SegmentPtr moved = segments_[from];
    // Read before anything moves, since the moved segment may be the one that starts the track.
    const av::Time first = segments_.front()->startTimeInTrack();
    const av::Time targetStart = segments_[to]->startTimeInTrack();
    // Unrecorded: the whole list is re-packed and recorded below.
    repack(to, targetStart.add(moved->durationTime()), false);
    moved->setStartTimeInTrack(targetStart);
    updatedObjects_[moved->uuid()] = moved;
    sortSegmentsAccordingToStartTime();
    adjustNextSegmentsWithIndex(0, first);
}

void VEFilmSegmentManager::moveSegmentToLastWithUUID(const std::string& uuid) {
    const std::size_t from = indexForUUID(uuid);
    if (from == segments_.size()) return;
    const SegmentPtr moved = segments_[from];
    const av::Time first = segments_.front()->startTimeInTrack();
    // Starting at the track's present end sorts it behind the others; the re-pack then closes the
    // hole it left.
    moved->setStartTimeInTrack(endTimeCM());
    updatedObjects_[moved->uuid()] = moved;
    sortSegmentsAccordingToStartTime();
    adjustNextSegmentsWithIndex(0, first);
}

// Removes overlaps by moving segments later, never earlier, so gaps stay. Each step reads the end
// its predecessor has just been given. These moves are not recorded.
void VEFilmSegmentManager::adaptAllSegments() {
    for (std::size_t i = 1; i < segments_.size(); ++i) {
        const av::Time previousEnd = segments_[i - 1]->endTimeInTrack();
        if (segments_[i]->startTimeInTrack() < previousEnd) segments_[i]->setStartTimeInTrack(previousEnd);
    }
}

VEFilmSegmentManager::SegmentPtr VEFilmSegmentManager::removeSegmentWithUUID(const std::string& uuid) {
    const std::size_t i = indexForUUID(uuid);
    if (i == segments_.size()) return nullptr;
    SegmentPtr removed = segments_[i];
    // The followers keep their times, so a gap remains, and the change lists may still hold the
    // segment.
    segments_.erase(segments_.begin() + std::ptrdiff_t(i));
    return removed;
}

VEFilmSegmentManager::SegmentList VEFilmSegmentManager::segmentsAtIntersection(const av::TimeRange& range) const {
    SegmentList copies;
    const av::Time end = range.end();
    for (const auto& s : segments_)
        if (overlaps(*s, range, end)) copies.push_back(s->copy());
    return copies;
}

void VEFilmSegmentManager::splitSegment(VEFilmSegment& segment, const av::TimeRange& range) {
    // Taken before the start moves, because the end is computed from start plus duration.
    const av::Time end = segment.endTimeInTrack();
    if (segment.startTimeInTrack() < range.start) {
        // Skips as much of the source as is cut off in front: [2, 10) with split time 1, clipped
        // to [4, 7), gets split time 3, start 4 and duration 3.
        segment.setSplitTime(segment.splitTime().add(range.start.subtract(segment.startTimeInTrack())));
        segment.setStartTimeInTrack(range.start);
    }
    segment.setDurationTime(earlier(end, range.end()).subtract(segment.startTimeInTrack()));
}

VEFilmSegmentManager::SegmentList VEFilmSegmentManager::segmentsInRange(const av::TimeRange& range) const {
    SegmentList copies = segmentsAtIntersection(range);
    if (copies.empty()) return copies;
    // These are copies, so clipping leaves the track alone. A single overlapping segment gets both
    // its ends cut here.
    splitSegment(*copies.front(), range);
    if (copies.size() > 1) {
        VEFilmSegment& last = *copies.back();
        last.setDurationTime(earlier(last.endTimeInTrack(), range.end()).subtract(last.startTimeInTrack()));
    }
    return copies;
}
