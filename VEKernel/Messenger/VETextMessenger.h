#pragma once
// Title events, relayed to IVEWatchFilmText observers. The time of an append
// (`didCreateByTime`) stays the section protocol's, as in the base.

#include "VEKernel/Messenger/IVEWatchFilmText.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"

class VETextMessenger : public VEVideoMessenger {
public:
    void didCreateWithObject(const SegmentPtr& segment) override;
    void didUpdateWithObject(const SegmentPtr& segment) override;
    void didRemoveWithObject(const SegmentPtr& segment) override;
    void didLoadWithObject(const SegmentPtr& segment) override;
};
