#pragma once
// Transition item events, relayed to IVEWatchFilmTransition observers. The
// list forms take video sections and announce each one's transition item.

#include <memory>

#include "VEKernel/Messenger/IVEWatchFilmTransition.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"

class VETransitionItem;

class VETransitionMessenger : public VEVideoMessenger {
public:
    using ItemPtr = std::shared_ptr<VETransitionItem>;
    using VEVideoMessenger::didCreateWithObject;
    using VEVideoMessenger::didLoadWithObject;
    using VEVideoMessenger::didRemoveWithObject;
    using VEVideoMessenger::didUpdateWithObject;

    void didCreateWithObject(const ItemPtr& item);
    void didUpdateWithObject(const ItemPtr& item);
    void didRemoveWithObject(const ItemPtr& item);
    void didLoadWithObject(const ItemPtr& item);
    void didChange();

    // Each section's item in order (sections without one are skipped); the
    // first two then announce one change.
    void didLoad(const SegmentList& sections) override;
    void didCreate(const SegmentList& sections) override;
    void didUpdate(const SegmentList& sections) override;

private:
    template <class Each>
    static void forEachItem(const SegmentList& sections, Each&& each);
};
