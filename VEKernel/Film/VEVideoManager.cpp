/*
 * Snaps insertion times to section boundaries, closes the gap after a removal, and derives a 16:9
 * render size from the sections. The time lookups rely on the segments being in track order, since
 * the front and back are taken as the track's two ends.
 */
#include "VEKernel/Film/VEVideoManager.h"

#include <cmath>

#include "VEKernel/Film/VEVideoSegment.h"

namespace {
double roundHalfUp(double v) { return std::trunc(v + 0.5); }
}  // namespace

av::Time VEVideoManager::fetchingInsertTimeWithStartTime(const av::Time& t) const {
    if (segments_.empty()) return t;
    // A time inside a section goes to that section's end, however close to its start it lies.
    for (const auto& s : segments_)
        if (s->trackRange().containsTime(t)) return s->endTimeInTrack();
    // Before the track: to its beginning; after it: to its end.
    const auto& first = segments_.front();
    if (!(first->startTimeInTrack() < t)) return first->startTimeInTrack();
    const auto& last = segments_.back();
    // No section contains the time, so one at or after the last start lies past the track's end.
    if (!(t < last->startTimeInTrack())) return last->endTimeInTrack();
    return t;
}

VEFilmSegmentManager::SegmentPtr VEVideoManager::removeSegmentWithUUID(const std::string& uuid) {
    const std::size_t i = indexForUUID(uuid);
    if (i == segments_.size()) return nullptr;
    SegmentPtr removed = segments_[i];
    // Runs before the erase, while i + 1 is still the index of the section after the removed one.
    adjustNextSegmentsWithIndex(i + 1, removed->startTimeInTrack());
    segments_.erase(segments_.begin() + std::ptrdiff_t(i));
    return removed;
}

ui::Size VEVideoManager::composeSize() const {
    bool found = false;
    ui::Size kept = kDefaultComposeSize;
    for (const auto& segment : segments_) {
        const auto* section = dynamic_cast<const VEVideoSegment*>(segment.get());
        if (!section || section->type() == VEVideoSegment::kTypePhoto) continue;
        const double w = section->renderSize().width, h = section->renderSize().height;
        // Upright pictures are measured as if turned on their side, so 1080 x 1920 asks for 1920 x
        // 1080.
        const bool upright = w / h < 1;
        const double longSide = upright ? h : w, shortSide = upright ? w : h;
        const double height = roundHalfUp(longSide * 9 / 16), width = roundHalfUp(shortSide * 16 / 9);
        // Narrower than 16:9: widen to the short side; else cut the height to the long side.
        const ui::Size candidate = height < shortSide ? ui::Size(width, shortSide) : ui::Size(longSide, height);
        // The first section counted replaces the default even when narrower; after that only a
        // wider frame does.
        if (!found || candidate.width > kept.width) kept = candidate;
        found = true;
    }
    return kept;
}
