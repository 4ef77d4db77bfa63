#include "VEKernel/Film/FilmComposition/CustomComposition/VEPixelBufferSource.h"

#include <algorithm>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

// Luma taken whole: the video-range matrix's 1.164 would brighten a '420f' frame by a sixth.
const gl::ColorConversion VEPixelBufferSource::kColorConversion709FullRange{
    1.0f, 1.0f, 1.0f, 0.0f, -0.187f, 1.856f, 1.575f, -0.468f, 0.0f};

const gl::ColorConversion& VEPixelBufferSource::conversionFor(const vt::PixelBuffer& buffer) const {
    const bool fullRange = buffer.pixelFormat() == vt::kPixelFormat_420YpCbCr8BiPlanarFullRange;
    if (buffer.yCbCrMatrix() != 601)
        return fullRange ? kColorConversion709FullRange : gl::kColorConversion709VideoRange;
    return fullYUVRange_ ? gl::kColorConversion601FullRange : gl::kColorConversion601VideoRange;
}

bool VEPixelBufferSource::processBuf(const vt::PixelBufferRef& buffer) {
    auto* processing = gl::ProcessingContext::shared();
    if (!buffer || !processing) return false;
    if (!buffer->isPlanar()) {
        ZYRLog("RGBA Not supported");
        return false;
    }
    if (buffer->planeCount() != 2) {
        ZYRLog("YUV Not supported");
        return false;
    }
    bool drawn = false;
    buffer->lockBaseAddress(true);
    gl::BiPlanarFrame frame;
    frame.width = buffer->width();
    frame.height = buffer->height();
    frame.luminance = buffer->baseAddressOfPlane(0);
    frame.luminanceBytesPerRow = buffer->bytesPerRowOfPlane(0);
    frame.chrominance = buffer->baseAddressOfPlane(1);
    frame.chrominanceBytesPerRow = buffer->bytesPerRowOfPlane(1);
    frame.conversion = &conversionFor(*buffer);
    processing->sync([&] { drawn = processFrame(frame, 0); });
    buffer->unlockBaseAddress(true);
    return drawn;
}

namespace {

// Neighbouring chroma samples of a luma position and their weights in
// quarters, as bilinear sampling at the luma pixel's centre gives them.
struct ChromaTap {
    int near, far;
};
ChromaTap chromaTap(int position, int count) {
    const int half = position / 2;
    if (position % 2 == 0) return {half, std::max(half - 1, 0)};
    return {half, std::min(half + 1, count - 1)};
}

// R = Y + 1.4 Cr', G = Y - 0.343 Cb' - 0.711 Cr', B = Y + 1.765 Cb', with
// C' = C - 127.5 and chroma in sixteenths (16-bit fixed point).
constexpr int kFixed(double v) { return int(v / 16.0 * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr int kCrToR = kFixed(1.4), kCbToG = kFixed(-0.343), kCrToG = kFixed(-0.711), kCbToB = kFixed(1.765);
constexpr int kChromaMiddle = 2040;  // 127.5 in sixteenths

std::uint8_t clampByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// One BGRA pixel from its luma and chroma in sixteenths around the middle.
[[gnu::always_inline]] inline void putPixel(std::uint8_t* o, int luminance, int b16, int r16) {
    o[0] = clampByte(luminance + ((kCbToB * b16 + 32768) >> 16));
    o[1] = clampByte(luminance + ((kCbToG * b16 + kCrToG * r16 + 32768) >> 16));
    o[2] = clampByte(luminance + ((kCrToR * r16 + 32768) >> 16));
    o[3] = 255;
}

}  // namespace

bool VEPixelBufferSource::convertDirectly(const vt::PixelBuffer& source, vt::PixelBuffer& destination) {
    const int w = source.width(), h = source.height();
    if (source.pixelFormat() != vt::kPixelFormat_420YpCbCr8BiPlanarFullRange || source.planeCount() != 2 ||
        source.yCbCrMatrix() != 601 || destination.pixelFormat() != vt::kPixelFormat_32BGRA ||
        destination.width() != w || destination.height() != h || w % 2 || h % 2)
        return false;
    auto& src = const_cast<vt::PixelBuffer&>(source);
    src.lockBaseAddress(true);
    destination.lockBaseAddress();
    const int cw = w / 2, ch = h / 2;
    std::vector<int> cb(static_cast<std::size_t>(cw)), cr(static_cast<std::size_t>(cw));
    for (int y = 0; y < h; ++y) {
        const ChromaTap rows = chromaTap(y, ch);
        const std::uint8_t* nearRow = src.baseAddressOfPlane(1) + src.bytesPerRowOfPlane(1) * std::size_t(rows.near);
        const std::uint8_t* farRow = src.baseAddressOfPlane(1) + src.bytesPerRowOfPlane(1) * std::size_t(rows.far);
        for (int x = 0; x < cw; ++x) {  // in quarters
            cb[std::size_t(x)] = 3 * nearRow[2 * x] + farRow[2 * x];
            cr[std::size_t(x)] = 3 * nearRow[2 * x + 1] + farRow[2 * x + 1];
        }
        const std::uint8_t* luma = src.baseAddressOfPlane(0) + src.bytesPerRowOfPlane(0) * std::size_t(y);
        std::uint8_t* out = destination.baseAddressOfPlane(0) + destination.bytesPerRowOfPlane(0) * std::size_t(y);
        // The columns two at a time: pixel 2k blends chroma k with k - 1, pixel
        // 2k + 1 with k + 1 (clamped at the edges), as chromaTap gives them;
        // without a call per pixel the loop keeps up with the encoder.
        const int* cbs = cb.data();
        const int* crs = cr.data();
        for (int k = 0; k < cw; ++k) {
            const int left = k > 0 ? k - 1 : 0, right = k + 1 < cw ? k + 1 : cw - 1;
            const int cb3 = 3 * cbs[k] - kChromaMiddle, cr3 = 3 * crs[k] - kChromaMiddle;
            putPixel(out + 8 * k, luma[2 * k], cb3 + cbs[left], cr3 + crs[left]);
            putPixel(out + 8 * k + 4, luma[2 * k + 1], cb3 + cbs[right], cr3 + crs[right]);
        }
    }
    destination.unlockBaseAddress();
    src.unlockBaseAddress(true);
    return true;
}
