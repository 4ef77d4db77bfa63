#pragma once
// Composed BGRA pictures into the encoder's yuv420p (BT.601, video range) on
// the CPU: luma per pixel, chroma from the mean of each 2x2 block. One pass
// over the rows, a few times faster than the general scaler at the same size.

#include <cstddef>
#include <cstdint>

namespace av {

struct Yuv420Planes {
    std::uint8_t* data[3] = {nullptr, nullptr, nullptr};  // Y, Cb, Cr
    std::size_t bytesPerRow[3] = {0, 0, 0};
};

// `width` and `height` even and positive; false (nothing written) otherwise.
bool convertBGRAToYuv420(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height,
                         const Yuv420Planes& out);

}  // namespace av
