#include "tools/emulator/video/EmulatorPlaybackScreen.h"

#include <cstring>

// Placeholder: the camera's playback screen is being written.

namespace emulator {

void paintPlaybackScreen(const EmulatorCard&, const PlaybackScreenState&, std::uint8_t* y, int strideY, std::uint8_t* u,
                         std::uint8_t* v, int strideUV, int width, int height) {
    for (int r = 0; r < height; ++r) std::memset(y + r * strideY, 16, static_cast<std::size_t>(width));
    for (int r = 0; r < height / 2; ++r) {
        std::memset(u + r * strideUV, 128, static_cast<std::size_t>(width / 2));
        std::memset(v + r * strideUV, 128, static_cast<std::size_t>(width / 2));
    }
}

}  // namespace emulator
