#pragma once
// A flat grey 'y420' picture of luma `y` for the movie tests.

#include <cstdint>
#include <cstring>

#include "vt/PixelBuffer.h"

namespace avtest {

inline vt::PixelBufferRef flatGrey(int w, int h, std::uint8_t y) {
    auto b = vt::PixelBuffer::create(w, h, vt::kPixelFormat_420YpCbCr8Planar);
    b->lockBaseAddress();
    for (std::size_t p = 0; p < 3; ++p)
        std::memset(b->baseAddressOfPlane(p), p == 0 ? y : 128, b->bytesPerRowOfPlane(p) * std::size_t(b->heightOfPlane(p)));
    b->unlockBaseAddress();
    return b;
}

}  // namespace avtest
