/*
 * Relays transition item events to IVEWatchFilmTransition observers. The list forms receive video
 * sections, pull out each section's transition item through forEachItem and hand it to the
 * per-item overloads, which the ItemPtr argument selects over the inherited segment ones.
 */
#include "VEKernel/Messenger/VETransitionMessenger.h"

#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VEVideoSegment.h"

void VETransitionMessenger::didCreateWithObject(const ItemPtr& item) {
    relay<IVEWatchFilmTransition>([&](IVEWatchFilmTransition& o) { o.filmTransitionDidCreate(item); });
}

void VETransitionMessenger::didUpdateWithObject(const ItemPtr& item) {
    relay<IVEWatchFilmTransition>([&](IVEWatchFilmTransition& o) { o.filmTransitionDidUpdate(item); });
}

void VETransitionMessenger::didRemoveWithObject(const ItemPtr& item) {
    relay<IVEWatchFilmTransition>([&](IVEWatchFilmTransition& o) { o.filmTransitionDidRemove(item); });
}

void VETransitionMessenger::didLoadWithObject(const ItemPtr& item) {
    relay<IVEWatchFilmTransition>([&](IVEWatchFilmTransition& o) { o.filmTransitionDidRefresh(item); });
}

void VETransitionMessenger::didChange() {
    relay<IVEWatchFilmTransition>([](IVEWatchFilmTransition& o) { o.filmTransitionDidChange(); });
}

// A null entry or a segment that is not a VEVideoSegment makes the dynamic_cast null and is
// skipped, so mixed lists are accepted.
template <class Each>
void VETransitionMessenger::forEachItem(const SegmentList& sections, Each&& each) {
    for (const auto& s : sections) {
        const auto* section = dynamic_cast<const VEVideoSegment*>(s.get());
        if (section && section->transition()) each(section->transition());
    }
}

// Three sections of which one has no transition give two refresh calls and then one change call;
// an empty list still gives the change call.
void VETransitionMessenger::didLoad(const SegmentList& sections) {
    forEachItem(sections, [this](const ItemPtr& item) { didLoadWithObject(item); });
    didChange();
}

void VETransitionMessenger::didCreate(const SegmentList& sections) {
    forEachItem(sections, [this](const ItemPtr& item) { didCreateWithObject(item); });
    didChange();
}

// Sends no didChange afterwards, unlike didLoad and didCreate.
void VETransitionMessenger::didUpdate(const SegmentList& sections) {
    forEachItem(sections, [this](const ItemPtr& item) { didUpdateWithObject(item); });
}
