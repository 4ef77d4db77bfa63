/*
 * Works out where a transition's two nodes lie on the track, from the current times of the
 * sections they name.
 */
#include "VEKernel/Film/VETransitionItem.h"

#include "VEKernel/Film/VEVideoSegment.h"

namespace {
av::TimeRange zeroRange() { return {av::Time::zero(), av::Time::zero()}; }
}  // namespace

av::TimeRange VETransitionItem::openNodeTimeRange() const {
    const auto section = openNode_ ? openNode_->videoSegment() : nullptr;
    if (!section) return zeroRange();
    const av::Time end = section->endTimeInTrack();
    // Counted back from the section's end: a section ending at 10 s with a node of 0.5 s gives a
    // range starting at 9.5 s.
    return {end.subtract(openNode_->duration()), openNode_->duration()};
}

av::TimeRange VETransitionItem::closeNodeTimeRange() const {
    const auto section = closeNode_ ? closeNode_->videoSegment() : nullptr;
    if (!section) return zeroRange();
    return {section->startTimeInTrack(), closeNode_->duration()};
}
