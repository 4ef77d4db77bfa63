/*
 * Sends made-up 4:2:0 pictures through the transfer session and compares single output pixels with
 * known values, leaving a few steps for rounding and scaling. Flat pictures check the colour
 * matrix and the channel order, a dark-over-light one checks the direction of the rows and a
 * change of size, and spoiled descriptions check the refusals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vt/DecompressionSession.h"
#include "vt/PixelTransferSession.h"

namespace {

// A 4:2:0 picture: luma from a function of the row, one chroma pair, rows
// spaced `pad` bytes beyond their width.
struct Planes {
    std::vector<std::uint8_t> y, u, v;
    // Points into the vectors above, so it is valid only while this object lives; the image of a
    // copied Planes would still point at the original's vectors.
    vt::PlanarImage image;
    Planes(int w, int h, std::uint8_t (*luma)(int row, int height), std::uint8_t cb, std::uint8_t cr, int pad = 0) {
        const int cw = w / 2, ch = h / 2;
        // Luma padding stays 0, so a scaler that ignored the stride would pull dark bytes into the
        // picture.
        y.assign(std::size_t(w + pad) * std::size_t(h), 0);
        u.assign(std::size_t(cw + pad) * std::size_t(ch), cb);
        v.assign(std::size_t(cw + pad) * std::size_t(ch), cr);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) y[std::size_t(r) * std::size_t(w + pad) + std::size_t(x)] = luma(r, h);
        image.planes[0] = y.data();
        image.planes[1] = u.data();
        image.planes[2] = v.data();
        image.bytesPerRow[0] = std::size_t(w + pad);
        image.bytesPerRow[1] = image.bytesPerRow[2] = std::size_t(cw + pad);
        image.width = w;
        image.height = h;
    }
};

std::uint8_t flat(int, int) { return 128; }
// Dark top half, light bottom half.
std::uint8_t halves(int row, int height) { return row < height / 2 ? 40 : 220; }

// Rows are tightly packed at four bytes a pixel: x 80, y 5 at width 160 lies at byte (5 * 160 +
// 80) * 4 = 3520.
const std::uint8_t* pixel(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    return rgba.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
}

}  // namespace

// Full-range BT.601, as the shader the pictures were drawn with before:
// R = Y + 1.402 (Cr - 128), G = Y - 0.344 (Cb - 128) - 0.714 (Cr - 128),
// B = Y + 1.772 (Cb - 128).
TEST(PixelTransferSession, ScalesAndConvertsOnceAtFullRange) {
    // For the second case, with Y 128, Cb 110 and Cr 200: R = 128 + 1.402 * 72 = 229, G = 128 +
    // 6.2 - 51.4 = 83 and B = 128 - 31.9 = 96.
    struct Case {
        int sw, sh, dw, dh;  // a 1080p picture down to the view, a small one up
        std::uint8_t cb, cr;
        int r, g, b;
    } cases[] = {
        {1920, 1080, 1336, 750, 128, 128, 128, 128, 128},
        {1920, 1080, 1336, 750, 110, 200, 229, 83, 96},
        {64, 36, 200, 100, 160, 100, 89, 137, 185},
    };
    for (const Case& c : cases) {
        Planes in(c.sw, c.sh, flat, c.cb, c.cr, 16);
        std::vector<std::uint8_t> out(std::size_t(c.dw) * std::size_t(c.dh) * 4, 0);
        // One session serves both orders of a case, so the second call passes only if a change of
        // order alone rebuilds the scaler.
        vt::PixelTransferSession session;
        ASSERT_EQ(session.transferImage(in.image, out.data(), c.dw, c.dh, false), vt::kNoErr);
        const std::uint8_t* p = pixel(out, c.dw, c.dw / 2, c.dh / 2);
        EXPECT_NEAR(p[0], c.r, 3) << c.sw << " to " << c.dw;
        EXPECT_NEAR(p[1], c.g, 3) << c.sw << " to " << c.dw;
        EXPECT_NEAR(p[2], c.b, 3) << c.sw << " to " << c.dw;
        EXPECT_EQ(p[3], 255);
        // The compositor's order: the same colour, blue first.
        ASSERT_EQ(session.transferImage(in.image, out.data(), c.dw, c.dh, false, vt::PixelTransferSession::Order::BGRA),
                  vt::kNoErr);
        // The output was overwritten in place, so p still points at the middle pixel.
        EXPECT_NEAR(p[0], c.b, 3) << c.sw << " to " << c.dw;
        EXPECT_NEAR(p[1], c.g, 3) << c.sw << " to " << c.dw;
        EXPECT_NEAR(p[2], c.r, 3) << c.sw << " to " << c.dw;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(PixelTransferSession, BottomUpPutsTheLastRowFirstAndTheSessionFollowsNewSizes) {
    Planes in(320, 180, halves, 128, 128);
    vt::PixelTransferSession session;
    std::vector<std::uint8_t> topDown(160 * 90 * 4), bottomUp(160 * 90 * 4);
    ASSERT_EQ(session.transferImage(in.image, topDown.data(), 160, 90, false), vt::kNoErr);
    // This call reuses the scaler of the one before: the direction changes only the start address
    // and the sign of the stride.
    ASSERT_EQ(session.transferImage(in.image, bottomUp.data(), 160, 90, true), vt::kNoErr);
    // Rows 5 and 85 lie far from the edge at row 45, where bilinear scaling mixes the two halves.
    EXPECT_NEAR(pixel(topDown, 160, 80, 5)[0], 40, 2);
    EXPECT_NEAR(pixel(topDown, 160, 80, 85)[0], 220, 2);
    EXPECT_NEAR(pixel(bottomUp, 160, 80, 5)[0], 220, 2);
    EXPECT_NEAR(pixel(bottomUp, 160, 80, 85)[0], 40, 2);
    // Another size through the same session.
    std::vector<std::uint8_t> small(16 * 8 * 4);
    ASSERT_EQ(session.transferImage(in.image, small.data(), 16, 8, false), vt::kNoErr);
    EXPECT_NEAR(pixel(small, 16, 8, 0)[0], 40, 4);
    EXPECT_NEAR(pixel(small, 16, 8, 7)[0], 220, 4);
}

TEST(PixelTransferSession, RefusesWhatItCannotRead) {
    Planes in(64, 36, flat, 128, 128);
    std::vector<std::uint8_t> out(64 * 36 * 4);
    vt::PixelTransferSession session;
    // Each spoiled description is a copy with one field changed, so its refusal has a single
    // cause; the copies still share the planes of the good picture.
    vt::PlanarImage missing = in.image;
    missing.planes[2] = nullptr;
    vt::PlanarImage narrowRows = in.image;
    narrowRows.bytesPerRow[1] = 10;  // shorter than the chroma's 32
    vt::PlanarImage tiny = in.image;
    tiny.width = 1;
    EXPECT_EQ(session.transferImage(missing, out.data(), 64, 36, false), vt::kVTParameterErr);
    EXPECT_EQ(session.transferImage(narrowRows, out.data(), 64, 36, false), vt::kVTParameterErr);
    EXPECT_EQ(session.transferImage(tiny, out.data(), 64, 36, false), vt::kVTParameterErr);
    EXPECT_EQ(session.transferImage(in.image, nullptr, 64, 36, false), vt::kVTParameterErr);
    EXPECT_EQ(session.transferImage(in.image, out.data(), 0, 36, false), vt::kVTParameterErr);
    // The untouched picture still goes through, so the refusals left the session usable.
    EXPECT_EQ(session.transferImage(in.image, out.data(), 64, 36, false), vt::kNoErr);
}
