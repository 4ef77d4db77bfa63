/*
 * Turns a BGRA picture into one luma plane and two chroma planes of half its width and height, in
 * integer arithmetic. convertBGRAToYuv420 checks its arguments, then walks the picture two rows at
 * a time: lumaRow fills both luma rows, and each 2x2 block gives one sample to each chroma plane.
 * Alpha is not read.
 */
#include "av/PictureConversion.h"

namespace av {

namespace {

// Coefficients of 8-bit RGB in 1/32768 (luma) and, for a sum of four pixels, in 1/131072 (chroma).
constexpr int fixed15(double v) { return int(v / 255.0 * 32768.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr int kYR = fixed15(65.481), kYG = fixed15(128.553), kYB = fixed15(24.966);
constexpr int kUR = fixed15(-37.797), kUG = fixed15(-74.203), kUB = fixed15(112.0);
constexpr int kVR = fixed15(112.0), kVG = fixed15(-93.786), kVB = fixed15(-18.214);
// Adds 16 and a half for rounding. White sums to 28141 * 255 = 7175955, with the offset 7716627,
// and the shift by 15 gives 235.
constexpr int kYOffset = (16 << 15) + (1 << 14);
constexpr int kCOffset = (128 << 17) + (1 << 16);

// One row of luma; plain loops the compiler vectorises.
void lumaRow(const std::uint8_t* __restrict in, std::uint8_t* __restrict y, int width) {
    for (int x = 0; x < width; ++x) {
        const int b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
        y[x] = std::uint8_t((kYR * r + kYG * g + kYB * b + kYOffset) >> 15);
    }
}

}  // namespace

bool convertBGRAToYuv420(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height,
                         const Yuv420Planes& out) {
    // Odd sizes are refused because a chroma sample needs two whole rows and columns.
    if (!bgra || width <= 0 || height <= 0 || width % 2 || height % 2 || !out.data[0] || !out.data[1] ||
        !out.data[2] || bytesPerRow < std::size_t(width) * 4)
        return false;
    for (int row = 0; row < height; row += 2) {
        const std::uint8_t* top = bgra + bytesPerRow * std::size_t(row);
        const std::uint8_t* bottom = top + bytesPerRow;
        lumaRow(top, out.data[0] + out.bytesPerRow[0] * std::size_t(row), width);
        lumaRow(bottom, out.data[0] + out.bytesPerRow[0] * std::size_t(row + 1), width);
        std::uint8_t* __restrict cb = out.data[1] + out.bytesPerRow[1] * std::size_t(row / 2);
        std::uint8_t* __restrict cr = out.data[2] + out.bytesPerRow[2] * std::size_t(row / 2);
        for (int x = 0; x < width / 2; ++x) {
            const std::uint8_t* a = top + 8 * x;
            const std::uint8_t* c = bottom + 8 * x;
            // Sums of four, up to 1020, hence the shift by 17 rather than 15.
            const int b = a[0] + a[4] + c[0] + c[4], g = a[1] + a[5] + c[1] + c[5], r = a[2] + a[6] + c[2] + c[6];
            cb[x] = std::uint8_t((kUR * r + kUG * g + kUB * b + kCOffset) >> 17);
            cr[x] = std::uint8_t((kVR * r + kVG * g + kVB * b + kCOffset) >> 17);
        }
    }
    return true;
}

}  // namespace av
