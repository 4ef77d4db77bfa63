#pragma once
// Observer of the video sections (and, through the messengers derived from
// the video messenger, of the other tracks' segments).

#include <memory>

#include "VEKernel/Messenger/IVEObserver.h"
#include "av/Time.h"

class VEFilmSegment;

class IVEWatchFilmSection : public virtual IVEObserver {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;

    virtual void filmSectionChangeByCreate(const SegmentPtr& segment) = 0;
    virtual void filmSectionChangeByUpdate(const SegmentPtr& segment) = 0;
    virtual void filmSectionChangeByRemove(const SegmentPtr& segment) = 0;
    virtual void filmSectionChangeByRefresh(const SegmentPtr& segment) = 0;
    // The split section, now shortened, and the new one behind it.
    virtual void filmSectionChangeBySplit(const SegmentPtr& segment, const SegmentPtr& newSegment) = 0;
    virtual void filmSectionDidCreateAtTime(const av::Time& time) = 0;
};
