#pragma once
// What the service manager's video side uses of the live video previewer.
// The video pipeline implements it and hands itself to the manager
// (ZYRServiceManager::setVideoSink); without one, video bytes are dropped.
// Called on the thread of the video link that read the bytes.

#include <cstdint>

#include "fnd/Data.h"

class ZYRVideoSink {
public:
    virtual ~ZYRVideoSink() = default;
    // The previewer's push:length:; the bytes are valid during the call only.
    virtual void push(const std::uint8_t* bytes, int length) = 0;
    virtual void setEncoderType(int encoderType) { (void)encoderType; }
    virtual void clearVideoData() {}
    virtual void pause() {}
    virtual void safeResume() {}
    // The stream parser's check: drop access units until the next key frame.
    virtual void setShouldVerifyVideoStream(bool verify) { (void)verify; }
    // The previewer's input queue, for the video records of the replay stream.
    virtual bool dataQueueIsFull() { return false; }
    virtual void clearDataQueue() {}
    virtual void pushToDataQueue(fnd::Data block) { (void)block; }
};
