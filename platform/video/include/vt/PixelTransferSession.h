#pragma once
// Pixel transfer sessions in the manner of the platform's video toolbox: a
// 'y420' picture scaled and converted to RGBA in one pass (bilinear,
// full-range BT.601, through libswscale), so a picture is converted from YUV
// once, at the size it is drawn. A session keeps its scaler while the sizes
// stay the same; it is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vt/PixelBuffer.h"

namespace vt {

// Three planes (Y, Cb, Cr) of a picture, each with its row spacing.
struct PlanarImage {
    const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    std::size_t bytesPerRow[3] = {0, 0, 0};
    int width = 0, height = 0;
};

class PixelTransferSession {
public:
    PixelTransferSession();
    ~PixelTransferSession();
    PixelTransferSession(const PixelTransferSession&) = delete;
    PixelTransferSession& operator=(const PixelTransferSession&) = delete;

    // The byte order of each converted pixel. BGRA is a 32-bit ARGB word's
    // order on little-endian CPUs, and the faster conversion.
    enum class Order { RGBA, BGRA };
    // Scales and converts the source into width x height pixels of four
    // bytes, rows packed; bottomUp puts the picture's last row first (as GL
    // keeps rows).
    OSStatus transferImage(const PlanarImage& source, std::uint8_t* pixels, int width, int height, bool bottomUp,
                           Order order = Order::RGBA);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vt
