#pragma once
// The compositor's end of the filter chain: draws the chain's frame into
// the output pixel buffer (BGRA) given for that frame, through a context of
// its own on the chain's share group (read back; red and blue swapped when
// drawn, or by the read itself for a frame of the buffer's size where the
// driver reads BGRA). A frame without an output buffer is dropped.

#include "gl/filters/PixelReadbackTarget.h"
#include "vt/PixelBuffer.h"

class VEPixelBufferFilterWriter : public gl::PixelReadbackTarget {
public:
    // Not retained: the caller keeps it alive until the frame is written.
    // Null: no output.
    void setOutputBuffer(vt::PixelBuffer* buffer);
    vt::PixelBuffer* output() const { return output_; }
    gl::FrameSize videoSize() const { return videoSize_; }

    void newFrameReady(double time, int index) override;
    gl::FrameSize maximumOutputSize() const override { return videoSize_; }

private:
    vt::PixelBuffer* output_ = nullptr;
    gl::FrameSize videoSize_;
};
