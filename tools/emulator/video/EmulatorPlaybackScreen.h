#pragma once
// The camera's own screen in playback mode, as its video stream shows it:
// the current photo fitted to 16:9 and cropped by the zoom and centre, the
// clip's frames while it plays, or the grid of 2×4 thumbnails with the
// selection marks. The playback model hands a snapshot of its state; the
// video source asks for a painter once per picture.

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/emulator/protocol/EmulatorCard.h"

namespace emulator {

struct PlaybackScreenState {
    std::uint8_t mode = 0;            // the push's modes 0-5
    std::size_t currentFile = 0;      // card index
    std::uint16_t zoom = 100;         // percent
    std::uint32_t centreX = 0;        // in the photo's pixels
    std::uint32_t centreY = 0;
    std::size_t gridPage = 0;         // 8 files a page
    std::vector<bool> selected;       // by card index
    double videoSeconds = 0;          // the clip's position
};

// Where the grid (modes 4 and 5) puts place 0-7 of a page (rows of four,
// the first row on top) on a picture of `width` × `height`: the tile the
// thumbnail is fitted into. The application's tiles lie over these.
struct PlaybackGridTile {
    int x = 0, y = 0, width = 0, height = 0;
};
PlaybackGridTile playbackGridTile(int place, int width, int height);
constexpr int kPlaybackGridPageSize = 8;

// Paints one 4:2:0 picture of `width` × `height` (strides as given).
void paintPlaybackScreen(const EmulatorCard& card, const PlaybackScreenState& state, std::uint8_t* y, int strideY,
                         std::uint8_t* u, std::uint8_t* v, int strideUV, int width, int height);

}  // namespace emulator
