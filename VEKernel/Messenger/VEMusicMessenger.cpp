/*
 * Turns each music segment event into one IVEWatchFilmMusic callback through relay. The end time
 * of a new segment is sent by a loop of its own, because two protocols declare that callback.
 */
#include "VEKernel/Messenger/VEMusicMessenger.h"

#include <vector>

void VEMusicMessenger::didCreateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmMusic>([&](IVEWatchFilmMusic& o) { o.filmMusicDidCreate(segment); });
}

void VEMusicMessenger::didUpdateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmMusic>([&](IVEWatchFilmMusic& o) { o.filmMusicDidUpdate(segment); });
}

void VEMusicMessenger::didRemoveWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmMusic>([&](IVEWatchFilmMusic& o) { o.filmMusicDidRemove(segment); });
}

void VEMusicMessenger::didLoadWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmMusic>([&](IVEWatchFilmMusic& o) { o.filmMusicDidRefresh(segment); });
}

void VEMusicMessenger::didSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) {
    relay<IVEWatchFilmMusic>([&](IVEWatchFilmMusic& o) { o.filmMusicDidSplit(segment, newSegment); });
}

void VEMusicMessenger::didCreateByTime(const av::Time& time) {
    // Copied, as relay does, so an observer may change the list from inside its callback.
    const std::vector<ObserverPtr> snapshot = observers();
    for (const auto& observer : snapshot) {
        // The section protocol is tried only when the music one is not adopted; a relay for each
        // would call an observer of both twice.
        if (auto* music = dynamic_cast<IVEWatchFilmMusic*>(observer.get()))
            music->filmSectionDidCreateAtTime(time);
        else if (auto* section = dynamic_cast<IVEWatchFilmSection*>(observer.get()))
            section->filmSectionDidCreateAtTime(time);
    }
}
