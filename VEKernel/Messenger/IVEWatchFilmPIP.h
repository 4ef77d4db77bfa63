#pragma once
// Observer of the picture-in-picture segments. An append's time comes as
// `filmSectionDidCreateAtTime:` of IVEWatchFilmSection, which the
// picture-in-picture messenger shares with the video messenger.

#include <memory>

#include "VEKernel/Messenger/IVEObserver.h"

class VEFilmSegment;

class IVEWatchFilmPIP : public virtual IVEObserver {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;

    virtual void filmPIPDidCreate(const SegmentPtr& segment) = 0;
    virtual void filmPIPDidUpdate(const SegmentPtr& segment) = 0;
    virtual void filmPIPDidRemove(const SegmentPtr& segment) = 0;
    virtual void filmPIPDidRefresh(const SegmentPtr& segment) = 0;
    // The segment that was split, now shortened, and the new one behind it.
    virtual void filmPIPDidSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) = 0;
};
