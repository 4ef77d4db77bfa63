#pragma once
// Text in blocks for the emulator's made pictures: a 3×5 font of digits and
// a few signs, drawn as filled rectangles into 4:2:0 planes, so that a
// screenshot or a test reads a number without any font library.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace emulator::blocktext {

struct Planes {
    std::uint8_t* y;
    int strideY;
    std::uint8_t* u;
    std::uint8_t* v;
    int strideUV;
    int width;
    int height;
};

// Fills a rectangle (clipped to the picture) with one colour; chroma covers
// the 2×2 cells the rectangle touches.
inline void fillRect(const Planes& p, int x, int y, int w, int h, std::uint8_t luma, std::uint8_t cb = 128,
                     std::uint8_t cr = 128) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(p.width, x + w), y1 = std::min(p.height, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int r = y0; r < y1; ++r) std::memset(p.y + std::ptrdiff_t(r) * p.strideY + x0, luma, std::size_t(x1 - x0));
    if (!p.u || !p.v) return;
    const int cx0 = x0 / 2, cx1 = (x1 + 1) / 2, cy0 = y0 / 2, cy1 = (y1 + 1) / 2;
    for (int r = cy0; r < std::min(cy1, p.height / 2); ++r) {
        const int n = std::min(cx1, p.width / 2) - cx0;
        if (n <= 0) break;
        std::memset(p.u + std::ptrdiff_t(r) * p.strideUV + cx0, cb, std::size_t(n));
        std::memset(p.v + std::ptrdiff_t(r) * p.strideUV + cx0, cr, std::size_t(n));
    }
}

// Five rows of three bits (bit 2 the left column); nullptr for a sign
// without a glyph (drawn as a gap).
inline const std::uint8_t* glyph(char c) {
    static const std::uint8_t kDigits[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    static const std::uint8_t kSlash[5] = {1, 1, 2, 4, 4};
    static const std::uint8_t kCross[5] = {0, 5, 2, 5, 0};
    static const std::uint8_t kDot[5] = {0, 0, 0, 0, 2};
    static const std::uint8_t kColon[5] = {0, 2, 0, 2, 0};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    switch (c) {
        case '/': return kSlash;
        case 'x': return kCross;
        case '.': return kDot;
        case ':': return kColon;
        default: return nullptr;
    }
}

// Each sign is 3 blocks wide with a gap of one block.
inline int textWidth(std::string_view text, int block) { return text.empty() ? 0 : int(text.size()) * 4 * block - block; }
inline int textHeight(int block) { return 5 * block; }

// White blocks on a dark plate a block wider all round, from (x, y), each
// block through `fill(x, y, w, h, luma)`.
template <class Fill>
void drawTextWith(Fill&& fill, std::string_view text, int x, int y, int block, std::uint8_t luma = 235,
                  bool plate = true) {
    if (text.empty() || block <= 0) return;
    if (plate) fill(x - block, y - block, textWidth(text, block) + 2 * block, textHeight(block) + 2 * block, std::uint8_t(16));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph(text[i]);
        if (!rows) continue;
        const int gx = x + int(i) * 4 * block;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (rows[r] & (4 >> c)) fill(gx + c * block, y + r * block, block, block, luma);
    }
}

inline void drawText(const Planes& p, std::string_view text, int x, int y, int block, std::uint8_t luma = 235,
                     bool plate = true) {
    drawTextWith([&p](int rx, int ry, int rw, int rh, std::uint8_t l) { fillRect(p, rx, ry, rw, rh, l); }, text, x, y,
                 block, luma, plate);
}

}  // namespace emulator::blocktext
