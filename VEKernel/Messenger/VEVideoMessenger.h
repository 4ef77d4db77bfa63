#pragma once
// Video section events, relayed to IVEWatchFilmSection observers. The
// title, music, picture-in-picture and transition messengers derive from
// it and replace these operations with their own protocol's.

#include <memory>
#include <vector>

#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/VENotifing.h"
#include "VEKernel/Messenger/VEObserverManager.h"
#include "av/Time.h"

class VEVideoMessenger : public VEObserverManager, public VENotifing {
public:
    using SegmentList = std::vector<SegmentPtr>;

    void didCreateWithObject(const SegmentPtr& segment) override;
    void didUpdateWithObject(const SegmentPtr& segment) override;
    void didRemoveWithObject(const SegmentPtr& segment) override;
    void didLoadWithObject(const SegmentPtr& segment) override;

    // The per-object call for each segment, in order.
    virtual void didLoad(const SegmentList& segments);
    virtual void didCreate(const SegmentList& segments);
    virtual void didUpdate(const SegmentList& segments);
    virtual void didCreateByTime(const av::Time& time);
    virtual void didSplit(const SegmentPtr& segment, const SegmentPtr& newSegment);
};
