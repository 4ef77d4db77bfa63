#pragma once
// Feeds a '420f' source frame into the filter chain: converted to RGB at
// the output size (the frame's own unless forced), turned by the source's
// orientation, then handed to its targets.

#include "gl/filters/Sources.h"
#include "vt/PixelBuffer.h"

class VEPixelBufferSource : public gl::YUVSource {
public:
    // Whether BT.601 frames are taken as full range (always).
    bool isFullYUVRange() const { return fullYUVRange_; }
    void setInputOritation(int orientation) { setInputOrientation(orientation); }
    // Converts and sends the frame on (on the chain's processing queue,
    // waiting). False when nothing was drawn (no frame, not bi-planar).
    bool processBuf(const vt::PixelBufferRef& buffer);
    // The same picture as the chain draws it (within 2 per channel) for a
    // frame drawn unturned, unfiltered and at its own size, on the CPU:
    // full-range BT.601 '420f' of even size into BGRA of that size. False
    // (nothing written) for any other pair.
    static bool convertDirectly(const vt::PixelBuffer& source, vt::PixelBuffer& destination);
    // The conversion the buffer asks for: BT.709 for any matrix tag other
    // than BT.601, full range for '420f' frames.
    const gl::ColorConversion& conversionFor(const vt::PixelBuffer& buffer) const;
    // Column by column, as the chain's matrices.
    static const gl::ColorConversion kColorConversion709FullRange;

private:
    bool fullYUVRange_ = true;
};
