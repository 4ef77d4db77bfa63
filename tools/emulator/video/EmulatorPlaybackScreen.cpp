/*
 * Paints one 4:2:0 playback picture straight into the caller's planes. The mode picks the path: a
 * page of thumbnails for modes 4 and 5, otherwise one photo or clip frame, or just a counter on
 * black where the card has no such file. Stills and thumbnails go through two short lists of
 * already scaled pictures, shared by all callers under one mutex, so a repeated picture costs a
 * copy instead of a rescale. Frames of a running clip are scaled directly into the target. Text,
 * marks and frames are drawn last, over the copy, so the kept pictures stay free of them.
 */
#include "tools/emulator/video/EmulatorPlaybackScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

#include "tools/emulator/video/EmulatorBlockText.h"

namespace emulator {

namespace playscreen {

// Luma 16 with both chroma planes at 128 is black in limited range, so chroma outside a picture
// takes kNeutral, not kBlack.
constexpr std::uint8_t kBlack = 16, kNeutral = 128;
// Each zoom or centre makes an entry of its own, so a few are enough to go back and forth.
constexpr std::size_t kKeptBases = 4;
// Eight grid pages of eight tiles.
constexpr std::size_t kKeptThumbnails = 64;

// The part of a picture shown (in its pixels); outside the picture is black.
struct Window {
    // x and y go negative where the window is larger than the picture; that is what makes the
    // black bars.
    double x = 0, y = 0, width = 0, height = 0;
    // Exact comparison of doubles is enough here: the same picture, zoom and centre go through the
    // same arithmetic and give the same window.
    bool operator==(const Window&) const = default;
};

// Samples `src` (sw × sh) over the window into dw × dh; shrinking takes the
// mean of four samples per pixel.
void fitPlane(const std::uint8_t* src, int sw, int sh, const Window& win, std::uint8_t* dst, int stride, int dw, int dh,
              std::uint8_t black) {
    if (dw <= 0 || dh <= 0) return;
    // Source pixels per output pixel on each axis.
    const double fx = win.width / dw, fy = win.height / dh;
    // Same size and no offset: plain row copies. The source has no padding between rows, while the
    // target steps by its stride.
    if (sw == dw && sh == dh && fx == 1 && fy == 1 && win.x == 0 && win.y == 0) {
        for (int r = 0; r < dh; ++r) std::memcpy(dst + std::ptrdiff_t(r) * stride, src + std::ptrdiff_t(r) * sw, std::size_t(dw));
        return;
    }
    // One axis over 1.5 switches both to four samples, a quarter step either side of the pixel's
    // centre. With fx = 4, output column 0 has its centre at 2 and reads columns 1 and 3.
    const bool shrink = fx > 1.5 || fy > 1.5;
    // The sign is tested before the cast, because int(-0.5) is 0 and would repeat the edge pixel
    // where black belongs.
    auto index = [](double at, int size) { return at >= 0 && at < size ? int(at) : -1; };
    // Column positions are the same for every row, so they are worked out once.
    std::vector<int> c0(static_cast<std::size_t>(dw)), c1(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        const double at = win.x + (x + 0.5) * fx, off = shrink ? fx * 0.25 : 0;
        c0[std::size_t(x)] = index(at - off, sw);
        c1[std::size_t(x)] = index(at + off, sw);
    }
    for (int y = 0; y < dh; ++y) {
        std::uint8_t* d = dst + std::ptrdiff_t(y) * stride;
        const double at = win.y + (y + 0.5) * fy, off = shrink ? fy * 0.25 : 0;
        const int r0 = index(at - off, sh), r1 = index(at + off, sh);
        // Without shrinking r0 equals r1, so past this test s0 cannot be null in the single-sample
        // loop below.
        if (r0 < 0 && r1 < 0) {
            std::memset(d, black, std::size_t(dw));
            continue;
        }
        const std::uint8_t* s0 = r0 >= 0 ? src + std::ptrdiff_t(r0) * sw : nullptr;
        const std::uint8_t* s1 = r1 >= 0 ? src + std::ptrdiff_t(r1) * sw : nullptr;
        if (!shrink) {
            for (int x = 0; x < dw; ++x) d[x] = c0[std::size_t(x)] >= 0 ? s0[c0[std::size_t(x)]] : black;
            continue;
        }
        // A sample outside the picture counts as black, so a shrunk picture's edge blends into its
        // bars.
        auto at2 = [black](const std::uint8_t* row, int c) { return row && c >= 0 ? int(row[c]) : int(black); };
        for (int x = 0; x < dw; ++x) {
            const int a = c0[std::size_t(x)], b = c1[std::size_t(x)];
            // The 2 rounds to nearest: 10 + 10 + 11 + 11 = 42 gives 11, not 10.
            d[x] = std::uint8_t((at2(s0, a) + at2(s0, b) + at2(s1, a) + at2(s1, b) + 2) / 4);
        }
    }
}

// Borrowed pointers to the caller's planes with their strides in bytes; it owns nothing and must
// not outlive them.
struct Target {
    std::uint8_t* y;
    int strideY;
    std::uint8_t* u;
    std::uint8_t* v;
    int strideUV;
    int width, height;
    blocktext::Planes planes() const { return {y, strideY, u, v, strideUV, width, height}; }
};

void fitPicture(const CardPicture& p, const Window& win, const Target& t) {
    fitPlane(p.y.data(), p.width, p.height, win, t.y, t.strideY, t.width, t.height, kBlack);
    // Chroma has half the samples on both axes, so the same view is the window halved, offset
    // included.
    const Window half{win.x / 2, win.y / 2, win.width / 2, win.height / 2};
    fitPlane(p.u.data(), p.width / 2, p.height / 2, half, t.u, t.strideUV, t.width / 2, t.height / 2, kNeutral);
    fitPlane(p.v.data(), p.width / 2, p.height / 2, half, t.v, t.strideUV, t.width / 2, t.height / 2, kNeutral);
}

void fill(const Target& t, std::uint8_t luma) {
    for (int r = 0; r < t.height; ++r) std::memset(t.y + std::ptrdiff_t(r) * t.strideY, luma, std::size_t(t.width));
    for (int r = 0; r < t.height / 2; ++r) {
        std::memset(t.u + std::ptrdiff_t(r) * t.strideUV, kNeutral, std::size_t(t.width / 2));
        std::memset(t.v + std::ptrdiff_t(r) * t.strideUV, kNeutral, std::size_t(t.width / 2));
    }
}

// The whole picture fitted into `aspect` (width / height), letter- or
// pillar-boxed, at `zoom` (≥ 1) around (cx, cy), kept inside the picture
// where the window is smaller than it.
Window windowOf(int w, int h, double aspect, double zoom, double cx, double cy) {
    Window win;
    // A 4000x3000 photo at 16:9 is narrower than the screen: the window is 3000 high and about
    // 5333 wide, and x becomes about -667, a bar on each side.
    if (double(w) / h <= aspect) {
        win.height = h / zoom;
        win.width = win.height * aspect;
    } else {
        win.width = w / zoom;
        win.height = win.width / aspect;
    }
    // Unzoomed, the caller's centre is ignored and the picture sits in the middle.
    if (zoom <= 1) cx = w / 2.0, cy = h / 2.0;
    // The clamp runs only where the window is narrower than the picture; otherwise its lower bound
    // would exceed its upper one, which std::clamp does not allow. At zoom 2 the 4000x3000 photo
    // keeps cx between about 1333 and 2667.
    cx = win.width >= w ? w / 2.0 : std::clamp(cx, win.width / 2, w - win.width / 2);
    cy = win.height >= h ? h / 2.0 : std::clamp(cy, win.height / 2, h - win.height / 2);
    win.x = cx - win.width / 2;
    win.y = cy - win.height / 2;
    return win;
}

// A painted picture kept for reuse: the fitted photo (per zoom and centre)
// or a grid thumbnail. It holds its source, so the source's address names it.
struct Painted {
    std::shared_ptr<const CardPicture> source;
    Window window;
    int width = 0, height = 0;
    CardPicture picture;
};

// Guards both lists and also the pictures in them, for as long as a reference from painted() is in
// use.
std::mutex gMutex;
std::list<Painted> gBases, gThumbnails;  // most recent first

// Finds the picture already scaled for this source, window and size, or scales it now. Call it
// with gMutex held and keep the lock until the result has been copied, since a later miss may drop
// the entry behind the reference.
const CardPicture& painted(std::list<Painted>& list, std::size_t keep, const std::shared_ptr<const CardPicture>& source,
                           const Window& window, int width, int height) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->source == source && it->window == window && it->width == width && it->height == height) {
            // Splicing relinks the node without copying its planes and marks it as the latest
            // used.
            list.splice(list.begin(), list, it);
            return list.front().picture;
        }
    Painted p{source, window, width, height, {}};
    p.picture.width = width;
    p.picture.height = height;
    p.picture.y.resize(std::size_t(width) * std::size_t(height));
    // Chroma sizes round down, so callers pass even widths and heights.
    p.picture.u.resize(std::size_t(width / 2) * std::size_t(height / 2));
    p.picture.v.resize(p.picture.u.size());
    fitPicture(*source, window,
               {p.picture.y.data(), width, p.picture.u.data(), p.picture.v.data(), width / 2, width, height});
    list.push_front(std::move(p));
    // A miss adds a single entry, so dropping the one longest unused restores the limit.
    if (list.size() > keep) list.pop_back();
    return list.front().picture;
}

// Copies a painted picture to (x, y) of the target.
void place(const CardPicture& p, const Target& t, int x, int y) {
    // Luma moves in steps of two to stay on its chroma: x = 7 becomes 6, chroma column 3.
    x &= ~1, y &= ~1;
    // Cut at the right and bottom edges; a start left of or above the target draws nothing at all.
    const int w = std::min(p.width, t.width - x), h = std::min(p.height, t.height - y);
    if (w <= 0 || h <= 0 || x < 0 || y < 0) return;
    for (int r = 0; r < h; ++r)
        std::memcpy(t.y + std::ptrdiff_t(y + r) * t.strideY + x, p.y.data() + std::size_t(r) * std::size_t(p.width), std::size_t(w));
    for (int r = 0; r < h / 2; ++r) {
        const std::size_t from = std::size_t(r) * std::size_t(p.width / 2);
        std::memcpy(t.u + std::ptrdiff_t(y / 2 + r) * t.strideUV + x / 2, p.u.data() + from, std::size_t(w / 2));
        std::memcpy(t.v + std::ptrdiff_t(y / 2 + r) * t.strideUV + x / 2, p.v.data() + from, std::size_t(w / 2));
    }
}

// A rectangle's outline `thick` wide, around (outside) the rectangle.
void frame(const Target& t, int x, int y, int w, int h, int thick, std::uint8_t luma, std::uint8_t cb, std::uint8_t cr) {
    const auto p = t.planes();
    // The top and bottom strips run over the corners, so the side strips need only the rectangle's
    // own height.
    blocktext::fillRect(p, x - thick, y - thick, w + 2 * thick, thick, luma, cb, cr);
    blocktext::fillRect(p, x - thick, y + h, w + 2 * thick, thick, luma, cb, cr);
    blocktext::fillRect(p, x - thick, y, thick, h, luma, cb, cr);
    blocktext::fillRect(p, x + w, y, thick, h, luma, cb, cr);
}

void text(const Target& t, const std::string& s, int x, int y, int block) { blocktext::drawText(t.planes(), s, x, y, block); }

// A triangle pointing right (play) or two bars (pause) on a dark plate,
// `size` high, its plate's bottom-right corner at (right, bottom).
void playMark(const Target& t, int right, int bottom, int size, bool paused) {
    const auto p = t.planes();
    // For size 80 the pad is 20 and the plate 120 square, ending exactly at right and bottom.
    const int pad = std::max(2, size / 4), x = right - size - 2 * pad, y = bottom - size - 2 * pad;
    blocktext::fillRect(p, x, y, size + 2 * pad, size + 2 * pad, kBlack);
    if (paused) {
        blocktext::fillRect(p, x + pad, y + pad, size / 3, size, 235);
        // Starts a bar's width before the end, so the pair fills the full size: at 80, two bars of
        // 26 at 0 and 54.
        blocktext::fillRect(p, x + pad + size - size / 3, y + pad, size / 3, size, 235);
        return;
    }
    for (int r = 0; r < size; ++r) {
        // Grows to the middle row and shrinks again: size 9 gives widths 1 2 3 4 5 4 3 2 1.
        const int reach = std::min(r, size - 1 - r);
        blocktext::fillRect(p, x + pad + size / 6, y + pad + r, reach + 1, 1, 235);
    }
}

std::string zoomText(int zoom) {
    char buf[16];
    // Percent to two decimals: 205 becomes x2.05, the zero kept by %02d.
    std::snprintf(buf, sizeof buf, "x%d.%02d", zoom / 100, zoom % 100);
    return buf;
}

void paintSingle(const EmulatorCard& card, const PlaybackScreenState& state, const CardFile& file, std::size_t count,
                 const Target& t) {
    // Text and margins scale with the picture: 8 pixels at 720 lines, and at least 2, one chroma
    // sample.
    const int block = std::max(2, t.height / 90);
    const bool video = file.kind == CardFile::Kind::Video;
    const bool playing = video && (state.mode == 2 || state.mode == 3);
    // A clip outside modes 2 and 3 is asked for at time 0, whatever position the state still
    // holds.
    auto picture = card.picture(state.currentFile, playing ? state.videoSeconds : 0);
    // Below two pixels a side there is no chroma sample to read. The grey stands in, and the
    // counters are still drawn over it.
    if (!picture || picture->width < 2 || picture->height < 2) {
        fill(t, 40);
    } else {
        const int zoom = std::clamp<int>(state.zoom, 100, 300);
        // Zoom and centre count only for a photo in mode 1; everything else is shown whole.
        const bool zoomed = state.mode == 1 && !video;
        const Window win = windowOf(picture->width, picture->height, double(t.width) / t.height, zoomed ? zoom / 100.0 : 1.0,
                                    state.centreX, state.centreY);
        if (playing) {
            fitPicture(*picture, win, t);  // each frame is new: nothing to keep
        } else {
            // Held over both the lookup and the copy, as painted() returns a reference into the
            // list.
            std::lock_guard<std::mutex> lock(gMutex);
            place(painted(gBases, kKeptBases, picture, win, t.width & ~1, t.height & ~1), t, 0, 0);
        }
    }
    const int margin = block * 3;
    // The camera's own counters stand just under the application's top bar (48 of 375 points).
    const int textY = t.height * 48 / 375 + margin;
    text(t, std::to_string(state.currentFile + 1) + "/" + std::to_string(count), margin, textY, block);
    if (state.mode == 1 && !video) {
        const std::string z = zoomText(std::clamp<int>(state.zoom, 100, 300));
        text(t, z, t.width - margin - blocktext::textWidth(z, block), textY, block);
    }
    if (video) {
        // Mode 2 shows no mark, mode 3 the two bars, other modes the triangle. It ends one margin
        // above the progress bar.
        if (state.mode != 2) playMark(t, t.width - margin, t.height - margin * 2 - block, t.height / 8, state.mode == 3);
        if (playing && file.duration > 0) {
            // A position past the end fills the track and goes no further. At 1280 wide the track
            // is 1232, so 15 of 60 seconds fills 308.
            const double done = std::clamp(state.videoSeconds / file.duration, 0.0, 1.0);
            const int barY = t.height - margin - block, barW = t.width - 2 * margin;
            blocktext::fillRect(t.planes(), margin, barY, barW, block, 60);
            blocktext::fillRect(t.planes(), margin, barY, int(barW * done), block, 235);
        }
    }
}

void paintGrid(const EmulatorCard& card, const PlaybackScreenState& state, std::size_t count, const Target& t) {
    fill(t, kBlack);
    const int block = std::max(2, t.height / 120);
    // Rounded up: 17 files make 3 pages. An empty card still has one, which keeps pages - 1 from
    // wrapping round.
    const std::size_t pages = std::max<std::size_t>(1, (count + kPlaybackGridPageSize - 1) / kPlaybackGridPageSize);
    // A page beyond the last shows the last.
    const std::size_t page = std::min(state.gridPage, pages - 1);
    (void)pages;  // the application's page indicator tells the page
    for (int place = 0; place < kPlaybackGridPageSize; ++place) {
        const std::size_t index = page * kPlaybackGridPageSize + std::size_t(place);
        const PlaybackGridTile tile = playbackGridTile(place, t.width, t.height);
        if (index >= count) continue;
        // Drawn before the picture is asked for, so a file without one still shows a grey tile.
        blocktext::fillRect(t.planes(), tile.x, tile.y, tile.width, tile.height, 40);
        if (auto picture = card.picture(index, 0); picture && picture->width >= 2 && picture->height >= 2) {
            // Only the picture's own part of the tile, so the tile's grey shows round it.
            const double scale = std::min(double(tile.width) / picture->width, double(tile.height) / picture->height);
            const int w = std::min(tile.width, int(picture->width * scale)) & ~1;
            const int h = std::min(tile.height, int(picture->height * scale)) & ~1;
            const Window inner{0, 0, double(picture->width), double(picture->height)};
            std::lock_guard<std::mutex> lock(gMutex);
            // Qualified because the loop variable hides the function of the same name.
            playscreen::place(painted(gThumbnails, kKeptThumbnails, picture, inner, w, h), t,
                              tile.x + (tile.width - w) / 2, tile.y + (tile.height - h) / 2);
        }
        if (auto f = card.file(index); f && f->kind == CardFile::Kind::Video)
            playMark(t, tile.x + tile.width - block, tile.y + tile.height - block, tile.height / 6, false);
        text(t, std::to_string(index + 1), tile.x + block * 2, tile.y + tile.height - block * 7, block);
        // The frame lies outside the tile, in the margin between tiles: 9 pixels of the 20 there
        // at 1280x720.
        if (index == state.currentFile) frame(t, tile.x, tile.y, tile.width, tile.height, std::max(2, block * 3 / 2), 210, 16, 146);
        // The selection list may be shorter than the card; files beyond it count as not selected.
        if (state.mode == 4 && index < state.selected.size() && state.selected[index]) {
            // The selection mark: a filled badge in the tile's top-right corner.
            const int badge = tile.height / 5;
            blocktext::fillRect(t.planes(), tile.x + tile.width - badge, tile.y, badge, badge, 145, 54, 34);
        }
    }
}

}  // namespace playscreen

PlaybackGridTile playbackGridTile(int place, int width, int height) {
    // Under the application's tiles: its bars take 48 of 375 points above and
    // below, its page buttons the right 57 of 667; the rest in 2 rows of 4
    // cells, each tile a cell less a margin.
    const int top = height * 48 / 375, rows = height * 279 / 375, gridW = width * 610 / 667;
    const int cellW = gridW / 4, cellH = rows / 2, margin = std::max(2, width / 64) & ~1;
    // A place out of range gives the nearest tile instead of one off the grid.
    place = std::clamp(place, 0, kPlaybackGridPageSize - 1);
    PlaybackGridTile t;
    // Position and size are kept even so that a tile begins and ends on whole chroma samples.
    t.x = ((place % 4) * cellW + margin) & ~1;
    t.y = (top + (place / 4) * cellH + margin) & ~1;
    t.width = (cellW - 2 * margin) & ~1;
    t.height = (cellH - 2 * margin) & ~1;
    return t;
}

void paintPlaybackScreen(const EmulatorCard& card, const PlaybackScreenState& state, std::uint8_t* y, int strideY,
                         std::uint8_t* u, std::uint8_t* v, int strideUV, int width, int height) {
    using namespace playscreen;
    // Without planes or a single chroma sample to write, the target is left untouched.
    if (!y || !u || !v || width < 2 || height < 2) return;
    const Target t{y, strideY, u, v, strideUV, width, height};
    const std::size_t count = card.count();
    if (state.mode == 4 || state.mode == 5) {
        paintGrid(card, state, count, t);
        return;
    }
    // No such file, as on an empty card: a black screen with 0 and the count.
    auto file = card.file(state.currentFile);
    if (!file) {
        fill(t, kBlack);
        const int block = std::max(2, height / 90);
        text(t, "0/" + std::to_string(count), block * 3, block * 3, block);
        return;
    }
    paintSingle(card, state, *file, count, t);
}

}  // namespace emulator
