/*
 * Allocates big pixel buffers on large page boundaries and turns images by whole quarter turns,
 * with or without a mirror. reoriented() takes its target from largeImage(), then copies each
 * source pixel to an index found by stepping along two strides, tile by tile. A failed allocation
 * comes back as a null image through both functions.
 */
#include "PixelBuffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace ui::pixels {

namespace {

// Below this many pixel bytes an image takes the usual allocation.
constexpr std::size_t kLargeImageBytes = std::size_t(8) << 20;
constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Square tiles, so a quarter turn's scattered writes stay in the cache.
constexpr int kTile = 64;

}  // namespace

QImage largeImage(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // Widened before multiplying, so large sizes do not overflow int.
    const std::size_t stride = std::size_t(width) * 4;
    const std::size_t bytes = stride * std::size_t(height);
    if (bytes < kLargeImageBytes) return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Whole large pages: 4000 by 3000 needs 48,000,000 bytes and gets 23 pages, 48,234,496 bytes.
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, kLargePage, rounded) != 0) return {};
    // Advice only: where large pages are not offered the memory is as usual.
    madvise(memory, rounded, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(memory), width, height, qsizetype(stride), QImage::Format_ARGB32_Premultiplied,
                 [](void* pixels) { std::free(pixels); }, memory);
    // A null image has not taken the buffer over, so it is freed here; otherwise the cleanup
    // function frees it with the image's last copy.
    if (image.isNull()) std::free(memory);
    return image;
}

QImage reoriented(const QImage& image, ImageOrientation orientation) {
    // An upright picture is returned as it is, in whatever format it has.
    if (orientation == ImageOrientation::Up || image.isNull()) return image;
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    const bool sideways = orientation == ImageOrientation::Left || orientation == ImageOrientation::Right ||
                          orientation == ImageOrientation::LeftMirrored ||
                          orientation == ImageOrientation::RightMirrored;
    QImage out = largeImage(sideways ? h : w, sideways ? w : h);
    if (out.isNull()) return out;
    // Counted in pixels, not bytes, since `to` is indexed by pixel.
    const qsizetype line = out.bytesPerLine() / 4, right = w - 1, bottom = h - 1;
    // Source pixel (x, y) goes to out[origin + x * alongX + y * alongY].
    qsizetype origin = 0, alongX = 1, alongY = line;
    switch (orientation) {
        case ImageOrientation::Up: break;
        case ImageOrientation::Down: origin = bottom * line + right, alongX = -1, alongY = -line; break;
        case ImageOrientation::Left: origin = right * line, alongX = -line, alongY = 1; break;
        // For a source 3 wide and 2 high the output is 2 wide, so origin is 1 and alongX is 2:
        // pixel (0,0) lands at 1, the top right, and (2,0) at 5, the bottom right.
        case ImageOrientation::Right: origin = bottom, alongX = line, alongY = -1; break;
        case ImageOrientation::UpMirrored: origin = right, alongX = -1, alongY = line; break;
        case ImageOrientation::DownMirrored: origin = bottom * line, alongX = 1, alongY = -line; break;
        case ImageOrientation::LeftMirrored: origin = 0, alongX = line, alongY = 1; break;
        case ImageOrientation::RightMirrored: origin = right * line + bottom, alongX = -line, alongY = -1; break;
    }
    auto* to = reinterpret_cast<QRgb*>(out.bits());
    for (int top = 0; top < h; top += kTile) {
        const int end = std::min(top + kTile, h);
        for (int left = 0; left < w; left += kTile) {
            const int last = std::min(left + kTile, w);
            for (int y = top; y < end; ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
                qsizetype at = origin + y * alongY + left * alongX;
                for (int x = left; x < last; ++x, at += alongX) to[at] = from[x];
            }
        }
    }
    return out;
}

}  // namespace ui::pixels
