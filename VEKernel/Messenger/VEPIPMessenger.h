/*
 * Replaces the four per-object calls and the split of VEVideoMessenger, but not its list forms:
 * those call the virtual per-object methods and so follow these overrides without any code here.
 */
#pragma once
// Picture-in-picture events, relayed to IVEWatchFilmPIP observers;
// `didCreateByTime` stays the video messenger's.

#include "VEKernel/Messenger/IVEWatchFilmPIP.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"

class VEPIPMessenger : public VEVideoMessenger {
public:
    void didCreateWithObject(const SegmentPtr& segment) override;
    void didUpdateWithObject(const SegmentPtr& segment) override;
    void didRemoveWithObject(const SegmentPtr& segment) override;
    void didLoadWithObject(const SegmentPtr& segment) override;
    void didSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) override;
};
