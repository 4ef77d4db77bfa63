#pragma once
// The clips the benchmarks decode: a moving ramp, so that each picture
// differs and costs the decoder what a real clip does.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/av/tests/TestMedia.h"
#include "vt/PixelBuffer.h"

namespace bench {

// `seconds` of 30 frames a second (a large clip may take minutes to make).
inline bool writeRampClip(const std::string& path, int seconds, int width, int height) {
    return avtest::writeClip(path, seconds * 30, width, height, [](vt::PixelBuffer& b, int i) {
        b.lockBaseAddress();
        for (std::size_t p = 0; p < 3; ++p) {
            std::uint8_t* base = b.baseAddressOfPlane(p);
            const std::size_t stride = b.bytesPerRowOfPlane(p);
            for (int y = 0; y < b.heightOfPlane(p); ++y) {
                std::uint8_t* row = base + std::size_t(y) * stride;
                if (p == 0) {
                    for (std::size_t x = 0; x < stride; ++x)
                        row[x] = std::uint8_t(16 + ((x + std::size_t(y) + std::size_t(i) * 7) % 200));
                } else {
                    std::memset(row, 128 + (p == 1 ? 1 : -1) * ((i + y) % 40), stride);
                }
            }
        }
        b.unlockBaseAddress();
    }, 600);
}

}  // namespace bench
