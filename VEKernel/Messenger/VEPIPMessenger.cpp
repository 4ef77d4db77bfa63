/*
 * Turns each picture-in-picture segment event into the matching IVEWatchFilmPIP call, with a load
 * announced as a refresh. The list forms inherited from VEVideoMessenger loop over these
 * overrides, so a batch load, create or update reaches IVEWatchFilmPIP one segment at a time.
 */
#include "VEKernel/Messenger/VEPIPMessenger.h"

void VEPIPMessenger::didCreateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmPIP>([&](IVEWatchFilmPIP& o) { o.filmPIPDidCreate(segment); });
}

void VEPIPMessenger::didUpdateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmPIP>([&](IVEWatchFilmPIP& o) { o.filmPIPDidUpdate(segment); });
}

void VEPIPMessenger::didRemoveWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmPIP>([&](IVEWatchFilmPIP& o) { o.filmPIPDidRemove(segment); });
}

void VEPIPMessenger::didLoadWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmPIP>([&](IVEWatchFilmPIP& o) { o.filmPIPDidRefresh(segment); });
}

void VEPIPMessenger::didSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) {
    relay<IVEWatchFilmPIP>([&](IVEWatchFilmPIP& o) { o.filmPIPDidSplit(segment, newSegment); });
}
