#pragma once
// Music segment events, relayed to IVEWatchFilmMusic observers in list
// order. The time of a new segment's end goes out as the base's
// `filmSectionDidCreateAtTime:`, once to each observer of either protocol.

#include "VEKernel/Messenger/IVEWatchFilmMusic.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"

class VEMusicMessenger : public VEVideoMessenger {
public:
    void didCreateWithObject(const SegmentPtr& segment) override;
    void didUpdateWithObject(const SegmentPtr& segment) override;
    void didRemoveWithObject(const SegmentPtr& segment) override;
    void didLoadWithObject(const SegmentPtr& segment) override;
    // The segment that was split, then the new one.
    void didSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) override;
    void didCreateByTime(const av::Time& time) override;
};
