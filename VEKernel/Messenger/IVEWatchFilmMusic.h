#pragma once
// Observer of the music segments.

#include <memory>

#include "VEKernel/Messenger/IVEObserver.h"
#include "av/Time.h"

class VEFilmSegment;

class IVEWatchFilmMusic : public virtual IVEObserver {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;

    virtual void filmMusicDidCreate(const SegmentPtr& segment) = 0;
    virtual void filmMusicDidUpdate(const SegmentPtr& segment) = 0;
    virtual void filmMusicDidRemove(const SegmentPtr& segment) = 0;
    virtual void filmMusicDidRefresh(const SegmentPtr& segment) = 0;
    // The segment that was split and the new one.
    virtual void filmMusicDidSplit(const SegmentPtr& segment, const SegmentPtr& newSegment) = 0;
    // Where an appended segment ends (the section protocol's operation, so
    // one observer of both hears it once).
    virtual void filmSectionDidCreateAtTime(const av::Time&) {}
    // Declared for observers; never raised.
    virtual void filmMusicWillRefresh() {}
};
