/*
 * Relays the create, update, remove and load of a title to IVEWatchFilmText observers, a load
 * being announced as a refresh. didSplit is not overridden, so a split still goes out through the
 * base's IVEWatchFilmSection relay.
 */
#include "VEKernel/Messenger/VETextMessenger.h"

void VETextMessenger::didCreateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmText>([&](IVEWatchFilmText& o) { o.filmTextDidCreate(segment); });
}

void VETextMessenger::didUpdateWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmText>([&](IVEWatchFilmText& o) { o.filmTextDidUpdate(segment); });
}

void VETextMessenger::didRemoveWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmText>([&](IVEWatchFilmText& o) { o.filmTextDidRemove(segment); });
}

void VETextMessenger::didLoadWithObject(const SegmentPtr& segment) {
    relay<IVEWatchFilmText>([&](IVEWatchFilmText& o) { o.filmTextDidRefresh(segment); });
}
