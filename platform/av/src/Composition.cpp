/*
 * Edits a composition's tracks as lists of segments, each mapping a stretch of source time onto a
 * stretch of track time. The edits keep the segments back to back from time zero: they cut at the
 * edit point, move what follows, then put in or resize segments. A start past the track's end is
 * first bridged with an empty segment when inserting. Empty segments carry their target range as
 * their source range too, so code that moves or resizes one must update both.
 */
#include "av/Composition.h"

#include <algorithm>

namespace av {
namespace {

std::int32_t finestScale(std::initializer_list<Time> times) {
    // Never coarser than 1/600 s, even when the times given have smaller scales.
    std::int32_t scale = 600;
    for (const Time& t : times)
        if (t.isValid()) scale = std::max(scale, t.timescale);
    return scale;
}

// x · num / den, at the finest of the scales involved.
Time scaled(const Time& x, const Time& num, const Time& den) {
    // Without a usable ratio `x` comes back unscaled; this also keeps a zero `den` out of the
    // division.
    if (!x.isValid() || !num.isValid() || !den.isValid() || den.value == 0) return x;
    return Time::makeWithSeconds(x.seconds() * num.seconds() / den.seconds(), finestScale({x, num, den}));
}

Time later(const Time& a, const Time& b) { return a < b ? b : a; }

}  // namespace

TimeRange CompositionTrack::timeRange() const {
    if (segments_.empty()) return {Time::zero(), Time::zero()};
    return {Time::zero(), segments_.back().target.end()};
}

// Returns the index of the first segment that starts at or after `t`, cutting a segment in two
// when `t` falls strictly inside it. A segment 0–10 s playing source 5–15 s, cut at 4 s, becomes
// 0–4 s from source 5–9 s and 4–10 s from source 9–15 s, and the result is the second one's index.
// At an existing boundary nothing is cut, and past the end the result is the list's size.
std::size_t CompositionTrack::splitAt(const Time& t) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& s = segments_[i];
        if (!(s.target.start < t)) return i;
        if (!(t < s.target.end())) continue;
        CompositionTrackSegment first = s, second = s;
        const Time into = t.subtract(s.target.start);
        // The cut is in track time, so a stretched segment needs it converted: 2 s into a 4 s
        // target that plays 8 s of source is 4 s into the source.
        const Time sourceInto = s.isEmpty ? into : scaled(into, s.source.duration, s.target.duration);
        first.target.duration = into;
        first.source.duration = sourceInto;
        second.target = {t, s.target.end().subtract(t)};
        second.source = {s.source.start.add(sourceInto), s.source.duration.subtract(sourceInto)};
        if (s.isEmpty) {
            first.source = first.target;
            second.source = second.target;
        }
        segments_[i] = first;
        segments_.insert(segments_.begin() + std::ptrdiff_t(i) + 1, second);
        return i + 1;
    }
    return segments_.size();
}

// `by` may be negative, as when a range has been scaled to a shorter one.
void CompositionTrack::shiftFrom(std::size_t index, const Time& by) {
    for (std::size_t i = index; i < segments_.size(); ++i) {
        auto& s = segments_[i];
        s.target.start = s.target.start.add(by);
        if (s.isEmpty) s.source = s.target;
    }
}

void CompositionTrack::fillGapTo(const Time& at) {
    const Time end = timeRange().end();
    if (!(end < at)) return;
    CompositionTrackSegment gap;
    gap.isEmpty = true;
    gap.target = {end, at.subtract(end)};
    gap.source = gap.target;
    segments_.push_back(gap);
}

bool CompositionTrack::insertTimeRange(const TimeRange& range, const AssetTrack& source, const Time& at,
                                       fnd::Error* error) {
    const TimeRange within = range.intersection(source.timeRange);
    // The range must lie wholly inside the source track; one that reaches past it is refused, not
    // trimmed, and the segments stay as they were.
    if (!range.isValid() || range.isEmpty() || !at.isValid() || within.isEmpty() || !(within == range)) {
        if (error)
            *error = fnd::Error{kAVErrorDomain, kErrorInvalidSourceMedia, "the range leaves the source track"};
        return false;
    }
    auto asset = source.asset.lock();
    fillGapTo(at);
    const std::size_t index = splitAt(at);
    // Shifting comes after the cut and before the insertion, so only the later part moves: 3 s put
    // at 4 s into a 10 s segment gives 0–4, 4–7 and 7–13 s.
    shiftFrom(index, range.duration);
    CompositionTrackSegment s;
    s.sourcePath = asset ? asset->path() : std::string();
    s.sourceTrackID = source.trackID;
    s.source = range;
    s.target = {at, range.duration};
    segments_.insert(segments_.begin() + std::ptrdiff_t(index), s);
    if (segments_.size() == 1) preferredTransform_ = source.preferredTransform;
    return true;
}

void CompositionTrack::insertEmptyTimeRange(const TimeRange& range) {
    if (!range.isValid() || range.isEmpty()) return;
    fillGapTo(range.start);
    const std::size_t index = splitAt(range.start);
    shiftFrom(index, range.duration);
    CompositionTrackSegment s;
    s.isEmpty = true;
    s.target = range;
    s.source = range;
    segments_.insert(segments_.begin() + std::ptrdiff_t(index), s);
}

void CompositionTrack::scaleTimeRange(const TimeRange& range, const Time& duration) {
    if (!range.isValid() || range.isEmpty() || !duration.isValid() || duration.value < 0) return;
    const std::size_t from = splitAt(range.start);
    // Cut second, at a later time, so `from` stays valid and `to` already counts the segment the
    // first cut may have added.
    const std::size_t to = splitAt(range.end());
    Time at = range.start;
    for (std::size_t i = from; i < to; ++i) {
        auto& s = segments_[i];
        // Only the target changes, which is what alters the speed. Segments of 1 s and 3 s scaled
        // from 4 s to 8 s become 2 s and 6 s, laid end to end from the range's start.
        s.target = {at, scaled(s.target.duration, duration, range.duration)};
        if (s.isEmpty) s.source = s.target;
        at = s.target.end();
    }
    // What follows starts where the scaled range now ends.
    const Time moved = at.subtract(range.end());
    if (moved.value != 0) shiftFrom(to, moved);
}

std::shared_ptr<CompositionTrack> MutableComposition::addMutableTrack(MediaType type, std::int32_t preferredTrackID) {
    std::int32_t id = preferredTrackID;
    // An ID that is not positive or already taken gives way to one above the highest in use: with
    // tracks 1 and 5, asking for 5 yields 6.
    if (id <= 0 || trackWithTrackID(id)) {
        id = 1;
        for (const auto& t : tracks_) id = std::max(id, t->trackID() + 1);
    }
    auto track = std::make_shared<CompositionTrack>(id, type);
    tracks_.push_back(track);
    return track;
}

void MutableComposition::removeTrack(const std::shared_ptr<CompositionTrack>& track) {
    tracks_.erase(std::remove(tracks_.begin(), tracks_.end(), track), tracks_.end());
}

std::vector<std::shared_ptr<CompositionTrack>> MutableComposition::tracksWithMediaType(MediaType type) const {
    std::vector<std::shared_ptr<CompositionTrack>> out;
    for (const auto& t : tracks_)
        if (t->mediaType() == type) out.push_back(t);
    return out;
}

std::shared_ptr<CompositionTrack> MutableComposition::trackWithTrackID(std::int32_t id) const {
    for (const auto& t : tracks_)
        if (t->trackID() == id) return t;
    return nullptr;
}

Time MutableComposition::duration() const {
    Time longest = Time::zero();
    for (const auto& t : tracks_) longest = later(longest, t->timeRange().end());
    return longest;
}

}  // namespace av
