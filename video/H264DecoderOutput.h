#pragma once
// What the session decoder hands to its driver.

#include "vt/PixelBuffer.h"

class H264DecoderOutput {
public:
    virtual ~H264DecoderOutput() = default;
    // Called during a decode, on the decoding thread.
    virtual void decompressedFrame(const vt::PixelBufferRef& imageBuffer) { (void)imageBuffer; }
    virtual void hardwareDecoderUnavailable() {}
};
