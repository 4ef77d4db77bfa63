/*
 * Turns a planar 4:2:0 picture into packed 32-bit pixels and scales it to the caller's size in one
 * libswscale pass. The scaler is kept between calls and rebuilt only when a size or the channel
 * order changes. Arguments are checked before that kept state is touched.
 */
#include "vt/PixelTransferSession.h"

#include <algorithm>

#include "vt/DecompressionSession.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vt {

struct PixelTransferSession::Impl {
    SwsContext* scaler = nullptr;
    int sizes[5] = {0, 0, 0, 0, 0};  // source and destination of the scaler, and the order
    ~Impl() { sws_freeContext(scaler); }
};

PixelTransferSession::PixelTransferSession() : impl_(std::make_unique<Impl>()) {}
PixelTransferSession::~PixelTransferSession() = default;

OSStatus PixelTransferSession::transferImage(const PlanarImage& source, std::uint8_t* pixels, int width, int height,
                                             bool bottomUp, Order order) {
    if (!pixels || width < 1 || height < 1 || width > 8192 || height > 8192) return kVTParameterErr;
    if (source.width < 2 || source.height < 2 || source.width > 8192 || source.height > 8192 || !source.planes[0] ||
        !source.planes[1] || !source.planes[2])
        return kVTParameterErr;
    // The upper limit of 1 MiB per row keeps the strides within the int that swscale takes.
    for (std::size_t p = 0; p < 3; ++p)
        if (source.bytesPerRow[p] < std::size_t(p == 0 ? source.width : source.width / 2) ||
            source.bytesPerRow[p] > std::size_t(1) << 20)
            return kVTParameterErr;
    // The chroma planes are read at the integer halves of the picture.
    const int w = source.width & ~1, h = source.height & ~1;
    Impl& d = *impl_;
    const int sizes[5] = {w, h, width, height, int(order)};
    if (!d.scaler || !std::equal(sizes, sizes + 5, d.sizes)) {
        sws_freeContext(d.scaler);
        d.scaler = sws_getContext(w, h, AV_PIX_FMT_YUV420P, width, height,
                                  order == Order::BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                  nullptr, nullptr);
        // The scaler is null here, so the next call tries again whatever the kept sizes say.
        if (!d.scaler) return kVTAllocationFailedErr;
        std::copy(sizes, sizes + 5, d.sizes);
        // Full range in and out, as the decoders' pictures are drawn.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // Brightness is 0; contrast and saturation are 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(d.scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    const std::uint8_t* src[4] = {source.planes[0], source.planes[1], source.planes[2], nullptr};
    const int srcStride[4] = {int(source.bytesPerRow[0]), int(source.bytesPerRow[1]), int(source.bytesPerRow[2]), 0};
    const int row = width * 4;
    // Bottom-up output starts at the last row and steps back: for 160 × 90 that is byte 89 * 640 =
    // 56960 with a stride of -640.
    std::uint8_t* dst[4] = {bottomUp ? pixels + std::size_t(height - 1) * std::size_t(row) : pixels, nullptr, nullptr,
                            nullptr};
    const int dstStride[4] = {bottomUp ? -row : row, 0, 0, 0};
    return sws_scale(d.scaler, src, srcStride, 0, h, dst, dstStride) > 0 ? kNoErr : kVTParameterErr;
}

}  // namespace vt
