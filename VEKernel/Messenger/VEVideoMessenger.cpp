/*
 * Announces video section changes to IVEWatchFilmSection observers, one relay per event. The list
 * forms only loop over the virtual per-object calls, so a derived messenger that overrides
 * didCreateWithObject also changes what didCreate sends.
 */
#include "VEKernel/Messenger/VEVideoMessenger.h"

void VEVideoMessenger::didCreateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmSection>([&](IVEWatchFilmSection& o) { o.filmSectionChangeByCreate(segment); });
}

void VEVideoMessenger::didUpdateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmSection>([&](IVEWatchFilmSection& o) { o.filmSectionChangeByUpdate(segment); });
}

void VEVideoMessenger::didRemoveWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmSection>([&](IVEWatchFilmSection& o) { o.filmSectionChangeByRemove(segment); });
}

void VEVideoMessenger::didLoadWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmSection>([&](IVEWatchFilmSection& o) { o.filmSectionChangeByRefresh(segment); });
}

// Makes one relay per segment rather than one for the batch; an empty list relays nothing.
void VEVideoMessenger::didLoad(const SegmentList& segments) {
    for (const auto& s : segments) didLoadWithObject(s);
}

void VEVideoMessenger::didCreate(const SegmentList& segments) {
    for (const auto& s : segments) didCreateWithObject(s);
}

void VEVideoMessenger::didUpdate(const SegmentList& segments) {
    for (const auto& s : segments) didUpdateWithObject(s);
}

void VEVideoMessenger::didCreateByTime(const av::Time& time) {
    relay<IVEWatchFilmSection>([&](IVEWatchFilmSection& o) { o.filmSectionDidCreateAtTime(time); });
}

// Sends both segments in one call instead of as an update and a create. VEPIPMessenger replaces
// this relay, while VETextMessenger and VETransitionMessenger inherit it.
void VEVideoMessenger::didSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) {
    relay<IVEWatchFilmSection>([&](IVEWatchFilmSection& o) { o.filmSectionChangeBySplit(segment, newSegment); });
}
