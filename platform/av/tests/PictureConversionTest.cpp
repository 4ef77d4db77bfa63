/*
 * Checks av::convertBGRAToYuv420 against two references: the BT.601 video range formula worked out
 * in floating point, and libswscale converting the same picture. Synthetic BGRA pictures feed all
 * three, and the largest difference between matching planes decides the result. A second test
 * gives the converter unusable sizes, strides and planes and looks for untouched output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "av/PictureConversion.h"

namespace pictureconversiontest {

// Red across, green down, blue in checks (or a slope), the extremes at the corners.
std::vector<std::uint8_t> pattern(int w, int h, bool checks = true) {
    std::vector<std::uint8_t> bgra(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bgra.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            // With w = 64, red is 0 at x = 0 and 255 at x = 63. The division by w - 1, like the
            // one by h - 1 below, needs a picture at least two pixels wide and high.
            p[2] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            // The checks are 3 pixels wide and 5 high, so their edges cut through 2x2 chroma
            // blocks. The slope falls from 255 at the first corner to 0 at the last.
            p[0] = checks ? (((x / 3 + y / 5) % 2) ? 250 : 5) : std::uint8_t(255 - (x + y) * 255 / (w + h - 2));
            p[3] = 255;
        }
    return bgra;
}

// Each chroma plane has half the width and half the height: 64x36 gives 2304 luma bytes and 576
// for each of cb and cr. The size of cr is taken from cb, so cb must stay declared before it.
struct Planes {
    Planes(int w, int h)
        : y(std::size_t(w) * std::size_t(h)), cb(std::size_t(w / 2) * std::size_t(h / 2)), cr(cb.size()) {}
    std::vector<std::uint8_t> y, cb, cr;
};

// What the general scaler makes of the same picture.
Planes scaled(const std::vector<std::uint8_t>& bgra, int w, int h) {
    Planes out(w, h);
    // Source and target sizes match, so only the pixel format changes. No colour space is set,
    // which leaves swscale on its default 601 matrix.
    SwsContext* s = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr);
    EXPECT_NE(s, nullptr);
    if (!s) return out;
    const std::uint8_t* src[1] = {bgra.data()};
    const int srcStride[1] = {w * 4};
    std::uint8_t* dst[3] = {out.y.data(), out.cb.data(), out.cr.data()};
    const int dstStride[3] = {w, w / 2, w / 2};
    sws_scale(s, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(s);
    return out;
}

// Widens to int before subtracting so that the difference can be negative. Only the common length
// is compared, so planes of unequal size would not be noticed.
int worst(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

}  // namespace pictureconversiontest

using namespace pictureconversiontest;

TEST(PictureConversion, BGRAIntoVideoRange601WithinTwoOfTheScalerAndTheFormula) {
    const int w = 64, h = 36;
    const auto bgra = pattern(w, h);
    Planes ours(w, h);
    av::Yuv420Planes planes;
    planes.data[0] = ours.y.data();
    planes.data[1] = ours.cb.data();
    planes.data[2] = ours.cr.data();
    planes.bytesPerRow[0] = std::size_t(w);
    planes.bytesPerRow[1] = planes.bytesPerRow[2] = std::size_t(w / 2);
    ASSERT_TRUE(av::convertBGRAToYuv420(bgra.data(), std::size_t(w) * 4, w, h, planes));

    // Luma by the formula, pixel by pixel; chroma from each 2x2 block's mean.
    Planes formula(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = bgra.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            // The three weights add up to 219, so white gives 16 + 219 = 235 and black gives 16.
            formula.y[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                std::uint8_t(std::lround(16 + (65.481 * p[2] + 128.553 * p[1] + 24.966 * p[0]) / 255));
        }
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint8_t* p =
                        bgra.data() + (std::size_t(2 * y + dy) * std::size_t(w) + std::size_t(2 * x + dx)) * 4;
                    r += p[2] / 4.0, g += p[1] / 4.0, b += p[0] / 4.0;
                }
            const std::size_t i = std::size_t(y) * std::size_t(w / 2) + std::size_t(x);
            // The weights of each chroma formula cancel out for r = g = b, which puts any grey at
            // 128; pure blue reaches 128 + 112 = 240 in cb.
            formula.cb[i] = std::uint8_t(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255));
            formula.cr[i] = std::uint8_t(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255));
        }
    EXPECT_LE(worst(ours.y, formula.y), 1);
    EXPECT_LE(worst(ours.cb, formula.cb), 1);
    EXPECT_LE(worst(ours.cr, formula.cr), 1);

    // The general scaler it stands in for: the same luma; its chroma is
    // filtered a little wider, so only a smooth picture holds it within 2.
    const Planes general = scaled(bgra, w, h);
    EXPECT_LE(worst(ours.y, general.y), 2);
    const auto smooth = pattern(w, h, false);
    // The planes still point into ours, so this overwrites the checked picture's result; the
    // comparisons with the formula have to come before it.
    ASSERT_TRUE(av::convertBGRAToYuv420(smooth.data(), std::size_t(w) * 4, w, h, planes));
    const Planes smoothGeneral = scaled(smooth, w, h);
    EXPECT_LE(worst(ours.y, smoothGeneral.y), 2);
    EXPECT_LE(worst(ours.cb, smoothGeneral.cb), 2);
    EXPECT_LE(worst(ours.cr, smoothGeneral.cr), 2);
}

TEST(PictureConversion, OddSizesAndMissingPlanesWriteNothing) {
    const auto bgra = pattern(6, 4);
    // The fill value 9 lies below 16, the lowest value video range output takes, so a converted
    // pixel would show up. Both chroma planes can share one buffer because nothing should be
    // written.
    std::vector<std::uint8_t> y(64, 9), c(64, 9);
    av::Yuv420Planes planes;
    planes.data[0] = y.data();
    planes.data[1] = planes.data[2] = c.data();
    planes.bytesPerRow[0] = 8;
    planes.bytesPerRow[1] = planes.bytesPerRow[2] = 4;
    // A stride of 24 is exactly six pixels of four bytes, so in this call and the next only the
    // odd width or height is at fault.
    EXPECT_FALSE(av::convertBGRAToYuv420(bgra.data(), 24, 5, 4, planes));
    EXPECT_FALSE(av::convertBGRAToYuv420(bgra.data(), 24, 6, 3, planes));
    // 16 bytes hold four pixels where six are needed.
    EXPECT_FALSE(av::convertBGRAToYuv420(bgra.data(), 16, 6, 4, planes));  // rows shorter than the width
    planes.data[2] = nullptr;
    // Size and strides are valid again, leaving the missing third plane as the only reason to
    // refuse.
    EXPECT_FALSE(av::convertBGRAToYuv420(bgra.data(), 24, 6, 4, planes));
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](std::uint8_t v) { return v == 9; }));
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](std::uint8_t v) { return v == 9; }));
}
