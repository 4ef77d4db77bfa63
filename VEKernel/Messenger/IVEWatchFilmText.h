#pragma once
// Observer of the titles. A title is appended with `filmSectionDidCreateAtTime`
// of the section protocol, which the title messenger shares: an observer that
// wants it adopts that protocol too.

#include <memory>

#include "VEKernel/Messenger/IVEObserver.h"

class VEFilmSegment;

class IVEWatchFilmText : public virtual IVEObserver {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;

    // Published for the first time (an append).
    virtual void filmTextDidCreate(const SegmentPtr& segment) = 0;
    virtual void filmTextDidUpdate(const SegmentPtr& segment) = 0;
    virtual void filmTextDidRemove(const SegmentPtr& segment) = 0;
    // Came into the display window.
    virtual void filmTextDidRefresh(const SegmentPtr& segment) = 0;
};
