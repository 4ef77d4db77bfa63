#pragma once
// What the displayers and the kernel tell a segment messenger.

#include <memory>

class VEFilmSegment;

class VENotifing {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;

    virtual ~VENotifing() = default;
    virtual void didCreateWithObject(const SegmentPtr& segment) = 0;
    virtual void didUpdateWithObject(const SegmentPtr& segment) = 0;
    virtual void didRemoveWithObject(const SegmentPtr& segment) = 0;
    virtual void didLoadWithObject(const SegmentPtr& segment) = 0;
};
